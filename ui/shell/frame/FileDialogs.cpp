#include "ui/shell/frame/FileDialogs.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QGridLayout>
#include <QString>
#include <QStringList>

#include <QDir>
#include <QFileInfo>

#include "model/accounts/HDataManager.h"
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

// The extension a file type gives a name typed without one: its first
// pattern's, when that is "*." and a plain extension; empty otherwise.
static QString PlainExtension(const FileFilter& filter) {
  const QString first =
      QString::fromStdString(filter.pattern).split(QLatin1Char(';'), Qt::SkipEmptyParts).value(0).trimmed();
  if (!first.startsWith(QStringLiteral("*."))) return QString();
  const QString extension = first.mid(2);
  for (const QChar c : extension)
    if (!c.isLetterOrNumber() && c != QLatin1Char('_') && c != QLatin1Char('-')) return QString();
  return extension;
}

// The extension of the request's type at the index (from 0): the type's own,
// or the request's default one for a type with the same one (its spelling
// kept) or none.
static QString TypeExtension(const FileDialogRequest& request, int index) {
  const QString fallback = QString::fromStdString(request.defaultExtension);
  if (index < 0 || index >= static_cast<int>(request.filters.size())) return fallback;
  const QString extension = PlainExtension(request.filters[static_cast<size_t>(index)]);
  if (extension.isEmpty() || extension.compare(fallback, Qt::CaseInsensitive) == 0) return fallback;
  return extension;
}

// A name whose extension the dialog replaced by the type's pattern when the
// type changed ("name.[Cc][Ss][Vv]" for "*.csv") with the type's extension
// instead; any other name as it stands.
static QString WithTypeExtension(const QString& name, const FileDialogRequest& request, int index) {
  if (index < 0 || index >= static_cast<int>(request.filters.size())) return name;
  const QString pattern = CaseFreePatterns(request.filters[static_cast<size_t>(index)].pattern).value(0);
  const QString extension = TypeExtension(request, index);
  if (pattern.size() < 3 || extension.isEmpty()) return name;
  const QString patternEnd = pattern.mid(1);  // ".[Cc][Ss][Vv]"
  if (!name.endsWith(patternEnd)) return name;
  return name.left(name.size() - patternEnd.size()) + QLatin1Char('.') + extension;
}

// In a save dialog the chosen file type decides the extension: a name typed
// without one gets the type's own, and a typed extension that the dialog
// turned into the type's pattern when the type changed becomes the type's
// extension. The request's default extension goes with a type that has the
// same one (its spelling kept) or none of its own.
static void FollowTheFileType(QFileDialog& dialog, const FileDialogRequest& request) {
  if (!request.save || request.filters.size() < 2) return;
  // The type list of the dialog's own rows: its entries are the request's
  // types in order, whether chosen by the user or by the program.
  auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
  if (!types) return;
  QObject::connect(types, &QComboBox::currentIndexChanged, &dialog, [&dialog, &request](int index) {
    dialog.setDefaultSuffix(TypeExtension(request, index));
  });
  // The dialog changes a typed name's extension only after the type list
  // told of the change: the name is looked at once it has.
  QObject::connect(
      types, &QComboBox::currentIndexChanged, &dialog,
      [&dialog, &request](int index) {
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name) return;
        const QString text = name->text();
        const QString fixed = WithTypeExtension(text, request, index);
        if (fixed != text) name->setText(fixed);
      },
      Qt::QueuedConnection);
}

namespace {
// The folder of the last file or folder chosen, and the data folder it was
// chosen with: another home starts again from its own data folder.
struct LastChoice {
  QString folder;
  std::string dataFolder;
};
LastChoice& Last() {
  static LastChoice last;
  return last;
}
void RememberFolder(const QString& folder) { Last() = {folder, GetDataFolder()}; }
}  // namespace

// Where a dialog opens: the request's folder when it is one; else the
// folder last chosen in; else the data folder of the home, never the
// folder the program happened to be started from.
static QString StartFolder(const std::string& requested) {
  const QString asked = QString::fromStdString(requested);
  if (!asked.isEmpty() && QFileInfo(asked).isDir()) return asked;
  const std::string data = GetDataFolder();
  if (!Last().folder.isEmpty() && Last().dataFolder == data && QFileInfo(Last().folder).isDir()) return Last().folder;
  return QString::fromStdString(data);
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
  FollowTheFileType(dialog, request);
  dialog.setDirectory(StartFolder(request.startFolder));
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
  // The entry chosen, whether the dialog gives it with or without its
  // patterns.
  const QString selected = dialog.selectedNameFilter();
  int type = -1;
  for (qsizetype i = 0; i < filters.size(); ++i) {
    const QString label = QString::fromStdString(request.filters[static_cast<size_t>(i)].label);
    if (selected == filters[i] || selected == label) {
      type = static_cast<int>(i);
      break;
    }
  }
  QString chosenPath = chosen.front();
  if (request.save) chosenPath = WithTypeExtension(chosenPath, request, type);
  RememberFolder(QFileInfo(chosenPath).absolutePath());
  path = chosenPath.toStdString();
  if (request.chosenFilter) *request.chosenFilter = type + 1;
  return true;
}

void QtFileDialogs::ForgetLastFolder() { Last() = LastChoice(); }

bool QtFileDialogs::ChooseFolder(const FolderRequest& request, std::string& path) {
  QFileDialog dialog(m_Parent);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  GiveEveryFieldALetter(dialog);
  if (!request.title.empty()) dialog.setWindowTitle(QString::fromStdString(request.title));
  dialog.setDirectory(StartFolder(request.startFolder));
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty() || chosen.front().isEmpty()) return false;
  path = chosen.front().toStdString();
  RememberFolder(QDir(chosen.front()).absolutePath());
  return true;
}
