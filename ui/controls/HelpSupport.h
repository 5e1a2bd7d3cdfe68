#pragma once
#include <functional>
#include <string>

class GToolTipMap;
class QPoint;
class QWidget;

// Help texts on screen: the help mode of dialogs and sheets (Shift+F1 or the
// "What's This?" entry of the window's context menu, then a click on a
// control shows its text beside the pointer), F1 for the application's help
// command, and tooltips of views read from a map.

// What a control without a text shows in the help popup.
inline constexpr const char* kNoHelpTopic = "No Help Topic associated with this Item.";

// The application's help command, run by F1 in every dialog (the frame
// connects it to its online help); none set does nothing. Set on the
// user-interface thread.
void SetHelpCommand(std::function<void()> command);
void RunHelpCommand();

// Shows the text, or kNoHelpTopic when it is empty, in a popup at the screen
// point; it closes at the next click or key. Returns the popup (owned by the
// owner's window; at most one at a time).
QWidget* ShowHelpPopup(QWidget* owner, const QPoint& globalPos, const std::string& text);
// The popup shown now, null when none.
QWidget* CurrentHelpPopup();

// Gives the window the help mode, its context-menu entry and F1, the texts
// read from the map (not owned; it must live as long as the window).
void InstallHelp(QWidget* window, const GToolTipMap* map);

// Lets a view's children show tooltips from the map by their dialog id, cut
// to the tooltip length; children without an id or a text show none.
void InstallMapToolTips(QWidget* view, const GToolTipMap* map);
