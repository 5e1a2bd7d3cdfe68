/*
 * Moves stored trades from a source symbol to a destination and reports the outcome to the user.
 * Filling the page builds two lookups, the known symbols and the symbols traded per account, and
 * the source and destination lists are drawn from them. An update checks the two names, defines a
 * destination that is not known yet, asks before two histories are merged and then hands over to
 * MoveTransactions. That method first works out which trades must stay and then writes the rest in
 * one database transaction. Once trades have moved, dependent data is refreshed before the result
 * is told, and both lookups are read again.
 */
#include "screens/maintenance/CRenameSymbolDlg.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

#include "core/EnumTypes.h"
#include "core/Messages.h"
#include "core/TextConv.h"
#include "import/ImportFollowUp.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/HEnum.h"
#include "model/accounts/AccountsTable.h"
#include "model/accounts/HSelectionManager.h"
#include "model/accounts/HSymboDAO.h"
#include "model/accounts/HSymbolCache.h"
#include "model/accounts/HTrackedPositions.h"
#include "model/events/CorpEventTable.h"
#include "model/events/StoreWithReapply.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransEditRestriction.h"
#include "model/transactions/TransRecord.h"
#include "model/transactions/WriteRefusal.h"
#include "screens/ChangeNotification.h"
#include "screens/EditDialogs.h"
#include "screens/edit/StoredChangeFollowUp.h"

const char* const CRenameSymbolDlg::kCaption = "Symbol - Rename/Change Name";
const char* const CRenameSymbolDlg::kAllAccounts = "All";
const char* const CRenameSymbolDlg::kEmptyMessage = "From and To symbol names must have some value";
const char* const CRenameSymbolDlg::kSameMessage = "From and To symbol names cannot be same";
const char* const CRenameSymbolDlg::kFailedMessage = "Some Error occurred during operation";
const char* const CRenameSymbolDlg::kSkippedMessage =
    "Some of the transactions are part of an event or Locked/Manual/QM Managed groups.\nSuch transactions are not "
    "modified";
const char* const CRenameSymbolDlg::kMovedFormat =
    "%d Transactions transferred from symbol \"%s\" to symbol \"%s\" successfully";
// Takes the destination first, then the wording for the accounts, then the source. kMovedFormat
// names the source before the destination, so arguments copied from one to the other would still
// compile and name the wrong symbols.
const char* const CRenameSymbolDlg::kMergeQuestionFormat =
    "\"%s\" already has transactions in %s. Moving the transactions of \"%s\" to it merges the two histories "
    "into one.\n\nDo you want to continue?";

namespace {

// A security type given as its number or its display text; -1 unknown.
int TypeOf(const std::string& text) {
  const std::string trimmed = Trim(text);
  // Only a text made wholly of digits is read as a number: "12" gives 12, while "-1" and an empty
  // text go to the lookup by display text. The digits test must come first, since the enum is
  // searched by name and not by value.
  if (!trimmed.empty() && std::all_of(trimmed.begin(), trimmed.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return StrToInt(trimmed);
  const HEnum* types = HEnum::GetEnum("SecurityType");
  return types ? types->GetByFriendlyString(trimmed) : -1;
}

}  // namespace

int CRenameSymbolDlg::DoModal() {
  ResetEnd();
  OnInitDialog();
  return RunPage();
}

const std::map<int, std::string>& CRenameSymbolDlg::ToolTips() {
  static const std::map<int, std::string> tips = {
      {kAccountCombo, "Select an Account."},
      {kFromCombo, "Select the Source symbol from which the transactions are to be transfered."},
      {kFromDescription, "Shows the description of Source Symbol."},
      {kToCombo, "Select the Destination symbol to which the transactions are to be transfered."},
      {kToDescription, "Shows the description of Destination Symbol."},
      {kUpdateButton, "Click to perform the Operation."},
      {kCloseButton, "Click to Close the Dialog."},
  };
  return tips;
}

void CRenameSymbolDlg::OnInitDialog() {
  FillKnownSymbols();
  m_DestinationDescription.clear();
  FillAccounts();
  m_AccountIndex = -1;
  const auto all = std::find(m_AccountNames.begin(), m_AccountNames.end(), kAllAccounts);
  // The map always holds the "All" entry, so a size above 1 means at least one real account was
  // read. "All" is then chosen at the start; with no real account nothing is chosen and the source
  // list stays empty.
  if (m_AccountMap.size() > 1 && all != m_AccountNames.end())
    OnAccountChange(static_cast<int>(all - m_AccountNames.begin()));
  else
    FillSources();
}

void CRenameSymbolDlg::FillKnownSymbols() {
  m_Known.clear();
  m_Destinations.clear();
  DBQueryResult rows;
  HSymboDAO symbols;
  symbols.GetSymbolList(rows);
  HSymbolCache* cache = HSymbolCache::Instance();
  for (const HRow& row : rows) {
    // A usable row carries the name, the type and the description, in that order. Rows without a
    // name are dropped, so the map has no empty key and a lookup of an empty text finds no
    // description.
    if (row.size() < 3 || row[0].empty()) continue;
    const int type = TypeOf(row[1]);
    // These are kept out of m_Known as well as out of the list. OnUpdate goes on only with a
    // destination found in m_Known, so a special symbol or an index cannot become the target of a
    // move.
    if ((cache && cache->IsSpecialSymbol(row[0])) || type == SecurityTypeIndex) continue;
    m_Known[row[0]] = KnownSymbol{row[2], type};
  }
  for (const auto& [name, known] : m_Known) m_Destinations.push_back(name);
  // The map was just rebuilt, so the description of the current destination text is looked up
  // afresh; a symbol defined a moment ago gets its description this way.
  auto it = m_Known.find(m_Destination);
  m_DestinationDescription = it == m_Known.end() ? std::string() : it->second.description;
}

void CRenameSymbolDlg::FillAccounts() {
  m_AccountMap.clear();
  m_AccountNames.clear();
  Account& all = m_AccountMap[kAllAccounts];
  // The id "-1" marks the entry that stands for all accounts. AccountList tests for it to expand
  // the entry into real ids, and OnUpdate passes the same number on when it counts trades.
  all.id = "-1";
  DBQueryResult accounts;
  AccountsTable table;
  table.GetAccounts(accounts, "");
  HSymbolCache* cache = HSymbolCache::Instance();
  HTransDAO store;
  for (const HRow& row : accounts) {
    if (row.size() < 2 || Trim(row[0]).empty()) continue;
    Account& account = m_AccountMap[row[1]];
    account.id = Trim(row[0]);
    account.symbols.clear();
    DBQueryResult symbols;
    store.GetSymbolsWithTransactions(account.id, symbols);
    for (const HRow& symbol : symbols) {
      if (symbol.empty() || symbol[0].empty() || (cache && cache->IsSpecialSymbol(symbol[0]))) continue;
      account.symbols.insert(symbol[0]);
    }
    // The "All" entry collects the union of the accounts. If one account holds AAA and BBB and
    // another BBB and CCC, it offers AAA, BBB and CCC, with BBB once because the symbols are a
    // set.
    m_AccountMap[kAllAccounts].symbols.insert(account.symbols.begin(), account.symbols.end());
  }
  // Names follow the sorted order of the map, so "All" stands wherever its spelling puts it and
  // not at the top. Code that needs it must search for it, as OnInitDialog does.
  for (const auto& [name, account] : m_AccountMap) m_AccountNames.push_back(name);
}

void CRenameSymbolDlg::FillSources() {
  // The old choice is cleared before the account is checked, so an invalid account leaves an empty
  // list and not the symbols of the account chosen before.
  m_Sources.clear();
  m_SourceIndex = -1;
  m_SourceDescription.clear();
  if (m_AccountIndex < 0 || m_AccountIndex >= static_cast<int>(m_AccountNames.size())) return;
  auto account = m_AccountMap.find(m_AccountNames[static_cast<size_t>(m_AccountIndex)]);
  if (account == m_AccountMap.end()) return;
  m_Sources.assign(account->second.symbols.begin(), account->second.symbols.end());
  // Goes through OnSourceChange rather than setting the index, so that the description is filled
  // together with the choice.
  if (!m_Sources.empty()) OnSourceChange(0);
}

std::string CRenameSymbolDlg::SourceText() const {
  if (m_SourceIndex < 0 || m_SourceIndex >= static_cast<int>(m_Sources.size())) return {};
  return m_Sources[static_cast<size_t>(m_SourceIndex)];
}

void CRenameSymbolDlg::OnAccountChange(int index) {
  // An index outside the list becomes -1, the value that stands for no choice. The other methods
  // rely on this: they test for a negative index and then use it on m_AccountNames.
  m_AccountIndex = index >= 0 && index < static_cast<int>(m_AccountNames.size()) ? index : -1;
  FillSources();
}

void CRenameSymbolDlg::OnSourceChange(int index) {
  m_SourceIndex = index >= 0 && index < static_cast<int>(m_Sources.size()) ? index : -1;
  auto it = m_Known.find(SourceText());
  m_SourceDescription = it == m_Known.end() ? std::string() : it->second.description;
}

void CRenameSymbolDlg::OnDestinationChange(const std::string& text) {
  // The lookup below is exact, so the case has to be settled before it: "abc" is searched as
  // "ABC". Blanks around the name stay in the text here and are trimmed in OnUpdate.
  m_Destination = ToUpper(text);
  auto it = m_Known.find(m_Destination);
  m_DestinationDescription = it == m_Known.end() ? std::string() : it->second.description;
}

std::string CRenameSymbolDlg::AccountList() const {
  if (m_AccountIndex < 0) return {};
  const std::string& name = m_AccountNames[static_cast<size_t>(m_AccountIndex)];
  auto chosen = m_AccountMap.find(name);
  if (chosen == m_AccountMap.end()) return {};
  if (chosen->second.id != "-1") return chosen->second.id;
  std::string list;
  for (const auto& [accountName, account] : m_AccountMap) {
    // The "All" entry has no id of its own to pass on, so it is left out. Real accounts 3 and 7
    // give "3, 7", and with no real account the list is empty.
    if (account.id == "-1") continue;
    if (!list.empty()) list += ", ";
    list += account.id;
  }
  return list;
}

int CRenameSymbolDlg::ChosenAccountNumber() const {
  // Both no choice and "All" come out as -1. OnUpdate need not tell them apart, because without a
  // chosen account there is no source either and it stops at its first check.
  if (m_AccountIndex < 0) return -1;
  auto chosen = m_AccountMap.find(m_AccountNames[static_cast<size_t>(m_AccountIndex)]);
  return chosen == m_AccountMap.end() ? -1 : StrToInt(chosen->second.id);
}

void CRenameSymbolDlg::OnUpdate() {
  const std::string source = SourceText();
  // Trimmed and put in upper case before both checks, so a destination of blanks counts as empty
  // and one that differs from the source only by blanks around it counts as the same.
  const std::string destination = ToUpper(Trim(m_Destination));
  if (source.empty() || destination.empty()) {
    ShowMessage(kEmptyMessage, platform::kMbOk | platform::kMbIconWarning);
    return;
  }
  if (source == destination) {
    ShowMessage(kSameMessage, platform::kMbOk | platform::kMbIconWarning);
    return;
  }
  // A symbol defined here for the move goes again when nothing moves to it.
  bool definedHere = false;
  if (!m_Known.count(destination)) {
    HSymbolCache* cache = HSymbolCache::Instance();
    const int type = cache ? cache->GetSymbolType(source) : -1;
    const auto& define = EditDialogs().defineSecurity;
    // Without a security dialog to call, or when the user leaves it by anything but OK, the update
    // ends quietly with no trade touched.
    if (!define || define(destination, type) != platform::kIdOk) return;
    FillKnownSymbols();
    // OK from the dialog is not taken as proof. The list has just been read again, and the move
    // goes on only if it now holds exactly this destination.
    if (!m_Known.count(destination)) return;
    definedHere = true;
  }
  const auto dropDefined = [&] {
    // Deletes only a symbol defined during this update, and only while no account has a trade
    // under it. The count is taken when the lambda runs, after the move was tried, so a
    // destination that received trades is kept.
    if (!definedHere || HTransDAO().CountByAccount("-1", destination) != 0) return;
    if (HSymbolCache* cache = HSymbolCache::Instance(); cache && cache->DeleteSymbol(destination)) FillKnownSymbols();
  };
  // Into a symbol that already has trades there: the histories merge, which
  // the user confirms first.
  const int chosen = ChosenAccountNumber();
  if (HTransDAO().CountByAccount(std::to_string(chosen), destination) > 0) {
    const std::string where = chosen == -1 ? std::string("your accounts")
                                           : "the account \"" + m_AccountNames[static_cast<size_t>(m_AccountIndex)] + "\"";
    char question[1024];
    std::snprintf(question, sizeof question, kMergeQuestionFormat, destination.c_str(), where.c_str(), source.c_str());
    // The second button, No, is the default, so pressing Enter by habit does not merge the
    // histories. A merge cannot be undone by moving back, since the trades of both symbols would
    // then share one name.
    if (ShowMessage(question, platform::kMbYesNo | platform::kMbIconQuestion | platform::kMbDefButton2) !=
        platform::kIdYes)
      return;
  }
  const std::string accounts = AccountList();
  int count = 0;
  if (!MoveTransactions(source, destination, accounts, count)) {
    // Runs once the failed move has taken back its writes, so the count sees the stored state and
    // the new symbol can go. An empty m_MoveFailure means no reason is known, and the general text
    // is shown instead.
    dropDefined();
    ShowMessage(m_MoveFailure.empty() ? std::string(kFailedMessage)
                                      : "No transaction of \"" + source + "\" was moved to \"" + destination +
                                            "\"; nothing was changed.\n\n" + m_MoveFailure,
                platform::kMbOk | platform::kMbIconError);
    return;
  }
  // A move can succeed and still move nothing. When trades stayed, MoveTransactions has already
  // told the user so, and a second message about zero trades would add nothing.
  if (count == 0) {
    dropDefined();
    return;
  }
  if (HSelectionManager* selection = HSelectionManager::Instance()) selection->MarkAccountChanged(ChosenAccountNumber());
  char text[512];
  std::snprintf(text, sizeof text, kMovedFormat, count, source.c_str(), destination.c_str());
  // Both symbols re-applied and regrouped, and every screen refreshed; then
  // one message says what was moved, what failed after it when that did, and
  // what the corporate actions of the symbols could not be applied to.
  bool followUpFailed = false, noticed = false;
  std::string told;
  {
    // The hold lives for this block only. It is in place while the symbols are re-applied and is
    // gone before the notices are added to the text below, so the block must not be widened to
    // include that call.
    CorporateActionNoticesHold notices;
    told = FollowStoredChangeText(text, [&source, &destination] { NotifyStoredChange({source, destination}); },
                                  &followUpFailed);
  }
  told = WithCorporateActionNotices(told, &noticed);
  ShowMessage(told, platform::kMbOk | (followUpFailed || noticed ? platform::kMbIconWarning
                                                                 : platform::kMbIconInformation));
  // Both lists from the database again; the chosen account stays chosen.
  const std::string accountName = m_AccountIndex >= 0 ? m_AccountNames[static_cast<size_t>(m_AccountIndex)] : "";
  FillKnownSymbols();
  FillAccounts();
  const auto again = std::find(m_AccountNames.begin(), m_AccountNames.end(), accountName);
  m_AccountIndex = again == m_AccountNames.end() ? -1 : static_cast<int>(again - m_AccountNames.begin());
  FillSources();
  // The next move starts from a blank destination, not the last one.
  m_Destination.clear();
  m_DestinationDescription.clear();
}

namespace {

// A stored trade as a refusal names it: "Trans. ID 12 (Sell 100 BBB on
// 03/01/2012)".
std::string TradeText(const TransRecord& trade) {
  // The record holds its values as text, so the action, quantity and date are each parsed before
  // they are put into words. The symbol is printed as the record has it, so the caller decides
  // which name appears.
  std::string action;
  GetEnumFriendlyString(action, "TransAction", StrToInt(trade.Get(TransColumnAction)));
  return "Trans. ID " + Trim(trade.Get(TransColumnId)) + " (" + action + " " +
         FormatNumber(StrToDouble(trade.Get(TransColumnQty)), false, 6, true) + " " + trade.Get(TransColumnSymName) +
         " on " + DateToText(StrToInt64(trade.Get(TransColumnDtTrade))) + ")";
}

// A trade as a message names it: "the sale of 100 BBB on 03/01/2012 (Trans.
// ID 12)".
std::string TradeWords(const HTranItem& item) {
  // Actions are reduced to what they do to a position: one that closes reads as "the sale", one
  // that opens as "the buy", and one that does neither as "the trade".
  const int position = TransPosOfAction(item.m_ActionType);
  const char* kind = position == TransPosClose ? "the sale" : position == TransPosOpen ? "the buy" : "the trade";
  return std::string(kind) + " of " + FormatNumber(item.m_Quantity, false, 6, true) + " " + item.m_strEquity +
         " on " + DateToText(item.m_TradeDate) + " (Trans. ID " + item.m_Id + ")";
}

}  // namespace

bool CRenameSymbolDlg::MoveTransactions(const std::string& source, const std::string& destination,
                                        const std::string& accounts, int& count) {
  count = 0;
  // Cleared at the start so that a reason from an earlier move cannot be shown for this one.
  // Several failures below leave it empty, and OnUpdate then falls back to its general text.
  m_MoveFailure.clear();
  HSymbolCache* cache = HSymbolCache::Instance();
  int sourceType = -1, destinationType = -1;
  double sourceFactor = 1.0, destinationFactor = 1.0;
  // The source's multiplier is the divisor of the ratio, so zero is refused along with an unknown
  // one. A destination multiplier of zero passes this test.
  if (!cache || !cache->GetMultiplierInfo(source, sourceType, sourceFactor) ||
      !cache->GetMultiplierInfo(destination, destinationType, destinationFactor) || sourceFactor == 0.0)
    return false;
  // With multipliers 1 for the source and 100 for the destination the ratio is 100, and a total of
  // 500 is stored as 50000; the other way round it becomes 5. Quantity and price are not scaled.
  const double ratio = destinationFactor / sourceFactor;

  HTransDAO store;
  DBQueryResult rows;
  if (!store.GetAccountSymbolFullRows(accounts, source, rows)) return false;

  // What stays under the source: each trade the edit rules keep (a lot a
  // corporate action made, a trade an event closed, a locked, manual or
  // generated group), and every trade matched with one that stays, through
  // the pairs of the groupings, so that a sale never leaves the lots it is
  // matched against and a position stays whole.
  std::set<std::string> ids;
  // Collects the ids of the rows that were read, all of the source symbol in the listed accounts.
  // The groupings are not limited to those accounts, so the walk below uses this set to ignore
  // matches outside the move.
  for (const HRow& row : rows) {
    TransRecord trade;
    HTransDAO::RecordFromRow(row, trade);
    ids.insert(Trim(trade.Get(TransColumnId)));
  }
  std::map<std::string, int> restriction;
  for (const std::string& id : ids) {
    const int kept = GetTransEditRestriction(id);
    if (kept != 0) restriction[id] = kept;
  }
  std::map<std::string, std::vector<const HTranItem*>> matchedWith;
  std::map<std::string, const HTranItem*> items;
  if (HGroupManager* manager = GetGroupManager()) {
    // Brings the pairs up to date with the stored trades before they are read; old pairs could let
    // a sale move away from its lots.
    manager->RegroupIfDirty();
    for (HTaxGroup* grouping : {manager->GetGroups(), manager->GetFixedGroups()}) {
      if (!grouping) continue;
      auto range = grouping->SymbolRange(source);
      for (auto it = range.first; it != range.second; ++it) {
        const HTaxGroupPair* pair = it->second;
        if (!pair || !pair->m_Open || !pair->m_Close) continue;
        // The items are borrowed from the groupings, not copied, and are read again for the
        // closing message, so they must stay valid until the end of this method.
        items[pair->m_Open->m_Id] = pair->m_Open;
        items[pair->m_Close->m_Id] = pair->m_Close;
        // Each pair is linked both ways, so the walk can go from a lot to its sale and from that
        // sale to the other lots it closed.
        matchedWith[pair->m_Open->m_Id].push_back(pair->m_Close);
        matchedWith[pair->m_Close->m_Id].push_back(pair->m_Open);
      }
    }
  }
  // The trades that stay only for their pairing, each with the first trade
  // that holds it.
  std::map<std::string, std::string> heldBy;
  std::vector<std::string> walk;
  for (const auto& [id, kept] : restriction) walk.push_back(id);
  // Spreads from the trades the edit rules keep to everything matched with them, directly or
  // through others. If lot 1 is locked and sale 2 is matched against lots 1 and 3, sale 2 is held
  // by 1 and lot 3 by 2, so all three stay.
  while (!walk.empty()) {
    const std::string at = walk.back();
    walk.pop_back();
    auto matched = matchedWith.find(at);
    if (matched == matchedWith.end()) continue;
    for (const HTranItem* other : matched->second) {
      // A trade with a restriction keeps that as its reason, and one already held keeps its first
      // holder. This also ends the walk, since no trade is added twice, and keeps the chain of
      // holders free of loops.
      if (!ids.count(other->m_Id) || restriction.count(other->m_Id) || heldBy.count(other->m_Id)) continue;
      heldBy[other->m_Id] = at;
      walk.push_back(other->m_Id);
    }
  }

  Database* db = Database::Instance();
  // From here on every way out must end the transaction, with 1 to commit or 2 to take the writes
  // back. The reads and the choice of what stays are done before it opens.
  if (!db || !db->BeginTransaction()) return false;
  HPositionDAO positions;
  bool skipped = false;
  // The lots a corporate action made stay with it (and so does what it
  // closed, a pair of its own): told apart in the skipped message.
  int madeLots = 0;
  int moved = 0;
  for (const HRow& row : rows) {
    TransRecord trade;
    HTransDAO::RecordFromRow(row, trade);
    const std::string id = Trim(trade.Get(TransColumnId));
    auto kept = restriction.find(id);
    if (kept != restriction.end()) {
      skipped = true;
      if (kept->second == kTransEditMadeByAction) ++madeLots;
      continue;
    }
    // Does not set skipped, because held trades get a paragraph of their own in the message.
    if (heldBy.count(id)) continue;
    trade.Set(TransColumnSymName, destination);
    trade.Set(TransColumnTotal, FormatNumber(StrToDouble(trade.Get(TransColumnTotal)) * ratio, false, 6, true));
    if (sourceType != destinationType)
      trade.Set(TransColumnAction,
                std::to_string(AdjustActionForSecurityType(StrToInt(trade.Get(TransColumnAction)), destinationType)));
    // Clears a code left by an earlier call, so that one found after the write belongs to this
    // write.
    if (Database* server = Database::Instance()) server->SetErrorCode(0);
    if (!store.ModifyTransaction(trade)) {
      // Built again from the row because the record in hand already carries the destination and
      // the scaled total. The user is told about the trade as it is stored.
      TransRecord original;
      HTransDAO::RecordFromRow(row, original);
      m_MoveFailure = "The move of " + TradeText(original) + " was refused: " + WriteRefusalText(store);
      db->EndTransaction(2);
      return false;
    }
    // The position row follows, written back in its stored form.
    HPerfRow found;
    // A trade without a position row is no error and moves alone. When there is one, it is read
    // again by its own id and that record is written back; a failed read or write undoes the whole
    // move.
    if (positions.GetPositionByTrans(found, id)) {
      HPerfRow position;
      if (!positions.GetPositionById(position, found.Get(HPerfRow::kPosId))) {
        db->EndTransaction(2);
        return false;
      }
      position.Set(HPerfRow::kPosType, trade.Get(TransColumnType));
      position.Set(HPerfRow::kSymName, destination);
      if (!positions.ModifyPosition(position)) {
        db->EndTransaction(2);
        return false;
      }
    }
    ++moved;
  }
  if (!db->EndTransaction(1)) {
    // Refused at the commit by the re-apply of the corporate actions of the
    // moved trades: told with the action and the lot.
    m_MoveFailure = CommitFailureText("");
    return false;
  }
  // Set only after the commit, so a caller sees 0 for any failure even when some rows had been
  // written before it.
  count = moved;
  if (!skipped && heldBy.empty()) return true;
  std::string text;
  if (skipped)
    text = madeLots > 0 ? std::string(kSkippedMessage) + "\n\n" + MadeLotsLeftText(madeLots) : kSkippedMessage;
  // Every trade left is counted, those the edit rules keep and those that
  // stay with them alike.
  const int left = static_cast<int>(rows.size()) - moved;
  const std::string leftText =
      (left == 1 ? std::string("1 transaction") : std::to_string(left) + " transactions") + " of \"" + source +
      "\" stayed" + (moved == 0 ? "; nothing was moved to \"" + destination + "\"." : ".");
  if (!heldBy.empty()) {
    // Named, with the trade each is matched against and why that one stays.
    std::string named;
    int listed = 0;
    for (const auto& [id, holder] : heldBy) {
      // Back to the trade the edit rules keep.
      std::string root = holder;
      while (heldBy.count(root)) root = heldBy.at(root);
      const bool made = restriction.count(root) && restriction.at(root) == kTransEditMadeByAction;
      // Counting goes on past the fifth trade although no more are named: with 12 held trades five
      // are listed and "and 7 more" follows.
      if (++listed > 5) continue;
      auto item = items.find(id);
      auto with = items.find(holder);
      if (item == items.end() || with == items.end()) continue;
      named += "\n" + TradeWords(*item->second) + ", matched against " + TradeWords(*with->second) +
               (holder != root ? ", which stays with the trades it is matched against"
                : made         ? ", a lot that a corporate action made"
                               : ", which is part of an event or a Locked/Manual/QM Managed group");
    }
    if (listed > 5) named += "\nand " + std::to_string(listed - 5) + " more";
    const std::string stayed = heldBy.size() == 1 ? "1 transaction stayed under \"" + source + "\"" :
                               std::to_string(heldBy.size()) + " transactions stayed under \"" + source + "\"";
    text += (text.empty() ? "" : "\n\n") + stayed +
            (heldBy.size() == 1 ? " with the trades it is matched against" : " with the trades they are matched against") +
            ", so that no sale leaves its lots:" + named;
  }
  text += (text.empty() ? "" : "\n\n") + leftText;
  // A new ticker of a symbol with corporate actions is an action of its own.
  if (CorpEventTable* events = CorpEventTable::Instance(); events && events->CountEventsOfSymbol(source) > 0)
    text += "\n\nA ticker change of a symbol with corporate actions is entered as a corporate action: a Merge of 1 "
            "for 1 of \"" + source + "\" into the new symbol on the day of the change (File > Import > Corporate "
            "Actions from a File), which moves its lots with their history.";
  ShowMessage(text, platform::kMbOk | platform::kMbIconWarning);
  return true;
}
