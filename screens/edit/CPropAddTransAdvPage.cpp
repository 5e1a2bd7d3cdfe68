/*
 * Keeps the risk figures of one trade as two maps keyed by control id: the texts shown and the
 * numbers last parsed from them. SetText changes a text alone, so Value returns the older number
 * until OnKillFocus or a validation parses the text again. CalcRisk and CalcReward validate the
 * form the user types, derive the other two from the purchase price and validate all three.
 * SetTrade must come first, as it supplies the price and side they use. FillPositionRecord
 * recalculates before it writes, while RiskDetails and FillHistoryRecord take the numbers as they
 * stand.
 */
#include "screens/edit/CPropAddTransAdvPage.h"

#include <algorithm>
#include <cmath>

#include "core/HFieldRecord.h"
#include "core/Messages.h"
#include "core/NumberText.h"
#include "core/TextConv.h"
#include "performance/HPerfRow.h"
#include "platform/MessageBox.h"
#include "screens/edit/AmountText.h"
#include "screens/edit/CPropAddTransBasicPage.h"

using Adv = CPropAddTransAdvPage;

namespace {

// Lets Text return a reference for a control that has no text yet.
const std::string kEmpty;

bool IsPercent(int id) {
  return id == Adv::kRiskChangeEdit || id == Adv::kGoalChangeEdit || id == Adv::kMarginEdit;
}

// The number a text of the form holds (an empty text is 0): false when it
// is not one. No figure of the page is negative.
bool FormValue(const std::string& text, const NumberText::Form& form, double& value) {
  // The form is checked before parsing, and on a fault the caller's value is left untouched.
  if (NumberText::Read(text, form) != NumberText::Fault::kNone) return false;
  value = StrToDouble(NumberText::Plain(text));
  return true;
}

// A money text: "$" and grouping allowed.
bool MoneyValue(const std::string& text, double& value) { return FormValue(text, NumberText::Money(false), value); }

// A percentage: "%" and grouping allowed.
bool PercentValue(const std::string& text, double& value) {
  return FormValue(text, NumberText::Percent(false), value);
}

std::string MoneyText(double value) { return value == 0 ? std::string("$0.00") : FormatAmount(value, 6, true); }
std::string PercentText(double value, int decimals = 6) {
  return value == 0 ? std::string("0.00%") : FormatNumber(value, decimals == 6, decimals, true) + "%";
}

// The lower bound of these fields is 0 and is passed by Refusal. The stop-loss has no row here,
// because its range depends on the trade.
struct Rule {
  int id;
  double high;
  const char* invalid;
  const char* tooHigh;
};

// The message with the range the field takes: a percentage's with "%".
std::string WithRange(int id, const std::string& message, double low, double high) {
  if (!IsPercent(id)) return WithAmountRange(message, low, high);
  // Keeps the punctuation right for both kinds of message: one ending in "100%" gets ". It takes",
  // one ending in a full stop gets just a space.
  const bool stopped = !message.empty() && message.back() == '.';
  return message + (stopped ? " " : ". ") + "It takes " + FormatNumber(low, true, 6, true) + "% to " +
         FormatNumber(high, true, 6, true) + "%.";
}

// Null means the id has no fixed range, as for the stop-loss and the diary. The pointer leads into
// a static table, so it stays valid.
const Rule* RuleOf(int id) {
  static const Rule rules[] = {
      {Adv::kRiskPointsEdit, 100000, "The risk points is not a valid number.",
       "Value of risk points should not be greater than 100,000.00."},
      {Adv::kRiskChangeEdit, 100, "The risk change is not a valid number.",
       "Value of risk change should not be greater than 100%"},
      {Adv::kPriceGoalEdit, 200000, "The Price Goal is not a valid number.",
       "Value of Price Goal should not be greater than 200,000.00."},
      {Adv::kGoalPointsEdit, 200000, "The Points is not a valid number.",
       "Value of Points should not be greater than 200,000.00."},
      {Adv::kGoalChangeEdit, 100,
       "The current \"Price Goal\" is not valid. Select the \xE2\x80\x9C" "Diary & Risk Manager\xE2\x80\x9D tab and "
       "enter a valid goal.",
       "Value of goal change should not be greater than 100%."},
      {Adv::kMarginEdit, 100, "The Percentage provided is not a valid number.",
       "Value of percentage should not be greater than 100%"},
      {Adv::kInitialStopEdit, 200000, "The Initial Stop-Loss is not a valid number.",
       "Value of Initial Stop-Loss should not be greater than 200,000.00."},
  };
  for (const Rule& rule : rules)
    if (rule.id == id) return &rule;
  return nullptr;
}

}  // namespace

CPropAddTransAdvPage::CPropAddTransAdvPage() = default;

void Adv::SetTrade(double purchasePrice, bool shortSide, double unitPrice, bool hasAction) {
  // Rounded to the 6 decimals the page's texts are written with. Nothing is recomputed here; the
  // figures follow the new trade at the next CalcRisk or CalcReward.
  m_Purchase = RoundTo(purchasePrice, 6);
  m_Short = shortSide;
  m_UnitPrice = unitPrice;
  m_HasAction = hasAction;
}

const std::string& Adv::Text(int id) const {
  const auto it = m_Texts.find(id);
  return it == m_Texts.end() ? kEmpty : it->second;
}

double Adv::Value(int id) const {
  const auto it = m_Values.find(id);
  return it == m_Values.end() ? 0.0 : it->second;
}

// Reading clears the request, so a refused field gets the focus once; 0 means there is none.
int Adv::TakeFocusRequest() {
  const int id = m_Focus;
  m_Focus = 0;
  return id;
}

void Adv::Refuse(int id, const std::string& message) {
  ShowMessage(message, platform::kMbOk | platform::kMbIconWarning);
  m_Focus = id;
}

// No range is checked here, so a figure that is too large is stored and shown until a validation
// refuses it.
void Adv::OnKillFocus(int id) {
  const double value = StrToDouble(Text(id));
  m_Values[id] = value;
  if (IsPercent(id)) {
    m_Texts[id] = FormatNumber(value, true, 6, true) + "%";
    // This flag stops ApplyDefaultStop from overwriting the percentage. ShowPosition also passes
    // through here, so a stored position's percentage is protected in the same way.
    if (id == kRiskChangeEdit) m_RiskChangeEdited = true;
  } else {
    m_Texts[id] = FormatAmount(value, 6, true);
  }
}

// Changes nothing on the page. The value may be set even when a range message is returned, so it
// is to be used only when the result is empty.
std::string Adv::Refusal(int id, const std::string& text, double& value) const {
  const bool number = IsPercent(id) ? PercentValue(text, value) : MoneyValue(text, value);
  if (id == kStopLossEdit) {
    // A long trade's stop lies at or below the unit price, a short trade's at or above it, with
    // 100,000 as the cap. At a unit price of 50 a long takes 0 to 50 and a short 50 to 100,000. At
    // 150,000 a long takes 0 to 100,000.
    const double bound = std::min(m_UnitPrice, 100000.0);
    const double low = m_Short ? (m_UnitPrice <= 0 ? 0 : bound) : 0;
    const double high = m_Short ? 100000.0 : bound;
    if (!number) return WithRange(id, "The Stop - Loss is not a valid number.", low, high);
    if (value > high)
      return WithRange(id, "Value of Stop - Loss should not be greater than " + FormatAmount(high, 6, false), low, high);
    if (value < low)
      return WithRange(id, "Value of Stop - Loss should not be less than " + FormatAmount(low, 6, false), low, high);
    return {};
  }
  const Rule* rule = RuleOf(id);
  // A field without a rule takes any text.
  if (!rule) return {};
  if (!number) return WithRange(id, rule->invalid, 0, rule->high);
  if (value > rule->high) return WithRange(id, rule->tooHigh, 0, rule->high);
  return {};
}

std::string Adv::FieldRefusal(int id, const std::string& text) const {
  // The stop-loss has no range until the trade has an action.
  if (id == kStopLossEdit && !m_HasAction) return {};
  double value = 0;
  return Refusal(id, text, value);
}

bool Adv::Validate(int id) {
  // Fails without a message, so CalcRisk and FillPositionRecord also stop silently while the trade
  // has no action. FieldRefusal treats the same case as accepted.
  if (id == kStopLossEdit && !m_HasAction) return false;
  if (id != kStopLossEdit && !RuleOf(id)) return false;
  double value = 0;
  const std::string refusal = Refusal(id, Text(id), value);
  if (!refusal.empty()) {
    Refuse(id, refusal);
    return false;
  }
  // Number and text are replaced together and only after acceptance; a refused text stays as typed
  // for the user to correct.
  m_Values[id] = value;
  m_Texts[id] = IsPercent(id) ? PercentText(value) : MoneyText(value);
  return true;
}

bool Adv::ValidateStopLoss() { return Validate(kStopLossEdit); }
bool Adv::ValidateRiskPoints() { return Validate(kRiskPointsEdit); }
bool Adv::ValidateRiskChange() { return Validate(kRiskChangeEdit); }
bool Adv::ValidatePriceGoal() { return Validate(kPriceGoalEdit); }
bool Adv::ValidateGoalPoints() { return Validate(kGoalPointsEdit); }
bool Adv::ValidateGoalChange() { return Validate(kGoalChangeEdit); }
bool Adv::ValidateMargin() { return Validate(kMarginEdit); }
bool Adv::ValidateInitialStop() { return Validate(kInitialStopEdit); }

// Points are counted as positive when the stop is on the losing side. Bought at 50 with a stop at
// 45, the risk is 5 points and 10%; sold short at 50 with a stop at 55, the sign of -1 gives the
// same 5 points and 10%.
bool Adv::CalcRisk() {
  const double p = m_Purchase;
  const double sign = m_Short ? -1 : 1;
  double stop = 0, points = 0, change = 0;
  switch (m_StopForm) {
    case kPrice:
      // Validating first brings the stored number up to date with the text before it is used.
      if (!ValidateStopLoss()) return false;
      stop = Value(kStopLossEdit);
      points = sign * (p - stop);
      // A purchase price of 0 gives 0% instead of a division by zero.
      change = p == 0 ? 0 : points / p * 100;
      break;
    case kPoints:
      if (!ValidateRiskPoints()) return false;
      points = Value(kRiskPointsEdit);
      stop = p - sign * points;
      change = p == 0 ? 0 : points / p * 100;
      break;
    case kChange:
      if (!ValidateRiskChange()) return false;
      change = Value(kRiskChangeEdit);
      points = p * change * 0.01;
      // At 50 and 10% a long's stop is 50 * 0.9 = 45 and a short's is 50 * 1.1 = 55.
      stop = p * (1 - sign * change * 0.01);
      break;
  }
  m_Texts[kStopLossEdit] = FormatAmount(stop, 6, true);
  m_Texts[kRiskPointsEdit] = FormatAmount(points, 6, true);
  // The percentage is cut to two decimals, and the validation below stores that rounded number: a
  // price of 30 with a stop at 20 gives 33.33, not 33.3333.
  m_Texts[kRiskChangeEdit] = FormatNumber(change, false, 2, true) + "%";
  return ValidateStopLoss() && ValidateRiskPoints() && ValidateRiskChange();
}

// Mirror of CalcRisk with the sign turned round, as a goal lies on the winning side. From 50, a
// long goal of 60 and a short goal of 40 both give 10 points and 20%.
bool Adv::CalcReward() {
  const double p = m_Purchase;
  const double sign = m_Short ? -1 : 1;
  double goal = 0, points = 0, change = 0;
  switch (m_GoalForm) {
    case kPrice:
      if (!ValidatePriceGoal()) return false;
      goal = Value(kPriceGoalEdit);
      points = sign * (goal - p);
      change = p == 0 ? 0 : points / p * 100;
      break;
    case kPoints:
      if (!ValidateGoalPoints()) return false;
      points = Value(kGoalPointsEdit);
      goal = p + sign * points;
      change = p == 0 ? 0 : points / p * 100;
      break;
    case kChange:
      if (!ValidateGoalChange()) return false;
      change = Value(kGoalChangeEdit);
      points = p * change * 0.01;
      goal = p * (1 + sign * change * 0.01);
      break;
  }
  m_Texts[kPriceGoalEdit] = FormatAmount(goal, 6, true);
  m_Texts[kGoalPointsEdit] = FormatAmount(points, 6, true);
  m_Texts[kGoalChangeEdit] = FormatNumber(change, false, 2, true) + "%";
  // Derived figures must pass their ranges too. A long goal of 120 on a purchase price of 50 is a
  // valid price, yet it makes 140% and is refused on the percentage field, which then asks for the
  // focus.
  return ValidatePriceGoal() && ValidateGoalChange() && ValidateGoalPoints();
}

void Adv::ApplyDefaultStop(double percent) {
  // The default is a percentage, so it applies only while the percentage is the form in use.
  if (m_RiskChangeEdited || m_StopForm != kChange) return;
  m_Texts[kRiskChangeEdit] = FormatNumber(percent, false, 2, true);
  // CalcRisk goes through the validations and not OnKillFocus, so the edited flag stays off and a
  // later default can still replace this one.
  CalcRisk();
}

bool Adv::FillPositionRecord(HPerfRow& position) {
  if (m_Margin && !ValidateMargin()) return false;
  // Everything is validated and recalculated before the first column is set, so a refusal leaves
  // the position unchanged.
  if (!ValidateInitialStop() || !CalcRisk() || !CalcReward()) return false;
  const auto plain = [&](int id) { return FormatNumber(Value(id), false, 6, true); };
  position.Set(HPerfRow::kPosCurrStop, plain(kStopLossEdit));
  position.Set(HPerfRow::kPosEntryLoss, plain(kRiskPointsEdit));
  position.Set(HPerfRow::kPosPriceGoal, plain(kPriceGoalEdit));
  position.Set(HPerfRow::kPosPoints, plain(kGoalPointsEdit));
  // 100 is how the record says that no margin is used; ShowPosition switches the margin on for any
  // other value that is not empty.
  position.Set(HPerfRow::kPosMargin, m_Margin ? plain(kMarginEdit) : std::string("100"));
  position.Set(HPerfRow::kPosRiskChange, plain(kRiskChangeEdit));
  position.Set(HPerfRow::kPosGoalChange, plain(kGoalChangeEdit));
  position.Set(HPerfRow::kPosInitStop, plain(kInitialStopEdit));
  position.Set(HPerfRow::kPosNote, Text(kDiaryEdit));
  return true;
}

void Adv::ShowPosition(const HPerfRow& position) {
  const std::pair<int, int> fields[] = {
      {kStopLossEdit, HPerfRow::kPosCurrStop},   {kRiskPointsEdit, HPerfRow::kPosEntryLoss},
      {kPriceGoalEdit, HPerfRow::kPosPriceGoal}, {kGoalPointsEdit, HPerfRow::kPosPoints},
      {kRiskChangeEdit, HPerfRow::kPosRiskChange}, {kGoalChangeEdit, HPerfRow::kPosGoalChange},
      {kInitialStopEdit, HPerfRow::kPosInitStop}};
  for (const auto& [id, column] : fields) {
    m_Texts[id] = position.Get(column);
    // Fills the number map along with the text, and does so without range messages for stored
    // figures.
    OnKillFocus(id);
  }
  m_Texts[kDiaryEdit] = position.Get(HPerfRow::kPosNote);
  const std::string margin = position.Get(HPerfRow::kPosMargin);
  m_Margin = !margin.empty() && StrToDouble(margin) != 100;
  if (m_Margin) {
    m_Texts[kMarginEdit] = margin;
    OnKillFocus(kMarginEdit);
  }
}

// Worked through for 100 units bought at 50, contract units 1, initial stop 45, stop 46, goal
// points 10, risk profile 1,000 and total 5,000: initial risk 500, largest position 1,000 / 4 =
// 250, current risk 400 or 40% of the profile, goal to risk 10 / 4 = 2.5. With a 50% margin, 2,500
// is cash and 2,500 margin.
std::map<std::string, std::string> Adv::RiskDetails(const CPropAddTransAdvPage& page, const RiskInputs& in) {
  std::map<std::string, std::string> rows;
  const double p = page.m_Purchase;
  const double ir = std::abs(in.quantity * (p - page.Value(kInitialStopEdit)) * in.units);
  rows["Initial Cash at Risk (IR)"] = FormatAmount(ir, 2, true);
  const double delta = page.m_Short ? page.Value(kStopLossEdit) - p : p - page.Value(kStopLossEdit);
  const double r = delta * in.units;
  // The divisions below are guarded: with no distance to the stop, no risk profile or no risk
  // points the figure is shown as 0.
  const double maxPosition = r != 0 ? in.riskProfile / r : 0;
  rows["Max. Position within Risk"] = FormatNumber(std::abs(maxPosition), true, 2, true);
  const double cr = in.quantity * in.units * delta;
  rows["Current Cash at Risk"] = FormatAmount(std::abs(cr), 2, true);
  const double share = in.riskProfile != 0 ? cr / in.riskProfile * 100 : 0;
  rows["% of Risk Profile (Risk/RP)"] = FormatNumber(std::abs(share), false, 2, true) + "%";
  const double cash = page.m_Margin ? in.total * page.Value(kMarginEdit) * 0.01 : in.total;
  rows["Cash in Use"] = FormatAmount(cash, 2, true);
  rows["Margin in Use"] = FormatAmount(in.total - cash, 2, true);
  const double riskPoints = page.Value(kRiskPointsEdit);
  rows["Goal/Risk"] = FormatNumber(riskPoints != 0 ? page.Value(kGoalPointsEdit) / riskPoints : 0, true, 2, true);
  return rows;
}

// The column numbers are shared with the basic page's FillHistoryRecord, which sets 0 to 12, 17
// and 19. This method sets the remaining ones from 13 to 20, so the two can run on one record
// without overwriting each other.
void Adv::FillHistoryRecord(HFieldRecord& record, const std::string& transId, const std::string& currentPrice) const {
  const auto plain = [](double value) { return FormatNumber(value, false, 6, true); };
  record.Set(18, transId);
  record.Set(14, plain(Value(kStopLossEdit)));
  record.Set(16, plain(Value(kPriceGoalEdit)));
  record.Set(13, plain(Value(kInitialStopEdit)));
  record.Set(15, plain(StrToDouble(currentPrice)));
  record.Set(20, Text(kDiaryEdit));
}
