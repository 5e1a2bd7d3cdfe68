#pragma once
#include <map>
#include <string>
#include <vector>

#include "core/HDateTime.h"
#include "import/wizard/WizardPage.h"
#include "ledgerbase/DBQueryResult.h"

// "Exercise/Assign/Expire Options - Part 1": the dialog in which the user
// records by hand that an option position was exercised, assigned or expired.
// It lists the client's open option trades and, for the selected one, the
// events already recorded with the stock trades they generated or consumed;
// Add records a new event (an expiry and any event on an index option at
// once, an equity exercise or assignment through the share designation
// dialog), Delete removes the selected event.
//
// The model holds what every control shows; the form passes the user's input
// to the handlers below and shows the model's state again after each one.
class CExerciseAssignExpireDlg : public WizardPageModel {
 public:
  enum Control {
    kOptionList = 1163,
    kEventList = 1176,
    kDatePicker = 1173,
    kActionCombo = 1117,
    kQuantityEdit = 1264,
    kSharesEdit = 1065,
    kTransIdEdit = 1222,
    kAddButton = 1466,
    kDeleteButton = 1166,
    kModifyButton = 1465,
    kClearButton = 1165,
    kCloseButton = 2,
  };
  // The option rows as fetched (the open option lots of the client).
  enum OptionColumn {
    kOptId = 0, kOptDate = 1, kOptAction = 2, kOptSymbol = 3, kOptStrike = 4, kOptQty = 5, kOptPrice = 6,
    kOptTotal = 7, kOptContSize = 8, kOptUnder = 9, kOptExpiry = 10, kOptAcct = 14, kOptOpen = 15, kOptLeap = 16,
  };
  // The event rows as fetched (one row per side of each event).
  enum EventColumn {
    kEvId = 0, kEvDate = 1, kEvAction = 2, kEvSymbol = 3, kEvAdj = 4, kEvShares = 5, kEvContracts = 6,
    kEvContSize = 8, kEvUnder = 9, kEvExpiry = 10, kEvType = 11, kEvOpenId = 12, kEvOpenQty = 13,
    kEvOpenAction = 14, kEvTradeId = 16, kEvGenId = 17, kEvOpenDate = 18,
  };

  static const char* const kCaption;
  static const char* const kQueryFailedMessage;
  static const char* const kAssignInvalidMessage;
  static const char* const kExerciseInvalidMessage;
  static const char* const kBeforeOpeningMessage;
  static const char* const kAfterExpiryMessage;
  static const char* const kQuantityZeroMessage;
  static const char* const kQuantityTooLargeMessage;
  static const char* const kNotAfterTradeMessage;
  static const char* const kExerciseLateFormat;
  static const char* const kAssignLateFormat;
  static const char* const kOneYearMessage;
  static const char* const kUnderlyingFormat;
  static const char* const kUnderlyingMissingFormat;
  static const char* const kUnderlyingEmptyMessage;
  static const char* const kAfterTodayFormat;
  static const char* const kExpireOnLimitFormat;
  static const char* const kDeleteFailedMessage;

  CExerciseAssignExpireDlg();
  ~CExerciseAssignExpireDlg() override;

  std::string Caption() const override { return kCaption; }

  // ------------------------------------------------------------ entry points
  // A TransAction that preselects the event action: 13, 14 Exercise, 15, 16
  // Assign, 17 to 20 Expire; -1 none. Set before a modal run.
  int presetAction = -1;
  int DoModal();
  // Opened on an option trade: only it is listed, selected.
  int DoModalSelectTransaction(const std::string& tradeId);
  // Opened on a trade of an event (its option, its closing trade, or the
  // stock trade it generated): that option is listed and the event row of
  // the trade selected.
  int DoModalSelectEvent(const std::string& tradeId);
  // Completes a reminder: the symbol's options only, the quantity and date
  // preset; the expiry reminders (45, 46) and Journal Out (48) preselect
  // Expire.
  int DoModalForReminder(const std::string& symbol, const double& quantity, const PackedTime& date,
                         int reminderAction);
  // The set-up of the entries without the modal run (tests run OnInitDialog
  // and OnWindowShown themselves).
  void PrepareSelectTransaction(const std::string& tradeId);
  void PrepareSelectEvent(const std::string& tradeId);
  void PrepareForReminder(const std::string& symbol, double quantity, PackedTime date, int reminderAction);

  // ---------------------------------------------------------------- the page
  void OnInitDialog();
  void OnWindowShown();
  static const std::map<int, std::string>& ToolTips();

  // ------------------------------------------------------------- what shows
  // The two lists: seven texts a row.
  const std::vector<std::vector<std::string>>& OptionRows() const { return m_OptionRows; }
  const std::vector<std::vector<std::string>>& EventRows() const { return m_EventRows; }
  int SelectedOptionRow() const { return m_OptionListRow; }
  int SelectedEventRow() const { return m_EventListRow; }
  // The action list: (EventType, text) and the selected position.
  const std::vector<std::pair<int, std::string>>& ActionItems() const { return m_ActionItems; }
  int ActionIndex() const { return m_ActionIndex; }
  int SelectedEventType() const;
  PackedTime PickerDate() const { return m_PickerDate; }
  PackedTime PickerMin() const { return m_PickerMin; }
  PackedTime PickerMax() const { return m_PickerMax; }
  const std::string& QuantityText() const { return m_QuantityText; }
  const std::string& SharesText() const { return m_SharesText; }
  const std::string& TransIdText() const { return m_TransIdText; }
  bool IsEnabled(int id) const;
  // The control to focus (its text selected) after a refusal (0 none);
  // taking it clears it.
  int TakeFocusRequest();

  // Selection context, for the tests and the form.
  const std::string& SelectedOptionId() const { return m_OptionId; }
  int AllowedType() const { return m_AllowedType; }
  PackedTime LimitDate() const { return m_LimitDate; }
  PackedTime OpeningDate() const { return m_OpeningDate; }
  int MaxQuantity() const { return m_MaxQuantity; }

  // ---------------------------------------------------------------- handlers
  // A list row chosen by the user (-1: the selection went away).
  void OnOptionSelected(int row);
  void OnEventSelected(int row);
  void OnActionChanged(int index);
  // A date picked (the calendar's day; the time of day stays the picker's).
  void OnDateChanged(PackedTime date);
  // The calendar closed: the same checks against the listed row's day.
  void OnDateCloseUp();
  void OnQuantityEdited(const std::string& text);
  void OnQuantityFocusLost();
  void OnAdd();
  void OnDelete();
  void OnClear();
  void OnClose() { EndPage(kAnswerCancel); }

  // ------------------------------------------------------------------- rules
  // The event type a trade of the action allows: 4 for a bought call or put
  // and Journal In, 5 for a call or put sold to open, else -1.
  static int EventTypeOfAction(int action);
  // Whether the later date lies within one year of the earlier: at most 364
  // whole days, 365 when both years are divisible by 4.
  static bool IsWithinOneYear(PackedTime later, PackedTime earlier);

 private:
  bool LoadOptionList();
  void LoadEventList();
  void FindEventById();
  void ApplyActionRules();
  // The date an event of the type is offered on (see the definition).
  PackedTime OfferedDate(int eventType) const;
  // The date field's range: every day up to today and up to the limit date,
  // so that the field shows whatever date the dialog holds.
  void SetPickerRange();
  // Whether the Expire about to be recorded on the limit date may go on: a
  // different day shown in the date field is asked about.
  bool ConfirmExpiryDay();
  bool CheckDate(PackedTime lowerBound);
  void RefreshQuantity();
  bool CheckQuantity();
  bool EnsureUnderlyingDefined();
  // stored: what the change before it stored, told when the regroup after
  // it fails.
  void RefreshAll(const std::string& stored);
  void SelectOptionById(const std::string& id);
  // Selects the option again after a refresh, with the event date the user
  // had chosen (typed) before it.
  void ReselectOption(const std::string& id, PackedTime picked, bool typed);
  void SelectAction(int eventType);
  void SetOpenedOn(const std::string& id, bool eventRow);
  int SecurityTypeOfSelection() const { return m_SecurityType; }
  bool IsIndexOption() const;
  const HRow* OptionRow() const;

  // Lists.
  DBQueryResult m_Options;
  DBQueryResult m_Events;
  std::vector<std::vector<std::string>> m_OptionRows;
  std::vector<int> m_OptionIndex;  // the list row's index in m_Options
  std::vector<std::vector<std::string>> m_EventRows;
  int m_OptionListRow = -1;
  int m_EventListRow = -1;
  std::vector<std::pair<int, std::string>> m_ActionItems;
  int m_ActionIndex = -1;

  // Option context.
  std::string m_OptionId;
  int m_OptionResultRow = -1;
  int m_OptionAction = -1;
  int m_SecurityType = -1;
  int m_AllowedType = -1;
  int m_SavedAllowedType = -1;
  PackedTime m_LimitDate = 0;
  PackedTime m_OpeningDate = 0;
  std::string m_Underlying;
  bool m_Leap = false;

  // Quantities.
  int m_Quantity = 0;
  std::string m_QuantityText = "0";
  int m_MaxQuantity = 0;
  double m_ContractSize = 0;
  double m_Shares = 0;
  std::string m_SharesText;
  std::string m_TransIdText;

  // Event context.
  std::string m_EventId;

  // Opening context.
  bool m_OpenedOnId = false;
  std::string m_ShowId;
  std::string m_FoundOpeningId;
  int m_OptionRowToSelect = -1;
  int m_EventRowToSelect = -1;
  bool m_SelectEventRow = false;

  // Reminder context.
  bool m_Reminder = false;
  std::string m_SymbolFilter;
  double m_ReminderQuantity = 0;
  PackedTime m_ReminderDate = 0;

  PackedTime m_PickerDate = 0;
  // True once the user changed the event date since a row set it.
  bool m_DateTyped = false;
  PackedTime m_PickerMin = 0;
  PackedTime m_PickerMax = 0;
  std::map<int, bool> m_Enabled;
  int m_Focus = 0;
};
