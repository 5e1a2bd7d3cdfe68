#include <gtest/gtest.h>

#include <string>

#include "platform/MessageBox.h"
#include "tests/support/TestEnvironment.h"

namespace {

// A presenter that shows messages but asks nothing of its own.
class ShowOnly : public platform::MessagePresenter {
 public:
  int Show(const std::string&, const std::string&, unsigned int flags) override {
    return platform::DefaultAnswer(flags);
  }
};

// Without a presenter, or with one that cannot ask, a number question counts
// as cancelled and the value stays.
TEST(NumberQuestion, NobodyToAskLeavesTheValue) {
  ShowOnly showOnly;
  for (platform::MessagePresenter* presenter : {static_cast<platform::MessagePresenter*>(nullptr),
                                                static_cast<platform::MessagePresenter*>(&showOnly)}) {
    platform::SetMessagePresenter(presenter);
    double value = 2.5;
    EXPECT_FALSE(platform::AskNumber("Price", "Quillmark", value));
    EXPECT_DOUBLE_EQ(value, 2.5);
  }
  platform::SetMessagePresenter(&qmtest::Messages());
}

// Tests script the answer as typed text; a cancel leaves the value.
TEST(NumberQuestion, TheScriptAnswersFromItsTexts) {
  qmtest::Messages().AnswerText("12.5");
  qmtest::Messages().CancelText();
  double value = 1;
  EXPECT_TRUE(platform::AskNumber("Settlement", "Settlement Price", value));
  EXPECT_DOUBLE_EQ(value, 12.5);
  EXPECT_FALSE(platform::AskNumber("Settlement", "Settlement Price", value));
  EXPECT_DOUBLE_EQ(value, 12.5);
  ASSERT_EQ(qmtest::Messages().Questions().size(), 2u);
  EXPECT_EQ(qmtest::Messages().Questions()[0].caption, "Settlement Price");
  EXPECT_FALSE(qmtest::Messages().Questions()[0].secret);
}

}  // namespace
