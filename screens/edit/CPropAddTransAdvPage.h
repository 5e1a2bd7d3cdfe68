#pragma once
#include <map>
#include <string>

class HFieldRecord;
class HPerfRow;

// "Diary & Risk Manager", the second page of the add/modify transaction
// sheet: the stop-loss and the price goal, each in three equivalent forms (a
// price, points from the purchase price, a percentage change) kept
// consistent, the initial stop-loss, the margin share and the trade diary.
// The sheet tells it the trade (purchase price, side, unit price) before it
// computes; the page reports through the message interface and asks for the
// focus of a refused field.
class CPropAddTransAdvPage {
 public:
  enum Control {
    kStopLossEdit = 1531,
    kRiskPointsEdit = 1563,
    kRiskChangeEdit = 1835,
    kPriceGoalEdit = 1564,
    kGoalPointsEdit = 1699,
    kGoalChangeEdit = 1839,
    kMarginEdit = 1573,
    kInitialStopEdit = 1863,
    kDiaryEdit = 1864,
    kStopLossRadio = 1832,
    kRiskPointsRadio = 1833,
    kRiskChangeRadio = 1834,
    kPriceGoalRadio = 1836,
    kGoalPointsRadio = 1837,
    kGoalChangeRadio = 1838,
    kNoMarginRadio = 1571,
    kMarginRadio = 1572,
  };
  // The form of each triple the user types.
  enum Form { kPrice, kPoints, kChange };
  static constexpr size_t kDiaryLimit = 250;

  CPropAddTransAdvPage();

  // The trade the figures are computed for.
  void SetTrade(double purchasePrice, bool shortSide, double unitPrice, bool hasAction);

  const std::string& Text(int id) const;
  void SetText(int id, const std::string& text) { m_Texts[id] = text; }
  Form StopForm() const { return m_StopForm; }
  Form GoalForm() const { return m_GoalForm; }
  void SetStopForm(Form form) { m_StopForm = form; }
  void SetGoalForm(Form form) { m_GoalForm = form; }
  bool IsMargin() const { return m_Margin; }
  void SetMargin(bool on) { m_Margin = on; }
  bool RiskChangeEdited() const { return m_RiskChangeEdited; }
  int TakeFocusRequest();

  // Focus left an amount or percentage edit: parsed and rewritten, no
  // message.
  void OnKillFocus(int id);
  // The account's default stop-loss percentage into "% Change:" (add modes,
  // until the user edited it), the risk computed again.
  void ApplyDefaultStop(double percent);

  // The refusal of a text typed into a risk field: its message and the
  // range the field takes (the stop-loss's follows the trade's side and
  // price); empty when the field takes the text.
  std::string FieldRefusal(int id, const std::string& text) const;
  bool ValidateStopLoss();
  bool ValidateRiskPoints();
  bool ValidateRiskChange();
  bool ValidatePriceGoal();
  bool ValidateGoalPoints();
  bool ValidateGoalChange();
  bool ValidateMargin();
  bool ValidateInitialStop();
  bool CalcRisk();
  bool CalcReward();
  // The position's risk columns from the page; false after a refusal.
  bool FillPositionRecord(HPerfRow& position);
  // The page's texts from a stored position.
  void ShowPosition(const HPerfRow& position);
  double Value(int id) const;

  // The risk figures of the detail list for the trade: quantity, total
  // amount, the symbol's contract units and RP, the most cash one position
  // may risk; the rows' texts by name.
  struct RiskInputs {
    double quantity = 0, total = 0, units = 1, riskProfile = 0;
  };
  static std::map<std::string, std::string> RiskDetails(const CPropAddTransAdvPage& page, const RiskInputs& in);
  // The page's share of a risk/reward history row.
  void FillHistoryRecord(HFieldRecord& record, const std::string& transId, const std::string& currentPrice) const;

 private:
  bool Validate(int id);
  std::string Refusal(int id, const std::string& text, double& value) const;
  void Refuse(int id, const std::string& message);

  std::map<int, std::string> m_Texts;
  std::map<int, double> m_Values;
  Form m_StopForm = kPrice;
  Form m_GoalForm = kPrice;
  bool m_Margin = false;
  bool m_RiskChangeEdited = false;
  double m_Purchase = 0, m_UnitPrice = 0;
  bool m_Short = false;
  bool m_HasAction = false;
  int m_Focus = 0;
};
