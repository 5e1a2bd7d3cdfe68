#include "ui/shell/frame/GScreenView.h"

#include <QAbstractButton>
#include <QChildEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QToolTip>

#include "screens/framework/HPage.h"
#include "ui/controls/DialogIds.h"
#include "ui/shell/frame/HControlAdapter.h"

namespace {

// Labels that take no part in the hit test carry this id.
constexpr int kNoToolId = 0xFFFF;

constexpr int kMsgActivate = 20;
constexpr int kMsgDeactivate = 21;

bool IsTypedCharacter(const QKeyEvent* key) {
  if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  const QString text = key->text();
  return !text.isEmpty() && text.at(0).isPrint();
}

QRect GlobalRect(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

// The first visible child with an id under the global point, looking into
// the containers (children without an id) it meets on the way.
const QWidget* ToolChildAt(const QWidget* parent, const QPoint& global) {
  for (QObject* object : parent->children()) {
    auto* child = qobject_cast<QWidget*>(object);
    if (!child || child->isWindow() || !child->isVisible()) continue;
    if ((DialogId(child) & 0xFFFF) == kNoToolId) continue;
    if (!GlobalRect(child).contains(global)) continue;
    if (DialogId(child) != 0) return child;
    if (const QWidget* inner = ToolChildAt(child, global)) return inner;
  }
  return nullptr;
}

}  // namespace

GScreenView::GScreenView(int viewId, QWidget* parent) : QWidget(parent), m_ViewId(viewId) {
  setFocusPolicy(Qt::StrongFocus);
}

GScreenView::~GScreenView() {
  // The model may still reach the controls while it goes; the adapters go
  // with the host afterwards.
  SetPage(nullptr);
  m_OwnedPage.reset();
}

CMainFrame* GScreenView::Frame() const { return dynamic_cast<CMainFrame*>(window()); }

void GScreenView::OnInitialUpdate() {
  if (m_Initialised) return;
  m_Initialised = true;
  RegisterControls();
  WatchTree(this);
  if (HPage* page = CreatePage()) {
    m_OwnedPage.reset(page);
    SetPage(page);
    page->attach(this);
  }
}

void GScreenView::OnActivateView(bool active) {
  if (GetPage()) SendPageMessage(active ? kMsgActivate : kMsgDeactivate, 0);
}

void GScreenView::AddText(int id, QWidget* control) {
  if (control && !GetTextControl(id)) AddTextControl(id, new HControlAdapter(control));
}

void GScreenView::AddButton(int id, QWidget* control) {
  if (control && !GetButtonControl(id)) AddButtonControl(id, new HControlAdapter(control));
}

void GScreenView::AllowTyping(QWidget* control) {
  if (control) m_TypingAllowed.insert(control);
}

int GScreenView::ScreenOfButton(int buttonId) {
  switch (buttonId) {
    case 1290:
      return CMainFrame::kAccounts;
    case 1006:
      return CMainFrame::kTransactions;
    case 1007:
      return CMainFrame::kGroups;
    case 1008:
      return CMainFrame::kPerformance;
    case 1002:
      return CMainFrame::kResearch;
    case 1100:
      return CMainFrame::kReports;
    default:
      return 0;
  }
}

void GScreenView::ConnectScreenButton(QAbstractButton* button, int buttonId) {
  const int screen = ScreenOfButton(buttonId);
  if (!button || screen == 0) return;
  SetDialogId(button, buttonId);
  connect(button, &QAbstractButton::clicked, this, [this, screen] {
    if (CMainFrame* frame = Frame()) frame->SwitchView(screen);
  });
}

int GScreenView::FindToolControl(QPoint& point, const QWidget* window) {
  if (!window) return -1;
  point = window->mapToGlobal(point);
  const QWidget* tool = ToolChildAt(window, point);
  return tool ? (DialogId(tool) & 0xFFFF) : -1;
}

QString GScreenView::ToolTipTextAt(const QPoint& point) const {
  QPoint at = point;
  const int id = FindToolControl(at, this);
  if (id <= 0) return {};
  return QString::fromStdString(m_ToolTips.GetToolTipLine(static_cast<unsigned int>(id)));
}

bool GScreenView::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString text = ToolTipTextAt(help->pos());
    if (text.isEmpty()) {
      QToolTip::hideText();
      event->ignore();
    } else {
      QToolTip::showText(help->globalPos(), text, this);
    }
    return true;
  }
  return QWidget::event(event);
}

void GScreenView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
    if (CMainFrame* frame = Frame()) frame->RouteCommand(CMainFrame::kCmdOnlineHelp);
    event->accept();
    return;
  }
  if (IsTypedCharacter(event)) {
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool GScreenView::TypingAllowed(QObject* target) const {
  // Dialogs, file choosers and pop-ups opened over the screen are windows of
  // their own: they get every key.
  if (auto* widget = qobject_cast<QWidget*>(target); widget && widget->window() != window()) return true;
  for (QObject* o = target; o && o != this; o = o->parent())
    if (m_TypingAllowed.count(o)) return true;
  return false;
}

void GScreenView::WatchTree(QObject* root) {
  if (root != this) root->installEventFilter(this);
  for (QObject* child : root->children())
    if (child->isWidgetType()) WatchTree(child);
}

void GScreenView::childEvent(QChildEvent* event) {
  QWidget::childEvent(event);
  if (m_Initialised && event->added() && event->child()->isWidgetType()) WatchTree(event->child());
}

bool GScreenView::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
      if (IsTypedCharacter(static_cast<QKeyEvent*>(event)) && !TypingAllowed(watched)) return true;
      break;
    case QEvent::ChildAdded: {
      QObject* child = static_cast<QChildEvent*>(event)->child();
      if (child->isWidgetType()) WatchTree(child);
      break;
    }
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}
