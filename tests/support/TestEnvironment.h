#pragma once
#include <deque>
#include <string>
#include <vector>

#include "platform/MessageBox.h"

namespace qmtest {

// The temporary program home of this test process (made fresh at start,
// removed at the end).
const std::string& TestHome();

// A folder of its own under the test home for one test, created empty.
std::string MakeTempFolder(const std::string& name);

// Messages shown during a test, answered from a script.
class ScriptedMessages : public platform::MessagePresenter {
 public:
  struct Shown {
    std::string text;
    std::string caption;
    unsigned int flags;
  };
  int Show(const std::string& text, const std::string& caption, unsigned int flags) override;
  void Answer(int button) { m_answers.push_back(button); }
  void Clear() {
    m_answers.clear();
    m_shown.clear();
  }
  const std::vector<Shown>& Messages() const { return m_shown; }

 private:
  std::deque<int> m_answers;
  std::vector<Shown> m_shown;
};

// The presenter installed for every test; cleared before each test.
ScriptedMessages& Messages();

}  // namespace qmtest
