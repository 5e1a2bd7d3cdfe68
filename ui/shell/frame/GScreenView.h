#pragma once
#include <QWidget>
#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <vector>

#include "screens/framework/HViewHost.h"
#include "ui/controls/GToolTipMap.h"
#include "ui/shell/frame/CMainFrame.h"
#include "ui/shell/frame/DialogUnits.h"

class HPage;
class QAbstractButton;
class QComboBox;
class QPainter;
class CMainFrame;

// The base of every screen view with a screen model: a page of the frame
// that hosts its model through HViewHost.
//
// The frame calls OnInitialUpdate once, right after it created the view: the
// view registers its controls by id (RegisterControls), creates its model
// (CreatePage), keeps it as the host's page and attaches it; the model then
// fetches its controls. Becoming the active screen sends the model 20,
// ceasing to be it 21.
//
// Typed characters reach only the controls the view allows (AllowTyping and
// their children) and the choosers; elsewhere in the screen they are dropped. Windows opened
// over the screen (dialogs, file choosers, pop-ups) get every key. Tooltips
// come by control id from m_ToolTips; F1 opens Online Help. The screen
// buttons switch screens through the frame.
class GScreenView : public QWidget, public ScreenView, public HViewHost {
 public:
  explicit GScreenView(int viewId, QWidget* parent = nullptr);
  // Deletes the model first; the host then deletes the text and button
  // adapters.
  ~GScreenView() override;

  int ViewId() const { return m_ViewId; }

  // The least room the screen's controls take without running over each
  // other: a screen laid out by a Qt layout asks its layout; a screen that
  // places its controls itself asks for the width of the screen buttons'
  // strip and the height its list keeps. A smaller window scrolls the screen.
  QSize minimumSizeHint() const override;
  static constexpr int kPlacedMinWidth = 800;
  static constexpr int kPlacedMinHeight = 340;

  // Every message to the screen model passes here (tests watch them).
  int SendPageMessage(int code, std::intptr_t arg) override;
  void SetMessageObserver(std::function<void(int code, std::intptr_t arg)> observer) {
    m_MessageObserver = std::move(observer);
  }

  // ScreenView.
  void OnInitialUpdate() override;
  void OnActivateView(bool active) override;
  // The client's preferences changed (the preferences sheet's follow-up):
  // the screen shows at once what depends on them, such as its status text
  // and its status-bar panes. Nothing by default.
  virtual void ApplyPreferences() {}

  // The first visible child of the window, in child order, whose rectangle
  // holds the point and whose id is not 0xFFFF: its dialog id (low 16 bits),
  // the point turned to screen coordinates. -1 when there is none.
  static int FindToolControl(QPoint& point, const QWidget* window);
  // The tooltip at a point of the view: the text of the control found there,
  // cut to the tooltip length; empty when none.
  QString ToolTipTextAt(const QPoint& point) const;

  // The screen a screen button shows (1290 Accounts, 1006 Transactions, 1007
  // Groups, 1008 Performance, 1002 Research, 1100 Reports); 0 for another id.
  static int ScreenOfButton(int buttonId);

  GToolTipMap m_ToolTips;

 protected:
  // Message 1 to the model with the interface of the control whose
  // selection changed.
  void SendSelChange(IControl* control);
  // For a model that fills its lists behind the progress window, whose modal
  // loop runs the choosers' posted notifications: a selection change that
  // arrives meanwhile waits for the one running and follows it (once per
  // control).
  void QueueSelChangesInTurn() { m_SelChangesInTurn = true; }

  // The view creates its controls and adds them here by id.
  virtual void RegisterControls() {}
  // The view's screen model; null for a view without one. The view owns it.
  virtual HPage* CreatePage() { return nullptr; }

  // Registers a label, an edit field or a button for its text (one adapter
  // per call; the host owns it). A second registration under an id keeps the
  // first. afterSet runs after every text the model sets.
  void AddText(int id, QWidget* control, std::function<void()> afterSet = {});
  void AddButton(int id, QWidget* control);
  // Lets typed characters reach the control and its children.
  void AllowTyping(QWidget* control);
  // A screen button: its click switches to the screen of its id (ScreenOfButton).
  void ConnectScreenButton(QAbstractButton* button, int buttonId);

  // The screen buttons across the black strip at the top: (id, caption) in
  // order; the current screen's button looks chosen and does nothing, the
  // others switch screens (a Research button 1009 too). keep registers each
  // button under its id.
  static constexpr int kResearchScreenButton = 1009;
  struct ScreenButtonInfo {
    int id;
    const char* caption;
  };
  void AddScreenButtons(std::initializer_list<ScreenButtonInfo> buttons, int currentId,
                        const std::function<QWidget*(QWidget*, int)>& keep);
  // Places them from the left along the strip, in the order of ids.
  void PlaceScreenButtons(std::initializer_list<int> ids, const std::function<QWidget*(int)>& control);
  // The list screens' six: Accounts, Transactions, Performance, Groups, Tax
  // Reports and Research (its button under researchId), added and placed.
  void AddListScreenButtons(int currentId, const std::function<QWidget*(QWidget*, int)>& keep,
                            int researchId = 1002);
  void PlaceListScreenButtons(const std::function<QWidget*(int)>& control, int researchId = 1002);

  // Tab walks the controls in this order (null entries are passed over);
  // a screen gives them in the reading order of its layout: the screen
  // buttons, the panels across the top from left to right, then what lies
  // below them, each panel from top to bottom and each row from left to
  // right. Hidden controls are passed over as Tab walks, and Tab leaves the
  // lists among them rather than walking their cells.
  static void SetTabOrder(std::initializer_list<QWidget*> order);

  // Gives a label (a QLabel) an Alt letter that takes the keyboard to its
  // field: "&" before the first character of its caption that is the letter
  // (in either case), the field its buddy. A caption that has a letter
  // already, or lacks this one, is left alone. The screens keep clear of the
  // menu bar's letters (F, E, V, T, S, H) and of Alt+X.
  static void GiveLetter(QWidget* label, QWidget* field, QChar letter);

  // Places a control by its left, top, right and bottom in the view.
  static void Place(QWidget* control, int left, int top, int right, int bottom);
  // Places a label: it keeps its right edge (next to its control) and grows
  // to the left as far as its text needs.
  static void PlaceLabel(QWidget* label, int left, int top, int right, int bottom);
  // The account panel at the top left: its caption and the account chooser
  // below it from chooserTop, the chooser as wide as its longest account
  // needs, up to a quarter of the window (a longer name is cut with an
  // ellipsis, whole in the tooltip). What it grows beyond its usual width moves the selector panel and
  // the painted panels right (PanelShift); a new list of accounts lays the
  // view out again. Placed before the selector panel.
  void PlaceAccountPanel(QWidget* caption, QComboBox* chooser, int chooserTop);
  // How far a chooser of accounts widens the account panel in this window:
  // its longest entry whole, up to a quarter of the window's width.
  int AccountPanelShift(const QComboBox* chooser) const;
  int PanelShift() const { return m_PanelShift; }
  // The selector panel across the top of the list screens: the Display Mode
  // and Display View choosers at the left, the date range (its type, the From
  // and To pickers, or the Year and Period choosers) at the right; w is the
  // client width, choosersRight where the left choosers end beside an
  // account panel of its usual width; they end further right when a choice
  // needs it, so that every choice shows whole.
  struct SelectorPanel {
    int modeLabel, mode, viewLabel, view, rangeLabel, range, fromLabel, from, toLabel, to, yearLabel, year,
        periodLabel, period;
  };
  void PlaceSelectorPanel(int w, const SelectorPanel& ids, const std::function<QWidget*(int)>& control,
                          int choosersRight = 490);
  // Black text on white for the view itself.
  void UseWhiteBackground();
  // The list screens' background for a client of w by h: white, the black
  // strip of the screen buttons, the framed selector panel (and the framed
  // account panel beside it when asked), and the list area's fill, which in
  // By Symbol mode leaves the securities column to a framed box.
  void PaintListScreen(QPainter& painter, int w, int h, bool bySymbol, bool accountPanel);
  // Its top alone: white, the black strip and the framed panels.
  void PaintScreenTop(QPainter& painter, int w, int h, bool accountPanel);
  // A silver-framed box in the panels' colour.
  static void PaintFramedBox(QPainter& painter, int left, int top, int right, int bottom);

  CMainFrame* Frame() const;
  // The pixels of a size in dialog units of the view's font: the layouts
  // of a screen keep the proportions of its form with these.
  QSize DialogUnits(int across, int down) const { return DialogUnitsToPixels(this, QSize(across, down)); }

  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void childEvent(QChildEvent* event) override;

 private:
  bool TypingAllowed(QObject* target) const;
  void WatchTree(QObject* root);

  int m_ViewId;
  bool m_Initialised = false;
  std::unique_ptr<HPage> m_OwnedPage;
  std::set<const QObject*> m_TypingAllowed;
  std::function<void(int, std::intptr_t)> m_MessageObserver;
  int m_PanelShift = 0;
  QComboBox* m_WatchedAccounts = nullptr;
  QWidget* m_AccountCaption = nullptr;  // placed with the account chooser
  int m_AccountChooserTop = 0;
  bool m_SelChangesInTurn = false;
  bool m_InSelChange = false;
  std::vector<std::intptr_t> m_DeferredSelChanges;
};
