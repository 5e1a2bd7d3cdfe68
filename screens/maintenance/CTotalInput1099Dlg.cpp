/*
 * Edits the 1099 totals a user supplies for one account, per security type group, for sales or
 * purchases as m_BuyMode says. Load reads the stored totals and flags into m_Groups, and Fill
 * turns them into check rows for the single groups and amount rows for the groups that keep a
 * total of their own. Ticking a group takes it out of the amounts and into one combined
 * several-types figure. Typed text waits in m_Typed so that it survives each rebuild of the lists.
 * Nothing is stored until OnUpdate, which checks the listed amounts, writes them in one
 * transaction and loads again.
 */
#include "screens/maintenance/CTotalInput1099Dlg.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "core/Messages.h"
#include "core/TextConv.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/HEnum.h"
#include "model/accounts/Acct1099.h"
#include "platform/MessageBox.h"

using Dlg = CTotalInput1099Dlg;

const char* const Dlg::kLimitMessage =
    "Please make sure that none of the values exceed the maximum limit of 1,000,000,000.";
const char* const Dlg::kNotANumber = "Please enter a valid number.";
const char* const Dlg::kNegativeTotal = "A 1099 total cannot be negative. Please enter 0 or more.";
const char* const Dlg::kStoreFailed = "Unable to update 1099 Total value.";

namespace {

// These two groups get no row in either list: Load passes over them and OnUpdate stores 0 for
// both.
constexpr int kCash = 7;
constexpr int kIndex = 9;

std::string GroupText(int group) {
  HEnum* e = HEnum::GetEnum("SecurityTypeGroup");
  return e ? e->GetFriendlyString(group) : std::string();
}

// Finds a group by its displayed text, trying 0 to 11 in order, so the first match wins; -1 means
// that no group has the text.
int GroupOfText(const std::string& text) {
  for (int group = 0; group < 12; ++group)
    if (GroupText(group) == text) return group;
  return -1;
}

// Single groups have a check box of their own. Apart from groups 7 and 9, that leaves 10 and 11,
// which serve as the combined several-types group.
bool IsSingle(int group) { return (group >= 0 && group <= 6) || group == 8; }

}  // namespace

std::string Dlg::Caption() const {
  return m_BuyMode ? "User Provided 1099 Buy Totals" : "User Provided 1099 Sale Totals";
}
std::string Dlg::GroupBoxText() const {
  return m_BuyMode ? "Select Total Purchases Security Types:" : "Select Gross Proceeds Security Types:";
}
std::string Dlg::TotalLabelText() const {
  return m_BuyMode ? "User Provided 1099 Buy Total:" : "User Provided 1099 Sales Total:";
}
std::string Dlg::SentenceEndText() const { return m_BuyMode ? "\"Total Purchases\"." : "\"Gross Proceeds\"."; }
std::string Dlg::CheckHeading() const {
  return m_BuyMode ? "Included in Total Purchases" : "Included in Gross Proceeds";
}

std::string Dlg::ControlTooltip(int id) {
  switch (id) {
    case kCheckList:
      return "Select a Security to be included into Gross Proceeds.\nAmount of Selected Security will be treated as "
             "zero and will not be counted towards 1099 Total.";
    case kAmountList:
      return "Update the values in list for respective security types.";
    case kUpdateButton:
      return "Click to Update the values and proceed.";
    case kCloseButton:
      return "Click to close the dialog.";
    default:
      return std::string();
  }
}

int Dlg::DoModal() {
  OnInitDialog();
  RunPage();
  // The page's own answer is not used: m_Updated alone decides, so closing after a successful
  // Update gives kIdOk.
  return m_Updated ? platform::kIdOk : platform::kIdCancel;
}

void Dlg::OnInitDialog() {
  ResetEnd();
  m_Updated = false;
  Load();
  Fill();
}

void Dlg::Load() {
  m_Groups.clear();
  // Typed text goes together with the old figures, so after a load the rows show what is stored.
  m_Typed.clear();
  Acct1099Table table;
  for (int group = 0; group < 12; ++group) {
    if (group == kCash || group == kIndex) continue;
    if (group == 10 || group == 11) {
      // Of 10 and 11 only the one SeveralTypesGroup() names is loaded, so the amounts list cannot
      // show both.
      if (group != SeveralTypesGroup()) continue;
    }
    double sales = 0, buys = 0;
    bool gross = false, purchases = false;
    table.GetTotals(m_AcctIdText, group, sales, buys, gross, purchases);
    Entry entry;
    entry.amount = m_BuyMode ? buys : sales;
    // The combined group stays not included whatever the table returns, so Fill cannot take it for
    // a ticked box.
    entry.included = IsSingle(group) && (m_BuyMode ? purchases : gross);
    m_Groups[group] = entry;
  }
}

void Dlg::Fill() {
  m_CheckRows.clear();
  m_AmountRows.clear();
  bool anyIncluded = false;
  // An amount typed since the last load keeps its value through every tick.
  const auto amountText = [this](int group, const Entry& entry) {
    const auto typed = m_Typed.find(group);
    return typed != m_Typed.end() ? ShownAmount(typed->second) : FormatAmount(entry.amount, 2, false);
  };
  // The single groups must be visited before the combined one, as ascending keys give, because it
  // is listed only if a ticked group was seen earlier. With group 0 ticked and group 1 clear, the
  // amounts list gets group 1 and the combined group; with nothing ticked it gets just the single
  // groups.
  for (const auto& [group, entry] : m_Groups) {
    if (entry.included) anyIncluded = true;
    if (IsSingle(group)) {
      m_CheckRows.push_back({group, GroupText(group), entry.included});
      if (!entry.included) m_AmountRows.push_back({group, GroupText(group), amountText(group, entry)});
    } else if (anyIncluded) {
      m_AmountRows.push_back({group, GroupText(group), amountText(group, entry)});
    }
  }
  SumAmounts();
}

void Dlg::SumAmounts() {
  // The amounts listed, as typed; one that is no number yet counts as 0
  // until Update refuses it.
  double total = 0;
  // Only listed rows are summed, so an amount typed for a ticked group is left out although
  // m_Typed still holds it.
  for (const AmountRow& row : m_AmountRows) {
    double value = 0;
    if (ParseAmount(row.amount, value)) total += value;
  }
  m_TotalText = "$" + FormatAmount(total, 2, false);
}

void Dlg::OnCheck(int row, bool ticked) {
  if (row < 0 || row >= static_cast<int>(m_CheckRows.size())) return;
  const int group = GroupOfText(m_CheckRows[row].text);
  auto it = m_Groups.find(group);
  if (it == m_Groups.end()) return;
  // Worked out before the old state is overwritten, so ticking a box that is already ticked gives
  // no notice.
  const bool leaves = ticked && !it->second.included;
  it->second.included = ticked;
  Fill();
  if (leaves) TellNotCounted({group});
}

void Dlg::OnHeaderCheck(bool ticked) {
  // Holds just the groups whose box was clear until now; those included earlier are not reported
  // again.
  std::vector<int> leaving;
  for (auto& [group, entry] : m_Groups)
    if (IsSingle(group)) {
      if (ticked && !entry.included) leaving.push_back(group);
      entry.included = ticked;
    }
  Fill();
  TellNotCounted(leaving);
}

void Dlg::TellNotCounted(const std::vector<int>& groups) {
  // An amount typed for a group that leaves the amounts list is not thrown
  // away without a word: it is kept for the group (listed again when its
  // box is cleared), and the user is told it no longer counts.
  std::string names;
  for (int group : groups) {
    const auto typed = m_Typed.find(group);
    double value = 0;
    // Only a typed, valid, non-zero amount calls for a notice; one that merely came from the store
    // is passed over.
    if (typed == m_Typed.end() || !ParseAmount(typed->second, value) || value == 0) continue;
    names += "\n" + GroupText(group) + ": " + FormatAmount(value, 2, false);
  }
  if (names.empty()) return;
  ShowMessage("The amount typed for a group now included in the several-types figure is not counted:" + names +
                  "\nIt is kept and counts again when the group's box is cleared.",
              platform::kMbOk | platform::kMbIconInformation);
}

std::string Dlg::SeveralTypesText() const { return GroupText(SeveralTypesGroup()); }

std::string Dlg::ShownAmount(const std::string& text) {
  double value = 0;
  // What Update refuses stays as typed, for the user to correct.
  if (!ParseAmount(text, value) || value < 0 || value > kLimit) return text;
  // The places typed, at least the two of an amount.
  const size_t point = text.find('.');
  int places = 2;
  if (point != std::string::npos) {
    int typed = 0;
    for (size_t i = point + 1; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) ++typed;
    // Keeps between two and six places: 12.5 is shown with two, 12.3456 with four and 1.12345678
    // with six.
    places = std::max(places, std::min(typed, 6));
  }
  return FormatAmount(value, places, false);
}

void Dlg::SetAmountText(int row, const std::string& text) {
  if (row < 0 || row >= static_cast<int>(m_AmountRows.size())) return;
  m_AmountRows[row].amount = ShownAmount(text);
  // The raw text is kept by group and not by row, since row positions shift when a box is ticked.
  // Fill formats it again through ShownAmount.
  m_Typed[m_AmountRows[row].group] = text;
  SumAmounts();
}

void Dlg::SetAmountTextOf(const std::string& typeText, const std::string& text) {
  // Sets the first row with this text; a text that is not listed, such as that of a ticked group,
  // changes nothing.
  for (size_t row = 0; row < m_AmountRows.size(); ++row)
    if (m_AmountRows[row].text == typeText) {
      SetAmountText(static_cast<int>(row), text);
      return;
    }
}

bool Dlg::IsCharAllowed(int code) {
  // Codes outside 32 to 127 pass, which lets through control characters such as backspace (8). The
  // test sees one character at a time, so a text like 1.2.3 gets past it and is refused by
  // ParseAmount.
  if (code < 32 || code > 127) return true;
  return (code >= '0' && code <= '9') || code == '.' || code == '-';
}

bool Dlg::ParseAmount(const std::string& text, double& value) {
  std::string clean;
  // Formatting signs are dropped first, so $1,234.50 is read as 1234.50.
  for (char c : text)
    if (c != ',' && c != '$' && c != '%' && c != ' ') clean += c;
  // A blank amount is a valid 0, not an error.
  if (clean.empty()) {
    value = 0;
    return true;
  }
  // Digits with at most one point, after an optional minus sign.
  size_t at = clean[0] == '-' ? 1 : 0;
  bool digit = false, point = false;
  for (size_t i = at; i < clean.size(); ++i) {
    if (clean[i] >= '0' && clean[i] <= '9')
      digit = true;
    else if (clean[i] == '.' && !point)
      point = true;
    else
      return false;
  }
  // A lone minus sign or point gets through the loop but holds no digit.
  if (!digit) return false;
  value = StrToDouble(clean);
  // A run of digits too long for a double would come out infinite and is refused here.
  return std::isfinite(value);
}

void Dlg::OnUpdate() {
  // Every typed amount is read and checked before anything is stored: a
  // refused amount stores nothing.
  std::vector<std::pair<int, double>> amounts;
  bool outside = false;
  for (const AmountRow& row : m_AmountRows) {
    double value = 0;
    if (!ParseAmount(row.amount, value)) {
      ShowMessage(kNotANumber, platform::kMbOk | platform::kMbIconWarning);
      return;
    }
    // A total of proceeds or costs is never below 0.
    if (value < 0) {
      ShowMessage(kNegativeTotal, platform::kMbOk | platform::kMbIconWarning);
      return;
    }
    // Exactly kLimit passes. The limit is reported after the loop, so an invalid or negative
    // amount in a later row is reported first.
    if (value < -kLimit || value > kLimit) outside = true;
    const int group = GroupOfText(row.text);
    // GroupOfText returns the first match, which would be 10 for a text that 10 and 11 share, so
    // either one is mapped to the group in use.
    amounts.emplace_back(group == 10 || group == 11 ? SeveralTypesGroup() : group, value);
  }
  if (outside) {
    ShowMessage(kLimitMessage, platform::kMbOk | platform::kMbIconWarning);
    return;
  }
  Database* db = Database::Instance();
  Acct1099Table table;
  auto setTotal = [&](int group, double value) {
    return m_BuyMode ? table.SetBuysTotal(m_AcctIdText, group, value) : table.SetSalesTotal(m_AcctIdText, group, value);
  };
  // The flag ok links all steps: after the first failure nothing more is written and the failure
  // path below is taken, as it also is without a database.
  bool ok = db && db->BeginTransaction();
  if (ok) ok = setTotal(kCash, 0) && setTotal(kIndex, 0);
  bool anyTicked = false;
  for (const CheckRow& row : m_CheckRows) {
    if (!ok) break;
    anyTicked = anyTicked || row.ticked;
    ok = m_BuyMode ? table.SetTotalPurchases(m_AcctIdText, row.group, row.ticked)
                   : table.SetGrossProceeds(m_AcctIdText, row.group, row.ticked);
    // A ticked group has no amount row, so its own total is set to 0 here and its money belongs to
    // the combined figure.
    if (ok && row.ticked) ok = setTotal(row.group, 0);
  }
  // With no box ticked the combined group has no amount row either, so a total stored earlier
  // would remain unless it is cleared here.
  if (ok && !anyTicked) ok = setTotal(SeveralTypesGroup(), 0);
  for (const auto& [group, value] : amounts) {
    if (!ok) break;
    ok = setTotal(group, value);
  }
  // Reached with ok still set only when every write succeeded. On failure the lists and the typed
  // text stay as they are, so the user can try again.
  if (ok) ok = db->EndTransaction(1);
  if (!ok) {
    if (db) db->EndTransaction(2);
    ShowMessage(kStoreFailed, platform::kMbOk | platform::kMbIconWarning);
    return;
  }
  m_Updated = true;
  Load();
  Fill();
}

// Only stored work counts for the answer; amounts typed since the last Update are dropped.
void Dlg::OnClose() { EndPage(m_Updated ? platform::kIdOk : platform::kIdCancel); }
