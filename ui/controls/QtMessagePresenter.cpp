#include "ui/controls/QtMessagePresenter.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "ui/controls/CGenericInputDialog.h"
#include "ui/controls/CProgressDialog.h"
#include "ui/controls/UiThread.h"

namespace {

struct ButtonSpec {
  QMessageBox::StandardButton button;
  int id;
};

std::vector<ButtonSpec> ButtonsOf(unsigned int flags) {
  using B = QMessageBox;
  switch (flags & platform::kMbButtonsMask) {
    case platform::kMbOkCancel: return {{B::Ok, platform::kIdOk}, {B::Cancel, platform::kIdCancel}};
    case platform::kMbAbortRetryIgnore:
      return {{B::Abort, platform::kIdAbort}, {B::Retry, platform::kIdRetry}, {B::Ignore, platform::kIdIgnore}};
    case platform::kMbYesNoCancel:
      return {{B::Yes, platform::kIdYes}, {B::No, platform::kIdNo}, {B::Cancel, platform::kIdCancel}};
    case platform::kMbYesNo: return {{B::Yes, platform::kIdYes}, {B::No, platform::kIdNo}};
    case platform::kMbRetryCancel: return {{B::Retry, platform::kIdRetry}, {B::Cancel, platform::kIdCancel}};
    default: return {{B::Ok, platform::kIdOk}};
  }
}

QMessageBox::Icon IconOf(unsigned int flags) {
  switch (flags & 0xF0u) {
    case platform::kMbIconError: return QMessageBox::Critical;
    case platform::kMbIconQuestion: return QMessageBox::Question;
    case platform::kMbIconWarning: return QMessageBox::Warning;
    case platform::kMbIconInformation: return QMessageBox::Information;
    default: break;
  }
  // Boxes that refuse or ask without saying how carry the exclamation.
  switch (flags & platform::kMbButtonsMask) {
    case platform::kMbOk:
    case platform::kMbOkCancel:
    case platform::kMbYesNoCancel:
    case platform::kMbYesNo: return QMessageBox::Warning;
    default: return QMessageBox::NoIcon;
  }
}

// The title bar's own parts beside its text: the icon, the minimise and
// close buttons and the margins.
constexpr int kTitleBarAllowance = 120;

std::string CaptionOr(const std::string& caption) {
  return caption.empty() ? platform::ApplicationTitle() : caption;
}

}  // namespace

std::unique_ptr<QMessageBox> BuildMessageBox(const std::string& text, const std::string& caption, unsigned int flags,
                                             QWidget* parent) {
  auto box = std::make_unique<QMessageBox>(parent);
  box->setWindowTitle(QString::fromStdString(CaptionOr(caption)));
  box->setText(QString::fromStdString(text));
  box->setTextFormat(Qt::PlainText);
  box->setIcon(IconOf(flags));
  const std::vector<ButtonSpec> buttons = ButtonsOf(flags);
  QMessageBox::StandardButtons set;
  for (const ButtonSpec& b : buttons) set |= b.button;
  box->setStandardButtons(set);
  const std::size_t def = ((flags & platform::kMbDefButton2) && buttons.size() > 1) ? 1 : 0;
  box->setDefaultButton(buttons[def].button);
  for (const ButtonSpec& b : buttons)
    if (b.button == QMessageBox::Cancel) box->setEscapeButton(QMessageBox::Cancel);
  if (buttons.size() == 1) box->setEscapeButton(buttons.front().button);
  // A short text would leave the box narrower than its title, which the
  // window manager then cuts ("Invalid ... saction"): a strut as wide as the
  // title and the title bar's buttons keeps it whole.
  if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
    const QFontMetrics metrics(QApplication::font("QMdiSubWindowTitleBar"));
    const int wanted = metrics.horizontalAdvance(box->windowTitle()) + kTitleBarAllowance;
    grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
  }
  return box;
}

int MessageBoxAnswer(const QMessageBox& box, const QAbstractButton* clicked, unsigned int flags) {
  const std::vector<ButtonSpec> buttons = ButtonsOf(flags);
  if (clicked) {
    const QMessageBox::StandardButton which = box.standardButton(const_cast<QAbstractButton*>(clicked));
    for (const ButtonSpec& b : buttons)
      if (b.button == which) return b.id;
  }
  for (const ButtonSpec& b : buttons)
    if (b.button == QMessageBox::Cancel) return b.id;
  return buttons.size() == 1 ? buttons.front().id : platform::DefaultAnswer(flags);
}

namespace {
// With QUILLMARK_MESSAGE_LOG=FILE in the environment, each message box is
// added to FILE as it is shown: one line "CAPTION: TEXT", the text's line
// ends written as "|". Those who watch the program from outside (its process
// tests) read what it told the user there.
void LogShownMessage(const QMessageBox& box) {
  const char* log = std::getenv("QUILLMARK_MESSAGE_LOG");
  if (!log || !*log) return;
  QString text = box.text();
  text.replace(QLatin1Char('\n'), QLatin1Char('|'));
  if (std::FILE* f = std::fopen(log, "a")) {
    std::fprintf(f, "%s: %s\n", box.windowTitle().toUtf8().constData(), text.toUtf8().constData());
    std::fclose(f);
  }
}
}  // namespace

QtMessagePresenter::QtMessagePresenter(QWidget* parent) : m_parent(parent) {
  // Made on the user-interface thread: the hand-over of a worker's calls.
  PrepareUiThreadPosts();
}

int QtMessagePresenter::Show(const std::string& text, const std::string& caption, unsigned int flags) {
  int answer = platform::DefaultAnswer(flags);
  CallOnUiThread([&] {
    std::unique_ptr<QMessageBox> box = BuildMessageBox(text, caption, flags, m_parent);
    LogShownMessage(*box);
    // Shown over a running job, it takes its keys and clicks all the same.
    CProgressDialog::WindowOverJob overJob(box.get());
    box->exec();
    answer = MessageBoxAnswer(*box, box->clickedButton(), flags);
  });
  return answer;
}

bool QtMessagePresenter::AskText(const std::string& prompt, const std::string& caption, bool secret,
                                 std::string& answer) {
  bool confirmed = false;
  CallOnUiThread([&] {
    QInputDialog dialog(m_parent);
    dialog.setWindowTitle(QString::fromStdString(CaptionOr(caption)));
    dialog.setLabelText(QString::fromStdString(prompt));
    dialog.setInputMode(QInputDialog::TextInput);
    if (secret) {
      // A passphrase: shown as bullets, kept from input methods and never
      // preset.
      dialog.setTextEchoMode(QLineEdit::Password);
      dialog.setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    } else {
      dialog.setTextValue(QString::fromStdString(answer));
    }
    CProgressDialog::WindowOverJob overJob(&dialog);
    if (dialog.exec() == QDialog::Accepted) {
      answer = dialog.textValue().toStdString();
      confirmed = true;
    }
    dialog.setTextValue(QString());
  });
  return confirmed;
}

bool QtMessagePresenter::AskNumber(const std::string& prompt, const std::string& caption, double& value) {
  bool confirmed = false;
  CallOnUiThread([&] {
    CGenericInputDialog dialog(value, m_parent);
    if (!prompt.empty()) dialog.SetPrompt(prompt);
    if (!caption.empty()) dialog.setWindowTitle(QString::fromStdString(caption));
    CProgressDialog::WindowOverJob overJob(&dialog);
    if (dialog.exec() == QDialog::Accepted) {
      value = dialog.Value();
      confirmed = true;
    }
  });
  return confirmed;
}
