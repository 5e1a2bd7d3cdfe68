#pragma once
#include <map>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/HDateTime.h"

class DBQueryResult;
class HTaxGroupPair;
namespace platform {
class ProgressReport;
}
class HTransDAO;
class TransRecord;

// The trade editor that a calling window supplies for the expiry of a
// cash-settled index option: it shows the prepared closing trade, lets the
// user change it and saves it. The first operation is reserved for the
// window (called with 0 and an empty text before the trade is loaded).
class OptionTradeEditor {
 public:
  virtual ~OptionTradeEditor() = default;
  virtual void Reserved() {}
  virtual void Prepare(int mode, const std::string& text) = 0;
  // Loads the prepared trade; extra is an empty record for the window's use.
  virtual void Load(const TransRecord& trade, const TransRecord& extra) = 0;
  // Shows the trade modally; 1 when the user confirmed.
  virtual int ShowModal() = 0;
  // Stores the trade as the user left it; the new trade's id, empty when it
  // could not be stored.
  virtual std::string Save() = 0;
};

// One option trade as collected for an event.
struct EventParams {
  int m_Action = TransActionIgnore;
  double m_TradeQuantity = 0;
  double m_AvailableQuantity = 0;
  double m_ContractSize = 0;
  int m_SecurityType = SecurityTypeUndefined;
  HDateTime m_ExpiryDate;
  std::string m_Symbol;
  std::string m_Underlying;
  double m_Strike = 0;
  double m_Price = 0;
  std::string m_AcctId;
};

// One row of an automatic event list: the kind (4 Exercise, 5 Assign,
// 6 Expire), the option trade id, a quantity, a date text that ParseDateTime
// reads and a price.
struct AutoOptionEvent {
  AutoOptionEvent() = default;
  AutoOptionEvent(int kind, std::string tradeId, std::string quantity, std::string date, double price)
      : m_Kind(kind), m_TradeId(std::move(tradeId)), m_Quantity(std::move(quantity)), m_Date(std::move(date)),
        m_Price(price) {}
  int m_Kind = 0;
  std::string m_TradeId;
  std::string m_Quantity;
  std::string m_Date;
  double m_Price = 0;
};

// Exercises, assigns and expires option trades: writes each option's closing
// trade, the event rows and the gain/loss groups that tie the option to its
// closing trade (an option group) and, for a covered exercise or assignment,
// the covering stock lot to the delivered stock trade (a cover group).
//
// Each trade's rows (closing trade, pairs, event rows) are written as one
// unit of the database: all of them stand or none does, and the pairs join
// the fixed grouping only after the unit's work stands. A failing trade is
// counted and the next one goes on; the call then gives false.
//
// The premium of a manual exercise or assignment lives in the stock trade's
// exercise/assignment adjustment, which the calling dialog writes; automatic
// events (actions 53 to 56) move no premium: their option pair carries it as
// gain or loss.
//
// A processor serves one dialog action or one job and is not shared.
class HOptionEventProcessor {
 public:
  HOptionEventProcessor();
  virtual ~HOptionEventProcessor();
  HOptionEventProcessor(const HOptionEventProcessor&) = delete;
  HOptionEventProcessor& operator=(const HOptionEventProcessor&) = delete;

  // The share quantity and the stock trade that an exercise or assignment
  // delivers or receives.
  void SetStockTrade(double shares, std::string tradeId);
  // Whether the program generated that stock trade for the event (true) or
  // the user chose an existing one (false); recorded with the event, so that
  // deleting it deletes only a generated trade. Not set: not recorded.
  void SetStockTradeMade(bool made) { m_nStockTradeMade = made ? 1 : 0; }
  // The stock lot that covers the option; the exercise or assignment is then
  // covered.
  void SetCoverLot(std::string lotId);
  // Whether the program generated the covering lot for the event (true) or
  // the user chose an existing one (false); recorded with the cover event, so
  // that deleting or undoing the event deletes only a generated lot. Not
  // set: not recorded.
  void SetCoverLotMade(bool made) { m_nCoverLotMade = made ? 1 : 0; }
  // An expiry applied for an expired-option reminder replaces the reminder:
  // the reminder trades paired with the option lot are deleted in the
  // expiry's own write unit.
  void SetReplaceReminders(bool on) { m_bReplaceReminders = on; }

  // Applies the event (4 Exercise, 5 Assign, 6 Expire) to the trades of the
  // list (a comma-separated list of ids; empty: every option expired by the
  // date). False when the list is not made of numbers, the option query
  // failed or a trade's rows could not be stored.
  bool SetEvent(int type, HDateTime date, OptionTradeEditor* editor, std::string tradeList, double quantity,
                double price);
  // Expires every expired option that is not closed yet, as a progress job,
  // and tells the outcome on the calling thread after the job.
  bool AutoExpire();
  // Applies the rows as automatic events, as a progress job. False when a
  // row failed.
  bool ProcessAutoEvents(const std::vector<AutoOptionEvent>& rows);
  // The same inside a job that already runs (on its worker), reporting
  // through its report.
  bool ApplyAutoEvents(const std::vector<AutoOptionEvent>& rows, const platform::ProgressReport& report);
  // Which rows of the last ProcessAutoEvents or ApplyAutoEvents were
  // applied, by their position.
  const std::vector<bool>& AppliedRows() const { return m_applied; }
  // Erases from rows (trade id in the first column, quantity in the sixth)
  // the options that are fully grouped other than against an expired-worthless
  // reminder; the number of rows erased.
  int RemoveGroupedOptionRows(DBQueryResult& rows);

  // The action of the option's closing trade for the event type.
  int OptionCloseAction(int eventType) const;
  // The number of trades that failed since the processor was made.
  int FailedTrades() const { return m_failed; }
  bool SeveralTrades() const { return m_bSeveralTrades; }

 protected:
  bool CollectEventTrades(const std::string& tradeList, double price);
  bool ProcessEvents(OptionTradeEditor* editor);
  bool ExpireOption();
  bool ExpireIndexOption(OptionTradeEditor* editor);
  bool ApplyExerciseAssign();
  bool ApplyCoveredExerciseAssign();
  TransRecord* MakeOptionCloseTrade(const TransRecord& option, double price);
  // Builds the pair of the two trades and inserts it into the group store;
  // on success the caller owns it in pair (it joins the fixed grouping after
  // the trade's unit stands).
  bool CreateEventPair(const TransRecord& opening, const TransRecord& closing, HTaxGroupPair*& pair);
  // The event row; with explicitId above 0 under that id. Its id into
  // eventId.
  bool InsertEventRow(const TransRecord* underlying, const TransRecord& closing, long long explicitId,
                      long long* eventId);
  bool InsertCoverEvent(long long& eventId);
  void ProrateCoverLot(TransRecord& lot, double shares);
  void CollectExpiredReminders(std::set<std::string>& reminders);
  // The reminder trades the grouping pairs with the current lot.
  void CollectPairedReminders(std::set<std::string>& reminders);
  // Calls visit for each expiry reminder the grouping pairs with the current
  // lot (in automatic pairs only, when asked) that may be deleted and is
  // still stored, until it answers false.
  void VisitStoredReminders(bool autoOnly, const std::function<bool(const HTaxGroupPair&)>& visit);

 private:
  // Applies the exercise or assignment inside the caller's unit.
  bool WriteExerciseAssign(long long coverEventId, std::vector<HTaxGroupPair*>& pairs);
  // Deletes the expired-worthless reminders that an automatic expiry took
  // over, inside the caller's unit; true when there were none.
  bool DeleteReminders(HTransDAO& store);
  void AddPairs(std::vector<HTaxGroupPair*>& pairs);
  static void DeletePairs(std::vector<HTaxGroupPair*>& pairs);
  void ResetRow();

  int m_nCurrentTradeId = 0;
  double m_dSelectedQuantity = 0;
  HDateTime m_EventDate;
  int m_nEventType = 0;
  std::string m_strUnderlyingTradeId;
  std::string m_strCoverLotId;
  double m_dShareQuantity = 0;
  bool m_bSeveralTrades = false;
  bool m_bNoGeneratedTrade = false;
  int m_nStockTradeMade = -1;
  int m_nCoverLotMade = -1;
  bool m_bCovered = false;
  bool m_bAutomatic = false;
  bool m_bReplaceReminders = false;
  bool m_bCancelled = false;  // the user cancelled the current trade's value or editor
  EventParams m_Current;
  std::map<int, EventParams> m_Trades;
  std::set<std::string> m_RemindersToDelete;
  std::string m_strAutoTradeList;
  int m_failed = 0;
  std::vector<bool> m_applied;
  // The option trades an expiry closed, as "SYMBOL (contracts)".
  std::vector<std::string> m_expired;
};

// The texts that AutoExpire shows: the outcome, then the option trades it
// expired (ExpiredText: at most twenty named, the rest counted).
std::string ExpiredText(const std::vector<std::string>& expired);
extern const char* const kAutoExpireComplete;
extern const char* const kAutoExpireIncompleteFormat;
