#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/HDateTime.h"
#include "import/wizard/WizardPage.h"
#include "ledgerbase/DBQueryResult.h"

class CAddTransPropDlg;

// "Exercise/Assign/Expire Options - Part 2": finishes an exercise or
// assignment of an equity option. For each pass the user lets the program
// generate the stock trade at the strike (Naked) or picks an eligible stock
// trade of the option's account (Covered); that trade receives the option's
// premium, prorated by contracts, as its exercise/assign adjustment, and the
// event is recorded. A bought call or a sold put needs a buy; a bought put or
// a sold call first designates the delivered buy (buy stage), then the sale
// that the event creates (sale stage).
//
// A stage's stock trade and its event stand together: the transaction sheet
// only checks what the user entered, then one database transaction stores
// the new or changed stock trade, reads the eligible trades again and
// records the event; a trade outside the filters or a failed event leaves
// the database as it was. The delivered buy that a bought put or a sold call
// generates in its buy stage belongs to the sale stage's event: the buy
// stage only checks it against the filters (stored and taken back in one
// transaction), and the sale stage stores it in the transaction that
// records the event. A dialog that ends before (closed, cancelled, or after
// a failed sale stage), or a program that ends meanwhile, leaves no buy
// behind; the dialog says so. Where the event could only be recorded for the
// sale alone, the buy stays stored beside it and the dialog says what was
// stored.
//
// While the dialog runs, the change follow-ups of its stages are held
// (ChangeFollowUpHold): the screens' refresh and the corporate-action
// engine's notices follow once it has closed.
class CExerciseAssignExpire2Dlg : public WizardPageModel {
 public:
  enum Control {
    kNakedRadio = 1201,
    kCoveredRadio = 1202,
    kOptionList = 1521,
    kEligibleGroup = 1203,
    kFilterText = 1583,
    kEligibleList = 1516,
    kBuyLabel = 1506,
    kSaleLabel = 1199,
    kEventLabel = 1597,
    kSelectedLabel = 1505,
    kNeededLabel = 1504,
    kOkButton = 1540,
    kCloseButton = 1522,
  };
  static const char* const kFilterMessage;
  static const char* const kLessThanOneContractMessage;
  static const char* const kCoverQuantityFormat;
  // The generated delivered buy not stored, its event unfinished (the event,
  // its date, the buy's shares, symbol and price); the event recorded for the
  // sale alone with the buy stored beside it (the event, its date, the sale's
  // id, the buy's shares, symbol, price and id).
  static const char* const kUnfinishedBuyNotStoredFormat;
  static const char* const kSaleAloneFormat;

  CExerciseAssignExpire2Dlg();
  ~CExerciseAssignExpire2Dlg() override;

  std::string Caption() const override { return m_Caption; }

  // From the first dialog: the option trade, the event date as picked, the
  // contracts, the underlying, the option's TransAction (5, 7, 9 or 11), the
  // action position (0 Exercise, 1 Assign) and the last allowed date.
  void Init(const std::string& optionTradeId, const PackedTime* eventDate, int contracts,
            const std::string& underlying, int optionAction, int actionPosition, const PackedTime* allowedEnd);
  void SetOptionId(const std::string& id);
  int DoModal();

  void OnInitDialog();
  void OnWindowShown();
  static const std::map<int, std::string>& ToolTips();

  // ------------------------------------------------------------- what shows
  const std::vector<std::vector<std::string>>& OptionRows() const { return m_OptionRows; }
  const std::vector<std::vector<std::string>>& EligibleRows() const { return m_EligibleRows; }
  int SelectedOptionRow() const { return m_OptionRow; }
  int SelectedEligibleRow() const { return m_EligibleRow; }
  const std::string& Text(int id) const;
  bool IsEnabled(int id) const;
  bool IsNaked() const { return m_Naked; }
  bool IsSaleStage() const { return m_SaleStage; }
  // The eligible row's trade id (empty when none).
  std::string EligibleTradeId(int row) const;
  // Whether a generated delivered buy waits, not stored, for the sale
  // stage's event.
  bool HasUnstoredBuy() const { return m_BuySheet != nullptr; }
  // The delivered buy of the last two-stage event stored (empty before).
  const std::string& DeliveredBuy() const { return m_DeliveredBuy; }

  // The share counters (needed N, selected X, the buy stage's B, the sale
  // stage's M, handled in earlier passes H), for the tests.
  double Needed() const { return m_Needed; }
  double Selected() const { return m_Selected; }
  double Handled() const { return m_Handled; }
  PackedTime EventDate() const { return m_EventDate; }

  // ---------------------------------------------------------------- handlers
  void OnOptionRowChanged(int row);
  void OnEligibleRowChanged(int row);
  void OnNaked();
  void OnCovered();
  void OnOK();
  void OnClose() { EndPage(kAnswerOk); }

  // The premium share of the shares: the option's total × (shares ÷ S) ÷ its
  // contracts, negated for a bought put and a sold put.
  double PremiumShare(double shares) const;

 private:
  bool IsTwoStage() const;
  bool IsTwoStageBuy() const { return IsTwoStage() && !m_SaleStage; }
  void SetupBuyStage(bool threeLines);
  void SetupSaleStage();
  void LoadSymbols();
  void LoadOptionRow();
  void LoadEligibleTrades();
  void UpdateShareCounts();
  void ResetSelection();
  void ReloadAll();
  void ShowEventLabel(PackedTime date);
  void ShowSelected(double shares);
  bool ApplyStage();
  // Shows the sheet for the stage's stock trade; false when cancelled. On
  // success the sheet's checked trade waits in sheet for the store.
  bool GenerateTrade();
  bool ChangeCoveringTrade();
  // Inside the open transaction: stores the trade the sheet kept, finds it
  // among the eligible trades and records the stage's event.
  bool StoreStage(class CAddTransPropDlg& sheet, bool generated, const std::string& coveringId);
  bool RecordEvent(const std::string& rowId);
  // Tells the user that the generated delivered buy waiting for its event
  // was not stored, and lets it go.
  void DropUnstoredBuy();
  // The event's name ("Exercise" or "Assign").
  std::string EventName() const;
  int EventType() const { return m_ActionPosition == 0 ? 4 : 5; }
  const HRow* EligibleRow(int row) const;
  int FindEligibleRow(const std::string& tradeId) const;

  // From the first dialog.
  std::string m_OptionId;
  bool m_IdSet = false;
  PackedTime m_EventDate = 0;
  int m_Contracts = 0;
  std::string m_Underlying;
  int m_OptionAction = 0;
  int m_ActionPosition = 0;
  PackedTime m_AllowedEnd = 0;

  // From the option row.
  double m_Strike = 0;
  PackedTime m_OptionDate = 0;
  std::string m_AccountId;
  double m_TotalContracts = 0;
  double m_OptionTotal = 0;
  double m_ContractSize = 1.0;

  DBQueryResult m_Symbols;
  std::map<std::string, int> m_SymbolRows;
  DBQueryResult m_OptionSet;
  DBQueryResult m_Eligible;
  std::vector<int> m_EligibleIndex;
  std::vector<double> m_Available;
  std::vector<std::vector<std::string>> m_OptionRows;
  std::vector<std::vector<std::string>> m_EligibleRows;
  int m_OptionRow = -1;
  int m_EligibleRow = -1;
  bool m_Touched = false;

  bool m_SaleStage = false;
  bool m_Naked = true;
  std::string m_DeliveredBuy;
  // Whether the delivered buy was generated (Generate) rather than chosen;
  // recorded with the cover event.
  bool m_DeliveredBuyMade = false;
  double m_Needed = 0, m_Selected = 0, m_BuyShares = 0, m_SaleNeeded = 0, m_Handled = 0, m_Adjustment = 0;
  // The shares of the event the last stage recorded.
  double m_StageShares = 0;
  // Whether the last sale stage recorded the event with its delivered buy.
  bool m_CoverRecorded = false;
  // The sheet that kept the delivered buy generated in the buy stage, until
  // the sale stage stores it with its event; the buy's shares, price and
  // date as the filters listed it.
  std::unique_ptr<CAddTransPropDlg> m_BuySheet;
  std::string m_UnfinishedBuyShares, m_UnfinishedBuyPrice;
  PackedTime m_UnfinishedBuyDate = 0;

  std::string m_Caption = "Exercise/Assign/Expire Options - Part 2 (Designate & Associate/Cover)";
  std::map<int, std::string> m_Texts;
  std::map<int, bool> m_Enabled;
  std::map<int, bool> m_Shown;
  // Whether the stage's stock trade was generated (Generate) rather than
  // chosen (Choose); recorded with the event.
  bool m_StageMade = false;
};
