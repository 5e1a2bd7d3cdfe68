#pragma once
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

#include <QKeyEvent>
#include <QTimer>

#include "platform/ProgressJob.h"
#include "ui/controls/GDialog.h"

class QLabel;
class QProgressBar;
class QPushButton;

// The modal "Please Wait" window shown while a job runs on its worker. The
// worker hands in a status line and a percentage under the dialog's lock;
// every 100 ms the dialog shows what it was handed (only the status line is
// visible: the bar and the "n% Complete" text are kept up to date hidden).
// End closes it at the next tick, and at once when End came before RunModal.
//
// Keys typed while the window shows, other than Escape and those for its
// Cancel button, were meant for the field that had the focus before the job
// began (a Tab pressed just after a typed date, say): once the job has ended,
// that field gets them, in the order they were typed.
// Nothing the user does closes it: it has no close box, and Enter, Escape and
// a close request are ignored. A job that can roll back offers Cancel: the
// dialog then shows a Cancel button, whose click asks the job to stop (the
// job says what it undid once it has).
//
// One dialog serves one job at a time; Begin and RunModal are called on the
// user-interface thread, the rest from the job's worker. Its loop never runs
// inside another progress loop nor off the user-interface thread: the runner
// asks WhyNotModalHere first, and a RunModal called there all the same is
// told as a nested job and shows nothing (it only waits for the end).
class CProgressDialog : public GDialog, public platform::ProgressWindow {
 public:
  static constexpr int kIdStatus = 1299;
  static constexpr int kIdBar = 1336;
  static constexpr int kIdPercent = 1337;
  static constexpr int kTickMs = 100;

  explicit CProgressDialog(QWidget* parent = nullptr);

  void Begin(const std::string& caption) override;
  void SetStatusText(const std::string& text) override;
  void SetPercent(int percent) override;
  void RunModal() override;
  void End() override;
  void OfferCancel() override;
  void RequestCancel() override;
  bool CancelRequested() const override { return m_cancelRequested.load(); }
  std::string WhyNotModalHere() const override;

  // The status line waiting to be shown; clears the waiting mark.
  std::string TakePendingText();

  bool OnInitDialog() override;
  void reject() override {}
  void accept() override {}

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void Tick();

  QLabel* m_status;
  QProgressBar* m_bar;
  QLabel* m_percentText;
  QPushButton* m_cancel;
  QTimer m_timer;
  std::atomic<bool> m_cancelRequested{false};

  // Whether this dialog's loop runs now (user-interface thread only).
  bool m_inLoop = false;
  // The keys typed during the loop, for the field that had the focus.
  std::vector<std::unique_ptr<QKeyEvent>> m_keptKeys;

  std::mutex m_lock;  // guards the fields below
  int m_percent = 0;
  bool m_textChanged = false;
  std::string m_pendingText;
  bool m_ended = false;
  bool m_cancelOffered = false;
  // Signalled by End, for a RunModal that may not show the dialog.
  std::condition_variable m_endedSignal;
};
