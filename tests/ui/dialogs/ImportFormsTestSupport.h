#pragma once
// Driving the import and sync forms as a person would: the real page host
// shows each page model through its form, and a script acts on each modal
// form in turn with clicks and keys.
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "core/AppState.h"
#include "core/Enumerations.h"
#include "import/HTransImporter.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/controls/UiTestSupport.h"
#include "ui/controls/CProgressDialog.h"
#include "ui/controls/DialogIds.h"
#include "ui/controls/GEditListCtrlBase.h"
#include "ui/dialogs/QtPageHost.h"
#include "ui/dialogs/import/ImportForms.h"

namespace importui {

// Acts on each new modal form, in order, once it is shown. Steps left over
// or a form without a step fail the test.
class FormScript {
 public:
  using Step = std::function<void(QDialog*)>;
  FormScript() { Arm(); }
  ~FormScript() { EXPECT_TRUE(m_steps.empty()) << m_steps.size() << " scripted forms were never shown"; }
  void Then(Step step) { m_steps.push_back(std::move(step)); }
  const std::vector<std::string>& Titles() const { return m_titles; }

 private:
  // The next look is set before this one acts: a form that a step's key or
  // click opens at once (a button's letter clicks it as the key is handled)
  // runs its loop inside the step, and that loop runs the next look.
  void Arm() {
    QTimer::singleShot(5, &m_context, [this] { Poll(); });
  }
  void Poll() {
    Arm();
    auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!modal || !modal->isVisible()) return;
    // A job's progress window is no form to act on: its loop runs the looks
    // for the forms its job opens.
    if (dynamic_cast<CProgressDialog*>(modal)) return;
    // After a failed step every form is closed, so the test ends.
    if (::testing::Test::HasFatalFailure()) {
      modal->reject();
      return;
    }
    // A form acts once; the forms under it become active again when it closes.
    for (const QPointer<QDialog>& seen : m_seen)
      if (seen == modal) return;
    m_seen.emplace_back(modal);
    // Keys go where the form's focus is, as they would for a person.
    QApplication::setActiveWindow(modal);
    m_titles.push_back(modal->windowTitle().toStdString());
    if (m_steps.empty()) {
      ADD_FAILURE() << "no scripted step for the form " << modal->windowTitle().toStdString();
      modal->reject();
      return;
    }
    Step step = std::move(m_steps.front());
    m_steps.pop_front();
    step(modal);
    if (::testing::Test::HasFatalFailure() && modal->isVisible()) modal->reject();
  }

  QObject m_context;
  std::vector<QPointer<QDialog>> m_seen;
  std::deque<Step> m_steps;
  std::vector<std::string> m_titles;
};

// The control of the form by its dialog id; fails the test when missing.
template <class Widget = QWidget>
Widget* Control(QWidget* form, int id) {
  auto* widget = dynamic_cast<Widget*>(FindDialogControl(form, id));
  EXPECT_NE(widget, nullptr) << "no control " << id << " on " << form->windowTitle().toStdString();
  return widget;
}

inline void Click(QWidget* form, int id) {
  if (QWidget* widget = Control(form, id)) {
    ASSERT_TRUE(widget->isEnabled()) << "control " << id << " is disabled";
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(4, widget->height() / 2));
  }
}

// Presses a key where the keyboard focus is (the form itself when no child
// has it).
inline void Key(QWidget* form, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWidget* focus = QApplication::focusWidget();
  QTest::keyClick(focus ? focus : form, key, modifiers);
}

// Types text where the keyboard focus is.
inline void Type(QWidget* form, const QString& text) {
  QWidget* focus = QApplication::focusWidget();
  QTest::keyClicks(focus ? focus : form, text);
}

// Types keys where the keyboard focus is as a keyboard sends them: a ":"
// with Shift held (Shift pressed, ":", Shift released), "\t" as Tab.
inline void TypeAsKeyboard(QWidget* form, const QString& keys) {
  for (const QChar key : keys) {
    QWidget* focus = QApplication::focusWidget();
    QWidget* at = focus ? focus : form;
    if (key == QLatin1Char('\t'))
      QTest::keyClick(at, Qt::Key_Tab);
    else if (key == QLatin1Char(':'))
      QTest::keyClick(at, ':', Qt::ShiftModifier);
    else
      QTest::keyClick(at, key.toLatin1());
  }
}

// Drags with the mouse across the characters [start, end) of a line of the
// line preview.
inline void DragRange(GEditListCtrlBase* list, int line, int start, int end) {
  list->scrollTo(list->model()->index(line, 0));
  const std::string& text = list->Lines()[line].text;
  auto at = [&](int position) {
    const int x = GEditListCtrlBase::kTextInset +
                  list->fontMetrics().horizontalAdvance(QString::fromStdString(text.substr(0, position))) -
                  list->ScrollX();
    return QPoint(x, list->rowViewportPosition(line) + list->rowHeight(line) / 2);
  };
  auto send = [&](QEvent::Type type, const QPoint& p, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(p), QPointF(list->viewport()->mapToGlobal(p)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &event);
  };
  send(QEvent::MouseButtonPress, at(start), Qt::LeftButton, Qt::LeftButton);
  send(QEvent::MouseMove, at(end), Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, at(end), Qt::LeftButton, Qt::NoButton);
}

// The texts of the messages shown so far.
inline std::vector<std::string> Shown() {
  std::vector<std::string> texts;
  for (const auto& m : qmtest::Messages().Messages()) texts.push_back(m.text);
  return texts;
}

// The rows of a select, each joined with "|".
inline std::vector<std::string> Rows(const std::string& sql) {
  DBQueryResult result;
  std::vector<std::string> rows;
  if (!Database::Instance()->Select(sql, result, false, false, false)) return {"<failed>"};
  for (const HRow& row : result) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) line += (i ? "|" : "") + row[i];
    rows.push_back(line);
  }
  return rows;
}

// A test on a fresh database with the forms installed behind the real page
// host.
class FormTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    qmtest::DatabaseTest::SetUp();
    qmtest::EnsureApplication();
    qmui::InstallImportUi();
    SetWizardPageHost(&m_Host);
  }
  void TearDown() override {
    SetWizardPageHost(nullptr);
    qmui::RemoveImportUi();
    qmtest::DatabaseTest::TearDown();
  }
  qmui::QtPageHost m_Host{nullptr};
};

// A form test of importing into the default client: the symbol cache is
// emptied after the test, and the test's files are written into m_folder.
class ImportFormTest : public FormTest {
 protected:
  void TearDown() override {
    HSymbolCache::Destroy();
    FormTest::TearDown();
  }
  // The start of the wizard tests, after FormTest::SetUp: the default client
  // with account 1 "Main" and the stock IBM, a fresh symbol cache and no
  // current import account.
  void ChooseMainWithIbm() {
    HSymbolCache::Destroy();
    RegisterEnumerations();
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
    ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
    ASSERT_TRUE(qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type) values ('IBM', 'IBM', 0)"));
    HSymbolCache::Destroy();
    GetQuillmarkApp()->SetValue(HTransImporter::kCurrentAccountKey, "");
  }
  // Writes the bytes into the file of the name in m_folder; its path.
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = m_folder + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string m_folder;
};

}  // namespace importui
