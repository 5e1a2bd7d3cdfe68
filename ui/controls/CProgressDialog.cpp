#include "ui/controls/CProgressDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QKeyEvent>
#include <QLabel>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include "platform/ProgressJob.h"

#include "ui/controls/DialogIds.h"

namespace {
// How many progress loops run now on the user-interface thread.
int g_loopsRunning = 0;
}  // namespace

CProgressDialog::CProgressDialog(QWidget* parent) : GDialog(parent) {
  setWindowTitle(tr("Please Wait"));
  // A title bar without a close box.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setModal(true);

  m_status = new QLabel(this);
  m_status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  m_status->setTextFormat(Qt::PlainText);
  m_status->setMinimumWidth(m_status->fontMetrics().averageCharWidth() * 45);
  SetDialogId(m_status, kIdStatus);
  m_bar = new QProgressBar(this);
  m_bar->setTextVisible(false);
  m_bar->setVisible(false);
  SetDialogId(m_bar, kIdBar);
  m_percentText = new QLabel(tr("0% Complete"), this);
  m_percentText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  m_percentText->setVisible(false);
  SetDialogId(m_percentText, kIdPercent);

  m_cancel = new QPushButton(tr("Cancel"), this);
  m_cancel->setObjectName("progressCancel");
  m_cancel->setAutoDefault(false);
  m_cancel->setVisible(false);
  connect(m_cancel, &QPushButton::clicked, this, [this] { RequestCancel(); });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_status);
  layout->addWidget(m_bar);
  layout->addWidget(m_percentText);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(m_cancel);
  layout->addLayout(buttons);

  m_timer.setInterval(kTickMs);
  connect(&m_timer, &QTimer::timeout, this, [this] { Tick(); });
}

bool CProgressDialog::OnInitDialog() {
  GDialog::OnInitDialog();
  m_bar->setRange(0, 100);
  return true;
}

std::string CProgressDialog::WhyNotModalHere() const {
  if (QThread::currentThread() != thread()) return "the progress window belongs to the user-interface thread";
  if (m_inLoop) return "the progress window's loop already runs";
  if (g_loopsRunning > 0) return "another progress window's loop runs on this thread";
  return std::string();
}

void CProgressDialog::Begin(const std::string& caption) {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_percent = 0;
    m_ended = false;
    m_pendingText = caption;
    m_textChanged = true;
    m_cancelOffered = false;
  }
  m_cancelRequested = false;
  // Its widgets belong to their own thread, and a running loop keeps what
  // it shows.
  if (!WhyNotModalHere().empty()) return;
  m_cancel->setVisible(false);
  m_cancel->setEnabled(true);
  m_status->clear();
  m_bar->setValue(0);
  m_percentText->setText(tr("0% Complete"));
}

void CProgressDialog::SetStatusText(const std::string& text) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_pendingText = text;
  m_textChanged = true;
}

void CProgressDialog::SetPercent(int percent) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_percent = percent;
}

void CProgressDialog::End() {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_ended = true;
  }
  m_endedSignal.notify_all();
}

void CProgressDialog::OfferCancel() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_cancelOffered = true;
}

void CProgressDialog::RequestCancel() {
  m_cancelRequested = true;
  std::lock_guard<std::mutex> guard(m_lock);
  m_pendingText = "Cancelling...";
  m_textChanged = true;
}

std::string CProgressDialog::TakePendingText() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_textChanged = false;
  return m_pendingText;
}

void CProgressDialog::RunModal() {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_ended) return;
  }
  // A loop asked for where it cannot run is told as a nested job. Off its
  // thread, or inside its own loop, it would hang: the job's end is waited
  // for without the window. Inside another progress window's loop it runs.
  if (const std::string why = WhyNotModalHere(); !why.empty()) {
    platform::ReportJobNesting("a progress loop was asked for where it cannot run: " + why);
    if (QThread::currentThread() != thread() || m_inLoop) {
      std::unique_lock<std::mutex> lock(m_lock);
      m_endedSignal.wait(lock, [this] { return m_ended; });
      return;
    }
  }
  m_inLoop = true;
  ++g_loopsRunning;
  const QPointer<QWidget> focus = QApplication::focusWidget();
  m_keptKeys.clear();
  qApp->installEventFilter(this);
  m_timer.start();
  exec();
  m_timer.stop();
  qApp->removeEventFilter(this);
  --g_loopsRunning;
  m_inLoop = false;
  // The keys typed meanwhile go where they were meant to, after what the
  // job's end has queued.
  auto kept = std::make_shared<std::vector<std::unique_ptr<QKeyEvent>>>(std::move(m_keptKeys));
  m_keptKeys.clear();
  if (!focus || focus->window() == window() || kept->empty()) return;
  // Each key goes to the field its window has the focus in as it comes (a
  // Tab among them moves on), as typed keys do.
  const QPointer<QWidget> owner = focus->window();
  QMetaObject::invokeMethod(
      owner,
      [owner, kept] {
        for (std::unique_ptr<QKeyEvent>& key : *kept) {
          if (!owner) return;
          QWidget* target = owner->focusWidget() ? owner->focusWidget() : owner.data();
          QCoreApplication::sendEvent(target, key.get());
        }
      },
      Qt::QueuedConnection);
}

bool CProgressDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || widget->window() != this) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  // Escape stays with the window, which refuses it; the Cancel button, once
  // offered, takes its own keys.
  if (key->key() == Qt::Key_Escape || (m_cancel->isVisible() && m_cancel->hasFocus())) return false;
  m_keptKeys.push_back(std::make_unique<QKeyEvent>(key->type(), key->key(), key->modifiers(), key->nativeScanCode(),
                                                   key->nativeVirtualKey(), key->nativeModifiers(), key->text(),
                                                   key->isAutoRepeat(), key->count()));
  return true;
}

void CProgressDialog::Tick() {
  int percent = 0;
  bool ended = false, textChanged = false, cancelOffered = false;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    percent = m_percent;
    ended = m_ended;
    textChanged = m_textChanged;
    cancelOffered = m_cancelOffered;
  }
  if (ended) {
    m_timer.stop();
    QDialog::done(QDialog::Rejected);
    return;
  }
  const int shown = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
  m_bar->setValue(shown);
  m_percentText->setText(tr("%1% Complete").arg(shown));
  if (textChanged) m_status->setText(QString::fromStdString(TakePendingText()));
  if (cancelOffered && !m_cancel->isVisible()) m_cancel->setVisible(true);
  if (m_cancelRequested && m_cancel->isEnabled()) m_cancel->setEnabled(false);
}

void CProgressDialog::keyPressEvent(QKeyEvent* event) {
  // Enter and Escape do nothing here.
  event->accept();
}

void CProgressDialog::closeEvent(QCloseEvent* event) {
  // Only the end of the job closes the dialog.
  if (isVisible() && m_timer.isActive()) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}
