/*
 * Shows help texts in windows from an id-keyed map and runs one program-wide help command.
 * InstallHelp gives a window its two actions and an event filter, which turns a help-mode click
 * into a control, its dialog id, a map text and finally a popup. InstallMapToolTips sets up a
 * second filter that answers tooltip requests from a map in the same way. The command and the
 * current popup are function-local statics shared by all windows, while filters and actions belong
 * to the window or view they serve.
 */
#include "ui/controls/HelpSupport.h"

#include <QAction>
#include <QEvent>
#include <QHelpEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPointer>
#include <QToolTip>
#include <QWhatsThis>
#include <QWidget>

#include "ui/controls/DialogIds.h"
#include "ui/controls/GToolTipMap.h"

namespace {

std::function<void()>& HelpCommand() {
  static std::function<void()> command;
  return command;
}

// The QPointer turns null by itself once the label is deleted, so a popup that closed on its own
// leaves no dangling pointer.
QPointer<QLabel>& Popup() {
  static QPointer<QLabel> popup;
  return popup;
}

// The help of one window: help-mode clicks on its controls.
class HelpFilter : public QObject {
 public:
  HelpFilter(QWidget* window, const GToolTipMap* map) : QObject(window), m_window(window), m_map(map) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != m_window) return false;
    if (event->type() == QEvent::QueryWhatsThis) {
      // Every control of the window answers in help mode.
      event->accept();
      return true;
    }
    if (event->type() != QEvent::WhatsThis) return false;
    auto* help = static_cast<QHelpEvent*>(event);
    QWidget* control = DialogControlAt(m_window, help->pos().x(), help->pos().y());
    const int id = DialogId(control);
    // Id 0 counts as no id; the text then stays empty and ShowHelpPopup puts kNoHelpTopic in its
    // place.
    const std::string text = (m_map && id != 0) ? m_map->GetToolTip(static_cast<unsigned int>(id)) : std::string();
    // Help mode ends with this click, so one click explains one control.
    if (QWhatsThis::inWhatsThisMode()) QWhatsThis::leaveWhatsThisMode();
    ShowHelpPopup(m_window, help->globalPos(), text);
    event->accept();
    return true;
  }

 private:
  QWidget* m_window;
  const GToolTipMap* m_map;
};

// Tooltips of a view's children from a map.
class ToolTipFilter : public QObject {
 public:
  ToolTipFilter(QObject* parent, const GToolTipMap* map) : QObject(parent), m_map(map) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ToolTip || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    const int id = DialogId(widget);
    if (id == 0 || !m_map) return false;
    auto* help = static_cast<QHelpEvent*>(event);
    const std::string text = m_map->GetToolTipLine(static_cast<unsigned int>(id));
    // An empty text hides a tooltip still showing from another widget, and the event is consumed
    // either way.
    if (text.empty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), QString::fromStdString(text), widget);
    return true;
  }

 private:
  const GToolTipMap* m_map;
};

}  // namespace

void SetHelpCommand(std::function<void()> command) { HelpCommand() = std::move(command); }

void RunHelpCommand() {
  // Calling an empty std::function would throw, hence the test.
  if (HelpCommand()) HelpCommand()();
}

QWidget* ShowHelpPopup(QWidget* owner, const QPoint& globalPos, const std::string& text) {
  if (QLabel* old = Popup()) old->close();
  auto* popup = new QLabel(owner ? owner->window() : nullptr, Qt::Popup);
  popup->setObjectName("qm_help_popup");
  popup->setAttribute(Qt::WA_DeleteOnClose);
  popup->setTextFormat(Qt::PlainText);
  popup->setWordWrap(true);
  popup->setFrameStyle(QFrame::Box | QFrame::Plain);
  popup->setMargin(6);
  popup->setText(QString::fromStdString(text.empty() ? std::string(kNoHelpTopic) : text));
  // The width limit must precede adjustSize, which computes the wrapped height from it: at an
  // average of 7 pixels a character, lines wrap at 350.
  popup->setMaximumWidth(popup->fontMetrics().averageCharWidth() * 50);
  popup->adjustSize();
  popup->move(globalPos);
  popup->show();
  Popup() = popup;
  return popup;
}

QWidget* CurrentHelpPopup() { return Popup().data(); }

void InstallHelp(QWidget* window, const GToolTipMap* map) {
  if (!window) return;
  // X11 window managers give a dialog no question-mark button: the help mode
  // is the context menu's entry and Shift+F1.
  QAction* whatsThis = QWhatsThis::createAction(window);
  whatsThis->setShortcutContext(Qt::WindowShortcut);
  window->addAction(whatsThis);
  auto* help = new QAction(QObject::tr("Help"), window);
  help->setShortcut(QKeySequence(Qt::Key_F1));
  help->setShortcutContext(Qt::WindowShortcut);
  QObject::connect(help, &QAction::triggered, [] { RunHelpCommand(); });
  window->addAction(help);
  // With this policy the window's own actions, both added above, form its context menu.
  window->setContextMenuPolicy(Qt::ActionsContextMenu);
  window->installEventFilter(new HelpFilter(window, map));
}

void InstallMapToolTips(QWidget* view, const GToolTipMap* map) {
  if (!view) return;
  auto* filter = new ToolTipFilter(view, map);
  // The search is recursive but covers only children that exist now; widgets added later get no
  // filter.
  for (QWidget* child : view->findChildren<QWidget*>()) child->installEventFilter(filter);
  view->installEventFilter(filter);
}
