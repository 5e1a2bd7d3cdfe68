#pragma once
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

class QWidget;

// One entry of a file dialog's type list: the label shown and its patterns,
// several joined by ";" ("*.csv;*.txt").
struct FileFilter {
  std::string label;
  std::string pattern;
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
};

// Whatever asks the user for a file: the Qt dialog in the program, a script
// in tests.
class IFileDialogs {
 public:
  virtual ~IFileDialogs() = default;
  // True with the chosen path; false when the dialog was cancelled.
  virtual bool Choose(const FileDialogRequest& request, std::string& path) = 0;
};

// The patterns of one filter in a form that matches file names regardless of
// letter case, each letter as a bracket of both cases: "Removed*.CSV" becomes
// "[Rr][Ee][Mm][Oo][Vv][Ee][Dd]*.[Cc][Ss][Vv]".
QStringList CaseFreePatterns(const std::string& pattern);
// The Qt name filter of an entry: its label followed by the case-free
// patterns in parentheses (the dialog hides them and shows the label).
QString QtNameFilter(const FileFilter& filter);

// The program's file dialogs: Qt's own dialog (not the desktop's, whose
// pattern matching cannot be told to ignore letter case), modal over the
// parent.
class QtFileDialogs : public IFileDialogs {
 public:
  explicit QtFileDialogs(QWidget* parent) : m_Parent(parent) {}
  bool Choose(const FileDialogRequest& request, std::string& path) override;

 private:
  QWidget* m_Parent;
};
