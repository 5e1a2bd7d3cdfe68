#pragma once
#include <string>
#include <utility>
#include <vector>

#include "import/wizard/WizardPage.h"
#include "platform/MimeDefaults.h"

// The program's settings of section "Settings" as they are kept while it
// runs: read from the settings file at start and written back at exit. The
// association reads and writes "ask_file_association" there; the shell
// installs its own settings, and without them the settings file itself is
// read and written.
class IRunningSettings {
 public:
  virtual ~IRunningSettings() = default;
  virtual int GetInt(const std::string& key) const = 0;
  virtual void SetInt(const std::string& key, int value) = 0;
};
// The installed settings, else the settings file (whose stored value of
// "ask_file_association" below 0x3F00000, or none, reads as its default).
IRunningSettings& GetRunningSettings();
// Installs the settings (not owned); null goes back to the settings file.
void SetRunningSettings(IRunningSettings* settings);

// The program-wide file-type association object: which import file
// extensions open with this program, and the setting
// "ask_file_association" (section "Settings") that packs, per extension of
// QM_FILE_EXT, its state (bits 2i and 2i+1 of the i-th extension in value
// order: 0 Import, keep associated; 1 Test, not associated, ask before an
// import; 2 Ignore, not associated, never ask) and its own value as a
// presence bit. On the desktop the association is the desktop's default
// application of the extension's file type; the shell installs that
// implementation, tests may install a fake.
class FileAssociation {
 public:
  static constexpr int kImport = 0;
  static constexpr int kTest = 1;
  static constexpr int kIgnore = 2;
  // Of GetState: the text is none of the extensions.
  static constexpr int kUnknown = 4;

  virtual ~FileAssociation() = default;
  // Writes the packed states into the settings file's "Settings" as the
  // integer "ask_file_association" and, when that succeeded, into the
  // running settings; false (the running settings untouched) when the file
  // cannot be written.
  virtual bool SaveState(int packed);
  // SaveState of DefaultState.
  virtual bool ResetToDefault();
  // Every presence bit, ".qif" and ".qfx" Test, the others Import: 0x3F00140.
  virtual int DefaultState() const;
  // The running setting with the two state bits of the extension of that
  // value (an unknown value counts as the first extension) set to the state:
  // 1 and 2 as they are, 0 and any other state as 0. Stores nothing.
  virtual int SetStateBits(int extensionValue, int state) const;
  // The state the running setting holds for the extension text (exactly as
  // the list spells it, case counts); kUnknown for any other text.
  virtual int GetState(const std::string& extension) const;
  virtual bool IsFileTypeAssociatedWithProgram(const std::string& extension) = 0;
  // Registers the extension as the document type opened by the program.
  virtual bool AssociateFileType(const std::string& extension, const std::string& documentType,
                                 const std::string& programPath, const std::string& flag) = 0;
  virtual bool RemoveFileTypeAssociation(const std::string& extension) = 0;

  // Before a change of several associations that may have to be undone:
  // records what the associations write as it is now.
  virtual void BeginChange() {}
  // Puts back what was recorded by BeginChange; appends what could not be
  // put back (a file's path) to stayed. True when nothing stayed.
  virtual bool UndoChange(std::vector<std::string>& stayed) {
    (void)stayed;
    return true;
  }
  // The change is kept: what BeginChange recorded is dropped.
  virtual void EndChange() {}

  // Makes the desktop agree with a state: Import associates the extension
  // (lowered and trimmed, as the document type "QM" + extension +
  // "Document") when it is not associated; Test and Ignore remove an
  // existing association; any other state is false. True when nothing had to
  // change.
  bool ApplyState(const std::string& extension, int state);

  // The QM_FILE_EXT value of the extension text; -1 for any other text.
  static int ExtensionValue(const std::string& extension);
  // The six extensions in value order (".qmqif" ... ".ofx").
  static const char* const kExtensions[6];
};

// The association as the desktop keeps it: an extension is associated when
// the user's default application of its file type is the program's desktop
// entry (DesktopId). Registering writes that entry (the program path quoted,
// then "%f"), makes it the type's default and, for the program's own
// extensions, declares their file types first; removing takes the entry out
// of the type's defaults. An extension with no file type of its own is never
// associated.
class DesktopFileAssociation : public FileAssociation {
 public:
  static constexpr const char* kDesktopId = "quillmark.desktop";
  // The user's MIME package that declares the program's own file types.
  static constexpr const char* kMimePackage = "quillmark";
  // The file type of an import extension; empty for any other.
  static std::string MimeTypeOf(const std::string& extension);
  bool IsFileTypeAssociatedWithProgram(const std::string& extension) override;
  bool AssociateFileType(const std::string& extension, const std::string& documentType, const std::string& programPath,
                         const std::string& flag) override;
  bool RemoveFileTypeAssociation(const std::string& extension) override;
  // The user's MIME list, the desktop entry, the MIME package and the MIME
  // database, as they were before the change, are put back.
  void BeginChange() override;
  bool UndoChange(std::vector<std::string>& stayed) override;
  void EndChange() override { m_changing = false; }

 private:
  platform::DesktopFilesSnapshot m_before;
  bool m_changing = false;
};

// The installed association object, else a default one (created on first
// use) that finds nothing associated and registers nothing. The shell
// installs a DesktopFileAssociation.
FileAssociation* GetFileAssociation();
// Installs the association object (not owned); null goes back to the default.
void SetFileAssociation(FileAssociation* association);

// The question "Associate <extension> Files", asked before an import of a
// file whose extension is in state Test: Yes stores Import for the extension
// in the running settings and closes with IDOK (the caller then associates
// it); No stores Ignore while "Don't ask me again." (1862, checked at first)
// is checked, else Test, and closes with IDCANCEL. The extension is found in
// any letter case; an extension outside the list stores nothing.
class CFileAssociationPromptDlg : public WizardPageModel {
 public:
  static constexpr int kIdDontAsk = 1862;
  static const char* const kExplanation;
  static const char* const kLaterNote;

  explicit CFileAssociationPromptDlg(std::string extension) : m_Extension(std::move(extension)) {}
  std::string Caption() const override { return "Associate " + m_Extension + " Files"; }
  const std::string& GetExtension() const { return m_Extension; }
  bool DontAskAgain() const { return m_DontAsk; }
  void SetDontAskAgain(bool dontAsk) { m_DontAsk = dontAsk; }
  void OnYes();
  void OnNo();
  int DoModal() { return RunPage(); }

 private:
  void Store(int state) const;
  std::string m_Extension;
  bool m_DontAsk = true;
};

// Shown when the association could not be registered after the user asked
// for it.
extern const char* const kFileAssociationFailed;

// The association step that the import entry runs for each file's
// extension (with its dot, lowered and trimmed) before it decides the
// file's kind: Import associates a missing association without asking, Test
// removes an existing association and asks, registering it on "Yes", Ignore
// removes an existing association, anything else does nothing.
void PromptFileAssociation(const std::string& extension);
