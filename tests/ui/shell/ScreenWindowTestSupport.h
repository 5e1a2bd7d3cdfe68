#pragma once
// What the tests of a screen's window in the main window share: the fixture
// that starts the embedded database, the client and the main window the way
// the program starts them, and the players of the user's part.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QLineEdit>
#include <QApplication>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QSize>
#include <QTimer>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "import/wizard/WizardPage.h"
#include "model/accounts/HSession.h"
#include "screens/framework/ReportCriteria.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/PinnedClock.h"
#include "tests/ui/controls/UiTestSupport.h"
#include "tests/ui/shell/ShellTestSupport.h"
#include "ui/controls/DialogIds.h"
#include "ui/controls/GDataListCtrl.h"
#include "ui/dialogs/PrintSupport.h"
#include "ui/shell/app/AppSettings.h"
#include "ui/shell/frame/CMainFrame.h"
#include "ui/shell/frame/CWelcomeView.h"

namespace shelltest {

// Every shown column of the list is at least as wide as its heading and as
// the widest text among all its rows (not only those in view), so that none
// shows cut.
inline void ExpectColumnsWhole(const GDataListCtrl& list, const std::string& where) {
  const QAbstractItemModel* model = list.model();
  const QFontMetrics metrics(list.font());
  for (int c = 0; c < model->columnCount(); ++c) {
    const int width = list.columnWidth(c);
    if (width == 0 || list.horizontalHeader()->isSectionHidden(c)) continue;
    const QString heading = model->headerData(c, Qt::Horizontal).toString();
    EXPECT_GE(width, list.Header()->HeadingWidth(c)) << where << ": heading " << heading.toStdString();
    EXPECT_GT(width, metrics.horizontalAdvance(heading)) << where << ": heading " << heading.toStdString();
    for (int r = 0; r < model->rowCount(); ++r) {
      const QString text = model->data(model->index(r, c)).toString();
      if (text.isEmpty()) continue;
      EXPECT_GE(width, metrics.horizontalAdvance(text) + 4)
          << where << ": " << heading.toStdString() << " row " << r << " \"" << text.toStdString() << "\"";
    }
  }
}

// Saves what the window shows as NAME.png in the working folder, for a
// person to look at.
inline void SaveShot(QWidget& window, const std::string& name) {
  QApplication::processEvents();
  // Replaced whole: copies of the tests may save the same picture at once.
  const std::string part = name + ".png." + std::to_string(QCoreApplication::applicationPid()) + ".part";
  if (window.grab().save(QString::fromStdString(part), "PNG")) std::rename(part.c_str(), (name + ".png").c_str());
}

// The visible labels, buttons and choosers placed on the view run over no
// other of them: no two rectangles meet. Lists, frames that hold controls
// and captions that span their panel are left out.
inline void ExpectNoOverlaps(const QWidget& view, const std::string& where) {
  std::vector<const QWidget*> placed;
  for (QObject* object : view.children()) {
    auto* child = qobject_cast<QWidget*>(object);
    if (!child || child->isWindow() || !child->isVisibleTo(&view) || child->width() <= 0 || child->height() <= 0)
      continue;
    if (qobject_cast<QAbstractItemView*>(child) || qobject_cast<QAbstractScrollArea*>(child)) continue;
    const bool label = qobject_cast<QLabel*>(child) != nullptr;
    const bool control = qobject_cast<QAbstractButton*>(child) || qobject_cast<QComboBox*>(child) ||
                         qobject_cast<QAbstractSpinBox*>(child) || qobject_cast<QLineEdit*>(child) ||
                         child->inherits("GChooserButton");
    if (label || control) placed.push_back(child);
  }
  for (size_t i = 0; i < placed.size(); ++i)
    for (size_t j = i + 1; j < placed.size(); ++j) {
      const QRect a = placed[i]->geometry(), b = placed[j]->geometry();
      auto name = [](const QWidget* w) {
        const QString text = w->property("text").toString();
        return std::string(w->metaObject()->className()) + " \"" + text.toStdString() + "\"";
      };
      EXPECT_FALSE(a.intersects(b)) << where << ": " << name(placed[i]) << " at " << a.x() << "," << a.y() << " "
                                    << a.width() << "x" << a.height() << " runs over " << name(placed[j]) << " at "
                                    << b.x() << "," << b.y() << " " << b.width() << "x" << b.height();
    }
}

// The output of a PDF tool on the file ("pdftotext" gives the text with its
// layout); empty when the tool fails.
inline std::string RunPdfTool(const char* program, const std::string& path) {
  QProcess process;
  QStringList args;
  const bool text = std::string(program) == "pdftotext";
  if (text) args << "-layout";
  args << QString::fromStdString(path);
  if (text) args << "-";
  process.start(program, args);
  if (!process.waitForFinished(120000) || process.exitCode() != 0) return std::string();
  return process.readAllStandardOutput().toStdString();
}

// The pages of the PDF are landscape: its page size reads "w x h pts" with
// w > h.
inline bool LandscapePdf(const std::string& path) {
  const std::string info = RunPdfTool("pdfinfo", path);
  const size_t at = info.find("Page size:");
  if (at == std::string::npos) return false;
  double w = 0, h = 0;
  if (std::sscanf(info.c_str() + at, "Page size: %lf x %lf", &w, &h) != 2) return false;
  return w > h;
}

// Plays the user's part in every dialog a screen opens, counting them.
class ScriptedPages : public WizardPageHost {
 public:
  std::function<int(WizardPageModel&)> play;
  int shown = 0;
  int ShowPage(WizardPageModel& page) override {
    ++shown;
    return play ? play(page) : kAnswerCancel;
  }
};

// Once a modal window is active (and ready holds, when given), runs act on
// it from the event loop.
inline void WhenModal(std::function<void(QWidget*)> act, std::function<bool()> ready = {}) {
  auto* timer = new QTimer(qApp);
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, act = std::move(act), ready = std::move(ready)] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || (ready && !ready())) return;
    timer->stop();
    timer->deleteLater();
    act(modal);
  });
  timer->start();
}

// For a view's preview-shown hook: once the preview is up, chooses its own
// Print button (a preview without one is closed).
inline void ChoosePreviewPrint(QPrintPreviewDialog& dialog) {
  WhenModal([&dialog](QWidget*) {
    for (QAction* action : dialog.findChildren<QAction*>())
      if (action->text().remove('&') == "Print") {
        action->trigger();
        return;
      }
    dialog.reject();
  });
}

// The screen's control that holds the widget: the widget itself or its
// ancestor placed on the view; null outside the view.
inline QWidget* ControlOf(const QWidget* view, QWidget* widget) {
  while (widget && widget->parentWidget() != view) widget = widget->parentWidget();
  return widget;
}

// The controls Tab reaches in turn from the first one, pressed where the
// focus is as a person presses it, until it comes back to the first, leaves
// the view or stays where it is (that control then ends the list twice).
inline std::vector<QWidget*> TabWalk(QWidget* view, QWidget* first) {
  QApplication::setActiveWindow(view->window());
  first->setFocus(Qt::TabFocusReason);
  qmtest::WaitUntil([&] { return ControlOf(view, QApplication::focusWidget()) == first; });
  std::vector<QWidget*> walked{first};
  for (int press = 0; press < 100; ++press) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) break;
    QTest::keyClick(focus, Qt::Key_Tab);
    QWidget* at = ControlOf(view, QApplication::focusWidget());
    if (!at || at == first) break;
    const bool stayed = at == walked.back();
    walked.push_back(at);
    if (stayed) break;
  }
  return walked;
}

// The view's visible controls that Tab stops at, in the reading order of
// the list screens' layout: the screen buttons across the top; then the
// panels below them from left to right (the account panel; the selector
// panel's left column, up to choosersRight, then its right column); then
// what lies below the panels, the left box before the list area. Within a
// panel or column, rows from top to bottom, each row from left to right.
inline std::vector<QWidget*> ReadingOrder(const QWidget* view, int choosersRight = 500) {
  struct Placed {
    std::vector<int> key;
    QWidget* control;
  };
  std::vector<Placed> placed;
  for (QObject* object : view->children()) {
    auto* child = qobject_cast<QWidget*>(object);
    if (!child || child->isWindow() || !child->isVisibleTo(view) || !child->isEnabled()) continue;
    QWidget* taker = child;
    while (taker->focusProxy()) taker = taker->focusProxy();
    if (!(taker->focusPolicy() & Qt::TabFocus)) continue;
    const QRect r = child->geometry();
    const int band = r.top() < 25 ? 0 : r.top() < 95 ? 1 : 2;
    const int column = band == 0 ? 0 : r.right() < 150 ? 0 : band == 1 && r.left() >= choosersRight ? 2 : 1;
    placed.push_back({{band, column, r.top(), r.left()}, child});
  }
  std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.key < b.key; });
  std::vector<QWidget*> order;
  for (const Placed& p : placed) order.push_back(p.control);
  return order;
}

// A control's name for the messages: its class and its dialog id.
inline std::string ControlName(const QWidget* control) {
  return control ? std::string(control->metaObject()->className()) + " " + std::to_string(DialogId(control)) : "none";
}
inline std::string ControlNames(const std::vector<QWidget*>& controls) {
  std::string out;
  for (const QWidget* c : controls) out += ControlName(c) + "; ";
  return out;
}

// The mnemonic letter of a caption ("&&" is none), in upper case; null when
// it has none.
inline QChar MnemonicOf(const QString& text) {
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != QLatin1Char('&')) continue;
    if (text[i + 1] == QLatin1Char('&')) {
      ++i;
      continue;
    }
    return text[i + 1].toUpper();
  }
  return {};
}

// Every shown label of the view that names a field (its caption ends in
// ":") has an Alt letter of its own, none of the menu bar's, and the letter,
// pressed where the focus is, takes the keyboard to its field.
inline void ExpectEveryFieldLabelHasItsLetter(QWidget* view, const std::string& where) {
  QApplication::setActiveWindow(view->window());
  std::map<QChar, std::string> taken;
  if (auto* bar = view->window()->findChild<QMenuBar*>())
    for (QAction* menu : bar->actions())
      if (const QChar letter = MnemonicOf(menu->text()); !letter.isNull())
        taken.emplace(letter, "menu " + menu->text().toStdString());
  taken.emplace(QLatin1Char('X'), "File > Exit");
  int checked = 0;
  for (QLabel* label : view->findChildren<QLabel*>()) {
    const QString caption = label->text();
    if (!label->isVisibleTo(view) || !caption.endsWith(QLatin1Char(':'))) continue;
    ++checked;
    const QChar letter = MnemonicOf(caption);
    QWidget* field = label->buddy();
    EXPECT_FALSE(letter.isNull()) << where << ": \"" << caption.toStdString() << "\" has no letter";
    EXPECT_TRUE(field && field->isVisibleTo(view)) << where << ": \"" << caption.toStdString() << "\" has no field";
    if (letter.isNull() || !field) continue;
    const auto [at, added] = taken.emplace(letter, caption.toStdString());
    EXPECT_TRUE(added) << where << ": \"" << caption.toStdString() << "\" shares its letter with " << at->second;
    qmtest::PressMnemonic(view, static_cast<Qt::Key>(QKeySequence::fromString(letter)[0].key()));
    QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(focus == field || field->isAncestorOf(focus))
        << where << ": Alt+" << QString(letter).toStdString() << " went to " << ControlName(focus);
  }
  EXPECT_GE(checked, 5) << where;
}

class ScreenWindowTest : public qmtest::ScreenEngineTest {
 protected:
  // The widgets application, the database, no messages kept, the clock
  // pinned at noon on 15 June 2011 when pinClock, and the default client.
  void StartWindowTest(bool pinClock) {
    EnsureWidgetsApplication();
    qmtest::ScreenEngineTest::SetUp();
    qmtest::Messages().Clear();
    if (pinClock) m_clock = std::make_unique<qmtest::PinnedClock>(2011, 6, 15, 12, 0, 0);
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
  }
  // No dialog player, no printer, the window closed, the report criteria
  // back to their start, then the database and the clock.
  void TearDown() override {
    SetWizardPageHost(nullptr);
    qmui::SetAppPrinter(nullptr);
    m_frame.reset();
    ApplyAppCriteria(HReportCriteria());
    qmtest::ScreenEngineTest::TearDown();
    m_clock.reset();
  }

  // The report criteria of the date range from..to.
  static void ApplyDateRange(const COleDateTime& from, const COleDateTime& to) {
    HReportCriteria criteria;
    criteria.m_RangeType = 0;
    criteria.m_From = from;
    criteria.m_To = to;
    ApplyAppCriteria(criteria);
  }

  // The main window as the program starts it: the screen made first, the
  // program started on the Welcome screen, the window shown (at size when
  // valid), then the screen shown. registerMore registers further screens;
  // ready gets the screen's view before it is shown. The view, null when
  // the screen made none of View.
  template <class View>
  View* OpenWindow(int screen, QSize size, const std::function<void(View&)>& ready = {},
                   const std::function<void(CMainFrame&)>& registerMore = {}) {
    m_frame = std::make_unique<CMainFrame>(&m_settings);
    View::Register(*m_frame);
    CWelcomeView::Register(*m_frame);
    if (registerMore) registerMore(*m_frame);
    m_frame->SwitchView(screen);
    m_frame->SetStarted(true);
    m_frame->SwitchView(CMainFrame::kWelcome);
    if (size.isValid()) m_frame->resize(size);
    m_frame->show();
    auto* view = dynamic_cast<View*>(m_frame->GetView(screen));
    if (view && ready) ready(*view);
    m_frame->SwitchView(screen);
    return view;
  }

  // Lets the posted chooser notifications run.
  static void Settle() {
    for (int i = 0; i < 6; ++i) QApplication::processEvents();
  }

  std::unique_ptr<qmtest::PinnedClock> m_clock;
  AppSettings m_settings;
  std::unique_ptr<CMainFrame> m_frame;
};

}  // namespace shelltest
