#pragma once
#include <string>
#include <utility>

#include "import/wizard/WizardPage.h"

// The program-wide file-type association object: which import file
// extensions open with this program. On the desktop the association is the
// desktop's default application of the extension's file type; the shell
// installs that implementation, tests install a fake.
class FileAssociation {
 public:
  virtual ~FileAssociation() = default;
  // The extension's association setting: the two bits that the setting
  // "ask_file_association" (section "Settings") holds for it, in the order
  // of QM_FILE_EXT (the first extension in the lowest two bits); 4 for an
  // extension outside QM_FILE_EXT. 0 keep associated, 1 ask, 2 keep not
  // associated.
  virtual int GetAssociationSetting(const std::string& extension) const;
  virtual bool IsFileTypeAssociatedWithProgram(const std::string& extension) = 0;
  // Registers the extension as the document type opened by the program.
  virtual bool AssociateFileType(const std::string& extension, const std::string& documentType,
                                 const std::string& programPath, const std::string& flag) = 0;
  virtual bool RemoveFileTypeAssociation(const std::string& extension) = 0;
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
  // The file type of an import extension; empty for any other.
  static std::string MimeTypeOf(const std::string& extension);
  bool IsFileTypeAssociatedWithProgram(const std::string& extension) override;
  bool AssociateFileType(const std::string& extension, const std::string& documentType, const std::string& programPath,
                         const std::string& flag) override;
  bool RemoveFileTypeAssociation(const std::string& extension) override;
};

// The installed association object, else a default one (created on first
// use) that finds nothing associated and registers nothing. The shell
// installs a DesktopFileAssociation.
FileAssociation* GetFileAssociation();
// Installs the association object (not owned); null goes back to the default.
void SetFileAssociation(FileAssociation* association);

// The question "Associate File": whether the program should open files of
// the extension. OnYes closes it with IDOK, OnNo with IDCANCEL.
class CFileAssociationPromptDlg : public WizardPageModel {
 public:
  explicit CFileAssociationPromptDlg(std::string extension) : m_Extension(std::move(extension)) {}
  std::string Caption() const override { return "Associate File"; }
  const std::string& GetExtension() const { return m_Extension; }
  void OnYes() { EndPage(kAnswerOk); }
  void OnNo() { EndPage(kAnswerCancel); }
  int DoModal() { return RunPage(); }

 private:
  std::string m_Extension;
};

// Shown when the association could not be registered after the user asked
// for it.
extern const char* const kFileAssociationFailed;

// The association step that the import entry runs for each file's
// extension (with its dot, lowered and trimmed) before it decides the
// file's kind: setting 0 associates a missing association without asking,
// setting 1 removes an existing association and asks, registering it on
// "Yes", setting 2 removes an existing association, anything else does
// nothing.
void PromptFileAssociation(const std::string& extension);
