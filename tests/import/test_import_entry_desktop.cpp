// The desktop's file-type association: the user's MIME applications list,
// the program's desktop entry and the MIME package of its own extensions,
// all in folders of the test.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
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
  // The old values are read before they are overwritten. The two folders are only named here, not
  // created, so a test that puts a file there by itself has to create them first. The environment
  // belongs to the whole process, so two of these objects must not overlap in different threads.
  ScopedXdg() {
    const std::string root = qmtest::MakeTempFolder("xdg");
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
      const char* old = std::getenv(name);
      // An empty optional means the variable was not set, which differs from being set to an empty
      // string. The text is copied because `setenv` may invalidate the pointer from `getenv`.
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

// Adds and removes each extension in turn on top of defaults that belong to other programs. ".csv"
// is not one the desktop association handles, so each change is refused and the default of
// text/csv stays.
TEST(DesktopFileAssociationTest, AssociationLivesInTheUsersMimeDefaults) {
  ScopedXdg xdg;
  // Another program's defaults stay as they are.
  ASSERT_TRUE(platform::SetDefaultApplication("text/csv", "sheets.desktop"));
  // Gives OFX files an owner beforehand. Associating ".ofx" has to go ahead of this entry without
  // losing it, so that the removal brings it back.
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
    // Removal reports true only for an extension that can be associated, so ".csv" gives false
    // here as it did when adding.
    EXPECT_EQ(association.RemoveFileTypeAssociation(c.extension), c.known);
    EXPECT_FALSE(association.IsFileTypeAssociatedWithProgram(c.extension));
  }
  // The other program is the default of OFX files again; the list keeps
  // every other line.
  EXPECT_EQ(platform::GetDefaultApplication("application/x-ofx"), "money.desktop");
  EXPECT_EQ(platform::GetDefaultApplication("text/csv"), "sheets.desktop");
  EXPECT_EQ(platform::GetDefaultApplication("application/x-quillmark-qmqif"), "");
  // The desktop entry is still there after the associations are gone; only the MIME defaults were
  // taken back.
  const std::string entry = ofxtest::ReadBytes(xdg.data + "/applications/" + DesktopFileAssociation::kDesktopId);
  // The blank in the path makes the quotes necessary: without them the launcher would take
  // "/opt/quill" as the program. "%f" stays outside the quotes as the place of the opened file.
  EXPECT_NE(entry.find("Exec=\"/opt/quill mark/bin/qm\" %f\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("application/x-ofx;"), std::string::npos) << entry;
  const std::string package = ofxtest::ReadBytes(xdg.data + "/mime/packages/quillmark.xml");
  // ".qmqif" is the program's own extension, so the desktop needs a package that ties the name
  // pattern to a type. The comment in it is the type name passed to `AssociateFileType`.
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
  // The association is a local object, so it must be taken out before the test returns.
  SetFileAssociation(nullptr);
  EXPECT_EQ(platform::GetDefaultApplication("application/x-ofx"), DesktopFileAssociation::kDesktopId);
}

// The Exec line of the desktop entry as a reader of the desktop entry
// rules takes it apart: the string escapes undone, "%%" read as "%", the
// field code dropped, and the quoted argument read as a POSIX shell reads
// a double-quoted word (the rules' quoting is that of the shell).
std::string ProgramOfExecLine(const std::string& entry) {
  // The search includes the line break before the key, so only a key at the start of a line
  // matches. These 6 characters are what is skipped below. The failure texts in angle brackets can
  // never equal a tested path, as those begin with a slash.
  const size_t at = entry.find("\nExec=");
  if (at == std::string::npos) return "<no Exec>";
  const std::string raw = entry.substr(at + 6, entry.find('\n', at + 6) - at - 6);
  std::string value;
  for (size_t i = 0; i < raw.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept.
    if (raw[i] != '\\' || i + 1 == raw.size()) {
      value += raw[i];
      continue;
    }
    const char next = raw[++i];
    // Characters other than s, n, t and r stand for themselves, so a doubled backslash becomes a
    // single one. The quoting of the shell is still in place after this pass and is undone last.
    value += next == 's' ? ' ' : next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
  }
  const std::string code = " %f";
  // The size is compared first, since the subtraction would wrap around for a shorter value.
  if (value.size() < code.size() || value.compare(value.size() - code.size(), code.size(), code) != 0)
    return "<no %f>";
  value.erase(value.size() - code.size());
  std::string argument;
  for (size_t i = 0; i < value.size(); ++i) {
    // For "/opt/100%/bin/qm" the line must hold "100%%", which becomes "100%" here. A single "%"
    // would be read as a field code by the desktop, so it is reported as an error.
    if (value[i] == '%') {
      if (i + 1 == value.size() || value[i + 1] != '%') return "<lone %>";
      ++i;
    }
    argument += value[i];
  }
  // The shell removes the quotes and prints the word. A path written without quotes would show up:
  // `printf` repeats its format for each word, so "/opt/quill mark/bin/qm" would come out as
  // "/opt/quillmark/bin/qm". An unescaped "$HOME" or backquote would be replaced as well.
  FILE* shell = ::popen(("printf '%s' " + argument).c_str(), "r");
  if (!shell) return "<no shell>";
  std::string out;
  char buffer[256];
  // The buffer has no terminating zero, so just the `n` bytes read are appended.
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, shell)) > 0;) out.append(buffer, n);
  ::pclose(shell);
  return out;
}

TEST(DesktopFileAssociationTest, TheExecLineCarriesAnyProgramPath) {
  ScopedXdg xdg;
  // Each path holds characters that one of the reading passes treats specially: blanks, quotes,
  // "$", backquotes and backslashes for the shell, "%" for the field codes. The last one mixes
  // them, which checks the order of the escapes.
  const char* const paths[] = {
      "/opt/quill mark/bin/qm",      "/opt/100%/bin/qm",      "/opt/a\"b/qm", "/opt/$HOME/qm",
      "/opt/`echo x`/qm",      "/opt/back\\slash/qm",  "/opt/%f %u/qm", "/opt/all \"$`\\%/qm",
  };
  // Every pass writes the same desktop entry again, so a successful comparison also shows that the
  // old text was replaced.
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(platform::WriteDesktopEntry(DesktopFileAssociation::kDesktopId, "Quillmark", path, {"application/x-ofx"}));
    const std::string entry = ofxtest::ReadBytes(xdg.data + "/applications/" + DesktopFileAssociation::kDesktopId);
    EXPECT_EQ(ProgramOfExecLine(entry), path) << entry;
  }
}

// Writing a new file and renaming it over the list would replace the link itself and leave the
// linked file outdated. Both the change and its removal must go through to the target.
TEST(DesktopFileAssociationTest, AListThatIsALinkIsWrittenWhereItLeads) {
  ScopedXdg xdg;
  const std::string kept = qmtest::MakeTempFolder("dotfiles") + "/mimeapps.list";
  {
    std::ofstream(kept, std::ios::binary) << "[Default Applications]\ntext/csv=sheets.desktop;\n";
  }
  // The folder must exist before a link can be made in it.
  std::filesystem::create_directories(xdg.config);
  std::filesystem::create_symlink(kept, xdg.config + "/mimeapps.list");
  ASSERT_TRUE(platform::SetDefaultApplication("application/x-ofx", DesktopFileAssociation::kDesktopId));
  EXPECT_TRUE(std::filesystem::is_symlink(xdg.config + "/mimeapps.list"));
  const std::string text = ofxtest::ReadBytes(kept);
  EXPECT_NE(text.find("application/x-ofx=quillmark.desktop;"), std::string::npos) << text;
  EXPECT_NE(text.find("text/csv=sheets.desktop;"), std::string::npos) << text;
  EXPECT_EQ(platform::GetDefaultApplication("application/x-ofx"), DesktopFileAssociation::kDesktopId);
  ASSERT_TRUE(platform::RemoveDefaultApplication("application/x-ofx", DesktopFileAssociation::kDesktopId));
  EXPECT_TRUE(std::filesystem::is_symlink(xdg.config + "/mimeapps.list"));
  EXPECT_EQ(ofxtest::ReadBytes(kept).find("application/x-ofx"), std::string::npos);
}

// Every folder and file under the folder, with the files' texts; a link is
// listed as where it leads.
std::map<std::string, std::string> TreeOf(const std::string& root) {
  std::map<std::string, std::string> tree;
  // The recursive iterator throws on a folder that does not exist, so an absent root gives an
  // empty tree.
  if (!std::filesystem::exists(root)) return tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string name = std::filesystem::relative(entry.path(), root).string();
    // The link is asked for first because `is_directory` follows links: a link to a folder would
    // otherwise be listed as a folder and its target lost.
    if (entry.is_symlink())
      tree[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
    else if (entry.is_directory())
      tree[name] = "<folder>";
    else
      tree[name] = ofxtest::ReadBytes(entry.path().string());
  }
  return tree;
}

// A change of the associations taken back: the user's MIME list (a file, a
// link to one, or none), the desktop entry, the MIME package and the MIME
// database are as they were, the files of other programs included.
TEST(DesktopFileAssociationTest, AChangeTakenBackLeavesEveryFileAsItWas) {
  const struct Case {
    const char* name;
    // `linkedList` only counts together with `list`, because the list is first written as a file
    // and then moved behind a link.
    bool list, linkedList, entry, package;
  } cases[] = {
      {"nothing there", false, false, false, false},
      {"a list of other programs", true, false, false, false},
      {"a linked list, an older entry and package", true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedXdg xdg;
    // The parent of the config folder also holds the data folder and "dotfiles", so one tree
    // covers every place that the change may touch.
    const std::string root = std::filesystem::path(xdg.config).parent_path().string();
    const std::string kept = root + "/dotfiles/mimeapps.list";
    if (c.list) {
      ASSERT_TRUE(platform::SetDefaultApplication("text/csv", "sheets.desktop"));
      if (c.linkedList) {
        std::filesystem::create_directories(root + "/dotfiles");
        std::filesystem::rename(xdg.config + "/mimeapps.list", kept);
        std::filesystem::create_symlink(kept, xdg.config + "/mimeapps.list");
      }
    }
    if (c.entry)
      ASSERT_TRUE(platform::WriteDesktopEntry(DesktopFileAssociation::kDesktopId, "Quillmark", "/opt/old/qmpro",
                                              {"application/x-ofx"}));
    if (c.package) ASSERT_TRUE(platform::AddMimeType("quillmark", "application/x-quillmark-qmofx", "QM", ".qmofx"));
    const auto before = TreeOf(root);

    DesktopFileAssociation association;
    // Must come before the first association, as it marks the state that `UndoChange` returns to.
    // The two associations that follow are one change and are taken back together.
    association.BeginChange();
    for (const char* ext : {".qmqif", ".ofx"})
      ASSERT_TRUE(association.AssociateFileType(ext, std::string("QM") + ext + "Document", "/opt/qm/qmpro", "1"));
    ASSERT_TRUE(association.IsFileTypeAssociatedWithProgram(".qmqif"));
    // Proves that the associations wrote something; without it the comparison after the undo would
    // also hold if nothing had happened.
    ASSERT_NE(TreeOf(root), before);
    std::vector<std::string> stayed;
    EXPECT_TRUE(association.UndoChange(stayed));
    EXPECT_TRUE(stayed.empty());
    // Compares names as well as texts, so folders and files created by the change must be gone
    // too, not merely emptied.
    EXPECT_EQ(TreeOf(root), before);
    EXPECT_FALSE(association.IsFileTypeAssociatedWithProgram(".ofx"));
    // Taken back once: a second undo has nothing to do.
    EXPECT_TRUE(association.UndoChange(stayed));
  }
}

// With both XDG variables unset the folders derive from HOME. Unset, empty, relative and "/" are
// all refused: the path comes back empty, each write returns false and a lookup finds no default.
TEST(DesktopFileAssociationTest, WithoutAHomeNothingIsWritten) {
  ScopedXdg xdg;
  const char* home = std::getenv("HOME");
  const std::optional<std::string> oldHome = home ? std::optional<std::string>(home) : std::nullopt;
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) unsetenv(name);
  // The cast gives the list a single element type; a bare `nullptr` beside the string literals
  // would not compile in this loop.
  for (const char* value : {static_cast<const char*>(nullptr), "", "relative/home", "/"}) {
    SCOPED_TRACE(value ? value : "unset");
    if (value)
      setenv("HOME", value, 1);
    else
      unsetenv("HOME");
    EXPECT_EQ(platform::MimeAppsListPath(), "");
    EXPECT_FALSE(platform::SetDefaultApplication("application/x-ofx", DesktopFileAssociation::kDesktopId));
    EXPECT_FALSE(platform::RemoveDefaultApplication("application/x-ofx", DesktopFileAssociation::kDesktopId));
    EXPECT_FALSE(platform::WriteDesktopEntry(DesktopFileAssociation::kDesktopId, "Quillmark", "/opt/qm", {}));
    EXPECT_FALSE(platform::AddMimeType("quillmark", "application/x-quillmark-qmqif", "QM", ".qmqif"));
    EXPECT_EQ(platform::GetDefaultApplication("application/x-ofx"), "");
    // These are the places where files would land if the "/" or the empty value were simply put in
    // front of the usual subfolders.
    EXPECT_FALSE(std::filesystem::exists("/.config/mimeapps.list"));
    EXPECT_FALSE(std::filesystem::exists("/.local/share/applications/quillmark.desktop"));
  }
  // `ScopedXdg` restores only its own two variables, so HOME is put back by hand, or unset again
  // if it was not set before.
  if (oldHome)
    setenv("HOME", oldHome->c_str(), 1);
  else
    unsetenv("HOME");
}

}  // namespace
