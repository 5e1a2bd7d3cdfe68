#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/MessageBox.h"
#include "platform/ProgressJob.h"
#include "tests/support/StateGuard.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/controls/UiTestSupport.h"
#include "ui/controls/CProgressDialog.h"
#include "ui/controls/DialogIds.h"
#include "ui/controls/GDateCell.h"
#include "ui/controls/QtMessagePresenter.h"
#include "ui/controls/UiThread.h"

namespace {

// The dialog installed under every long job, as the program installs it.
class ProgressDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qmtest::EnsureApplication();
    m_dialog = std::make_unique<CProgressDialog>();
    m_runner = std::make_unique<platform::WorkerProgressRunner>(m_dialog.get());
    platform::SetProgressRunner(m_runner.get());
  }
  void TearDown() override {
    platform::SetProgressRunner(nullptr);
    platform::SetMessagePresenter(&qmtest::Messages());
  }
  QLabel* Label(int id) { return static_cast<QLabel*>(FindDialogControl(m_dialog.get(), id)); }
  std::string Status() { return Label(CProgressDialog::kIdStatus)->text().toStdString(); }

  // Runs on the user-interface thread, from the dialog's modal loop, once
  // the dialog shows.
  void WhileShown(std::function<void()> act) {
    CProgressDialog* dialog = m_dialog.get();
    qmtest::WhenModal([act = std::move(act)](QWidget*) { act(); },
                      [dialog](QWidget* w) { return w == dialog; });
  }

  // Runs a short job whose window gets what type types, as the window
  // shows and once it has the keyboard (a loaded machine may show it a while
  // before); the job ends once it was typed.
  void RunJobTypedAt(const std::function<void(QWidget*)>& type) {
    std::atomic<bool> typed{false};
    WhileShown([&] {
      qmtest::WaitUntil([&] {
        QWidget* focus = QApplication::focusWidget();
        return !focus || focus->window() == m_dialog.get();
      });
      type(QApplication::focusWidget() ? QApplication::focusWidget() : m_dialog.get());
      typed = true;
    });
    platform::RunWithProgress("Loading", [&](const platform::ProgressReport&) {
      while (!typed) std::this_thread::yield();
      return true;
    });
  }

  // Shows the window, gives it the keyboard and the field the focus; false
  // when either does not come.
  static bool ShownWithFocusOn(QWidget& window, QWidget* field) {
    window.show();
    QApplication::setActiveWindow(&window);
    if (!QTest::qWaitForWindowActive(&window, qmtest::kStateGuardMs)) return false;
    field->setFocus(Qt::TabFocusReason);
    return qmtest::WaitUntil([&] { return field->hasFocus(); });
  }

  std::unique_ptr<CProgressDialog> m_dialog;
  std::unique_ptr<platform::WorkerProgressRunner> m_runner;
};

TEST_F(ProgressDialogTest, TheDialogShowsTheStatusLineOnlyAndHasNoCloseBox) {
  EXPECT_EQ(m_dialog->windowTitle().toStdString(), "Please Wait");
  EXPECT_FALSE(m_dialog->windowFlags() & Qt::WindowCloseButtonHint);
  std::atomic<bool> seen{false};
  bool barHidden = false, percentHidden = false;
  std::string percentText;
  int barValue = -1;
  WhileShown([&] {
    // The job waits until the line it set was shown.
    qmtest::WaitUntil([&] { return Status() == "Importing File..."; });
    qmtest::WaitUntil([&] { return Label(CProgressDialog::kIdPercent)->text() == "40% Complete"; });
    barHidden = !FindDialogControl(m_dialog.get(), CProgressDialog::kIdBar)->isVisible();
    percentHidden = !Label(CProgressDialog::kIdPercent)->isVisible();
    percentText = Label(CProgressDialog::kIdPercent)->text().toStdString();
    barValue = static_cast<QProgressBar*>(FindDialogControl(m_dialog.get(), CProgressDialog::kIdBar))->value();
    seen = true;
  });
  int result = 0;
  const bool ok = platform::RunWithProgress("Contacting Site", [&](const platform::ProgressReport& report) {
    report.SetStatusText("Importing File...");
    report.SetPercent(40);
    while (!seen) std::this_thread::yield();
    result = 42;
    return true;
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(result, 42);
  EXPECT_FALSE(m_dialog->isVisible());
  EXPECT_TRUE(barHidden);
  EXPECT_TRUE(percentHidden);
  EXPECT_EQ(percentText, "40% Complete");
  EXPECT_EQ(barValue, 40);
}

TEST_F(ProgressDialogTest, AJobThatEndsAtOnceClosesTheDialog) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(platform::RunWithProgress("Restoring data...", [](const platform::ProgressReport&) { return true; }));
    EXPECT_FALSE(m_dialog->isVisible());
  }
  EXPECT_FALSE(platform::RunWithProgress("Restoring data...", [](const platform::ProgressReport&) { return false; }));
  EXPECT_FALSE(m_dialog->isVisible());
}

TEST_F(ProgressDialogTest, NothingTheUserDoesClosesTheDialogWhileTheJobRuns) {
  std::atomic<bool> done{false};
  bool openAfterEscape = false, openAfterEnter = false, openAfterClose = false;
  WhileShown([&] {
    QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
    QTest::qWait(CProgressDialog::kTickMs * 2);
    openAfterEscape = m_dialog->isVisible();
    QTest::keyClick(m_dialog.get(), Qt::Key_Return);
    QTest::keyClick(m_dialog.get(), Qt::Key_Enter);
    QTest::qWait(CProgressDialog::kTickMs * 2);
    openAfterEnter = m_dialog->isVisible();
    m_dialog->close();
    m_dialog->reject();
    QTest::qWait(CProgressDialog::kTickMs * 2);
    openAfterClose = m_dialog->isVisible();
    done = true;
  });
  EXPECT_TRUE(platform::RunWithProgress("QM is working...", [&](const platform::ProgressReport&) {
    while (!done) std::this_thread::yield();
    return true;
  }));
  EXPECT_TRUE(openAfterEscape);
  EXPECT_TRUE(openAfterEnter);
  EXPECT_TRUE(openAfterClose);
  EXPECT_FALSE(m_dialog->isVisible());
}

TEST_F(ProgressDialogTest, AJobThatCanRollBackOffersCancelWhichAsksItToStop) {
  QPushButton* cancel = m_dialog->findChild<QPushButton*>("progressCancel");
  ASSERT_NE(cancel, nullptr);
  std::atomic<bool> offered{false};
  bool hiddenBefore = false, shownAfter = false, runningSeen = false, cancelableSeen = false;
  WhileShown([&] {
    hiddenBefore = !cancel->isVisible();
    runningSeen = platform::IsJobRunning();
    offered = true;
    qmtest::WaitUntil([&] { return cancel->isVisible(); });
    shownAfter = cancel->isVisible();
    cancelableSeen = platform::IsRunningJobCancelable();
    QTest::mouseClick(cancel, Qt::LeftButton);
  });
  bool stoppedByCancel = false;
  EXPECT_FALSE(platform::RunWithProgress("Importing", [&](const platform::ProgressReport& report) {
    while (!offered) std::this_thread::yield();
    report.OfferCancel();
    while (!report.Canceled()) std::this_thread::yield();
    stoppedByCancel = true;
    return false;
  }));
  EXPECT_TRUE(hiddenBefore);
  EXPECT_TRUE(shownAfter);
  EXPECT_TRUE(runningSeen);
  EXPECT_TRUE(cancelableSeen);
  EXPECT_TRUE(stoppedByCancel);
  EXPECT_FALSE(platform::IsJobRunning());
  // The next job starts without Cancel.
  EXPECT_TRUE(platform::RunWithProgress("Next", [&](const platform::ProgressReport& report) {
    return !report.Canceled();
  }));
  EXPECT_FALSE(cancel->isVisible());
}

TEST_F(ProgressDialogTest, OfTwoTextsBetweenTwoTicksOnlyTheLaterShows) {
  std::atomic<bool> done{false};
  std::string first, later;
  WhileShown([&] {
    qmtest::WaitUntil([&] { return Status() == "Finding and Fixing Sequence Errors..."; });
    // Both handed in before the next tick.
    m_dialog->SetStatusText("Step one");
    m_dialog->SetStatusText("Step two");
    first = Status();
    qmtest::WaitUntil([&] { return Status() != first; });
    later = Status();
    done = true;
  });
  EXPECT_TRUE(platform::RunWithProgress("Finding and Fixing Sequence Errors...",
                                        [&](const platform::ProgressReport&) {
                                          while (!done) std::this_thread::yield();
                                          return true;
                                        }));
  EXPECT_EQ(first, "Finding and Fixing Sequence Errors...");
  EXPECT_EQ(later, "Step two");
}

TEST_F(ProgressDialogTest, AThrowingJobEndsTheDialogAndFails) {
  EXPECT_FALSE(platform::RunWithProgress("Importing File...", [](const platform::ProgressReport& report) -> bool {
    report.SetPercent(50);
    throw std::runtime_error("broken file");
  }));
  EXPECT_FALSE(m_dialog->isVisible());
}

// A worker's question is shown on the user-interface thread while the worker
// waits, and the worker gets the answer.
TEST_F(ProgressDialogTest, AWorkersQuestionIsAnsweredOnTheUserInterfaceThread) {
  QtMessagePresenter presenter;
  platform::SetMessagePresenter(&presenter);
  std::string shownText;
  bool shownOnUiThread = false;
  qmtest::WhenModal(
      [&](QWidget* modal) {
        auto* box = static_cast<QMessageBox*>(modal);
        shownText = box->text().toStdString();
        shownOnUiThread = IsUiThread();
        box->button(QMessageBox::No)->click();
      },
      [](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; });
  int answer = 0;
  EXPECT_TRUE(platform::RunWithProgress("Importing File...", [&](const platform::ProgressReport&) {
    answer = platform::PresentMessage("Replace the existing trades?", "Quillmark", platform::kMbYesNo);
    return true;
  }));
  EXPECT_EQ(answer, platform::kIdNo);
  EXPECT_EQ(shownText, "Replace the existing trades?");
  EXPECT_TRUE(shownOnUiThread);
}

TEST_F(ProgressDialogTest, FunctionsRunOnTheUserInterfaceThreadFromAWorker) {
  std::atomic<int> posted{0};
  bool ranOnUi = false, postedOnUi = false;
  std::string caught;
  EXPECT_TRUE(platform::RunWithProgress("QM is working...", [&](const platform::ProgressReport&) {
    CallOnUiThread([&] { ranOnUi = IsUiThread(); });
    try {
      CallOnUiThread([] { throw std::runtime_error("refused"); });
    } catch (const std::runtime_error& e) {
      caught = e.what();
    }
    PostToUiThread([&] {
      postedOnUi = IsUiThread();
      ++posted;
    });
    return !IsUiThread();
  }));
  EXPECT_TRUE(ranOnUi);
  EXPECT_EQ(caught, "refused");
  EXPECT_TRUE(qmtest::WaitUntil([&] { return posted == 1; }));
  EXPECT_TRUE(postedOnUi);
}

// The dialog's loop runs only on its own thread and never inside another
// progress loop: a job started from a job's worker, from the dialog's own
// loop or from a thread of its own is told and refused (or, unchecked, runs
// at once on that thread), and a loop asked for off its thread waits for
// the job's end without the window. Nothing hangs.
TEST_F(ProgressDialogTest, ItsLoopNeverRunsOffItsThreadNorInsideAnotherJob) {
  auto inner = [](std::atomic<int>& ran) {
    return [&ran](const platform::ProgressReport&) {
      ++ran;
      return true;
    };
  };
  for (const bool refuse : {true, false}) {
    SCOPED_TRACE(refuse ? "refused" : "run at once");
    qmtest::ExpectedJobNesting expected(refuse);
    std::atomic<int> ran{0};
    // From the worker of a job that shows the dialog.
    bool fromWorker = !refuse;
    EXPECT_TRUE(platform::RunWithProgress("Importing File...", [&](const platform::ProgressReport&) {
      fromWorker = platform::RunWithProgress("Expiring Options...", inner(ran));
      return true;
    }));
    EXPECT_EQ(fromWorker, !refuse);
    // From the dialog's loop, on the user-interface thread.
    std::atomic<bool> release{false};
    bool fromLoop = !refuse;
    WhileShown([&] {
      fromLoop = platform::RunWithProgress("Refreshing", inner(ran));
      release = true;
    });
    EXPECT_TRUE(platform::RunWithProgress("Recalculating", [&](const platform::ProgressReport&) {
      while (!release) std::this_thread::yield();
      return true;
    }));
    EXPECT_EQ(fromLoop, !refuse);
    // From a thread of its own, with the dialog of the user-interface thread.
    bool fromThread = !refuse;
    std::thread([&] { fromThread = m_runner->Run("Loading", inner(ran)); }).join();
    EXPECT_EQ(fromThread, !refuse);
    EXPECT_EQ(ran.load(), refuse ? 0 : 3);
    const std::vector<std::string> told = expected.Told();
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told[0].rfind("\"Expiring Options...\" was started from the worker of the job \"Importing File...\"", 0),
              0u);
    EXPECT_EQ(told[1].rfind("\"Refreshing\" was started on the thread that runs the loop of the job \"Recalculating\"",
                            0),
              0u);
    EXPECT_EQ(told[2].rfind("\"Loading\" cannot show its window here: the progress window belongs to the "
                            "user-interface thread",
                            0),
              0u);
    EXPECT_FALSE(m_dialog->isVisible());
  }
  // Its loop asked for off its thread is told and waits for the end.
  qmtest::ExpectedJobNesting expected;
  m_dialog->Begin("Elsewhere");
  std::thread waiting([&] { m_dialog->RunModal(); });
  EXPECT_TRUE(qmtest::WaitUntil([&] { return expected.Told().size() == 1u; }));
  m_dialog->End();
  waiting.join();
  EXPECT_FALSE(m_dialog->isVisible());
  ASSERT_EQ(expected.Told().size(), 1u);
  EXPECT_EQ(expected.Told()[0],
            "a progress loop was asked for where it cannot run: the progress window belongs to the user-interface "
            "thread");
}


// Counts the key presses that reach the widgets of a window while it lives.
class KeysAtWindow : public QObject {
 public:
  explicit KeysAtWindow(QWidget* window) : m_window(window) { qApp->installEventFilter(this); }
  ~KeysAtWindow() override { qApp->removeEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::KeyPress && widget && widget->window() == m_window) ++count;
    return false;
  }

 private:
  QWidget* m_window;
};

using KeyStep = std::variant<const char*, Qt::Key, QKeyCombination>;

// Types the steps where the job's window has the keyboard, as keys typed
// while it shows reach it.
void TypeAtJobWindow(CProgressDialog* dialog, const std::vector<KeyStep>& steps) {
  for (const KeyStep& step : steps) {
    QWidget* at = dialog->focusWidget() ? dialog->focusWidget() : dialog;
    if (const auto* text = std::get_if<const char*>(&step))
      QTest::keyClicks(at, QString::fromLatin1(*text));
    else if (const auto* key = std::get_if<Qt::Key>(&step))
      QTest::keyClick(at, *key);
    else {
      const QKeyCombination chord = std::get<QKeyCombination>(step);
      QTest::keyClick(at, chord.key(), chord.keyboardModifiers());
    }
  }
}

// A dialog whose OK (its default button, pressed by Return in its first
// field) runs a job while keys are typed. Once the job has ended they reach
// the first field only when it can take them: not while the job's result
// box stands in front of the dialog (nor after it), not when the job
// disabled the field (the focus then moved on to the second) or closed the
// dialog. Return, Space and command keys are never replayed, and nothing
// typed after them is: OK runs once. Escape is refused and the keys after it
// are kept. Keys typed at the dialog after the job's window closed, before
// the kept keys reach their field, follow them: a Return among them presses
// OK once more, and the keys after it land in the field.
TEST_F(ProgressDialogTest, KeysTypedDuringADialogsJobReachOnlyTheFieldThatHadTheFocus) {
  enum class After { kNothing, kResultBox, kFieldDisabled, kDialogClosed };
  struct Case {
    const char* what;
    After after;
    std::vector<KeyStep> typed;
    const char* first;   // the first field's text afterwards
    const char* second;  // the second's
    std::vector<KeyStep> afterEnd = {};  // typed at the dialog once the job's window closed
    int okRuns = 1;                      // how often OK ran
  };
  const Case cases[] = {
      {"Return, with a result box", After::kResultBox, {"ab", Qt::Key_Return, "cd"}, "", ""},
      {"Return", After::kNothing, {"ab", Qt::Key_Return, "cd"}, "ab", ""},
      {"Enter", After::kNothing, {"ab", Qt::Key_Enter, "cd"}, "ab", ""},
      {"Space", After::kNothing, {"a", Qt::Key_Space, "b"}, "a", ""},
      {"Alt+O", After::kNothing, {"a", QKeyCombination(Qt::AltModifier, Qt::Key_O), "b"}, "a", ""},
      {"Escape", After::kNothing, {"a", Qt::Key_Escape, "b"}, "ab", ""},
      {"the field disabled", After::kFieldDisabled, {"ab"}, "", ""},
      {"the dialog closed", After::kDialogClosed, {"ab"}, "", ""},
      {"Return after the job's end", After::kNothing, {"ab"}, "abx", "", {Qt::Key_Return, "x"}, 2},
      {"Return during the job and after its end", After::kNothing, {"ab", Qt::Key_Return, "cd"}, "abx", "",
       {Qt::Key_Return, "x"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* first = new QLineEdit(&dialog);
    auto* second = new QLineEdit(&dialog);
    auto* ok = new QPushButton("&OK", &dialog);
    ok->setDefault(true);
    layout->addWidget(first);
    layout->addWidget(second);
    layout->addWidget(ok);
    int okRuns = 0, keysBehindBox = -1;
    bool boxShown = false, heldAfterBox = true;
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
      if (++okRuns > 1) return;
      std::atomic<bool> typed{false};
      WhileShown([&] {
        TypeAtJobWindow(m_dialog.get(), c.typed);
        typed = true;
      });
      EXPECT_TRUE(platform::RunWithProgress("Applying the corporate action...", [&](const platform::ProgressReport&) {
        while (!typed) std::this_thread::yield();
        return true;
      }));
      for (const KeyStep& step : c.afterEnd) {
        QWidget* at = dialog.focusWidget() ? dialog.focusWidget() : &dialog;
        if (const auto* text = std::get_if<const char*>(&step))
          QTest::keyClicks(at, QString::fromLatin1(*text));
        else
          QTest::keyClick(at, std::get<Qt::Key>(step));
      }
      switch (c.after) {
        case After::kResultBox: {
          QMessageBox box(QMessageBox::Information, "Quillmark", "The corporate action was applied.", QMessageBox::Ok,
                          &dialog);
          KeysAtWindow behind(&dialog);
          qmtest::WhenModal(
              [&](QWidget*) {
                boxShown = true;
                // Whatever the job's end queued has run under the box.
                qmtest::WaitUntil([&] {
                  QCoreApplication::sendPostedEvents();
                  return !m_dialog->HoldsTypedKeys();
                });
                heldAfterBox = m_dialog->HoldsTypedKeys();
                keysBehindBox = behind.count;
                box.accept();
              },
              [&](QWidget* w) { return w == &box; });
          box.exec();
          break;
        }
        case After::kFieldDisabled:
          first->setEnabled(false);
          break;
        case After::kDialogClosed:
          dialog.accept();
          break;
        case After::kNothing:
          break;
      }
    });
    bool focusedFirst = false;
    QWidget* focusAfter = nullptr;
    qmtest::WhenModal(
        [&](QWidget*) {
          first->setFocus(Qt::TabFocusReason);
          focusedFirst = qmtest::WaitUntil([&] { return QApplication::focusWidget() == first; });
          QTest::keyClick(first, Qt::Key_Return);
          // The kept keys went where they go, or were dropped.
          qmtest::WaitUntil([&] {
            QCoreApplication::sendPostedEvents();
            return !m_dialog->HoldsTypedKeys();
          });
          focusAfter = dialog.focusWidget();
          dialog.reject();
        },
        [&](QWidget* w) { return w == &dialog; });
    dialog.exec();
    EXPECT_TRUE(focusedFirst);
    EXPECT_FALSE(m_dialog->HoldsTypedKeys());
    EXPECT_EQ(okRuns, c.okRuns);
    EXPECT_EQ(first->text().toStdString(), c.first);
    EXPECT_EQ(second->text().toStdString(), c.second);
    if (c.after == After::kResultBox) {
      EXPECT_TRUE(boxShown);
      EXPECT_FALSE(heldAfterBox);
      EXPECT_EQ(keysBehindBox, 0);
    }
    if (c.after == After::kFieldDisabled) EXPECT_EQ(focusAfter, second);
  }
}

}  // namespace

namespace {

// A date typed into a field whose change runs a short job, and a Tab pressed
// while the job's window shows: once the job has ended the Tab takes the
// keyboard on to the next field, as it does when pressed later, and the
// letters typed after it land there. Escape pressed meanwhile stays with the
// job's window.
TEST_F(ProgressDialogTest, KeysTypedWhileAJobRunsReachTheFieldThatHadTheFocus) {
  QWidget window;
  auto* cell = new GDateCell(&window);
  auto* next = new QLineEdit(&window);
  cell->setGeometry(10, 10, 140, 24);
  next->setGeometry(10, 40, 140, 24);
  cell->SetTime(COleDateTime(2012, 1, 1, 0, 0, 0));
  int jobs = 0;
  cell->SetOnChange([&] {
    ++jobs;
    RunJobTypedAt([](QWidget* keys) {
      QTest::keyClick(keys, Qt::Key_Escape);
      QTest::keyClick(keys, Qt::Key_Tab);
      QTest::keyClicks(keys, "ab");
    });
  });
  ASSERT_TRUE(ShownWithFocusOn(window, cell));
  QTest::keyClicks(QApplication::focusWidget(), "03/04/2012");
  EXPECT_EQ(jobs, 1);
  EXPECT_EQ(cell->date(), QDate(2012, 3, 4));
  EXPECT_TRUE(qmtest::WaitUntil([&] { return window.focusWidget() == next && next->text() == "ab"; }))
      << "focus: " << (window.focusWidget() ? window.focusWidget()->metaObject()->className() : "none")
      << ", next: " << next->text().toStdString();
  EXPECT_TRUE(window.isVisible());
}


// Keys the window system hands to the job's window after its loop has
// ended, before the window below has the keyboard again (a loaded machine
// takes a while to give it back), were typed for the window below: they
// follow the keys kept during the job, in order, whether or not any was
// typed during it. So do keys typed at the window below as soon as the
// job's window has closed, while its loop is still ending (the window
// system gave the keyboard back at once). None is lost, so the date typed
// after the Tab lands whole, never as another date.
TEST_F(ProgressDialogTest, KeysHandedToTheClosedJobWindowFollowTheKeptOnes) {
  struct Case {
    const char* what;
    const char* during;   // typed while the job's window shows
    const char* closing;  // typed at the field below as the job's window closes
    const char* after;    // handed to the job's window once its loop has ended
  };
  const Case cases[] = {{"keys typed during the job and after it", "\t08/", "", "31/2010"},
                        {"keys typed only after the job", "", "", "\t08/31/2010"},
                        {"keys typed during the job and as its window closes", "\t08/", "3", "1/2010"},
                        {"keys typed only as the job's window closes", "", "\t08/31/2010", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QWidget window;
    auto* from = new GDateCell(&window);
    auto* to = new GDateCell(&window);
    from->setGeometry(10, 10, 140, 24);
    to->setGeometry(10, 40, 140, 24);
    from->SetTime(COleDateTime(2012, 1, 1, 0, 0, 0));
    to->SetTime(COleDateTime(2012, 12, 31, 0, 0, 0));
    int jobs = 0;
    // The job's window is hidden and its loop not yet ended.
    const QMetaObject::Connection closing =
        QObject::connect(m_dialog.get(), &QDialog::finished, [&] { QTest::keyClicks(from, c.closing); });
    from->SetOnChange([&] {
      ++jobs;
      RunJobTypedAt([&c](QWidget* keys) { QTest::keyClicks(keys, c.during); });
      // The loop has ended and the job's window has closed; the keyboard
      // still goes to it.
      QTest::keyClicks(m_dialog.get(), c.after);
    });
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, qmtest::kStateGuardMs));
    from->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(qmtest::WaitUntil([&] { return from->hasFocus(); }));
    QTest::keyClicks(QApplication::focusWidget(), "02/01/2009");
    EXPECT_EQ(jobs, 1);
    EXPECT_EQ(from->date(), QDate(2009, 2, 1));
    EXPECT_TRUE(qmtest::WaitUntil([&] { return !m_dialog->HoldsTypedKeys(); }));
    EXPECT_EQ(window.focusWidget(), to);
    EXPECT_EQ(to->findChild<QLineEdit*>()->text().toStdString(), "08/31/2010");
    EXPECT_EQ(to->date(), QDate(2010, 8, 31));
    EXPECT_TRUE(qmtest::Messages().Messages().empty());
    QObject::disconnect(closing);
  }
}

// A job started at once after another, before any window has had the
// keyboard back (a reload that follows a change): the keys kept during the
// first job, those typed during the second and those handed to the closed
// job's window after it all reach the field they were typed for, in order.
// None is dropped, so the date typed after the Tab lands whole in To.
TEST_F(ProgressDialogTest, KeysKeptByAJobFollowIntoASecondJobStartedBeforeTheKeyboardIsBack) {
  QWidget window;
  auto* from = new GDateCell(&window);
  auto* to = new GDateCell(&window);
  from->setGeometry(10, 10, 140, 24);
  to->setGeometry(10, 40, 140, 24);
  from->SetTime(COleDateTime(2012, 1, 1, 0, 0, 0));
  to->SetTime(COleDateTime(2012, 12, 31, 0, 0, 0));
  int jobs = 0;
  QWidget* activeAtSecond = &window;
  from->SetOnChange([&] {
    ++jobs;
    RunJobTypedAt([](QWidget* keys) { QTest::keyClicks(keys, "\t08/"); });
    // The first job's window has closed; nothing has had the keyboard since.
    activeAtSecond = QApplication::activeWindow();
    RunJobTypedAt([](QWidget* keys) { QTest::keyClicks(keys, "31/"); });
    QTest::keyClicks(m_dialog.get(), "2010");
  });
  ASSERT_TRUE(ShownWithFocusOn(window, from));
  QTest::keyClicks(QApplication::focusWidget(), "02/01/2009");
  EXPECT_EQ(jobs, 1);
  EXPECT_NE(activeAtSecond, &window);
  EXPECT_EQ(from->date(), QDate(2009, 2, 1));
  EXPECT_TRUE(qmtest::WaitUntil([&] { return !m_dialog->HoldsTypedKeys() && to->date() == QDate(2010, 8, 31); }))
      << "To shows \"" << to->findChild<QLineEdit*>()->text().toStdString() << "\"";
  EXPECT_EQ(window.focusWidget(), to);
  EXPECT_EQ(to->findChild<QLineEdit*>()->text().toStdString(), "08/31/2010");
  EXPECT_TRUE(qmtest::Messages().Messages().empty());
}

// Keys already on their way to the window below as a job starts (read from
// the display after the key that started it, before the job's window
// showed, as a fast typist's are) are kept and follow in order, as keys
// typed at the job's window are: the toolkit would drop them once that
// window blocks the one they were sent to. None runs a command.
TEST_F(ProgressDialogTest, KeysOnTheirWayToTheWindowBelowAsAJobStartsFollowInOrder) {
  QWidget window;
  auto* from = new GDateCell(&window);
  auto* to = new GDateCell(&window);
  from->setGeometry(10, 10, 140, 24);
  to->setGeometry(10, 40, 140, 24);
  from->SetTime(COleDateTime(2012, 1, 1, 0, 0, 0));
  to->SetTime(COleDateTime(2012, 12, 31, 0, 0, 0));
  int jobs = 0;
  from->SetOnChange([&] {
    ++jobs;
    // Sent by the display as the job starts; reaches the window once the
    // event loop turns.
    QMetaObject::invokeMethod(
        qApp,
        [&window] {
          QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
          for (const char c : std::string("08/31/2010")) QTest::keyClick(window.windowHandle(), c);
        },
        Qt::QueuedConnection);
    RunJobTypedAt([](QWidget*) {});
  });
  ASSERT_TRUE(ShownWithFocusOn(window, from));
  QTest::keyClicks(QApplication::focusWidget(), "02/01/2009");
  EXPECT_EQ(jobs, 1);
  EXPECT_EQ(from->date(), QDate(2009, 2, 1));
  EXPECT_TRUE(qmtest::WaitUntil([&] { return !m_dialog->HoldsTypedKeys() && to->date() == QDate(2010, 8, 31); }))
      << "To shows \"" << to->findChild<QLineEdit*>()->text().toStdString() << "\"";
  EXPECT_EQ(window.focusWidget(), to);
  EXPECT_TRUE(qmtest::Messages().Messages().empty());
}

// A Space typed on its way to the window below as a long job starts, before
// the job's window showed, was typed with nothing in front of the window:
// after the job it presses the button the Tab before it went to, once.
TEST_F(ProgressDialogTest, ASpaceTypedBeforeTheJobsWindowShowedPressesTheButtonItWasTypedFor) {
  QWidget window;
  auto* from = new GDateCell(&window);
  auto* details = new QPushButton("Show Details", &window);
  from->setGeometry(10, 10, 140, 24);
  details->setGeometry(10, 40, 140, 24);
  from->SetTime(COleDateTime(2012, 1, 1, 0, 0, 0));
  int clicks = 0;
  QObject::connect(details, &QPushButton::clicked, [&] { ++clicks; });
  int jobs = 0;
  from->SetOnChange([&] {
    if (++jobs > 1) return;
    QMetaObject::invokeMethod(
        qApp,
        [&window] {
          QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
          QTest::keyClick(window.windowHandle(), Qt::Key_Space);
        },
        Qt::QueuedConnection);
    // The job lasts until its window has shown.
    RunJobTypedAt([](QWidget*) {});
  });
  ASSERT_TRUE(ShownWithFocusOn(window, from));
  QTest::keyClicks(QApplication::focusWidget(), "02/01/2009");
  EXPECT_EQ(jobs, 1);
  EXPECT_TRUE(qmtest::WaitUntil([&] { return !m_dialog->HoldsTypedKeys() && clicks > 0; }));
  for (int i = 0; i < 4; ++i) QApplication::processEvents();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(window.focusWidget(), details);
}

// Before a job's window shows, input on its way reaches only what it would
// have reached had the window shown at once: a menu left open takes no
// letter (its command does not run during the job's start) and the pointer
// reaches nothing.
TEST_F(ProgressDialogTest, BeforeAJobsWindowShowsAnOpenMenusLetterAndAClickReachNothing) {
  QWidget window;
  auto* button = new QPushButton("Go", &window);
  button->setGeometry(10, 10, 80, 24);
  int clicks = 0;
  QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window, qmtest::kStateGuardMs));
  QMenu menu(&window);
  int exits = 0;
  QObject::connect(menu.addAction("E&xit"), &QAction::triggered, [&] { ++exits; });
  menu.popup(window.mapToGlobal(QPoint(10, 40)));
  ASSERT_TRUE(qmtest::WaitUntil([&] { return menu.isVisible() && menu.windowHandle(); }));
  QMetaObject::invokeMethod(
      qApp,
      [&] {
        QTest::keyClick(menu.windowHandle(), 'x');
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 20));
      },
      Qt::QueuedConnection);
  RunJobTypedAt([](QWidget*) {});
  for (int i = 0; i < 6; ++i) QApplication::processEvents();
  EXPECT_EQ(exits, 0);
  EXPECT_EQ(clicks, 0);
  menu.close();
}

// After a job that kept nothing, keys typed at the window below once it
// has the keyboard are its own: each reaches its field as it is typed,
// none is held back behind the job's window.
TEST_F(ProgressDialogTest, KeysTypedAtTheWindowBelowAfterAJobThatKeptNothingArriveAsTyped) {
  QWidget window;
  auto* from = new GDateCell(&window);
  auto* note = new QLineEdit(&window);
  from->setGeometry(10, 10, 140, 24);
  note->setGeometry(10, 40, 140, 24);
  from->SetTime(COleDateTime(2012, 1, 1, 0, 0, 0));
  std::string atOnce;
  from->SetOnChange([&] {
    RunJobTypedAt([](QWidget*) {});
    QTest::keyClicks(note, "ab");
    atOnce = note->text().toStdString();
  });
  ASSERT_TRUE(ShownWithFocusOn(window, from));
  QTest::keyClicks(QApplication::focusWidget(), "02/01/2009");
  EXPECT_EQ(atOnce, "ab");
  EXPECT_TRUE(qmtest::WaitUntil([&] { return !m_dialog->HoldsTypedKeys(); }));
  EXPECT_EQ(note->text().toStdString(), "ab");
  EXPECT_EQ(from->date(), QDate(2009, 2, 1));
}

// After a job that failed: one message, naming the job and what failed,
// and the next job shows its window and runs.
void ExpectToldAndNextJobShows(CProgressDialog& dialog, const std::string& job, const std::string& failure) {
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_FALSE(platform::IsJobRunning());
  const auto& shown = qmtest::Messages().Messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].text.find("\"" + job + "\""), std::string::npos) << shown[0].text;
  EXPECT_NE(shown[0].text.find(failure), std::string::npos) << shown[0].text;
  EXPECT_EQ(shown[0].flags & platform::kMbIconError, static_cast<unsigned>(platform::kMbIconError));
  std::atomic<bool> nextShown{false};
  qmtest::WhenModal([&](QWidget*) { nextShown = true; }, [&](QWidget* w) { return w == &dialog; });
  EXPECT_TRUE(platform::RunWithProgress("Importing File...", [&](const platform::ProgressReport&) {
    while (!nextShown) std::this_thread::yield();
    return true;
  }));
  EXPECT_TRUE(nextShown);
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(ProgressDialogTest, AJobThatThrowsIsToldByNameAndTheNextJobShowsItsWindow) {
  qmtest::Messages().Clear();
  std::atomic<bool> shown{false};
  WhileShown([&] { shown = true; });
  EXPECT_FALSE(platform::RunWithProgress("Loading transactions", [&](const platform::ProgressReport&) -> bool {
    while (!shown) std::this_thread::yield();
    throw std::runtime_error("the table could not be read");
  }));
  ExpectToldAndNextJobShows(*m_dialog, "Loading transactions", "the table could not be read");
}

// A window whose paint throws once it is armed (as a list's header that
// reads past its headings).
class ThrowingPaint : public QWidget {
 public:
  std::atomic<bool> armed{false};
  std::atomic<bool> painted{false};

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!armed) return;
    painted = true;
    throw std::bad_alloc();
  }
};

// What an event handler throws inside the job's window's loop (a timer's,
// the paint of the window below) is caught there: the job runs to its end
// with its own result, the window closes, the user is told what failed with
// the job's name, and the next job shows its window.
TEST_F(ProgressDialogTest, AThrowInAnEventHandlerInTheJobsLoopIsToldAndTheNextJobShowsItsWindow) {
  enum class Where { kTimer, kPaintBelow };
  for (Where where : {Where::kTimer, Where::kPaintBelow}) {
    SCOPED_TRACE(where == Where::kTimer ? "a timer's handler" : "the paint of the window below");
    qmtest::Messages().Clear();
    ThrowingPaint below;
    below.resize(200, 100);
    below.show();
    ASSERT_TRUE(qmtest::WaitUntil([&] { return below.isVisible(); }));
    std::atomic<bool> thrown{false};
    if (where == Where::kTimer) {
      WhileShown([&] {
        thrown = true;
        throw std::runtime_error("a heading out of range");
      });
    } else {
      WhileShown([&] {
        below.armed = true;
        below.update();
      });
    }
    const bool ok = platform::RunWithProgress("Loading transactions", [&](const platform::ProgressReport&) {
      while (!thrown && !below.painted) std::this_thread::yield();
      return true;
    });
    below.armed = false;
    EXPECT_TRUE(ok);
    ExpectToldAndNextJobShows(*m_dialog, "Loading transactions",
                              where == Where::kTimer ? "a heading out of range" : "not enough memory");
  }
}

}  // namespace

namespace {

// Sends the steps to the window that has the keyboard, as the display sends
// typed keys: a text key by key, a key, a key with its modifiers.
void TypeWhereTheKeyboardIs(QWidget* pointed, const std::vector<KeyStep>& steps) {
  for (const KeyStep& step : steps) {
    if (const auto* text = std::get_if<const char*>(&step)) {
      for (const char* c = *text; *c; ++c) QTest::keyClick(qmtest::KeyboardWindow(pointed), *c);
    } else if (const auto* key = std::get_if<Qt::Key>(&step)) {
      QTest::keyClick(qmtest::KeyboardWindow(pointed), *key);
    } else {
      const QKeyCombination chord = std::get<QKeyCombination>(step);
      QTest::keyClick(qmtest::KeyboardWindow(pointed), chord.key(), chord.keyboardModifiers());
    }
  }
}

// The button of a message or question whose text (mnemonic marks left out)
// is the one given.
QPushButton* ButtonOf(QWidget* window, const QString& text) {
  for (QPushButton* button : window->findChildren<QPushButton*>())
    if (button->isVisible() && button->text().remove(QLatin1Char('&')) == text) return button;
  return nullptr;
}

// A message or question a job's worker shows while the job runs, answered as
// a person answers it: by keys typed where the keyboard is, or by typing
// what it asks for and clicking its button. It comes before the job's window
// has shown (at once) or once it shows, after keys were typed for the field
// that had the focus as the job began. The message takes its own keys and
// clicks, the job gets the answer and ends, the keys typed before the
// message reach the field after the job and none of the message's own do,
// and the next job shows its window and ends.
TEST_F(ProgressDialogTest, AJobsMessagesAndQuestionsTakeTheirOwnKeysAndClicks) {
  QtMessagePresenter presenter;
  platform::SetMessagePresenter(&presenter);
  enum class Kind { kTell, kAsk, kRefusal, kPassphrase, kNumber };
  enum class When { kAtOnce, kOnceShown };
  enum class Way { kKey, kClick };
  struct Case {
    const char* what;
    Kind kind;
    std::vector<KeyStep> typed;  // into the question before it is answered
    std::vector<KeyStep> keys;   // the keys that answer it
    const char* button;          // the button that answers it
    std::string answer;          // what the worker gets
  };
  const Case cases[] = {
      {"a job that tells", Kind::kTell, {}, {Qt::Key_Return}, "OK", "1"},
      {"a job that asks", Kind::kAsk, {}, {"n"}, "No", "7"},
      {"a refusal", Kind::kRefusal, {}, {Qt::Key_Escape}, "OK", "1"},
      {"a passphrase asked", Kind::kPassphrase, {"s3cret"}, {Qt::Key_Return}, "OK", "s3cret"},
      {"a number asked", Kind::kNumber, {QKeyCombination(Qt::ControlModifier, Qt::Key_A), "12.5"},
       {Qt::Key_Return}, "OK", "12.5"},
  };
  for (const Case& c : cases) {
    for (const When when : {When::kAtOnce, When::kOnceShown}) {
      for (const Way way : {Way::kKey, Way::kClick}) {
        SCOPED_TRACE(std::string(c.what) + (when == When::kAtOnce ? ", at once" : ", once the job's window shows") +
                     (way == Way::kKey ? ", answered by keys" : ", answered by a click"));
        QWidget window;
        auto* field = new QLineEdit(&window);
        field->setGeometry(10, 10, 140, 24);
        ASSERT_TRUE(ShownWithFocusOn(window, field));
        std::atomic<bool> typedAhead{false};
        if (when == When::kAtOnce) {
          // Typed as the job starts, before its window shows.
          QMetaObject::invokeMethod(
              qApp,
              [&] {
                TypeWhereTheKeyboardIs(&window, {"ab"});
                typedAhead = true;
              },
              Qt::QueuedConnection);
        } else {
          WhileShown([&] {
            TypeWhereTheKeyboardIs(&window, {"ab"});
            typedAhead = true;
          });
        }
        bool answered = false;
        qmtest::WhenModal(
            [&](QWidget* modal) {
              // Keys go where the keyboard is: once the question has it.
              EXPECT_TRUE(qmtest::WaitUntil([&] { return QApplication::activeWindow() == modal; }));
              TypeWhereTheKeyboardIs(&window, c.typed);
              if (way == Way::kKey) {
                TypeWhereTheKeyboardIs(&window, c.keys);
              } else {
                QPushButton* button = ButtonOf(modal, c.button);
                EXPECT_NE(button, nullptr) << c.button;
                if (button) QTest::mouseClick(button, Qt::LeftButton);
              }
              // A guard only: a question that never takes its answer would
              // hold the job, and the test, for ever.
              answered = qmtest::WaitUntil([&] { return !modal->isVisible(); });
              if (!answered) static_cast<QDialog*>(modal)->reject();
            },
            [&](QWidget* w) { return w != m_dialog.get() && w != &window; });
        std::string got;
        const bool ok = platform::RunWithProgress("Symbol Update", [&](const platform::ProgressReport&) {
          while (!typedAhead) std::this_thread::yield();
          switch (c.kind) {
            case Kind::kTell:
              got = std::to_string(platform::PresentMessage("Backup Successful!", "Quillmark",
                                                            platform::kMbOk | platform::kMbIconInformation));
              return true;
            case Kind::kAsk:
              got = std::to_string(platform::PresentMessage("Replace the existing trades?", "Quillmark",
                                                            platform::kMbYesNo | platform::kMbIconQuestion));
              return true;
            case Kind::kRefusal:
              got = std::to_string(platform::PresentMessage("The symbols could not be moved.", "Quillmark",
                                                            platform::kMbOk | platform::kMbIconError));
              return false;
            case Kind::kPassphrase: {
              std::string text;
              if (platform::AskText("Passphrase for the backup:", "Backup passphrase", true, text)) got = text;
              return true;
            }
            case Kind::kNumber: {
              double value = 3;
              if (platform::AskNumber("Settlement price:", "", value)) {
                std::ostringstream out;
                out << value;
                got = out.str();
              }
              return true;
            }
          }
          return false;
        });
        EXPECT_TRUE(answered) << "the " << (c.kind == Kind::kTell || c.kind == Kind::kRefusal ? "message" : "question")
                              << " took no " << (way == Way::kKey ? "key" : "click")
                              << ": it was still shown two minutes later (closed by the test)";
        EXPECT_EQ(ok, c.kind != Kind::kRefusal);
        EXPECT_EQ(got, c.answer);
        EXPECT_FALSE(m_dialog->isVisible());
        // The keys typed for the field before the message came reach it, and
        // none typed at the message does.
        EXPECT_TRUE(qmtest::WaitUntil([&] { return !m_dialog->HoldsTypedKeys() && field->text() == "ab"; }))
            << "the field shows \"" << field->text().toStdString() << "\"";
        EXPECT_EQ(field->text().toStdString(), "ab");
        // The next job shows its window and ends.
        std::atomic<bool> nextShown{false};
        WhileShown([&] { nextShown = true; });
        EXPECT_TRUE(platform::RunWithProgress("Importing File...", [&](const platform::ProgressReport&) {
          while (!nextShown) std::this_thread::yield();
          return true;
        }));
        EXPECT_FALSE(m_dialog->isVisible());
        EXPECT_FALSE(platform::IsJobRunning());
      }
    }
  }
}

}  // namespace
