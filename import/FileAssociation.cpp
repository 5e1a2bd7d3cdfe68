/*
 * Controls which of six import file extensions open with this program. The choice per extension is
 * a two-bit state in one packed setting, reached through GetRunningSettings; its effect is a
 * default application on the desktop, reached through GetFileAssociation. PromptFileAssociation
 * joins the two: it reads the state, compares it with the desktop, then registers, removes or
 * asks. Both accessors fall back to a built-in object while nothing is installed, so callers need
 * no null check. Installed objects are not owned and must outlive their use.
 */
#include "import/FileAssociation.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/EnumTypes.h"
#include "core/Messages.h"
#include "core/ProgramGlobals.h"
#include "core/TextConv.h"
#include "ledgerbase/HEnum.h"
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

// The settings file, when the program has no running settings of its own.
class SettingsFileValues : public IRunningSettings {
 public:
  // Missing or non-numeric text parses to 0. For the packed setting that would be a value without
  // presence bits, so anything below the smallest value that has all six is replaced by the
  // default: 66060608 (0x3F00140) is kept, 320 is not.
  int GetInt(const std::string& key) const override {
    const std::string text = platform::SettingsStore::Instance().GetString(g_strSettingsSection, key, "");
    if (key != g_strSettingAskFileAssociation) return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
    // As the program's settings read it at start.
    const long value = text.empty() ? 0 : std::strtol(text.c_str(), nullptr, 10);
    return static_cast<int>(value < kLowestPackedStates ? kDefaultFileAssociation : value);
  }
  void SetInt(const std::string& key, int value) override {
    platform::SettingsStore::Instance().SetInt(g_strSettingsSection, key, value);
  }
  static constexpr long kLowestPackedStates = 0x3F00000;
};

std::atomic<IRunningSettings*> g_runningSettings{nullptr};

// Reads the link to the running executable. On failure the result is empty, which
// DesktopFileAssociation::AssociateFileType refuses before it writes anything.
std::string ProgramPath() {
  std::error_code error;
  const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : path.string();
}

}  // namespace

// The text must match exactly: ".qif" gives "application/x-qw", ".QIF" gives an empty string. The
// check, register and remove methods take an empty type as unsupported and return false without
// calling the platform.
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

// The steps build on each other: the type is declared, the entry is written, and only then does
// the type's default point at that entry. A failing step ends the chain with false but does not
// take back the earlier ones; the asking branch of PromptFileAssociation does that through
// BeginChange and UndoChange.
bool DesktopFileAssociation::AssociateFileType(const std::string& extension, const std::string& documentType,
                                               const std::string& programPath, const std::string&) {
  const std::string type = MimeTypeOf(extension);
  if (type.empty() || programPath.empty()) return false;
  // The program's own extensions are file types the desktop does not know.
  if (type.find("/x-quillmark-") != std::string::npos &&
      !platform::AddMimeType(kMimePackage, type, documentType, extension))
    return false;
  // One desktop entry serves all six extensions, so the full list is written whichever of them is
  // being registered.
  std::vector<std::string> types;
  for (const char* ext : {".qmqif", ".qmqfx", ".qmofx", ".qif", ".qfx", ".ofx"}) types.push_back(MimeTypeOf(ext));
  return platform::WriteDesktopEntry(kDesktopId, "Quillmark", programPath, types) &&
         platform::SetDefaultApplication(type, kDesktopId);
}

bool DesktopFileAssociation::RemoveFileTypeAssociation(const std::string& extension) {
  const std::string type = MimeTypeOf(extension);
  return !type.empty() && platform::RemoveDefaultApplication(type, kDesktopId);
}

void DesktopFileAssociation::BeginChange() {
  m_before.Take(kDesktopId, kMimePackage);
  m_changing = true;
}

// Without a BeginChange, or after EndChange, nothing is restored and the answer is true. The flag
// is cleared before the restore, so a second call does not put the old files back again, even when
// the first one left something in stayed.
bool DesktopFileAssociation::UndoChange(std::vector<std::string>& stayed) {
  if (!m_changing) return true;
  m_changing = false;
  return m_before.Restore(stayed);
}

IRunningSettings& GetRunningSettings() {
  static SettingsFileValues file;
  IRunningSettings* installed = g_runningSettings.load();
  return installed ? *installed : file;
}

void SetRunningSettings(IRunningSettings* settings) { g_runningSettings.store(settings); }

const char* const FileAssociation::kExtensions[6] = {".qmqif", ".qmqfx", ".qmofx", ".qif", ".qfx", ".ofx"};

// The position in kExtensions decides the value: ".qif" at index 3 gives EXT_QMQIF << 3, and
// SetStateBits keeps its state in bits 6 and 7. Reordering the table would change the meaning of
// settings already stored.
int FileAssociation::ExtensionValue(const std::string& extension) {
  for (int i = 0; i < 6; ++i)
    if (extension == kExtensions[i]) return EXT_QMQIF << i;
  return -1;
}

// The file is written first, so a failed write leaves both copies as they were.
bool FileAssociation::SaveState(int packed) {
  if (!platform::SettingsStore::Instance().SetInt(g_strSettingsSection, g_strSettingAskFileAssociation, packed))
    return false;
  GetRunningSettings().SetInt(g_strSettingAskFileAssociation, packed);
  return true;
}

bool FileAssociation::ResetToDefault() { return SaveState(DefaultState()); }

int FileAssociation::DefaultState() const { return static_cast<int>(kDefaultFileAssociation); }

// Clears the extension's two bits, then sets the new state. With 0x3F00140 and the value of ".qif"
// (index 3) the mask removes 0x40, leaving 0x3F00100; Ignore adds 2 << 6 = 0x80 and gives
// 0x3F00180, while Import adds nothing.
int FileAssociation::SetStateBits(int extensionValue, int state) const {
  int index = 0;
  for (int i = 0; i < 6; ++i)
    if (extensionValue == (EXT_QMQIF << i)) index = i;
  const unsigned current = static_cast<unsigned>(GetRunningSettings().GetInt(g_strSettingAskFileAssociation));
  unsigned packed = current & ~(3u << (2 * index));
  if (state == kTest || state == kIgnore) packed |= static_cast<unsigned>(state) << (2 * index);
  return static_cast<int>(packed);
}

int FileAssociation::GetState(const std::string& extension) const {
  const int value = ExtensionValue(extension);
  if (value < 0) return kUnknown;
  const int state = FileAssociationState(GetRunningSettings().GetInt(g_strSettingAskFileAssociation), value);
  return state < 0 ? kUnknown : state;
}

bool FileAssociation::ApplyState(const std::string& extension, int state) {
  const std::string lowered = Trim(ToLower(extension));
  const bool associated = IsFileTypeAssociatedWithProgram(extension);
  switch (state) {
    case kImport:
      return associated || AssociateFileType(lowered, "QM" + lowered + "Document", ProgramPath(), "1");
    case kTest:
    case kIgnore:
      return !associated || RemoveFileTypeAssociation(extension);
    default:
      return false;
  }
}

const char* const CFileAssociationPromptDlg::kExplanation =
    "Another program on this computer takes over files of this type, which keeps Quillmark from importing them. "
    "Quillmark can end this.\n\nAnswer Yes and Quillmark imports files of this type itself from now on: when they "
    "are downloaded from a website or opened with a double click.";
const char* const CFileAssociationPromptDlg::kLaterNote =
    "You can change this later on the Associated File Types page of View > Properties.";

void CFileAssociationPromptDlg::Store(int state) const {
  HEnum* extensions = HEnum::GetEnum("QM_FILE_EXT");
  // Found in capitals too: the list falls back to any letter case.
  const int value = extensions ? extensions->GetByFriendlyString(ToUpper(m_Extension))
                               : FileAssociation::ExtensionValue(ToLower(m_Extension));
  // SetStateBits treats an unknown value as index 0, so going on with a negative one would
  // overwrite the state of ".qmqif".
  if (value < 0) return;
  FileAssociation* association = GetFileAssociation();
  // Unlike SaveState, this changes the running settings alone; the settings file is written here
  // only when no settings are installed.
  GetRunningSettings().SetInt(g_strSettingAskFileAssociation, association->SetStateBits(value, state));
}

void CFileAssociationPromptDlg::OnYes() {
  Store(FileAssociation::kImport);
  EndPage(kAnswerOk);
}

void CFileAssociationPromptDlg::OnNo() {
  Store(m_DontAsk ? FileAssociation::kIgnore : FileAssociation::kTest);
  EndPage(kAnswerCancel);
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
  const int setting = association->GetState(extension);
  if (setting < FileAssociation::kImport || setting > FileAssociation::kIgnore) return;
  const bool associated = association->IsFileTypeAssociatedWithProgram(extension);
  if (setting == FileAssociation::kImport) {
    // A failure here is not reported.
    if (!associated) association->AssociateFileType(extension, documentType, program, "1");
  } else if (setting == FileAssociation::kTest) {
    // The association is removed before the question is asked, so an answer other than Yes leaves
    // the extension without it.
    if (associated) association->RemoveFileTypeAssociation(extension);
    CFileAssociationPromptDlg prompt(extension);
    if (prompt.DoModal() == kAnswerOk) {
      // A registration that fails half way takes back what it wrote.
      association->BeginChange();
      if (association->AssociateFileType(extension, documentType, program, "1")) {
        association->EndChange();
      } else {
        std::vector<std::string> stayed;
        // This restores the desktop files only. The Import state that OnYes stored stays, so the
        // next import of this type tries to register again without asking.
        association->UndoChange(stayed);
        std::string text = kFileAssociationFailed;
        if (!stayed.empty()) text += "\n\nThese changes to the desktop could not be put back and stayed:";
        for (const std::string& item : stayed) text += "\n    " + item;
        ShowMessage(text, platform::kMbIconError);
      }
    }
  } else if (associated) {
    association->RemoveFileTypeAssociation(extension);
  }
}
