#pragma once
#include <cstdint>
#include <map>

#include "screens/framework/ControlInterfaces.h"

class HPage;

// The host inside every screen view that has a screen model: the view's
// controls by kind and id, and the page the view created. The view adds its
// controls during its initial update, creates its page, stores it here and
// attaches the page to the host; then it sends the page messages through
// SendPageMessage.
//
// The host owns the text and button adapters and deletes them with itself;
// the data, date and drawing controls belong to the view. The page belongs to
// the view too.
class HViewHost : public IPageHost {
 public:
  HViewHost() = default;
  ~HViewHost() override;
  HViewHost(const HViewHost&) = delete;
  HViewHost& operator=(const HViewHost&) = delete;

  // Calls the page's processMessage and returns its result. A page that
  // throws ends the operation: the message "A very serious error occurred on
  // <page name>, event <code>, <operation>." is shown with the warning icon
  // (the operation is "Unknown Function" when none was marked) and the result
  // is -1; the page keeps the state it had reached. Without a page: 0.
  // Calls handed to the user-interface thread and still waiting run first.
  int SendPageMessage(int code, std::intptr_t arg) override;
  ITextControl* GetTextControl(int id) const override;
  HDataControl* GetDataControl(int id) const override;
  HDateControl* GetDateControl(int id) const override;
  IDrawingControl* GetDrawingControl(int id) const override;
  IButtonControl* GetButtonControl(int id) const override;

  // Each add keeps the first value under an id: a second add under the same
  // id changes nothing (an owned adapter given a second time is deleted, so
  // nothing leaks). Null is not added.
  void AddTextControl(int id, ITextControl* adapter);
  void AddDataControl(int id, HDataControl* control);
  void AddDateControl(int id, HDateControl* control);
  void AddDrawingControl(int id, IDrawingControl* control);
  void AddButtonControl(int id, IButtonControl* adapter);

  void SetPage(HPage* page) { m_page = page; }
  HPage* GetPage() const { return m_page; }

 private:
  std::map<int, IDrawingControl*> m_drawing;
  std::map<int, ITextControl*> m_texts;
  std::map<int, HDataControl*> m_data;
  std::map<int, HDateControl*> m_dates;
  std::map<int, IButtonControl*> m_buttons;
  HPage* m_page = nullptr;
};

// The id of the error message of SendPageMessage in the string table.
constexpr unsigned int kStrPageOperationFailed = 61272;
