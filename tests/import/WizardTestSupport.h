#pragma once
// A scripted page host for the wizard page models: each page shown takes the
// next step of the script, which plays the user's choices on the page model
// and answers for it.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "import/wizard/WizardPage.h"

namespace wizardtest {

class ScriptedPages : public WizardPageHost {
 public:
  using Step = std::function<int(WizardPageModel&)>;

  void Then(Step step) { m_steps.push_back(std::move(step)); }
  int ShowPage(WizardPageModel& page) override {
    m_captions.push_back(page.Caption());
    if (m_steps.empty()) {
      ADD_FAILURE() << "no scripted step for the page " << page.Caption();
      return kAnswerCancel;
    }
    Step step = std::move(m_steps.front());
    m_steps.pop_front();
    return step(page);
  }
  const std::vector<std::string>& Captions() const { return m_captions; }
  size_t PendingSteps() const { return m_steps.size(); }

 private:
  std::deque<Step> m_steps;
  std::vector<std::string> m_captions;
};

// Installs a scripted host for the life of the object.
class ScopedPages {
 public:
  ScopedPages() { SetWizardPageHost(&pages); }
  ~ScopedPages() { SetWizardPageHost(nullptr); }
  ScopedPages(const ScopedPages&) = delete;
  ScopedPages& operator=(const ScopedPages&) = delete;
  ScriptedPages pages;
};

// The page as its model type; fails the test when it is another page.
template <class Page>
Page& As(WizardPageModel& page) {
  Page* typed = dynamic_cast<Page*>(&page);
  EXPECT_NE(typed, nullptr) << "unexpected page " << page.Caption();
  return *typed;
}

}  // namespace wizardtest
