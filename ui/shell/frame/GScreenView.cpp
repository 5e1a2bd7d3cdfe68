/*
 * Draws and places the parts that the program's screens have in common, and joins a screen's Qt
 * controls to its HPage. OnInitialUpdate registers the controls, puts a key filter on the widgets
 * below the screen and then attaches the page; activation and selection changes reach the page
 * through SendPageMessage. Placing and painting share m_PanelShift: PlaceAccountPanel sets it,
 * PlaceSelectorPanel may reduce it, and the paint methods draw the frames from the result, so they
 * have to run in that order. Typed characters are kept from controls that were not allowed them,
 * and tooltips are found by dialog id.
 */
#include "ui/shell/frame/GScreenView.h"

#include <algorithm>

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QChildEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QToolTip>

#include "screens/framework/HPage.h"
#include "ui/controls/DialogIds.h"
#include "ui/controls/GChooserButton.h"
#include "ui/controls/LinkButtons.h"
#include "ui/shell/frame/HControlAdapter.h"

namespace {

// Labels that take no part in the hit test carry this id.
constexpr int kNoToolId = 0xFFFF;

// Codes that OnActivateView sends to the page, with an argument of 0.
constexpr int kMsgActivate = 20;
constexpr int kMsgDeactivate = 21;

// Ctrl, Alt and Meta combinations do not count, so shortcuts pass; Shift does not matter. Arrows
// give no text, and Tab, Enter and Escape give control characters, so keyboard navigation passes
// too. A space is printable and does count.
bool IsTypedCharacter(const QKeyEvent* key) {
  if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  const QString text = key->text();
  return !text.isEmpty() && text.at(0).isPrint();
}

QRect GlobalRect(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

// The first visible child with an id under the global point, looking into
// the containers (children without an id) it meets on the way.
const QWidget* ToolChildAt(const QWidget* parent, const QPoint& global) {
  // Where siblings overlap, the earlier one in the child list wins.
  for (QObject* object : parent->children()) {
    auto* child = qobject_cast<QWidget*>(object);
    // Dialogs and pop-ups can be children of the screen too, but they are windows of their own and
    // do not belong to its surface.
    if (!child || child->isWindow() || !child->isVisible()) continue;
    // Compared in the low 16 bits, so an id of -1 is skipped as well as 0xFFFF.
    if ((DialogId(child) & 0xFFFF) == kNoToolId) continue;
    if (!GlobalRect(child).contains(global)) continue;
    if (DialogId(child) != 0) return child;
    // A container with nothing suitable inside does not end the search; its later siblings are
    // still tried.
    if (const QWidget* inner = ToolChildAt(child, global)) return inner;
  }
  return nullptr;
}

constexpr int kScreenButtonWidth = 124;

// Our own picture of a screen button: a flat bar in the state's colour.
QPixmap ScreenButtonPicture(const QColor& colour) {
  // The height of 20 matches the button height in PlaceScreenButtons and the black bar in
  // PaintScreenTop; change them together.
  QPixmap picture(kScreenButtonWidth, 20);
  picture.fill(colour);
  QPainter painter(&picture);
  painter.setPen(QColor(255, 255, 255, 90));
  painter.drawLine(0, 0, kScreenButtonWidth - 1, 0);
  painter.setPen(QColor(0, 0, 0, 120));
  painter.drawLine(0, 19, kScreenButtonWidth - 1, 19);
  painter.setBrush(QColor(255, 255, 255, 160));
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(QRect(12, 5, 10, 10));
  return picture;
}

}  // namespace

// The keep callback gets each new button with its id, the current screen's included, so that the
// derived screen can find it again when PlaceScreenButtons asks for it by id.
void GScreenView::AddScreenButtons(std::initializer_list<ScreenButtonInfo> buttons, int currentId,
                                   const std::function<QWidget*(QWidget*, int)>& keep) {
  const QPixmap normal = ScreenButtonPicture(QColor(72, 72, 72));
  const QPixmap hot = ScreenButtonPicture(QColor(143, 136, 112));
  const QPixmap chosen = ScreenButtonPicture(QColor(156, 158, 115));
  for (const ScreenButtonInfo& info : buttons) {
    auto* button = new GBitmapButton(this);
    button->setText(QString::fromLatin1(info.caption));
    // The current screen's button is never given the hot picture, in keeping with its doing
    // nothing when clicked.
    if (info.id == currentId)
      button->SetBitmaps(chosen, normal, chosen, normal);
    else
      button->SetBitmaps(normal, normal, hot, normal);
    keep(button, info.id);
    if (info.id == currentId) {
      // The screen's own button does nothing here: no Tab stop either.
      button->setFocusPolicy(Qt::NoFocus);
      continue;
    }
    // Research opens through ShowResearchView instead of SwitchView. The frame is looked up at the
    // click, not now, since the screen may not be inside it yet.
    if (info.id == kResearchScreenButton) {
      connect(button, &QAbstractButton::clicked, this, [this] {
        if (CMainFrame* frame = Frame()) frame->ShowResearchView();
      });
    } else {
      ConnectScreenButton(button, info.id);
    }
  }
}

// Buttons stand 128 pixels apart: 10, 138, 266 and so on. The position moves on even when a button
// is missing, so the others keep their places and a gap remains.
void GScreenView::PlaceScreenButtons(std::initializer_list<int> ids, const std::function<QWidget*(int)>& control) {
  int x = 10;
  for (int id : ids) {
    if (QWidget* button = control(id)) button->setGeometry(x, 0, kScreenButtonWidth, 20);
    x += kScreenButtonWidth + 4;
  }
}

void GScreenView::AddListScreenButtons(int currentId, const std::function<QWidget*(QWidget*, int)>& keep,
                                       int researchId) {
  AddScreenButtons({{1290, "Accounts"},
                    {1006, "Transactions"},
                    {1008, "Performance"},
                    {1007, "Groups"},
                    {1100, "Tax Reports"},
                    {researchId, "Research"}},
                   currentId, keep);
}

// The ids and their order must match AddListScreenButtons. With six buttons the row ends at 650 +
// 124 = 774.
void GScreenView::PlaceListScreenButtons(const std::function<QWidget*(int)>& control, int researchId) {
  PlaceScreenButtons({1290, 1006, 1008, 1007, 1100, researchId}, control);
}

// Links each control to the one before it; null entries are skipped without breaking the chain.
// Tab navigation inside item views is turned off, as Tab would otherwise move from cell to cell
// and not leave the list.
void GScreenView::SetTabOrder(std::initializer_list<QWidget*> order) {
  QWidget* previous = nullptr;
  for (QWidget* control : order) {
    if (!control) continue;
    if (auto* list = qobject_cast<QAbstractItemView*>(control)) list->setTabKeyNavigation(false);
    if (previous) QWidget::setTabOrder(previous, control);
    previous = control;
  }
}

// Marks the first occurrence of the letter, whatever its case: "Mode" with 'd' becomes "Mo&de",
// and Alt+D then goes to the field. A caption that already has an ampersand or lacks the letter is
// left alone and gets no buddy, so a second call changes nothing.
void GScreenView::GiveLetter(QWidget* label, QWidget* field, QChar letter) {
  auto* text = qobject_cast<QLabel*>(label);
  if (!text || !field) return;
  QString caption = text->text();
  const qsizetype at = caption.indexOf(letter, 0, Qt::CaseInsensitive);
  if (caption.contains(QLatin1Char('&')) || at < 0) return;
  caption.insert(at, QLatin1Char('&'));
  text->setText(caption);
  text->setBuddy(field);
}

// Takes edges, not a size. Edges that cross in a narrow window give a width or height of 0, not a
// negative one.
void GScreenView::Place(QWidget* control, int left, int top, int right, int bottom) {
  if (control) control->setGeometry(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

namespace {
// The usual account panel: the chooser from 20 to 130, the panel's frame to
// 145, the selector panel's from 159.
constexpr int kAccountChooserWidth = 110;
// A long account name widens the panel up to a quarter of the window (and
// never past 300 pixels); past that it is cut with an ellipsis, whole in
// the chooser's tooltip, so that the Mode and View choosers keep their room.
int MostAccountChooserWidth(int windowWidth) {
  // A window 400 wide gives 110, one of 800 gives 200, and from 1200 on it stays at 300.
  return std::max(kAccountChooserWidth, std::min(300, windowWidth / 4));
}

// The width a combo box needs to show its longest entry whole.
int WholeComboWidth(const QComboBox* combo) {
  // Measures the text itself and lets the style add its frame and arrow, so the result follows the
  // font and the style in use. With no entries the text width is 0.
  const QFontMetrics metrics(combo->font());
  int widest = 0;
  for (int i = 0; i < combo->count(); ++i) widest = std::max(widest, metrics.horizontalAdvance(combo->itemText(i)));
  QStyleOptionComboBox option;
  option.initFrom(combo);
  option.editable = combo->isEditable();
  return combo->style()
      ->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(widest, metrics.height()), combo)
      .width();
}
}  // namespace

// How many pixels the panel grows beyond its usual width. For entries needing 180 in a window 1000
// wide the limit is 250, so the shift is 70; entries that fit in 110 give 0.
int GScreenView::AccountPanelShift(const QComboBox* chooser) const {
  const int wanted = std::min(WholeComboWidth(chooser), MostAccountChooserWidth(width()));
  return std::max(0, wanted - kAccountChooserWidth);
}

// Call this from the layout before PlaceSelectorPanel, which starts from the shift set here. The
// chooser should have its model by the first call, because the signals are connected to that model
// once per chooser.
void GScreenView::PlaceAccountPanel(QWidget* caption, QComboBox* chooser, int chooserTop) {
  if (!chooser) return;
  if (m_WatchedAccounts != chooser) {
    m_WatchedAccounts = chooser;
    // Accounts added, renamed or removed: the panel takes the new width.
    auto relayout = [this] {
      // Sends the screen a resize event with its unchanged size, so the derived screen's whole
      // layout runs again, this method included. The comparison saves that work when the width
      // would stay the same. The update is needed because the frames are painted, not widgets.
      if (!m_WatchedAccounts || AccountPanelShift(m_WatchedAccounts) == m_PanelShift) return;
      QResizeEvent again(size(), size());
      QCoreApplication::sendEvent(this, &again);
      update();
    };
    QAbstractItemModel* model = chooser->model();
    connect(model, &QAbstractItemModel::rowsInserted, this, relayout);
    connect(model, &QAbstractItemModel::rowsRemoved, this, relayout);
    connect(model, &QAbstractItemModel::modelReset, this, relayout);
    connect(model, &QAbstractItemModel::dataChanged, this, relayout);
  }
  m_PanelShift = AccountPanelShift(chooser);
  m_AccountCaption = caption;
  m_AccountChooserTop = chooserTop;
  Place(caption, 15, 35, 125 + m_PanelShift, 56);
  Place(chooser, 20, chooserTop, 130 + m_PanelShift, 80);
}

void GScreenView::PlaceSelectorPanel(int w, const SelectorPanel& ids, const std::function<QWidget*(int)>& control,
                                     int choosersRight) {
  // The date range's label: the choosers stop short of it.
  int rangeLeft = w - 230;
  // A label wider than its usual 90 pixels grows to the left, as in PlaceLabel. In a window 800
  // wide, a label needing 110 moves this limit from 570 to 550.
  if (const QWidget* label = control(ids.rangeLabel)) rangeLeft = std::min(rangeLeft, w - 140 - label->sizeHint().width());
  // The account panel gives up what the choosers need of their usual room
  // in a narrow window: its chooser is then cut with an ellipsis.
  if (m_PanelShift > 0 && choosersRight + m_PanelShift > rangeLeft - 5) {
    // For example, w = 700, choosersRight = 400 and a shift of 100: the limit is 470 - 5 = 465, so
    // the shift falls to 65 and the account chooser is placed again with its right edge at 195.
    m_PanelShift = std::max(0, rangeLeft - 5 - choosersRight);
    Place(m_AccountCaption, 15, 35, 125 + m_PanelShift, 56);
    if (m_WatchedAccounts) Place(m_WatchedAccounts, 20, m_AccountChooserTop, 130 + m_PanelShift, 80);
  }
  const int x = m_PanelShift;
  // Both choosers share one right edge, wide enough for the larger of their size hints. It is read
  // after the shift may have shrunk, so the order of these steps matters.
  int right = choosersRight + x;
  for (int id : {ids.mode, ids.view})
    if (const QWidget* chooser = control(id)) right = std::max(right, 240 + x + chooser->sizeHint().width());
  // In a narrow window the choosers stop short of the date range's label
  // (never narrower than usual) rather than running under it.
  right = std::min(right, std::max(choosersRight + x, rangeLeft - 5));
  PlaceLabel(control(ids.modeLabel), 165 + x, 33, 235 + x, 47);
  Place(control(ids.mode), 240 + x, 33, right, 49);
  PlaceLabel(control(ids.viewLabel), 165 + x, 69, 235 + x, 83);
  Place(control(ids.view), 240 + x, 69, right, 85);
  PlaceLabel(control(ids.rangeLabel), w - 230, 33, w - 140, 47);
  Place(control(ids.range), w - 135, 33, w - 15, 49);
  // The from and to fields and the year and period choosers take the same two rows. All of them
  // are placed here; which pair is visible is not decided in this method.
  PlaceLabel(control(ids.fromLabel), w - 155, 51, w - 120, 65);
  Place(control(ids.from), w - 115, 51, w - 15, 69);
  PlaceLabel(control(ids.toLabel), w - 155, 69, w - 120, 83);
  Place(control(ids.to), w - 115, 69, w - 15, 87);
  PlaceLabel(control(ids.yearLabel), w - 135, 51, w - 100, 65);
  Place(control(ids.year), w - 100, 51, w - 15, 67);
  PlaceLabel(control(ids.periodLabel), w - 135, 69, w - 100, 83);
  Place(control(ids.period), w - 100, 69, w - 15, 85);
}

// The right edge holds and a long text grows to the left: a label from 165 to 235 that needs 90
// pixels starts at 145. Nothing here checks what lies to its left.
void GScreenView::PlaceLabel(QWidget* label, int left, int top, int right, int bottom) {
  if (!label) return;
  Place(label, std::min(left, right - label->sizeHint().width()), top, right, bottom);
}

// A child widget does not fill its own background by default, so the palette alone would have no
// effect on the screen's surface.
void GScreenView::UseWhiteBackground() {
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  white.setColor(QPalette::WindowText, Qt::black);
  setPalette(white);
  setAutoFillBackground(true);
}

// Uses the shift from the last layout. The account frame ends 15 pixels right of its chooser and
// the selector frame begins 14 pixels further on, matching the numbers in the placing methods.
void GScreenView::PaintScreenTop(QPainter& painter, int w, int h, bool accountPanel) {
  painter.fillRect(QRect(0, 0, w, h), Qt::white);
  painter.fillRect(QRect(0, 0, w, 20), Qt::black);
  if (accountPanel) PaintFramedBox(painter, 10, 30, 145 + m_PanelShift, 90);
  PaintFramedBox(painter, 159 + m_PanelShift, 30, w - 10, 90);
}

// The inner fill leaves a border 2 pixels wide of the outer colour.
void GScreenView::PaintFramedBox(QPainter& painter, int left, int top, int right, int bottom) {
  painter.fillRect(QRect(left, top, right - left, bottom - top), QColor(192, 192, 192));
  painter.fillRect(QRect(left + 2, top + 2, right - left - 4, bottom - top - 4), QColor(222, 223, 165));
}

void GScreenView::PaintListScreen(QPainter& painter, int w, int h, bool bySymbol, bool accountPanel) {
  const QColor silver(192, 192, 192);
  const QColor field(222, 223, 165);
  auto fill = [&](int l, int t, int r, int b, const QColor& colour) {
    painter.fillRect(QRect(l, t, r - l, b - t), colour);
  };
  PaintScreenTop(painter, w, h, accountPanel);
  if (bySymbol) {
    // The inner fill reaches the same bottom as the outer one, so this box has a border on three
    // sides. It and the list beside it keep their fixed edges and do not follow the account
    // panel's shift.
    fill(10, 100, 145, 160, silver);
    fill(12, 102, 143, 160, field);
    fill(159, 100, w - 10, h - 50, field);
  } else {
    fill(10, 100, w - 10, h - 50, field);
  }
}

// Controls placed by setGeometry tell Qt nothing about the room they need, so a screen without a
// layout gives a fixed minimum.
QSize GScreenView::minimumSizeHint() const {
  if (layout()) return QWidget::minimumSizeHint();
  return QSize(kPlacedMinWidth, kPlacedMinHeight);
}

GScreenView::GScreenView(int viewId, QWidget* parent) : QWidget(parent), m_ViewId(viewId) {
  // The screen takes the keyboard when it is shown or clicked between its
  // controls, but is no Tab stop of its own: it shows no focus and does
  // nothing with the keys.
  setFocusPolicy(Qt::ClickFocus);
}

GScreenView::~GScreenView() {
  // The model may still reach the controls while it goes; the adapters go
  // with the host afterwards.
  SetPage(nullptr);
  m_OwnedPage.reset();
}

// Null while the screen is not inside a CMainFrame, so callers check it.
CMainFrame* GScreenView::Frame() const { return dynamic_cast<CMainFrame*>(window()); }

// Does its work once. The controls are registered before the page is attached, so the page finds
// them there, and the page is owned before attach runs. A null page leaves a screen that works
// without one.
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

// Without a page, as before OnInitialUpdate, the message is dropped.
void GScreenView::OnActivateView(bool active) {
  if (GetPage()) SendPageMessage(active ? kMsgActivate : kMsgDeactivate, 0);
}

// The first control registered under an id stays; the check comes before the adapter is made, so a
// repeated id creates nothing.
void GScreenView::AddText(int id, QWidget* control, std::function<void()> afterSet) {
  if (control && !GetTextControl(id)) AddTextControl(id, new HControlAdapter(control, std::move(afterSet)));
}

void GScreenView::AddButton(int id, QWidget* control) {
  if (control && !GetButtonControl(id)) AddButtonControl(id, new HControlAdapter(control));
}

// Covers the control and whatever lies inside it, as TypingAllowed walks up through the parents.
void GScreenView::AllowTyping(QWidget* control) {
  if (control) m_TypingAllowed.insert(control);
}

// Returns 0 for an id that has no screen; ConnectScreenButton then leaves the button without an id
// and unconnected.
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

// Turns the caller's point into global coordinates in place; pass a copy if the local one is still
// needed. Returns -1 when nothing is hit.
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

// Qt passes a tooltip event on to the parent when a child has no tooltip of its own, so this also
// answers for the controls. That is why the child is searched for by position.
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
  // F1 with a modifier is left alone, as Shift+F1 belongs to Context Help.
  if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
    if (CMainFrame* frame = Frame()) frame->RouteCommand(CMainFrame::kCmdOnlineHelp);
    event->accept();
    return;
  }
  if (IsTypedCharacter(event)) {
    // Accepting ends the key's journey here, so a typed character does not go on to the parent
    // widgets.
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool GScreenView::TypingAllowed(QObject* target) const {
  // Dialogs, file choosers and pop-ups opened over the screen are windows of
  // their own: they get every key.
  if (auto* widget = qobject_cast<QWidget*>(target); widget && widget->window() != window()) return true;
  // A chooser picks its choice by typed text.
  if (dynamic_cast<GChooserButton*>(target)) return true;
  for (QObject* o = target; o && o != this; o = o->parent())
    if (m_TypingAllowed.count(o)) return true;
  return false;
}

// Installing the same filter twice on an object does not make it run twice, so walking a branch
// again does no harm. The screen does not filter itself.
void GScreenView::WatchTree(QObject* root) {
  if (root != this) root->installEventFilter(this);
  for (QObject* child : root->children())
    if (child->isWidgetType()) WatchTree(child);
}

void GScreenView::childEvent(QChildEvent* event) {
  QWidget::childEvent(event);
  // Before initialisation nothing need be done, since OnInitialUpdate walks the whole tree.
  if (m_Initialised && event->added() && event->child()->isWidgetType()) WatchTree(event->child());
}

bool GScreenView::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
      // Returning true ends the event: neither the control nor, through it, the screen's
      // keyPressEvent sees the key.
      if (IsTypedCharacter(static_cast<QKeyEvent*>(event)) && !TypingAllowed(watched)) return true;
      break;
    // Catches widgets created later inside a watched control; those added directly to the screen
    // come through childEvent.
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

// With m_SelChangesInTurn set, a selection change raised while another is being handled waits its
// turn. If handling A changes B, C and B again, B and C are queued once and follow in that order
// after A has returned. The nested calls return 0 and the outer one returns A's result. The
// observer hears of a change when it is raised, not again when it is replayed.
int GScreenView::SendPageMessage(int code, std::intptr_t arg) {
  constexpr int kMsgSelChange = 1;
  if (m_MessageObserver) m_MessageObserver(code, arg);
  if (!m_SelChangesInTurn || code != kMsgSelChange) return HViewHost::SendPageMessage(code, arg);
  if (m_InSelChange) {
    if (std::find(m_DeferredSelChanges.begin(), m_DeferredSelChanges.end(), arg) == m_DeferredSelChanges.end())
      m_DeferredSelChanges.push_back(arg);
    return 0;
  }
  m_InSelChange = true;
  const int result = HViewHost::SendPageMessage(code, arg);
  // Handlers may add to the queue while it is worked off, hence the loop until it is empty. An
  // entry is removed before it is sent, so the same control can be queued again by its own
  // handling.
  while (!m_DeferredSelChanges.empty()) {
    const std::intptr_t next = m_DeferredSelChanges.front();
    m_DeferredSelChanges.erase(m_DeferredSelChanges.begin());
    HViewHost::SendPageMessage(code, next);
  }
  m_InSelChange = false;
  return result;
}

// The control's address is the message's argument, and it is what SendPageMessage compares to drop
// duplicates.
void GScreenView::SendSelChange(IControl* control) { SendPageMessage(1, reinterpret_cast<std::intptr_t>(control)); }
