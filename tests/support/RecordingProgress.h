#pragma once
// A progress window for tests: it records what a job reported, and an
// installer that runs every job of a test through it.
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ProgressJob.h"

namespace qmtest {

class RecordingProgressWindow : public platform::ProgressWindow {
 public:
  void Begin(const std::string& caption) override;
  void SetStatusText(const std::string& text) override;
  void SetPercent(int percent) override;
  // Waits until the job ended, as a modal window does.
  void RunModal() override;
  void End() override;

  // Read these once the job is over.
  std::vector<std::string> Captions() const;
  std::vector<std::string> Texts() const;
  std::vector<int> Percents() const;
  int Ends() const;         // how often a job ended its window
  int ModalRuns() const;    // how often RunModal returned

 private:
  mutable std::mutex m_mutex;
  std::condition_variable m_ended;
  bool m_open = false;
  std::vector<std::string> m_captions;
  std::vector<std::string> m_texts;
  std::vector<int> m_percents;
  int m_ends = 0;
  int m_modalRuns = 0;
};

// Installs a worker runner with a recording window for its life; the runner
// before it comes back after it.
class RecordingProgress {
 public:
  RecordingProgress();
  ~RecordingProgress();
  RecordingProgress(const RecordingProgress&) = delete;
  RecordingProgress& operator=(const RecordingProgress&) = delete;

  const RecordingProgressWindow& Window() const { return m_window; }

 private:
  RecordingProgressWindow m_window;
  platform::WorkerProgressRunner m_runner{&m_window};
  platform::ProgressRunner* m_previous;
};

}  // namespace qmtest
