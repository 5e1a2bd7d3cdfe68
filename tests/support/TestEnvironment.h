#pragma once
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/MessageBox.h"

namespace qmtest {

// The temporary program home of this test process (made fresh at start,
// removed at the end).
const std::string& TestHome();

// A folder of its own under the test home for one test, created empty.
std::string MakeTempFolder(const std::string& name);

// Messages shown and texts asked for during a test, answered from a script.
// A worker thread may ask while the test's thread waits for it.
class ScriptedMessages : public platform::MessagePresenter {
 public:
  struct Shown {
    std::string text;
    std::string caption;
    unsigned int flags;
  };
  struct Asked {
    std::string prompt;
    std::string caption;
    bool secret;
  };
  int Show(const std::string& text, const std::string& caption, unsigned int flags) override;
  // Answers the next question from the queued texts; with none queued (or a
  // queued cancel) the question is cancelled.
  bool AskText(const std::string& prompt, const std::string& caption, bool secret, std::string& answer) override;
  // Answers a number question from the same queued texts, read as a number;
  // recorded with the text questions.
  bool AskNumber(const std::string& prompt, const std::string& caption, double& value) override;
  void Answer(int button) {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_answers.push_back(button);
  }
  // Queues the text typed for the next question.
  void AnswerText(const std::string& text) {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_texts.emplace_back(text);
  }
  // Queues a cancelled question.
  void CancelText() {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_texts.emplace_back(std::nullopt);
  }
  void Clear() {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_answers.clear();
    m_texts.clear();
    m_shown.clear();
    m_asked.clear();
  }
  // Read these once the asking threads are done.
  const std::vector<Shown>& Messages() const { return m_shown; }
  const std::vector<Asked>& Questions() const { return m_asked; }
  // Queued text answers not used yet.
  size_t PendingTexts() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_texts.size();
  }

 private:
  mutable std::mutex m_mutex;
  std::deque<int> m_answers;
  std::deque<std::optional<std::string>> m_texts;
  std::vector<Shown> m_shown;
  std::vector<Asked> m_asked;
};

// The presenter installed for every test; cleared before each test.
ScriptedMessages& Messages();

// Every test runs with nested job starts refused, and one told fails it. A
// test that makes one on purpose holds this: meanwhile they are only
// recorded, and the check is as chosen (refused, or run at once).
class ExpectedJobNesting {
 public:
  explicit ExpectedJobNesting(bool refuse = true);
  ~ExpectedJobNesting();
  ExpectedJobNesting(const ExpectedJobNesting&) = delete;
  ExpectedJobNesting& operator=(const ExpectedJobNesting&) = delete;
  std::vector<std::string> Told() const;

 private:
  bool m_wasRefused;
  mutable std::mutex m_mutex;
  std::vector<std::string> m_told;
};

// Installs the observer that fails the running test on a nested start.
void FailOnJobNesting();

}  // namespace qmtest
