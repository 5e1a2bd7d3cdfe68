/*
 * Checks how a page model is shown through a registered form and which answer comes back. The
 * fixture registers a small dialog for one model type; the host is then asked to show a page while
 * a queued action plays the user inside the modal loop. An answer set by the model wins over how
 * the dialog closed; with the model still open, accepting gives OK and Escape gives Cancel. A
 * model type without a form answers Cancel at once.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QApplication>
#include <QTest>

#include "tests/ui/controls/UiTestSupport.h"
#include "ui/dialogs/QtPageHost.h"

namespace {

// A page with a Continue and a Back operation and nothing else.
class TwoWayPage : public WizardPageModel {
 public:
  std::string Caption() const override { return "Two ways"; }
  void OnContinue() { EndPage(kAnswerOk); }
  void OnBack() { EndPage(kAnswerBack); }
  void Reset() { ResetEnd(); }
};

class OtherPage : public WizardPageModel {
 public:
  std::string Caption() const override { return "Other"; }
};

// The form of TwoWayPage: buttons that drive the model and close the form
// once it ended; OK and Cancel of the button box close it without the model.
class TwoWayForm : public QDialog {
 public:
  TwoWayForm(TwoWayPage& page, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromStdString(page.Caption()));
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // ActionRole buttons raise neither accepted nor rejected on the box, so the two lambdas below
    // are what closes the form for them.
    auto* next = box->addButton("Continue", QDialogButtonBox::ActionRole);
    auto* back = box->addButton("Back", QDialogButtonBox::ActionRole);
    next->setObjectName("continue");
    back->setObjectName("back");
    // The model ends before the form closes, so its answer is already set when the modal loop
    // returns. The page is captured by reference and must outlive the form.
    connect(next, &QPushButton::clicked, this, [this, &page] { page.OnContinue(); accept(); });
    connect(back, &QPushButton::clicked, this, [this, &page] { page.OnBack(); reject(); });
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  }
};

class PageHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qmtest::EnsureApplication();
    qmui::RegisterPageForm(typeid(TwoWayPage), [](WizardPageModel& model, QWidget* parent) {
      return std::unique_ptr<QDialog>(new TwoWayForm(static_cast<TwoWayPage&>(model), parent));
    });
  }
  // The registry outlasts the fixture object, so the factory is replaced by an empty function
  // after each test.
  void TearDown() override { qmui::RegisterPageForm(typeid(TwoWayPage), {}); }
};

void ClickNamed(QWidget* dialog, const char* name) {
  auto* button = dialog->findChild<QPushButton*>(name);
  // A failed ASSERT_NE returns from this helper only; the calling lambda carries on.
  ASSERT_NE(button, nullptr) << name;
  QTest::mouseClick(button, Qt::LeftButton);
}

TEST_F(PageHostTest, AnswersWhatTheUserDidOnTheForm) {
  struct Case {
    const char* what;
    std::function<void(QWidget*)> act;
    int answer;
  };
  const Case cases[] = {
      {"continue (model ended)", [](QWidget* w) { ClickNamed(w, "continue"); }, kAnswerOk},
      {"back (model ended, form rejected)", [](QWidget* w) { ClickNamed(w, "back"); }, kAnswerBack},
      {"OK of the box (model open)", [](QWidget* w) { static_cast<QDialog*>(w)->accept(); }, kAnswerOk},
      {"Escape (model open)", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }, kAnswerCancel},
  };
  qmui::QtPageHost host(nullptr);
  for (const Case& c : cases) {
    // A fresh page for each case, so an answer set by one case can't reach the next.
    TwoWayPage page;
    QString shownTitle;
    // Queued before ShowPage, which blocks until the form closes. The title is copied here because
    // the form is open only now.
    qmtest::WhenModal([&](QWidget* w) {
      shownTitle = w->windowTitle();
      c.act(w);
    });
    EXPECT_EQ(host.ShowPage(page), c.answer) << c.what;
    EXPECT_EQ(shownTitle, "Two ways") << c.what;
  }
}

TEST_F(PageHostTest, RunPageGoesThroughTheInstalledHost) {
  qmui::QtPageHost host(nullptr);
  SetWizardPageHost(&host);
  struct Runner : TwoWayPage {
    int Run() { return RunPage(); }
  };
  // The registry is by the most derived type: Runner has no form.
  Runner unregistered;
  EXPECT_EQ(unregistered.Run(), kAnswerCancel);
  EXPECT_FALSE(qmui::HasPageForm(typeid(Runner)));
  qmui::RegisterPageForm(typeid(Runner), [](WizardPageModel& model, QWidget* parent) {
    return std::unique_ptr<QDialog>(new TwoWayForm(static_cast<TwoWayPage&>(model), parent));
  });
  Runner page;
  qmtest::WhenModal([](QWidget* w) { ClickNamed(w, "back"); });
  EXPECT_EQ(page.Run(), kAnswerBack);
  // Both registrations are undone by hand: the host is a local, and the global pointer to it must
  // not outlive this test.
  qmui::RegisterPageForm(typeid(Runner), {});
  SetWizardPageHost(nullptr);
}

TEST_F(PageHostTest, UnregisteredModelIsNotShown) {
  qmui::QtPageHost host(nullptr);
  OtherPage page;
  // Answered at once: no modal loop runs, so nothing waits for a user.
  EXPECT_EQ(host.ShowPage(page), kAnswerCancel);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(qmui::HasPageForm(typeid(TwoWayPage)));
  EXPECT_FALSE(qmui::HasPageForm(typeid(OtherPage)));
}

}  // namespace
