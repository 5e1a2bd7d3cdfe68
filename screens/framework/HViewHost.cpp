/*
 * Keeps a view's controls by id and passes its events to the page, turning an exception from the
 * page into a warning message and the result -1. The page finds its controls again through the
 * getters, which give null for an unknown id. The add methods keep the first control under each
 * id, and the destructor deletes the text and button adapters.
 */
#include "screens/framework/HViewHost.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "core/Messages.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"
#include "screens/framework/HPage.h"
#include "screens/framework/UiThread.h"

namespace {

const char* const kPageOperationFailed = "A very serious error occurred on %s, event %d, %s.";

std::string PageErrorText(const HPage& page, int code) {
  static std::once_flag registered;
  std::call_once(registered, [] { platform::RegisterStrings({{kStrPageOperationFailed, kPageOperationFailed}}); });
  std::string format = platform::LoadStringById(kStrPageOperationFailed);
  if (format.empty()) format = kPageOperationFailed;
  const std::string* op = page.GetCurrentOp();
  const std::string opText = op ? *op : std::string("Unknown Function");
  // The first call only measures. For page "Reports", event 20 and operation "refresh" the
  // built-in format gives 60, so the string gets 60 characters and the second call a limit of 61,
  // which includes the closing null. A text from the string table must keep the placeholders in
  // the order %s, %d, %s.
  const int size = std::snprintf(nullptr, 0, format.c_str(), page.GetName().c_str(), code, opText.c_str());
  std::string text(size > 0 ? static_cast<size_t>(size) : 0, '\0');
  if (size > 0) std::snprintf(text.data(), text.size() + 1, format.c_str(), page.GetName().c_str(), code, opText.c_str());
  return text;
}

template <class Map>
typename Map::mapped_type Lookup(const Map& map, int id) {
  auto it = map.find(id);
  return it == map.end() ? nullptr : it->second;
}

}  // namespace

HViewHost::~HViewHost() {
  // Deletes once per entry, so an adapter must not be added under two ids.
  for (auto& entry : m_texts) delete entry.second;
  for (auto& entry : m_buttons) delete entry.second;
  m_buttons.clear();
  m_dates.clear();
  m_data.clear();
  m_texts.clear();
  m_drawing.clear();
}

int HViewHost::SendPageMessage(int code, std::intptr_t arg) {
  RunPendingUiCalls();
  if (!m_page) return 0;
  try {
    return m_page->processMessage(code, arg);
  } catch (...) {
    // The operation named is the last one marked: if a refresh fails during activation after
    // BeginRefresh, the text says "refresh", not "processActivatePage".
    ShowMessage(PageErrorText(*m_page, code), platform::kMbIconWarning);
    return -1;
  }
}

ITextControl* HViewHost::GetTextControl(int id) const { return Lookup(m_texts, id); }
HDataControl* HViewHost::GetDataControl(int id) const { return Lookup(m_data, id); }
HDateControl* HViewHost::GetDateControl(int id) const { return Lookup(m_dates, id); }
IDrawingControl* HViewHost::GetDrawingControl(int id) const { return Lookup(m_drawing, id); }
IButtonControl* HViewHost::GetButtonControl(int id) const { return Lookup(m_buttons, id); }

void HViewHost::AddTextControl(int id, ITextControl* adapter) {
  if (!adapter) return;
  auto [it, added] = m_texts.emplace(id, adapter);
  // The same adapter added again under its id must survive, because the map still points to it;
  // only a different, rejected one is deleted.
  if (!added && it->second != adapter) delete adapter;
}

void HViewHost::AddDataControl(int id, HDataControl* control) {
  if (control) m_data.emplace(id, control);
}

void HViewHost::AddDateControl(int id, HDateControl* control) {
  if (control) m_dates.emplace(id, control);
}

void HViewHost::AddDrawingControl(int id, IDrawingControl* control) {
  if (control) m_drawing.emplace(id, control);
}

void HViewHost::AddButtonControl(int id, IButtonControl* adapter) {
  if (!adapter) return;
  auto [it, added] = m_buttons.emplace(id, adapter);
  if (!added && it->second != adapter) delete adapter;
}
