#include "ui/shell/frame/FileDialogs.h"

#include <QFileDialog>
#include <QString>
#include <QStringList>

QStringList CaseFreePatterns(const std::string& pattern) {
  QStringList out;
  for (const QString& part : QString::fromStdString(pattern).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    QString free;
    for (const QChar c : part.trimmed()) {
      const QChar lower = c.toLower();
      const QChar upper = c.toUpper();
      if (lower != upper)
        free += QLatin1Char('[') + upper + lower + QLatin1Char(']');
      else
        free += c;
    }
    if (!free.isEmpty()) out << free;
  }
  return out;
}

QString QtNameFilter(const FileFilter& filter) {
  return QString::fromStdString(filter.label) + QStringLiteral(" (") + CaseFreePatterns(filter.pattern).join(QLatin1Char(' ')) +
         QLatin1Char(')');
}

bool QtFileDialogs::Choose(const FileDialogRequest& request, std::string& path) {
  QFileDialog dialog(m_Parent);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (request.save && !request.overwritePrompt) dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  if (!request.title.empty()) dialog.setWindowTitle(QString::fromStdString(request.title));
  QStringList filters;
  for (const FileFilter& f : request.filters) filters << QtNameFilter(f);
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  if (!request.defaultExtension.empty()) dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
  if (!request.startFolder.empty()) dialog.setDirectory(QString::fromStdString(request.startFolder));
  if (!request.proposedName.empty()) dialog.selectFile(QString::fromStdString(request.proposedName));
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty() || chosen.front().isEmpty()) return false;
  path = chosen.front().toStdString();
  return true;
}

bool QtFileDialogs::ChooseFolder(const FolderRequest& request, std::string& path) {
  QFileDialog dialog(m_Parent);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  if (!request.title.empty()) dialog.setWindowTitle(QString::fromStdString(request.title));
  if (!request.startFolder.empty()) dialog.setDirectory(QString::fromStdString(request.startFolder));
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty() || chosen.front().isEmpty()) return false;
  path = chosen.front().toStdString();
  return true;
}
