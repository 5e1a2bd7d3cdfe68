#pragma once
#include <string>
#include <vector>

// One entry of a file dialog's type list: the label shown and its patterns,
// several joined by ";" ("*.csv;*.txt").
struct FileFilter {
  std::string label;
  std::string pattern;
};

// The choices a file dialog shows below its own rows (the export choices of
// the File > Export dialogs): a model without widgets; the dialog shows the
// form registered for its type, a script drives it directly.
class FileDialogPanel {
 public:
  virtual ~FileDialogPanel() = default;
};

// What a command asks of a file dialog.
struct FileDialogRequest {
  bool save = false;             // a save dialog (else an open dialog)
  std::string title;             // empty: the dialog's own title
  std::vector<FileFilter> filters;
  std::string defaultExtension;  // added to a name typed without one
  std::string proposedName;      // the file name offered
  std::string startFolder;       // empty: the dialog's own choice
  bool overwritePrompt = false;  // a save dialog asks before replacing a file
  // Choices shown inside the dialog (not owned); null: none.
  FileDialogPanel* panel = nullptr;
  // When set, receives the chosen entry of the type list, counted from 1
  // (0 when the dialog was cancelled).
  int* chosenFilter = nullptr;
};

// What a command asks of a folder chooser: only folders of the file system
// are offered, and the chooser opens on the start folder.
struct FolderRequest {
  std::string title;
  std::string startFolder;
};

// Whatever asks the user for a file or a folder: the Qt dialogs in the
// program, a script in tests.
class IFileDialogs {
 public:
  virtual ~IFileDialogs() = default;
  // True with the chosen path; false when the dialog was cancelled.
  virtual bool Choose(const FileDialogRequest& request, std::string& path) = 0;
  // True with the chosen folder's path; false when the chooser was
  // cancelled. The default offers no chooser and answers as cancelled.
  virtual bool ChooseFolder(const FolderRequest& request, std::string& path);
};

// The file dialogs for code below the user interface that asks for files
// (not owned); null takes them away. Without any, every choice answers as
// cancelled.
void InstallFileDialogs(IFileDialogs* dialogs);
IFileDialogs* InstalledFileDialogs();
