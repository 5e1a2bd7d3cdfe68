#include "ui/shell/frame/FileDialogs.h"

#include <QFileDialog>
#include <QLabel>
#include <QGridLayout>
#include <QString>
#include <QStringList>

#include "ui/dialogs/FileDialogPanels.h"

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

// The dialog's own rows, each with an Alt letter that takes the keyboard to
// its field ("File &name:" has one already; the Save button takes S). The
// export choices below them use A, E, R, M, T, Y, P and C.
static void GiveEveryFieldALetter(QFileDialog& dialog) {
  dialog.setLabelText(QFileDialog::LookIn, QObject::tr("&Look in:"));
  dialog.setLabelText(QFileDialog::FileType, QObject::tr("Files o&f type:"));
  const char* const rows[][2] = {{"lookInLabel", "lookInCombo"}, {"fileTypeLabel", "fileTypeCombo"}};
  for (const auto& [label, field] : rows) {
    auto* text = dialog.findChild<QLabel*>(QString::fromLatin1(label));
    auto* control = dialog.findChild<QWidget*>(QString::fromLatin1(field));
    if (text && control && !text->buddy()) text->setBuddy(control);
  }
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
  GiveEveryFieldALetter(dialog);
  // The request's choices below the dialog's own rows, in its layout.
  if (request.panel) {
    if (QWidget* panel = qmui::MakeFileDialogPanel(*request.panel, &dialog)) {
      if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(panel, grid->rowCount(), 0, 1, grid->columnCount());
      else
        dialog.layout()->addWidget(panel);
    }
  }
  if (request.chosenFilter) *request.chosenFilter = 0;
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty() || chosen.front().isEmpty()) return false;
  path = chosen.front().toStdString();
  if (request.chosenFilter) {
    // The entry chosen, whether the dialog gives it with or without its
    // patterns.
    const QString selected = dialog.selectedNameFilter();
    *request.chosenFilter = 0;
    for (qsizetype i = 0; i < filters.size(); ++i) {
      const QString label = QString::fromStdString(request.filters[static_cast<size_t>(i)].label);
      if (selected == filters[i] || selected == label) {
        *request.chosenFilter = static_cast<int>(i) + 1;
        break;
      }
    }
  }
  return true;
}

bool QtFileDialogs::ChooseFolder(const FolderRequest& request, std::string& path) {
  QFileDialog dialog(m_Parent);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  GiveEveryFieldALetter(dialog);
  if (!request.title.empty()) dialog.setWindowTitle(QString::fromStdString(request.title));
  if (!request.startFolder.empty()) dialog.setDirectory(QString::fromStdString(request.startFolder));
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty() || chosen.front().isEmpty()) return false;
  path = chosen.front().toStdString();
  return true;
}
