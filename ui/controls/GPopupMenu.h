#pragma once
#include <cstdint>
#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QPixmap>
#include <QRect>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/TypeAheadSearch.h"

class QWidget;

// The program's own context menu: a frameless pop-up window that lists text
// items with optional small images from an image strip, measures and draws
// them itself, follows the mouse and the keyboard, and gives back the command
// id of the item the user picks. The caller builds a menu, tracks it once at
// a screen point, acts on the id and lets it go.
//
// It is a window of its own rather than a QMenu: a QMenu closes on a click on
// a disabled entry and has no notion of an item that the mouse passes over
// without choosing, nor of ignoring the release of the button that opened it.
class GPopupMenu {
 public:
  // Item flags.
  static constexpr int kSeparator = 1;      // a dividing line
  static constexpr int kNotSelectable = 2;  // never highlighted or chosen
  static constexpr int kBold = 4;           // drawn and measured in the bold font
  static constexpr int kGrey = 8;           // grey text, passed over by mnemonics
  static constexpr int kRowHeight = 17;
  static constexpr int kSeparatorHeight = 5;
  static constexpr int kImageWidth = 16;
  static constexpr int kImageHeight = 15;

  struct Item {
    int top = 0;
    int height = 0;
    int flags = 0;
    std::string text;
    int commandId = 0;
    int image = -1;
  };

  // The colours, from the desktop's palette; a caller may change them before
  // Create.
  QColor m_FrameColour;
  QColor m_BackColour;
  QColor m_TextColour;
  QColor m_GreyTextColour;
  QColor m_HighlightTextColour;
  QColor m_HighlightColour;
  QColor m_LightColour;
  QColor m_ShadowColour;

  GPopupMenu();
  ~GPopupMenu();
  GPopupMenu(const GPopupMenu&) = delete;
  GPopupMenu& operator=(const GPopupMenu&) = delete;

  // Takes the image strip (a picture number of LoadControlPicture, -1 for
  // none), empties the items and makes the fonts from the desktop's face.
  bool Create(int imageStripId);
  // Appends an item; "&" before a character makes it the item's mnemonic.
  void AddItem(int flags, const std::string& text, int commandId, int image);
  // The item highlighted when the menu opens, by its command id (0: none).
  void SetOpeningChoice(int commandId) { m_OpeningChoice = commandId; }
  // Typed text that is no item's mnemonic highlights the first item that
  // begins with it (TypeAheadSearch), as in a list; off unless asked.
  void SetTypeAhead(bool on) { m_TypeAheadOn = on; }

  // Shows the menu at the screen point, at least minWidth wide, moved left or
  // up to fit the work area (never left of or above 0), and waits until it
  // closes. Returns the chosen command id, 0 for none. The buttons held when
  // the menu opens: the first release of each of them is not a choice.
  int Track(int x, int y, int minWidth = 0, Qt::MouseButtons heldButtons = QGuiApplication::mouseButtons());

  // While tracking: the menu's window, and the menu that is being tracked.
  QWidget* Window() const;
  static GPopupMenu* Active();

  int GetItemCount() const { return static_cast<int>(m_Items.size()); }
  const Item& GetItem(int index) const { return m_Items[index]; }
  // The item's area in the window (measured by Track).
  QRect ItemRect(int index) const;
  int Width() const { return m_Width; }
  int Selection() const { return m_Selection; }

 private:
  friend class GPopupMenuWindow;
  void Measure(int minWidth);
  int HitTest(const QPoint& point) const;
  bool Inside(const QPoint& point) const;
  void Choose(int commandId);
  void Close();
  void Select(int index);
  void MoveSelection(int step);
  // The first (or, with last, the last) item that can be chosen.
  void SelectEnd(bool last);
  // False when no item has the typed mnemonic.
  bool ChooseMnemonic(const QString& typed);
  // stamp: the key's time stamp in milliseconds (0: none).
  void SelectTyped(const QString& typed, std::uint64_t stamp);
  void Paint(QWidget& window);

  std::vector<Item> m_Items;
  QFont m_Font;
  QFont m_BoldFont;
  QPixmap m_Strip;
  int m_Width = 0;
  int m_Height = 0;
  int m_Selection = -1;
  int m_Result = 0;
  bool m_LeftHeld = false;
  bool m_RightHeld = false;
  int m_OpeningChoice = 0;
  bool m_TypeAheadOn = false;
  TypeAheadSearch m_TypeAhead;
  QWidget* m_Window = nullptr;
};
