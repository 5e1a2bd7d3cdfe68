/*
 * Implements a drop-down button with a list of text choices, and a frame that draws a caption
 * inside picture edges. The button keeps the choice in m_Current and its text in m_Text. Menu,
 * arrow keys, typing and SetCurSel each change the choice, and the owner's handler is then called
 * from the event queue, without arguments. Typing holds its notice back until a pause, and the
 * other ways of choosing first send or drop that notice, so the owner does not hear of it late.
 */
#include "ui/controls/GChooserButton.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "ledgerbase/HEnum.h"
#include "platform/ProgressJob.h"
#include "ui/controls/ControlPictures.h"
#include "ui/controls/GPopupMenu.h"

const QColor GChooserButton::kBorderColour(192, 192, 192);
const QColor GChooserButton::kButtonFillColour(189, 190, 140);
const QColor GChooserButton::kArrowColour(0, 0, 0);
const QColor GChooserButton::kMenuHighlight(222, 223, 165);

namespace {
QString ToQt(const std::string& text) { return QString::fromUtf8(text.c_str(), static_cast<int>(text.size())); }
}  // namespace

GChooserButton::GChooserButton(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  // Qt then skips erasing the background, which holds because paintEvent fills the field and the
  // button, together the whole widget.
  setAttribute(Qt::WA_OpaquePaintEvent);
  m_TypedPause = new QTimer(this);
  m_TypedPause->setSingleShot(true);
  connect(m_TypedPause, &QTimer::timeout, this, [this] { FlushTypedNotice(); });
}

void GChooserButton::AddString(const std::string& text) {
  m_Choices.push_back(text);
  // The first string is shown at once, but m_Current is not touched: a text can be visible while
  // GetSelection gives nothing.
  if (m_Choices.size() == 1) {
    m_Text = text;
    update();
  }
}

void GChooserButton::FillFromEnum(const char* enumName) {
  const HEnum* enumeration = HEnum::GetEnum(enumName ? enumName : "");
  if (!enumeration) return;
  // Appends to the choices already there; an unknown enumeration adds none.
  for (const auto& [value, text] : *enumeration) AddString(text);
}

void GChooserButton::Clear() {
  m_Choices.clear();
  m_DisabledChoices.clear();
  m_Separators.clear();
  m_Current = -1;
}

bool GChooserButton::GetRowAt(int row, HRow& out) const {
  if (row < 0 || row >= GetCount()) return false;
  out = HRow{m_Choices[row]};
  return true;
}

int GChooserButton::GetRow(int item, HRow& out) const { return GetRowAt(item, out) ? item : -1; }

void GChooserButton::GetItemText(int item, std::string& out) const {
  // Out of range the text is emptied, where GChoiceComboBox leaves it unchanged.
  out = item >= 0 && item < GetCount() ? m_Choices[item] : std::string();
}

void GChooserButton::GetSelection(std::vector<int>& out) const {
  out.clear();
  if (m_Current != -1) out.push_back(m_Current);
}

void GChooserButton::SetCurSel(int item) {
  // A choice made by the program ends what was typed; its own notice follows.
  m_TypeAhead.Reset();
  DropTypedNotice();
  const int count = GetCount();
  if (item >= count) {
    // With an empty list count is 0, so item 0 lands here and gives -1, no choice.
    m_Current = count - 1;
  } else if (item < 0) {
    // No choice: nothing is shown.
    m_Current = -1;
  } else if (IsDisabled(item)) {
    // A disabled item gives way to the nearest enabled one before it, and only if there is none to
    // the nearest after it. With 2 and 3 disabled out of five, item 3 becomes 1; with 0 to 3
    // disabled it becomes 4. The -1 set here keeps both loops running and remains if all are
    // disabled.
    m_Current = -1;
    for (int above = item - 1; above >= 0 && m_Current == -1; --above)
      if (!IsDisabled(above)) m_Current = above;
    for (int below = item + 1; below < count && m_Current == -1; ++below)
      if (!IsDisabled(below)) m_Current = below;
  } else {
    m_Current = item;
  }
  ShowCurrent();
  // Sent even when the choice is the same as before, unlike the choices made by the user.
  Notify();
}

void GChooserButton::ShowCurrent() {
  m_Text = m_Current >= 0 && m_Current < GetCount() ? m_Choices[m_Current] : std::string();
  update();
}

void GChooserButton::Notify() {
  // From the event queue, so the owner's handler runs after the caller. A
  // notice that reaches the queue while a job's progress window runs its loop
  // waits until the job has ended: the handler may rebuild a screen behind a
  // job of its own, which never starts inside another job's loop.
  QPointer<GChooserButton> self(this);
  QMetaObject::invokeMethod(
      this,
      [self] {
        // RunWhenNoJob may hold the inner call past the life of the button, so it tests the
        // QPointer again and not only the queue's context object.
        platform::RunWhenNoJob([self] {
          if (self && self->m_changed) self->m_changed();
        });
      },
      Qt::QueuedConnection);
}

void GChooserButton::OnChoice(int choice) {
  if (choice == m_Current) return;
  m_Current = choice;
  ShowCurrent();
  Notify();
}

void GChooserButton::ChooseByTyping(int choice) {
  if (choice < 0) return;
  // -2 means that no typing is under way; -1 could not serve, as it is a valid state, no choice.
  // Only the first key stores the old choice, so later keys compare against where the typing
  // began.
  if (m_BeforeTyping == -2) m_BeforeTyping = m_Current;
  if (choice != m_Current) {
    m_Current = choice;
    ShowCurrent();
  }
  // Each key waits the interval anew: the owner hears of the choice the
  // typing ends on.
  m_TypedPause->start(std::max(1, QApplication::keyboardInputInterval()));
}

void GChooserButton::DropTypedNotice() {
  m_TypedPause->stop();
  m_BeforeTyping = -2;
}

void GChooserButton::FlushTypedNotice() {
  // Copied first, because DropTypedNotice resets it to -2. Typing that goes from choice 3 to 7 and
  // back to 3 sends nothing.
  const int before = m_BeforeTyping;
  DropTypedNotice();
  if (before != -2 && before != m_Current) Notify();
}

void GChooserButton::ChooseByKey(int choice) {
  // An arrow after typed text tells of the typed choice first.
  FlushTypedNotice();
  if (choice < 0 || choice == m_Current) return;
  m_Current = choice;
  ShowCurrent();
  // A held arrow key can move several choices before the queue runs; one pending notice is enough,
  // since the handler takes no argument and finds the latest choice.
  if (m_KeyNoticePending) return;
  m_KeyNoticePending = true;
  QPointer<GChooserButton> self(this);
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (!self) return;
        // Cleared before the handler can run, so an arrow pressed while the notice waits for a
        // job, or during the handler, queues a new one.
        self->m_KeyNoticePending = false;
        platform::RunWhenNoJob([self] {
          if (self && self->m_changed) self->m_changed();
        });
      },
      Qt::QueuedConnection);
}

int GChooserButton::NextChoice(int step) const {
  const int count = GetCount();
  // Without a choice, Down begins at the first entry and Up at the last. Disabled entries are
  // stepped over and there is no wrapping: at either end m_Current comes back, which ChooseByKey
  // takes as no change.
  for (int choice = m_Current >= 0 ? m_Current + step : step > 0 ? 0 : count - 1; choice >= 0 && choice < count;
       choice += step)
    if (!IsDisabled(choice)) return choice;
  return m_Current;
}

void GChooserButton::OpenMenu() {
  m_TypeAhead.Reset();
  // A typed choice still waiting is told before the menu opens, so OnChoice later compares with a
  // choice the owner has been sent.
  FlushTypedNotice();
  GPopupMenu menu;
  menu.m_FrameColour = kBorderColour;
  menu.m_BackColour = Qt::white;
  menu.m_TextColour = Qt::black;
  menu.m_HighlightColour = kMenuHighlight;
  menu.m_HighlightTextColour = Qt::black;
  menu.Create(kMenuImageStrip);
  menu.SetTypeAhead(true);
  if (m_Current >= 0 && !IsDisabled(m_Current)) menu.SetOpeningChoice(m_Current + 1);
  for (int choice = 0; choice < GetCount(); ++choice) {
    // A separator goes in before the choice whose index is in m_Separators. Its id is 0, which the
    // test after Track rejects.
    if (m_Separators.count(choice)) menu.AddItem(GPopupMenu::kSeparator, "", 0, -1);
    if (IsDisabled(choice))
      menu.AddItem(GPopupMenu::kNotSelectable | GPopupMenu::kGrey, m_Choices[choice], choice + 1, 2);
    else
      menu.AddItem(0, m_Choices[choice], choice + 1, choice == m_Current ? 1 : -1);
  }
  // The menu's top left corner is placed at the button's bottom left one, and the button's width
  // is passed along.
  const QPoint at = mapToGlobal(QPoint(0, height()));
  // The button may be destroyed while the menu is up, so it is tested before OnChoice. Menu ids
  // are the choice index plus 1: id 3 stands for choice 2.
  QPointer<GChooserButton> alive(this);
  const int chosen = menu.Track(at.x(), at.y(), width(), Qt::NoButton);
  if (alive && chosen > 0 && chosen <= GetCount()) OnChoice(chosen - 1);
}

QSize GChooserButton::sizeHint() const {
  const QFontMetrics metrics(font());
  int widest = 0;
  for (const std::string& choice : m_Choices)
    widest = std::max(widest, metrics.size(Qt::TextShowMnemonic, ToQt(choice)).width());
  return QSize(widest + kButtonWidth + 8, metrics.height() + 6);
}

void GChooserButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int fieldWidth = width() - kButtonWidth;
  // The field: white inside a silver line, the text right-aligned.
  painter.fillRect(QRect(0, 0, fieldWidth, height()), Qt::white);
  painter.setPen(kBorderColour);
  // drawRect with a 1-pixel pen covers one pixel more than the size given, hence the -1 to stay
  // inside the field.
  painter.drawRect(0, 0, fieldWidth - 1, height() - 1);
  painter.setPen(isEnabled() ? QColor(Qt::black) : palette().color(QPalette::Disabled, QPalette::WindowText));
  painter.setFont(font());
  painter.drawText(QRect(1, 1, fieldWidth - 3, height() - 2),
                   Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, ToQt(m_Text));
  if (hasFocus()) {
    painter.setPen(QPen(QColor(107, 97, 99), 1, Qt::DotLine));
    painter.drawRect(2, 2, fieldWidth - 5, height() - 5);
  }
  // The drop-down button: silver, filled 2 pixels in, with a small arrow.
  const QRect button(fieldWidth, 0, kButtonWidth, height());
  painter.fillRect(button, kBorderColour);
  painter.fillRect(button.adjusted(2, 2, -2, -2), kButtonFillColour);
  const int w = width();
  const int middle = height() / 2 - 2;
  painter.setPen(Qt::NoPen);
  painter.setBrush(isEnabled() ? kArrowColour : palette().color(QPalette::Disabled, QPalette::WindowText));
  painter.setRenderHint(QPainter::Antialiasing, false);
  // In a button 100 wide and 20 high, middle is 8 and the arrow has its corners at (89, 8), (97,
  // 8) and (93, 12), pointing down.
  painter.drawPolygon(QPolygon({QPoint(w - 11, middle), QPoint(w - 3, middle), QPoint(w - 7, middle + 4)}));
}

void GChooserButton::focusOutEvent(QFocusEvent* event) {
  m_TypeAhead.Reset();
  // Leaving the control ends the typing, so the notice is queued now rather than after the pause.
  FlushTypedNotice();
  QWidget::focusOutEvent(event);
}

void GChooserButton::mouseReleaseEvent(QMouseEvent* event) {
  // Opening on release lets the user cancel by dragging off the button before letting go.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    OpenMenu();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void GChooserButton::keyPressEvent(QKeyEvent* event) {
  // The keypad flag is masked out so that arrows carrying it, as on macOS or from the number pad,
  // still count as plain arrows.
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  // A blank typed while a text is being typed belongs to the text.
  const bool typingOn = event->key() == Qt::Key_Space && modifiers == Qt::NoModifier &&
                        m_TypeAhead.Continues(event->timestamp());
  if ((event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && !typingOn) ||
      (event->key() == Qt::Key_Down && event->modifiers().testFlag(Qt::AltModifier))) {
    OpenMenu();
    return;
  }
  if ((event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) && modifiers == Qt::NoModifier) {
    m_TypeAhead.Reset();
    ChooseByKey(NextChoice(event->key() == Qt::Key_Down ? 1 : -1));
    return;
  }
  const QString text = event->text();
  // Ctrl, Alt and Meta combinations pass on to QWidget, so shortcuts do not change the choice. A
  // blank cannot start a text, only continue one.
  if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && !text.isEmpty() &&
      text.at(0).isPrint() && (typingOn || !text.at(0).isSpace())) {
    // The finder gets the event's own timestamp, as Continues does above, and a filter that rules
    // out disabled choices. A negative result leaves the choice and the running pause as they are.
    ChooseByTyping(m_TypeAhead.Find(
        text, m_Current, GetCount(), [this](int i) { return ToQt(m_Choices[i]); },
        [this](int i) { return !IsDisabled(i); }, event->timestamp()));
    return;
  }
  QWidget::keyPressEvent(event);
}

GBitmapFrame::GBitmapFrame(const QString& caption, QWidget* parent) : QWidget(parent), m_caption(caption) {
  m_top = controls::LoadControlPicture(118);
  m_bottom = controls::LoadControlPicture(115);
  m_left = controls::LoadControlPicture(116);
  m_right = controls::LoadControlPicture(117);
  // The margins reserve the edges for the pictures; paintEvent places the caption in the
  // contentsRect they leave.
  setContentsMargins(kLeft, kTop, kRight, kBottom);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void GBitmapFrame::SetCaption(const QString& caption) {
  m_caption = caption;
  update();
}

QSize GBitmapFrame::sizeHint() const {
  QFont bold = font();
  bold.setWeight(QFont::Bold);
  const QFontMetrics metrics(bold);
  // The height comes to the margins plus the font height, but at least 17: a font 14 high gives 21
  // - 4 = 17, one 20 high gives 24 - 4 = 20.
  return QSize(metrics.horizontalAdvance(m_caption) + kLeft + kRight + 8,
               std::max(21, metrics.height() + 4) + kTop + kBottom - 4);
}

QSize GBitmapFrame::WholeCaptionSize() const {
  QFont bold = font();
  bold.setWeight(QFont::Bold);
  const QFontMetrics metrics(bold);
  // Unlike sizeHint this has no lower limit on the height, so the two differ only for fonts lower
  // than 17 pixels.
  return QSize(metrics.horizontalAdvance(m_caption) + kLeft + kRight + 8, metrics.height() + kTop + kBottom);
}

void GBitmapFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  const int w = width();
  const int h = height();
  // The top and bottom pictures are repeated every 3 pixels; at a width of 10 they start at 0, 3,
  // 6 and 9, and the widget clips the last.
  for (int x = 0; x < w; x += 3) {
    painter.drawPixmap(x, 0, m_top);
    painter.drawPixmap(x, h - 3, m_bottom);
  }
  // Drawn after the tiles so that the side pictures cover them at the corners.
  painter.drawPixmap(0, 0, m_left);
  painter.drawPixmap(w - 3, 0, m_right);
  QFont bold = font();
  bold.setWeight(QFont::Bold);
  painter.setFont(bold);
  painter.setPen(Qt::black);
  painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_caption);
}
