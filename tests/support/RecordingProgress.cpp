/*
 * Keeps what a job reports in lists guarded by one mutex, so that a worker thread can report while
 * another thread waits in RunModal. The readers return copies, which later reports cannot change.
 */
#include "tests/support/RecordingProgress.h"

namespace qmtest {

void RecordingProgressWindow::Begin(const std::string& caption) {
  std::lock_guard<std::mutex> guard(m_mutex);
  m_captions.push_back(caption);
  m_open = true;
}

void RecordingProgressWindow::SetStatusText(const std::string& text) {
  std::lock_guard<std::mutex> guard(m_mutex);
  m_texts.push_back(text);
}

void RecordingProgressWindow::SetPercent(int percent) {
  std::lock_guard<std::mutex> guard(m_mutex);
  m_percents.push_back(percent);
}

void RecordingProgressWindow::RunModal() {
  std::unique_lock<std::mutex> lock(m_mutex);
  // Waiting releases the mutex, so reports still get in. The test of m_open covers false wake-ups
  // and an End that came before RunModal, which then returns at once.
  m_ended.wait(lock, [this] { return !m_open; });
  ++m_modalRuns;
}

void RecordingProgressWindow::End() {
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_open = false;
    ++m_ends;
  }
  // Notified after the lock is gone, so the woken thread can take it directly.
  m_ended.notify_all();
}

std::vector<std::string> RecordingProgressWindow::Captions() const {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_captions;
}

std::vector<std::string> RecordingProgressWindow::Texts() const {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_texts;
}

std::vector<int> RecordingProgressWindow::Percents() const {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_percents;
}

int RecordingProgressWindow::Ends() const {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_ends;
}

int RecordingProgressWindow::ModalRuns() const {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_modalRuns;
}

// The previous runner is fetched in the initializer, before the body replaces it.
RecordingProgress::RecordingProgress() : m_previous(platform::GetProgressRunner()) {
  platform::SetProgressRunner(&m_runner);
}

RecordingProgress::~RecordingProgress() { platform::SetProgressRunner(m_previous); }

}  // namespace qmtest

