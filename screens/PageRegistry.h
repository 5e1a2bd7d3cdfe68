#pragma once
#include <cstdint>
#include <vector>

// The messages that the views send to their screen models, and that the rest
// of the program broadcasts to every screen model. A message carries a code
// and one argument whose meaning depends on the code.
enum PageMessage {
  PageMsgSelChange = 1,
  PageMsgDelete = 3,
  PageMsgGroup = 4,
  PageMsgUngroup = 5,
  PageMsgPrint = 6,
  PageMsgClear = 8,
  PageMsgCheck = 12,
  PageMsgFocusChange = 14,
  PageMsgPreparePrint = 15,
  PageMsgPricesUpdated = 17,
  PageMsgLock = 18,
  PageMsgUnlock = 19,
  PageMsgActivatePage = 20,
  PageMsgDeactivatePage = 21,
  // A new data set is loaded; sent only by ResetPageData.
  PageMsgFileLoaded = 23,
  PageMsgUpdateTime = 40,
  PageMsgUpdateReportPref = 41,
};

// What receives page messages: the screen models.
class IPageMessageHandler {
 public:
  virtual ~IPageMessageHandler() = default;
  // Handles one message; an unknown code returns 0.
  virtual int processMessage(int code, std::intptr_t arg) = 0;
};

// The program-wide registry of screen models by page id, iterated in
// ascending id order. It is used on the user-interface thread only.

// Enters the page under its id. An id is entered once: false, and the first
// entry stays, when the id is taken already (or the page is null).
bool RegisterPage(int id, IPageMessageHandler* page);
// Removes the entry of the id when it is this page; a page calls it when it
// is destroyed.
void UnregisterPage(int id, IPageMessageHandler* page);
// The registered ids in ascending order.
std::vector<int> RegisteredPageIds();
// The page registered under the id, or null.
IPageMessageHandler* FindPageHandler(int id);
// Calls processMessage (code, arg) on every registered page in ascending id
// order. The pages registered when the broadcast starts are the ones called;
// a page that unregisters during the broadcast is not called afterwards.
void BroadcastPageMessage(int code, std::intptr_t arg);
