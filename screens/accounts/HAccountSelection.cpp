/*
 * Offers "All" or a single account to a pass over transactions and turns the choice into parallel
 * lists of ids and names. Init fills the items shown and the map from name to id; OnContinue
 * resolves the selection through that map, so Init must run first.
 */
#include "screens/accounts/HAccountSelection.h"

#include "ledgerbase/DBQueryResult.h"
#include "model/accounts/AccountsTable.h"

HAccountSelection::HAccountSelection(int mode) : m_mode(mode) {}

std::string HAccountSelection::Caption() const {
  switch (m_mode) {
    case 1: return "Find Long/Short Transactions";
    case 2: return "Find Sequence Errors";
    case 3: return "Find Math Errors";
    case 4: return "Find Original Lots";
    case 5: return "Select an Account";
    default: return "Find Duplicate Transactions";
  }
}

void HAccountSelection::Init() {
  ResetEnd();
  m_accounts.clear();
  m_items.assign(1, kAll);
  m_accounts.emplace(kAll, "-1");
  DBQueryResult rows;
  if (AccountsTable().GetAccounts(rows, ""))
    for (const HRow& row : rows) {
      if (row.size() < 2) continue;
      m_items.push_back(row[1]);
      m_accounts.emplace(row[1], row[0]);
    }
  m_selection = 0;
  m_secondRadio = false;
  SetTimeSpan(0, 10, 0);
}

void HAccountSelection::Select(int index) {
  // Indexes outside the list are ignored and the previous selection stays.
  if (index >= 0 && index < static_cast<int>(m_items.size())) m_selection = index;
}

void HAccountSelection::SetTimeSpan(int hours, int minutes, int seconds) {
  m_hours = hours;
  m_minutes = minutes;
  m_seconds = seconds;
}

void HAccountSelection::OnContinue() {
  m_ids.clear();
  m_names.clear();
  const std::string shown = m_selection >= 0 ? m_items[m_selection] : std::string();
  if (shown != kAll) {
    auto found = m_accounts.find(shown);
    m_names.push_back(shown);
    m_ids.push_back(found == m_accounts.end() ? std::string() : found->second);
  } else {
    // The map iterates in name order, which gives the ids and names the same sorted sequence.
    for (const auto& [name, id] : m_accounts) {
      if (id == "-1") continue;
      m_names.push_back(name);
      m_ids.push_back(id);
    }
  }
  if (m_mode == 0) m_chosenSecond = m_secondRadio;
  // The default of 0 hours, 10 minutes and 0 seconds gives (0 * 60 + 10) * 60 + 0 = 600.
  if (m_mode == 4) m_timeSpan = (m_hours * 60 + m_minutes) * 60 + m_seconds;
  EndPage(kAnswerOk);
}
