// The desktop's file-type association: the user's MIME applications list,
// the program's desktop entry and the MIME package of its own extensions,
// all in folders of the test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "import/FileAssociation.h"
#include "platform/MimeDefaults.h"
#include "tests/import/OfxTestSupport.h"
#include "tests/support/TestEnvironment.h"

namespace {

// XDG_CONFIG_HOME and XDG_DATA_HOME point into a folder of the test for the
// life of the object.
class ScopedXdg {
 public:
  ScopedXdg() {
    const std::string root = qmtest::MakeTempFolder("xdg");
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
      const char* old = std::getenv(name);
      m_old.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    }
    config = root + "/config";
    data = root + "/data";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
  }
  ~ScopedXdg() {
    for (const auto& [name, value] : m_old) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }
  std::string config, data;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> m_old;
};

TEST(DesktopFileAssociationTest, AssociationLivesInTheUsersMimeDefaults) {
  ScopedXdg xdg;
  // Another program's defaults stay as they are.
  ASSERT_TRUE(platform::SetDefaultApplication("text/csv", "sheets.desktop"));
  ASSERT_TRUE(platform::SetDefaultApplication("application/x-ofx", "money.desktop"));
  DesktopFileAssociation association;
  struct Case {
    const char* extension;
    bool known;
  };
  for (const Case& c : {Case{".ofx", true}, Case{".qmqif", true}, Case{".csv", false}}) {
    SCOPED_TRACE(c.extension);
    EXPECT_FALSE(association.IsFileTypeAssociatedWithProgram(c.extension));
    EXPECT_EQ(association.AssociateFileType(c.extension, std::string("QM") + c.extension + "Document",
                                            "/opt/quill mark/bin/qm", "1"),
              c.known);
    EXPECT_EQ(association.IsFileTypeAssociatedWithProgram(c.extension), c.known);
    EXPECT_EQ(association.RemoveFileTypeAssociation(c.extension), c.known);
    EXPECT_FALSE(association.IsFileTypeAssociatedWithProgram(c.extension));
  }
  // The other program is the default of OFX files again; the list keeps
  // every other line.
  EXPECT_EQ(platform::GetDefaultApplication("application/x-ofx"), "money.desktop");
  EXPECT_EQ(platform::GetDefaultApplication("text/csv"), "sheets.desktop");
  EXPECT_EQ(platform::GetDefaultApplication("application/x-quillmark-qmqif"), "");
  const std::string entry = ofxtest::ReadBytes(xdg.data + "/applications/" + DesktopFileAssociation::kDesktopId);
  EXPECT_NE(entry.find("Exec=\"/opt/quill mark/bin/qm\" %f\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("application/x-ofx;"), std::string::npos) << entry;
  const std::string package = ofxtest::ReadBytes(xdg.data + "/mime/packages/quillmark.xml");
  EXPECT_NE(package.find("<mime-type type=\"application/x-quillmark-qmqif\">"), std::string::npos) << package;
  EXPECT_NE(package.find("<glob pattern=\"*.qmqif\"/>"), std::string::npos) << package;
  EXPECT_NE(package.find("<comment>QM.qmqifDocument</comment>"), std::string::npos) << package;
}

TEST(DesktopFileAssociationTest, ThePromptRegistersThroughTheDesktop) {
  ScopedXdg xdg;
  DesktopFileAssociation association;
  SetFileAssociation(&association);
  // ".ofx" keeps its association by default: the step adds it unasked.
  PromptFileAssociation(".ofx");
  SetFileAssociation(nullptr);
  EXPECT_EQ(platform::GetDefaultApplication("application/x-ofx"), DesktopFileAssociation::kDesktopId);
}

}  // namespace
