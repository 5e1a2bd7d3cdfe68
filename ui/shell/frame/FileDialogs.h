#pragma once
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "platform/FileChooser.h"

class QWidget;

// The patterns of one filter in a form that matches file names regardless of
// letter case, each letter as a bracket of both cases: "Removed*.CSV" becomes
// "[Rr][Ee][Mm][Oo][Vv][Ee][Dd]*.[Cc][Ss][Vv]".
QStringList CaseFreePatterns(const std::string& pattern);
// The Qt name filter of an entry: its label followed by the case-free
// patterns in parentheses (the dialog hides them and shows the label).
QString QtNameFilter(const FileFilter& filter);

// The program's file dialogs: Qt's own dialog (not the desktop's, whose
// pattern matching cannot be told to ignore letter case), modal over the
// parent. A request without a folder of its own (or with one that is not
// there) opens in the folder chosen in last, and before any choice in the
// data folder of the home.
class QtFileDialogs : public IFileDialogs {
 public:
  explicit QtFileDialogs(QWidget* parent) : m_Parent(parent) {}
  bool Choose(const FileDialogRequest& request, std::string& path) override;
  bool ChooseFolder(const FolderRequest& request, std::string& path) override;
  // Forgets the folder last chosen in: the next dialog without a folder of
  // its own opens in the data folder again.
  static void ForgetLastFolder();

 private:
  QWidget* m_Parent;
};
