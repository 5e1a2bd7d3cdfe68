#include "import/FileAssociation.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/EnumTypes.h"
#include "core/Messages.h"
#include "core/ProgramGlobals.h"
#include "platform/MimeDefaults.h"
#include "platform/SettingsStore.h"

const char* const kFileAssociationFailed =
    "Unable to update settings in registry. Please verify that\nyour user account has administrative privileges on "
    "the system.";

namespace {

// Associates nothing until the shell installs the desktop's association.
class NoFileAssociation : public FileAssociation {
 public:
  bool IsFileTypeAssociatedWithProgram(const std::string&) override { return false; }
  bool AssociateFileType(const std::string&, const std::string&, const std::string&, const std::string&) override {
    return false;
  }
  bool RemoveFileTypeAssociation(const std::string&) override { return false; }
};

std::atomic<FileAssociation*> g_association{nullptr};

int FileExtValue(const std::string& extension) {
  static const struct {
    const char* text;
    int value;
  } kTypes[] = {{".qmqif", EXT_QMQIF}, {".qmqfx", EXT_QMQFX}, {".qmofx", EXT_QMOFX},
                {".qif", EXT_QIF},     {".qfx", EXT_QFX},     {".ofx", EXT_OFX}};
  for (const auto& type : kTypes)
    if (extension == type.text) return type.value;
  return -1;
}

std::string ProgramPath() {
  std::error_code error;
  const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : path.string();
}

}  // namespace

std::string DesktopFileAssociation::MimeTypeOf(const std::string& extension) {
  static const struct {
    const char* extension;
    const char* type;
  } kTypes[] = {{".ofx", "application/x-ofx"},
                {".qfx", "application/vnd.intu.qfx"},
                {".qif", "application/x-qw"},
                {".qmqif", "application/x-quillmark-qmqif"},
                {".qmqfx", "application/x-quillmark-qmqfx"},
                {".qmofx", "application/x-quillmark-qmofx"}};
  for (const auto& type : kTypes)
    if (extension == type.extension) return type.type;
  return std::string();
}

bool DesktopFileAssociation::IsFileTypeAssociatedWithProgram(const std::string& extension) {
  const std::string type = MimeTypeOf(extension);
  return !type.empty() && platform::GetDefaultApplication(type) == kDesktopId;
}

bool DesktopFileAssociation::AssociateFileType(const std::string& extension, const std::string& documentType,
                                               const std::string& programPath, const std::string&) {
  const std::string type = MimeTypeOf(extension);
  if (type.empty() || programPath.empty()) return false;
  // The program's own extensions are file types the desktop does not know.
  if (type.find("/x-quillmark-") != std::string::npos &&
      !platform::AddMimeType("quillmark", type, documentType, extension))
    return false;
  std::vector<std::string> types;
  for (const char* ext : {".qmqif", ".qmqfx", ".qmofx", ".qif", ".qfx", ".ofx"}) types.push_back(MimeTypeOf(ext));
  return platform::WriteDesktopEntry(kDesktopId, "Quillmark", programPath, types) &&
         platform::SetDefaultApplication(type, kDesktopId);
}

bool DesktopFileAssociation::RemoveFileTypeAssociation(const std::string& extension) {
  const std::string type = MimeTypeOf(extension);
  return !type.empty() && platform::RemoveDefaultApplication(type, kDesktopId);
}

int FileAssociation::GetAssociationSetting(const std::string& extension) const {
  const int type = FileExtValue(extension);
  if (type < 0) return 4;
  const std::string text = platform::SettingsStore::Instance().GetString(
      g_strSettingsSection, g_strSettingAskFileAssociation, std::to_string(kDefaultFileAssociation));
  const long setting = std::strtol(text.c_str(), nullptr, 10);
  const int state = FileAssociationState(setting, type);
  return state < 0 ? 4 : state;
}

FileAssociation* GetFileAssociation() {
  static NoFileAssociation none;
  FileAssociation* installed = g_association.load();
  return installed ? installed : &none;
}

void SetFileAssociation(FileAssociation* association) { g_association.store(association); }

void PromptFileAssociation(const std::string& extension) {
  FileAssociation* association = GetFileAssociation();
  const std::string documentType = "QM" + extension + "Document";
  const std::string program = ProgramPath();
  const int setting = association->GetAssociationSetting(extension);
  if (setting < 0 || setting > 2) return;
  const bool associated = association->IsFileTypeAssociatedWithProgram(extension);
  if (setting == 0) {
    // A failure here is not reported.
    if (!associated) association->AssociateFileType(extension, documentType, program, "1");
  } else if (setting == 1) {
    if (associated) association->RemoveFileTypeAssociation(extension);
    CFileAssociationPromptDlg prompt(extension);
    if (prompt.DoModal() == kAnswerOk && !association->AssociateFileType(extension, documentType, program, "1"))
      ShowMessage(kFileAssociationFailed, platform::kMbIconError);
  } else if (associated) {
    association->RemoveFileTypeAssociation(extension);
  }
}
