/*
 * Runs a popup menu as a blocking call: Track measures the items, shows a popup window and spins
 * its own event loop until that window is hidden, then returns the chosen command id, or 0 for
 * none. Create comes first, as it empties the items and sets the fonts, then AddItem for each row,
 * then Track. The window passes its mouse and key events to the menu, which moves m_Selection or
 * stores m_Result. However the menu ends, it ends by hiding the window, whose hideEvent stops the
 * loop.
 */
#include "ui/controls/GPopupMenu.h"

#include <QApplication>
#include <QEventLoop>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "ui/controls/ControlPictures.h"

namespace {
// The menu being tracked, or null. Track saves the previous one and puts it back, so a menu opened
// from within another's loop leaves the outer one active again.
GPopupMenu* g_active = nullptr;

QString ToQt(const std::string& text) { return QString::fromUtf8(text.c_str(), static_cast<int>(text.size())); }

// The item's mnemonic: the character after the first "&" that is not part of
// a doubled "&&"; null when it has none.
QChar Mnemonic(const QString& text) {
  // In "Save && E&xit" the doubled pair is stepped over and "x" is returned. The loop stops one
  // short of the end, so a lone "&" at the very end gives no mnemonic.
  for (int i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return text[i + 1];
  }
  return QChar();
}
}  // namespace

// The window of a tracked menu: hands its events to the menu.
class GPopupMenuWindow : public QWidget {
 public:
  GPopupMenuWindow(GPopupMenu& menu, QEventLoop& loop)
      : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint), m_menu(menu), m_loop(loop) {
    // Paint covers the whole window with frame and background, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves would arrive only while a button is down, and the highlight would
    // not follow the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override { m_menu.Paint(*this); }
  void mouseMoveEvent(QMouseEvent* event) override { m_menu.Select(m_menu.HitTest(event->position().toPoint())); }
  // A popup also receives presses made outside it, and those close the menu. A press inside does
  // nothing, since the choice is made on release.
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) return;
    if (!m_menu.Inside(event->position().toPoint())) {
      m_menu.Select(-1);
      m_menu.Close();
    }
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override { mousePressEvent(event); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Track sets these flags for buttons already down when the menu opens. The first release of
    // such a button just clears its flag, so a menu opened by a press stays up.
    bool* held = event->button() == Qt::LeftButton    ? &m_menu.m_LeftHeld
                 : event->button() == Qt::RightButton ? &m_menu.m_RightHeld
                                                      : nullptr;
    if (!held) return;
    if (*held) {
      // The release of the button that opened the menu.
      *held = false;
      return;
    }
    const QPoint point = event->position().toPoint();
    if (!m_menu.Inside(point)) {
      m_menu.Select(-1);
      m_menu.Close();
      return;
    }
    // Selecting again from the release point makes the choice match the row under the pointer even
    // if no move came before it.
    m_menu.Select(m_menu.HitTest(point));
    const int selection = m_menu.m_Selection;
    // Command 0 cannot be chosen, because Track returns 0 for a menu closed without a choice.
    if (selection >= 0 && m_menu.m_Items[selection].commandId != 0) m_menu.Choose(m_menu.m_Items[selection].commandId);
  }
  void keyPressEvent(QKeyEvent* event) override {
    switch (event->key()) {
      case Qt::Key_Up:
        m_menu.MoveSelection(-1);
        return;
      case Qt::Key_Down:
        m_menu.MoveSelection(1);
        return;
      case Qt::Key_Home:
      case Qt::Key_End:
        m_menu.SelectEnd(event->key() == Qt::Key_End);
        return;
      case Qt::Key_Return:
      case Qt::Key_Enter: {
        const int selection = m_menu.m_Selection;
        if (selection >= 0 && m_menu.m_Items[selection].commandId != 0 &&
            !(m_menu.m_Items[selection].flags & (GPopupMenu::kSeparator | GPopupMenu::kNotSelectable)))
          m_menu.Choose(m_menu.m_Items[selection].commandId);
        return;
      }
      case Qt::Key_Escape:
        m_menu.Select(-1);
        m_menu.Close();
        return;
      default:
        break;
    }
    // A mnemonic goes first and picks its item at once; text that matches none is handed to the
    // type-ahead search, which just moves the highlight.
    if (!event->text().isEmpty() && event->text()[0].isPrint() && !m_menu.ChooseMnemonic(event->text()))
      m_menu.SelectTyped(event->text(), event->timestamp());
  }
  void focusOutEvent(QFocusEvent* event) override {
    // Another window took the keyboard: the menu closes without a choice.
    if (event->reason() == Qt::ActiveWindowFocusReason) m_menu.Close();
  }
  // The one place that ends Track's loop, whether the window was hidden by a choice, by Escape, by
  // a click outside or by the system.
  void hideEvent(QHideEvent*) override { m_loop.quit(); }

 private:
  GPopupMenu& m_menu;
  QEventLoop& m_loop;
};

GPopupMenu::GPopupMenu() {
  const QPalette palette = QApplication::palette();
  m_FrameColour = palette.color(QPalette::Active, QPalette::WindowText);
  m_BackColour = palette.color(QPalette::Active, QPalette::Window);
  m_TextColour = palette.color(QPalette::Active, QPalette::WindowText);
  m_GreyTextColour = palette.color(QPalette::Disabled, QPalette::WindowText);
  m_HighlightTextColour = palette.color(QPalette::Active, QPalette::HighlightedText);
  m_HighlightColour = palette.color(QPalette::Active, QPalette::Highlight);
  m_LightColour = palette.color(QPalette::Active, QPalette::Light);
  m_ShadowColour = palette.color(QPalette::Active, QPalette::Dark);
}

// Keeps Active from handing out a pointer to a menu that is gone.
GPopupMenu::~GPopupMenu() {
  if (g_active == this) g_active = nullptr;
}

bool GPopupMenu::Create(int imageStripId) {
  m_Items.clear();
  m_Font = QApplication::font();
  m_BoldFont = m_Font;
  m_BoldFont.setWeight(QFont::Bold);
  // An id of -1 means a menu without pictures. A strip without an alpha channel has its magenta
  // pixels made transparent instead.
  m_Strip = imageStripId == -1 ? QPixmap() : controls::LoadControlPicture(imageStripId);
  if (!m_Strip.isNull() && !m_Strip.hasAlphaChannel())
    m_Strip.setMask(m_Strip.createMaskFromColor(QColor(255, 0, 255)));
  return true;
}

void GPopupMenu::AddItem(int flags, const std::string& text, int commandId, int image) {
  Item item;
  item.flags = flags;
  item.text = text;
  item.commandId = commandId;
  item.image = image;
  m_Items.push_back(std::move(item));
}

QWidget* GPopupMenu::Window() const { return m_Window; }

GPopupMenu* GPopupMenu::Active() { return g_active; }

QRect GPopupMenu::ItemRect(int index) const {
  if (index < 0 || index >= GetItemCount()) return QRect();
  return QRect(0, m_Items[index].top, m_Width, m_Items[index].height);
}

// Gives each item its top and height and the menu its size. ItemRect, HitTest and Paint read
// these, so it has to run after the last AddItem; Track does so at each opening.
void GPopupMenu::Measure(int minWidth) {
  const QFontMetrics normal(m_Font);
  const QFontMetrics bold(m_BoldFont);
  // Rows keep their height unless the desktop's font needs more.
  const int rowHeight = std::max(kRowHeight, bold.height() + 2);
  int y = 3;
  int widest = 0;
  for (Item& item : m_Items) {
    item.top = y;
    if (item.flags & kSeparator) {
      item.height = kSeparatorHeight;
    } else {
      item.height = rowHeight;
      const QFontMetrics& metrics = (item.flags & kBold) ? bold : normal;
      widest = std::max(widest, metrics.size(Qt::TextShowMnemonic, ToQt(item.text)).width());
    }
    y += item.height;
  }
  // The text starts at x 23, so the 42 leaves 19 pixels to its right. A widest text of 100 gives
  // 142, unless minWidth is larger.
  m_Width = std::max(widest + 42, minWidth);
  m_Height = y + 2;
}

// Wider than HitTest: a point over a row that cannot be selected is still inside, so a release
// there clears the highlight but leaves the menu open.
bool GPopupMenu::Inside(const QPoint& point) const {
  return point.x() > 2 && point.y() > 2 && point.x() <= m_Width && point.y() <= m_Height;
}

int GPopupMenu::HitTest(const QPoint& point) const {
  if (point.x() < 3 || point.y() < 3 || point.x() > m_Width || point.y() > m_Height) return -1;
  for (int index = 0; index < GetItemCount(); ++index) {
    const Item& item = m_Items[index];
    if (item.top < point.y() && point.y() < item.top + item.height) return (item.flags & kNotSelectable) ? -1 : index;
  }
  return -1;
}

// Mouse moves call this constantly, so the window is repainted only when the row changes. Outside
// Track there is no window to repaint.
void GPopupMenu::Select(int index) {
  if (index == m_Selection) return;
  m_Selection = index;
  if (m_Window) m_Window->update();
}

void GPopupMenu::MoveSelection(int step) {
  const int count = GetItemCount();
  if (count == 0) return;
  int index = m_Selection;
  for (int tries = 0; tries < count; ++tries) {
    // With no selection, down starts at the first item and up at the last. Otherwise it wraps: of
    // 4 items, 3 + 1 gives 0, and 0 - 1 + 4 gives 3.
    index = index < 0 ? (step > 0 ? 0 : count - 1) : (index + step + count) % count;
    // Separators and unselectable items are passed over, while grey ones can be highlighted. If
    // nothing qualifies, the loop ends after one round and the selection stays.
    if (!(m_Items[index].flags & (kSeparator | kNotSelectable))) {
      Select(index);
      return;
    }
  }
}

// Compares the first typed character without regard to case; of several items with the same
// mnemonic the first one wins. True tells the key handler that the text is used up.
bool GPopupMenu::ChooseMnemonic(const QString& typed) {
  const QString lowered = typed.left(1).toLower();
  for (const Item& item : m_Items) {
    if (item.flags & (kSeparator | kNotSelectable | kGrey)) continue;
    const QChar mnemonic = Mnemonic(ToQt(item.text));
    if (!mnemonic.isNull() && QString(mnemonic).toLower() == lowered) {
      Choose(item.commandId);
      return true;
    }
  }
  return false;
}

void GPopupMenu::SelectEnd(bool last) {
  const int count = GetItemCount();
  for (int step = 0; step < count; ++step) {
    // Searches from the chosen end inward: for the last of 5 items it tries 4, 3, 2 and so on
    // until one can be selected.
    const int index = last ? count - 1 - step : step;
    if (!(m_Items[index].flags & (kSeparator | kNotSelectable))) {
      Select(index);
      return;
    }
  }
}

void GPopupMenu::SelectTyped(const QString& typed, std::uint64_t stamp) {
  if (!m_TypeAheadOn) return;
  const int found = m_TypeAhead.Find(
      typed, m_Selection, GetItemCount(),
      [this](int i) {
        QString text = ToQt(m_Items[i].text);
        // The search sees the text as displayed. Doubled "&&" is set aside before single marks are
        // removed, so "R&&D &List" is searched as "R&D List".
        return text.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove('&').replace('\x01', '&');
      },
      [this](int i) { return !(m_Items[i].flags & (kSeparator | kNotSelectable)); }, stamp);
  if (found >= 0) Select(found);
}

// The id is kept in m_Result and returned by Track after its loop has ended.
void GPopupMenu::Choose(int commandId) {
  m_Result = commandId;
  Close();
}

void GPopupMenu::Close() {
  if (m_Window) m_Window->hide();
}

int GPopupMenu::Track(int x, int y, int minWidth, Qt::MouseButtons heldButtons) {
  // A menu already on screen is not opened a second time; such a call counts as no choice.
  if (m_Window) return 0;
  Measure(minWidth);
  m_Selection = -1;
  // Highlights the item carrying the opening choice, where 0 stands for none. The loop does not
  // stop at a match, so the last of several equal ids wins.
  for (int index = 0; m_OpeningChoice != 0 && index < GetItemCount(); ++index)
    if (m_Items[index].commandId == m_OpeningChoice && !(m_Items[index].flags & (kSeparator | kNotSelectable)))
      m_Selection = index;
  m_Result = 0;
  const QScreen* screen = QGuiApplication::screenAt(QPoint(x, y));
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (screen) {
    const QRect area = screen->availableGeometry();
    const int right = area.x() + area.width();
    const int bottom = area.y() + area.height();
    // Moves the menu back onto the screen: with a right edge at 1920, a width of 200 and x at
    // 1800, it opens at 1720.
    if (x + m_Width > right) x = std::max(0, right - m_Width);
    if (y + m_Height > bottom) y = std::max(0, bottom - m_Height);
  }
  m_LeftHeld = heldButtons.testFlag(Qt::LeftButton);
  m_RightHeld = heldButtons.testFlag(Qt::RightButton);

  QEventLoop loop;
  GPopupMenuWindow window(*this, loop);
  window.setGeometry(x, y, m_Width, m_Height);
  // Set before show, so that events arriving from then on find the window. It points to a local
  // object and is cleared again before Track returns.
  m_Window = &window;
  GPopupMenu* const previous = g_active;
  g_active = this;
  window.show();
  window.setFocus(Qt::PopupFocusReason);
  // If the window was already hidden while being shown or focused, its hideEvent has passed and a
  // loop started now would not be ended by it.
  if (window.isVisible()) loop.exec();
  // The loop can also end without the window being hidden, as when the application quits.
  window.hide();
  m_Window = nullptr;
  g_active = previous;
  m_LeftHeld = m_RightHeld = false;
  return m_Result;
}

void GPopupMenu::Paint(QWidget& window) {
  QPainter painter(&window);
  painter.setPen(m_FrameColour);
  painter.setBrush(m_BackColour);
  painter.drawRect(0, 0, m_Width - 1, m_Height - 1);
  // The strip holds its pictures side by side; an item whose number lies beyond the last whole one
  // is drawn without a picture.
  const int stripImages = m_Strip.isNull() ? 0 : m_Strip.width() / kImageWidth;
  for (int index = 0; index < GetItemCount(); ++index) {
    const Item& item = m_Items[index];
    const int top = item.top;
    if (item.flags & kSeparator) {
      painter.setPen(m_FrameColour);
      painter.drawLine(0, top + 2, m_Width, top + 2);
      continue;
    }
    const bool selected = index == m_Selection;
    int boxLeft = 3;
    if (item.image >= 0 && item.image < stripImages) {
      // A selected item's picture gets a light upper left edge and a dark lower right one, so it
      // looks raised. Otherwise the edge takes the background colour, which wipes out the box of
      // an earlier selection.
      painter.setPen(selected ? m_LightColour : m_BackColour);
      painter.drawPolyline(QPolygon({QPoint(3, top + 16), QPoint(3, top), QPoint(20, top)}));
      painter.setPen(selected ? m_ShadowColour : m_BackColour);
      painter.drawPolyline(QPolygon({QPoint(20, top), QPoint(20, top + 16), QPoint(3, top + 16)}));
      painter.drawPixmap(QPoint(4, top + 1), m_Strip, QRect(item.image * kImageWidth, 0, kImageWidth, kImageHeight));
      // The highlight then begins to the right of the picture box instead of covering it.
      boxLeft = 21;
    }
    painter.fillRect(QRect(QPoint(boxLeft, top), QPoint(m_Width - 3, top + item.height)),
                     selected ? m_HighlightColour : m_BackColour);
    painter.setFont((item.flags & kBold) ? m_BoldFont : m_Font);
    // Selection goes before grey, so a highlighted grey item is written in the highlight's text
    // colour.
    painter.setPen(selected ? m_HighlightTextColour : (item.flags & kGrey) ? m_GreyTextColour : m_TextColour);
    const QFontMetrics metrics(painter.font());
    // Centres the text in the row: a height of 20 with a font 16 high starts it 2 pixels down.
    const int textTop = top + (item.height - metrics.height()) / 2;
    // The oversized rectangle keeps Qt from cutting the text; Measure has already made the menu
    // wide enough. The text starts at 23 with or without a picture, so the rows line up.
    painter.drawText(QRect(23, textTop, 1000, 1000), Qt::TextShowMnemonic | Qt::AlignLeft | Qt::AlignTop,
                     ToQt(item.text));
  }
  // The frame again, over the boxes' ends.
  painter.setPen(m_FrameColour);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(0, 0, m_Width - 1, m_Height - 1);
}
