#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/HDateTime.h"
#include "core/HTable.h"
#include "import/wizard/WizardPage.h"

// "Journal Out Events": takes a chosen quantity of an opening trade out of
// the books on a chosen day. The event store writes the generated Journal
// Out trade, pairs it with the opening trade in a Journal Out group and
// records the event; the dialog lists the opening trades that still have
// ungrouped quantity and the journal events that exist, journals a new event
// and deletes existing ones. It runs no statement of its own.
//
// The model holds what the controls show (the two lists' rows and
// selections, the Event Date, Transaction ID and Quantity texts, the
// buttons' states); the form copies the user's input in through the
// handlers and shows the state again after each of them.
class CJournalOutDlg : public WizardPageModel {
 public:
  // How the dialog was opened.
  enum Mode { kModePlain = 0, kModeTrade = 1, kModeEventTrade = 2, kModeReminder = 3 };
  enum Control {
    kLotList = 1150,
    kEventList = 1176,
    kEventDatePicker = 1173,
    kTransIdEdit = 1222,
    kQuantityEdit = 1040,
    kJournalButton = 1289,
    kDeleteButton = 1005,
    kCloseButton = 2,
    kNoteText = 1186,
  };
  // The open-lot list's cells.
  enum LotColumn {
    kLotId = 0,
    kLotSymbol = 1,
    kLotDate = 2,
    kLotTransId = 3,
    kLotAccount = 4,
    kLotAvailable = 5,
    kLotPrice = 6,
    kLotColumns = 7,
  };
  // The event list's cells.
  enum EventColumn {
    kEventId = 0,
    kEventSymbol = 1,
    kEventDate = 2,
    kEventTransId = 3,
    kEventAccount = 4,
    kEventAction = 5,
    kEventQty = 6,
    kEventGenTrans = 7,
    kEventTransDate = 8,
    kEventColumns = 9,
  };

  static const char* const kInvalidQuantityMessage;
  static const char* const kTooLargeMessage;
  static const char* const kBeforeTradeMessage;
  static const char* const kMergedMessage;
  static const char* const kDeleteFailedMessage;

  CJournalOutDlg();
  ~CJournalOutDlg() override;

  std::string Caption() const override { return "Journal Out Events"; }

  // ------------------------------------------------------------ entry points
  // Nothing given (the main frame, the Performance screen).
  int DoModal();
  // A selected trade of the Transactions screen.
  int DoModalForTrade(const std::string& transId, const std::string& symbol);
  // A trade that a journal event restricts: its event is preselected when
  // the trade is the generated Journal Out trade, else the trade's lot and
  // event.
  int DoModalForEventTrade(const std::string& transId, int action, const std::string& symbol);
  // A "Journal Out." reminder: its symbol, quantity and date.
  int DoModalForReminder(const std::string& symbol, double quantity, PackedTime date);

  // The set-up of each entry point without showing the dialog (tests run
  // OnInitDialog themselves).
  void PrepareForTrade(const std::string& transId, const std::string& symbol);
  void PrepareForEventTrade(const std::string& transId, int action, const std::string& symbol);
  void PrepareForReminder(const std::string& symbol, double quantity, PackedTime date);

  // ---------------------------------------------------------------- the page
  void OnInitDialog();
  static const std::map<int, std::string>& ToolTips();

  int GetMode() const { return m_Mode; }
  const HTable& Lots() const { return m_Lots; }
  const HTable& Events() const { return m_Events; }
  // The row selected in the open-lot list (-1: none) and the rows selected
  // in the event list (the first of them is the selected event).
  int SelectedLot() const { return m_SelectedLot; }
  int SelectedEvent() const { return m_SelectedEvent; }
  const std::set<int>& SelectedEvents() const { return m_SelectedEvents; }
  // The Event Date (only its day counts) and the range the picker offers.
  PackedTime EventDate() const { return m_EventDate; }
  PackedTime MinDate() const;
  PackedTime MaxDate() const;
  const std::string& TransIdText() const { return m_TransIdText; }
  const std::string& QuantityText() const { return m_QuantityText; }
  bool IsJournalEnabled() const { return m_JournalEnabled; }
  bool IsDeleteEnabled() const { return m_DeleteEnabled; }
  // Set when a refused quantity wants the focus and its whole text
  // selected; the form takes it once.
  bool TakeQuantityFocus();

  // ------------------------------------------------------------ user input
  void SetEventDate(PackedTime date) { m_EventDate = date; }
  void SetQuantityText(const std::string& text) { m_QuantityText = text; }
  // The open-lot list's selection changed: its selected row, -1 for none.
  void OnLotSelectionChanged(int row);
  // The event list's selection changed: its selected rows.
  void OnEventSelectionChanged(const std::set<int>& rows);

  // The user changed the Event Date: the lots are listed with what is open
  // on it, and choosing a lot keeps the date.
  void OnEventDateChanged(PackedTime date);
  void OnJournal();
  void OnDelete();
  // The question asked before the selected events are deleted.
  std::string DeleteQuestion() const;
  void OnClose() { EndPage(kAnswerCancel); }

 private:
  int FillLots();
  int FillEvents();
  void SelectRows(int eventRow, int lotRow);
  void UpdateControls();
  bool ReadQuantity(double& quantity);
  bool CheckDates(const HRow& lot, const HDateTime& eventDate);
  bool CheckOpenOn(const HRow& lot, double quantity, const HDateTime& eventDate);
  void RefuseQuantity(const char* message);
  int Show();

  int m_Mode = kModePlain;
  std::string m_GivenTransId;
  std::string m_GivenSymbol;
  double m_GivenQuantity = 0.0;
  PackedTime m_GivenDate = 0;

  HTable m_Lots;
  HTable m_Events;
  int m_SelectedLot = -1;
  int m_SelectedEvent = -1;
  std::set<int> m_SelectedEvents;
  PackedTime m_EventDate = 0;
  // The Event Date is the user's own: a chosen lot leaves it as it is.
  bool m_DateTyped = false;
  std::string m_TransIdText;
  std::string m_QuantityText;
  bool m_JournalEnabled = false;
  bool m_DeleteEnabled = false;
  bool m_FocusQuantity = false;
};
