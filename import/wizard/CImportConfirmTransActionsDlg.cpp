/*
 * Builds the list that pairs each action word of the file with a program action, and from it the
 * map of lower-case keywords to actions. OnInitDialog fills m_Rows from the guess map, and a
 * keyword edit goes through RebuildActionList, which reads the old rows and then replaces them
 * all. OnContinue gives every row a keyword and rebuilds once more, so the final map covers the
 * words left ungrouped too. An action outside ActionChoices is shown as "Buy".
 */
#include "import/wizard/CImportConfirmTransActionsDlg.h"

#include <algorithm>
#include <set>

#include "core/TextConv.h"
#include "import/wizard/SupportLink.h"

namespace {

bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The first characters of the word, as many as the keyword has, in lower case,
// equal the keyword.
bool Begins(const std::string& word, const std::string& keyword) {
  // A word shorter than the keyword yields a shorter prefix and so never matches, while an empty
  // keyword matches every word. The keyword side is not lowered here.
  return ToLower(word.substr(0, keyword.size())) == keyword;
}

}  // namespace

// The first matching test wins, so specific wording has to stand before general wording. "Interest
// income" reaches the income tests before the interest tests and becomes "Income Misc.". A result
// other than the word itself must be spelled exactly as in ActionChoices, or the list shows "Buy"
// instead.
std::string GuessTransAction(const std::string& word) {
  const std::string w = ToLower(word);
  if (Has(w, "exercise")) return "Exercise";
  if (Has(w, "assign")) return "Assign";
  if (Has(w, "expire")) return "Expire";
  if (Has(w, "buy") || Has(w, "bought")) {
    // The exact phrases come first because "buy to cover" holds none of the words tested below and
    // would end as plain "Buy".
    if (w == "buy to cover" || w == "bought/close") return "Buy to Cover";
    if (Has(w, "reinvest")) return "Buy - Reinvest";
    if (Has(w, "call") && Has(w, "close")) return "Buy Call to Close";
    if (Has(w, "call")) return "Buy Call";
    if (Has(w, "put") && Has(w, "close")) return "Buy Put to Close";
    if (Has(w, "put")) return "Buy Put";
    if (Has(w, "close")) return "Buy to Cover";
    return "Buy";
  }
  if (Has(w, "sale") || Has(w, "sell") || Has(w, "sold")) {
    // "short sale" and "short sell" lack "open", so without this exact test they would fall
    // through to "Sell".
    if (w == "short sell to open" || w == "sold/open" || w == "short sale" || w == "short sell") return "Short Sell";
    if (Has(w, "call") && Has(w, "open")) return "Sell Call to Open";
    if (Has(w, "call")) return "Sell Call";
    if (Has(w, "put") && Has(w, "open")) return "Sell Put to Open";
    if (Has(w, "put")) return "Sell Put";
    if (Has(w, "open")) return "Short Sell";
    return "Sell";
  }
  // "Journal Out" needs both words; any other journal wording counts as "Journal In".
  if (Has(w, "journal") && Has(w, "out")) return "Journal Out";
  if (Has(w, "journal")) return "Journal In";
  if (Has(w, "reinvest")) return "Buy - Reinvest";
  if (Has(w, "income") && Has(w, "div")) return "Income Dividend";
  if (Has(w, "income")) return "Income Misc.";
  if (Has(w, "interest") && Has(w, "bond")) return "Interest (Bond)";
  if (Has(w, "interest") && Has(w, "other")) return "Interest (Other)";
  if (Has(w, "interest") && Has(w, "margin")) return "Interest (Margin)";
  if (Has(w, "interest")) return "Interest (Other)";
  if (Has(w, "return of cap")) return "Return of Cap - Reminder";
  return word;
}

CImportConfirmTransActionsDlg::CImportConfirmTransActionsDlg() {
  m_Caption = "Import \xE2\x80\x93 Analysis (Data Format Discovery) part 4 of 4";
  m_Instructions = {"1. To change the Action that QM assumed, click in the third column.",
                    "2. To exclude an Action select Ignore in the third column.",
                    "3. To map several Actions as one, click in the second column and add keywords."};
}

const std::vector<std::string>& CImportConfirmTransActionsDlg::ActionChoices() {
  static const std::vector<std::string> choices = {
      "Buy",          "Buy - Reinvest",    "Sell",
      "Short Sell",   "Buy to Cover",      "Buy Call",
      "Sell Call",    "Buy Put",           "Sell Put",
      "Sell Call to Open", "Buy Call to Close", "Sell Put to Open",
      "Buy Put to Close",  "Journal In",        "Journal Out",
      "Income Dividend",   "Income Misc.",      "Interest (Bond)",
      "Cash",              "Interest (Other)",  "Misc.",
      "Investment Expense", "Interest (Margin)", "Return of Cap - Reminder",
      "Exercise",          "Assign",            "Expire",
      "Ignore"};
  return choices;
}

// The comparison is exact, letter case included.
bool CImportConfirmTransActionsDlg::IsChoice(const std::string& action) {
  const auto& choices = ActionChoices();
  return std::find(choices.begin(), choices.end(), action) != choices.end();
}

int CImportConfirmTransActionsDlg::DoModal() {
  ResetEnd();
  OnInitDialog();
  return RunPage();
}

// Each showing starts again from the guesses, so rows edited on an earlier visit are not carried
// over. Without a guess map the list stays empty.
void CImportConfirmTransActionsDlg::OnInitDialog() {
  m_Caption = m_FileKind == 1 ? "Import \xE2\x80\x93 Analysis (Data Format Discovery) part 3 of 3"
                              : "Import \xE2\x80\x93 Analysis (Data Format Discovery) part 4 of 4";
  m_Rows.clear();
  if (!m_Guesses) return;
  for (const auto& [word, guess] : *m_Guesses) m_Rows.push_back({word, "", IsChoice(guess) ? guess : "Buy"});
}

void CImportConfirmTransActionsDlg::RebuildActionList() {
  // What the list holds now.
  std::vector<std::string> keywords;
  // These snapshots must be taken before m_Rows is cleared below, as they alone carry the user's
  // choices into the new list.
  std::map<std::string, std::string> rowActions, keywordRowActions;
  for (const ListRow& row : m_Rows) {
    rowActions[row.word] = row.action;
    if (row.keyword.empty()) continue;
    const std::string keyword = ToLower(row.keyword);
    keywords.push_back(keyword);
    // emplace keeps the first row's action when two rows carry the same keyword.
    keywordRowActions.emplace(keyword, row.action);
  }
  m_ActionMap.clear();

  // Every word of the file goes under the first keyword (in row order) that begins it.
  std::map<std::string, std::string> representative;
  std::set<std::string> grouped;
  static const std::map<std::string, std::string> none;
  const std::map<std::string, std::string>& words = m_Guesses ? *m_Guesses : none;
  // A word that a word already grouped begins with (that word's first as
  // many characters in lower case being the word) stays out of every group.
  const auto beginsGrouped = [&grouped](const std::string& word) {
    for (const std::string& other : grouped)
      if (Begins(other, word)) return true;
    return false;
  };
  // A word joins one group at most, that of the earliest keyword in row order. The first word to
  // join becomes the representative, whose own row supplies the group's action.
  for (const std::string& keyword : keywords) {
    for (const auto& [word, guess] : words) {
      if (grouped.count(word) || beginsGrouped(word)) continue;
      if (!Begins(word, keyword)) continue;
      grouped.insert(word);
      representative.emplace(keyword, word);
    }
  }

  auto shown = [](const std::string& action) { return IsChoice(action) ? action : std::string("Buy"); };
  m_Rows.clear();
  // The set drops repeated keywords and sorts the rest, so keyword rows come first in alphabetical
  // order.
  const std::set<std::string> ordered(keywords.begin(), keywords.end());
  for (const std::string& keyword : ordered) {
    std::string action;
    auto rep = representative.find(keyword);
    if (rep != representative.end()) {
      // The representative's row decides even if the keyword was typed elsewhere: with "Bought" as
      // Buy and "Bought Call" as Buy Call, typing "bought" in the second row gives a group with
      // the action Buy.
      auto it = rowActions.find(rep->second);
      if (it != rowActions.end()) action = it->second;
    }
    if (action.empty()) {
      // Once grouped, a word has no row of its own, so on later rebuilds the action comes from the
      // group's "keyword*" row.
      auto it = rowActions.find(keyword + "*");
      if (it != rowActions.end()) action = it->second;
    }
    // Reached, for example, when "bought*" gets the new keyword "bou": neither "Bought" nor "bou*"
    // had a row, so the edited row's action carries over.
    if (action.empty()) action = keywordRowActions[keyword];
    m_ActionMap[keyword] = action;
    m_Rows.push_back({keyword + "*", keyword, shown(action)});
  }
  for (const auto& [word, guess] : words) {
    if (grouped.count(word)) continue;
    std::string action;
    // A word that kept its own row keeps its action; one released from a group has no row and is
    // guessed afresh.
    auto it = rowActions.find(word);
    if (it != rowActions.end() && IsChoice(it->second)) action = it->second;
    else action = shown(GuessTransAction(word));
    m_Rows.push_back({word, "", action});
  }
}

void CImportConfirmTransActionsDlg::OnEndEdit(int row, int column, const std::string& text) {
  if (row < 0 || static_cast<size_t>(row) >= m_Rows.size()) return;
  ListRow& r = m_Rows[static_cast<size_t>(row)];
  if (column == 1) {
    r.keyword = text;
    // The rebuild replaces every row, so r and the row number must not be used after it.
    RebuildActionList();
  } else if (column == 2) {
    r.action = text;
    // Changing an action does not alter the grouping, so updating the keyword's map entry is
    // enough; rows without a keyword enter the map on Continue.
    auto it = m_ActionMap.find(ToLower(r.keyword));
    if (it != m_ActionMap.end()) it->second = text;
  }
}

// With ungrouped rows "Buy" and "Buy Call", keyword "buy" comes first and takes both words. "buy
// call" then has no representative but keeps its entry through its own row's action.
void CImportConfirmTransActionsDlg::OnContinue() {
  for (ListRow& row : m_Rows)
    if (Trim(row.keyword).empty()) row.keyword = row.word;
  RebuildActionList();
  EndPage(kAnswerOk);
}

const std::vector<std::pair<std::string, int>>& CImportConfirmTransActionsDlg::ListColumns() {
  static const std::vector<std::pair<std::string, int>> columns = {
      {"Actions found", 160}, {"Click below, Type Keyword", 150}, {"Click below, Select a QM Action", 170}};
  return columns;
}

const std::map<int, std::string>& CImportConfirmTransActionsDlg::ToolTips() {
  static const std::map<int, std::string> tips = {
      {1439, "Click to go to Quillmark support Web page."},
      {1302, "List of unique actions found in file."},
      {1488, "Click to go back to previous step of import transaction process."},
      {1, "Click to continue to next step of import transaction process."},
      {2, "Click to close the dialog."}};
  return tips;
}

bool CImportConfirmTransActionsDlg::OnSupportLink() { return OpenSupportPage(); }
