#include "model/transactions/TransActionRules.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/EnumTypes.h"
#include "core/HTag.h"
#include "core/TextConv.h"
#include "model/accounts/HSecurityTypeRule.h"
#include "model/accounts/HSecurityTypeRules.h"
#include "model/accounts/HSymbolCache.h"
#include "model/transactions/TransRecord.h"

namespace {

// ---------------------------------------------------------------------------
// The action table

// What ApplyActionSign does to a value of the action.
enum SignRule : std::uint8_t {
  kKeep = 0,      // unchanged
  kNegate = 1,    // multiplied by -1
  kTransfer = 2,  // made non-negative; mode 2 multiplies by -1
};

// Event dialogs, one bit per DialogType value.
constexpr std::uint8_t kNoDialog = 0;
constexpr std::uint8_t kJournal = 1u << DialogTypeJournalOut;
constexpr std::uint8_t kOption = 1u << DialogTypeOptions;
constexpr std::uint8_t kBoth = kJournal | kOption;

constexpr int kNone = -1;  // no counterpart, or no type/position

// One action. The side of the money follows from type and position, and the
// long and short forms follow from the counterpart and the type, so neither is
// stored again.
struct ActionInfo {
  std::int8_t type;              // TransType, -1 for none
  std::int8_t pos;               // TransPos, -1 for none
  SignRule sign;
  std::int8_t flip;              // counterpart on the other side, -1 for none
  std::uint8_t optionDialogs;    // for security types 1 to 4
  std::uint8_t otherDialogs;     // for every other security type
};

constexpr std::int8_t L = TransTypeLong, S = TransTypeShort, B = TransTypeBoth, N = TransTypeNull;
constexpr std::int8_t O = TransPosOpen, C = TransPosClose, NA = TransPosNull, X = kNone;

constexpr int kActionCount = 57;

constexpr std::array<ActionInfo, kActionCount> kActions = {{
    //  type pos sign       flip   option    other
    {L, O, kNegate, 4, kNoDialog, kJournal},          // 0 Buy
    {L, O, kNegate, 4, kNoDialog, kJournal},          // 1 Buy - Reinvest
    {L, C, kKeep, 3, kNoDialog, kNoDialog},           // 2 Sell
    {S, O, kKeep, 2, kNoDialog, kNoDialog},           // 3 Short Sell
    {S, C, kNegate, 0, kNoDialog, kNoDialog},         // 4 Buy to Cover
    {L, O, kNegate, 10, kBoth, kNoDialog},            // 5 Buy Call
    {L, C, kKeep, 9, kOption, kNoDialog},             // 6 Sell Call
    {L, O, kNegate, 12, kBoth, kNoDialog},            // 7 Buy Put
    {L, C, kKeep, 11, kOption, kNoDialog},            // 8 Sell Put
    {S, O, kKeep, 6, kOption, kNoDialog},             // 9 Sell Call to Open
    {S, C, kNegate, 5, kOption, kNoDialog},           // 10 Buy Call to Close
    {S, O, kKeep, 8, kOption, kNoDialog},             // 11 Sell Put to Open
    {S, C, kNegate, 7, kOption, kNoDialog},           // 12 Buy Put to Close
    {L, C, kKeep, kNone, kOption, kNoDialog},         // 13 Buy Call - Exercised
    {L, C, kKeep, kNone, kOption, kNoDialog},         // 14 Buy Put - Exercised
    {S, C, kNegate, kNone, kOption, kNoDialog},       // 15 Sell Call to Open - Assigned
    {S, C, kNegate, kNone, kOption, kNoDialog},       // 16 Sell Put to Open - Assigned
    {L, C, kKeep, kNone, kOption, kNoDialog},         // 17 Buy Call - Expired
    {S, C, kNegate, kNone, kOption, kNoDialog},       // 18 Sell Call to Open - Expired
    {L, C, kKeep, kNone, kOption, kNoDialog},         // 19 Buy Put - Expired
    {S, C, kNegate, kNone, kOption, kNoDialog},       // 20 Sell Put to Open - Expired
    {L, O, kTransfer, kNone, kBoth, kJournal},        // 21 Journal In
    {L, C, kTransfer, kNone, kJournal, kJournal},     // 22 Journal Out
    {L, C, kTransfer, kNone, kNoDialog, kNoDialog},   // 23 Cash Returned
    {N, NA, kKeep, kNone, kNoDialog, kNoDialog},      // 24 Income Interest
    {N, NA, kKeep, kNone, kNoDialog, kNoDialog},      // 25 Income Long Term Capital Gain
    {N, NA, kKeep, kNone, kNoDialog, kNoDialog},      // 26 Income Short Term Capital Gain
    {N, NA, kKeep, kNone, kNoDialog, kNoDialog},      // 27 Income Dividend
    {N, NA, kKeep, kNone, kNoDialog, kNoDialog},      // 28 Income Misc.
    {N, NA, kKeep, kNone, kNoDialog, kNoDialog},      // 29 Interest (Bond)
    {N, NA, kKeep, kNone, kNoDialog, kNoDialog},      // 30 Interest Long Term Capital Gain
    {N, NA, kKeep, kNone, kNoDialog, kNoDialog},      // 31 Interest Short Term Capital Gain
    {N, NA, kKeep, kNone, kNoDialog, kNoDialog},      // 32 Interest Dividend
    {N, NA, kKeep, kNone, kNoDialog, kNoDialog},      // 33 Interest Misc.
    {N, NA, kKeep, kNone, kNoDialog, kNoDialog},      // 34 Cash
    {X, X, kKeep, kNone, kNoDialog, kNoDialog},       // 35 Currency Conversion
    {N, NA, kKeep, kNone, kNoDialog, kNoDialog},      // 36 Interest (Other)
    {N, NA, kKeep, kNone, kNoDialog, kNoDialog},      // 37 Misc.
    {N, NA, kNegate, kNone, kNoDialog, kNoDialog},    // 38 Investment Expense
    {N, NA, kKeep, kNone, kNoDialog, kNoDialog},      // 39 Interest (Margin)
    {N, NA, kKeep, kNone, kNoDialog, kNoDialog},      // 40 Return of Cap - Reminder
    {S, C, kNegate, kNone, kOption, kNoDialog},       // 41 Put Assigned - Reminder
    {S, C, kNegate, kNone, kOption, kNoDialog},       // 42 Call Assigned - Reminder
    {L, C, kKeep, kNone, kOption, kNoDialog},         // 43 Put Exercised - Reminder
    {L, C, kKeep, kNone, kOption, kNoDialog},         // 44 Call Exercised - Reminder
    {B, C, kKeep, kNone, kOption, kNoDialog},         // 45 Put Expired Worthless - Reminder
    {B, C, kKeep, kNone, kOption, kNoDialog},         // 46 Call Expired Worthless - Reminder
    {L, C, kTransfer, kNone, kBoth, kJournal},        // 47 Journal In - Reminder
    {L, C, kTransfer, kNone, kJournal, kJournal},     // 48 Journal Out.
    {L, C, kKeep, kNone, kNoDialog, kNoDialog},       // 49 Exercise
    {S, C, kKeep, kNone, kNoDialog, kNoDialog},       // 50 Assign
    {L, C, kKeep, kNone, kNoDialog, kNoDialog},       // 51 Expire
    {X, X, kKeep, kNone, kNoDialog, kNoDialog},       // 52 Ignore
    {L, C, kKeep, kNone, kNoDialog, kNoDialog},       // 53 Buy Call - Exercised
    {L, C, kKeep, kNone, kNoDialog, kNoDialog},       // 54 Buy Put - Exercised
    {S, C, kNegate, kNone, kOption, kNoDialog},       // 55 Sell Call to Open - Assigned
    {S, C, kNegate, kNone, kOption, kNoDialog},       // 56 Sell Put to Open - Assigned
}};

// The action's row; null for a value that is not an action.
const ActionInfo* Find(int action) {
  if (action < 0 || action >= kActionCount) return nullptr;
  return &kActions[static_cast<std::size_t>(action)];
}

bool IsOptionType(int securityType) {
  return securityType >= SecurityTypeCall && securityType <= SecurityTypePutIndexOption;
}

// ---------------------------------------------------------------------------
// Adjustment of an action to a security type

// How the actions of one family of security types are adjusted.
struct ActionFamily {
  std::vector<std::pair<int, int>> fixed;  // action -> result, whatever the rule says
  std::vector<int> kept;                   // returned unchanged, whatever the rule says
  // Results for an action the rule does not accept, by the action's nature.
  int shortClose, shortOpen, longClose, longOpen, other;
};

const ActionFamily kStockFamily = {{{TransActionJournalIn, TransActionBuy}},
                                   {TransActionJournalInRemind, TransActionJournalOutRemind},
                                   TransActionBuyToCover,
                                   TransActionShortSale,
                                   TransActionSale,
                                   TransActionBuy,
                                   TransActionIncomeMisc};

const ActionFamily kMutualFundFamily = {{{TransActionJournalIn, TransActionBuy}},
                                        {TransActionJournalInRemind, TransActionJournalOutRemind},
                                        TransActionBuyToCover,
                                        TransActionShortSale,
                                        TransActionSale,
                                        TransActionBuy,
                                        TransActionIncomeDiv};

const ActionFamily kBondFamily = {{{TransActionJournalIn, TransActionBuy}},
                                  {TransActionJournalInRemind, TransActionJournalOutRemind},
                                  TransActionBuyToCover,
                                  TransActionShortSale,
                                  TransActionSale,
                                  TransActionBuy,
                                  TransActionBondInterest};

const ActionFamily kCallFamily = {
    {{TransActionJournalIn, TransActionBuyCall},
     {TransActionExerciseRemind, TransActionCallExerciseRemind},
     {TransActionAssignRemind, TransActionCallAssignRemind},
     {TransActionExpireRemind, TransActionCallExpireRemind}},
    {TransActionExerciseCall, TransActionAssignCall, TransActionExpireBuyCall, TransActionExpireSaleCallOpen,
     TransActionAutoExerciseCall, TransActionAutoAssignCall, TransActionCallAssignRemind,
     TransActionCallExerciseRemind, TransActionCallExpireRemind, TransActionJournalInRemind,
     TransActionJournalOutRemind},
    TransActionBuyCallToClose,
    TransActionSaleCallToOpen,
    TransActionSaleCall,
    TransActionBuyCall,
    TransActionIncomeMisc};

const ActionFamily kPutFamily = {
    {{TransActionJournalIn, TransActionBuyPut},
     {TransActionExerciseRemind, TransActionPutExerciseRemind},
     {TransActionAssignRemind, TransActionPutAssignRemind},
     {TransActionExpireRemind, TransActionPutExpireRemind}},
    {TransActionExercisePut, TransActionAssignPut, TransActionExpireBuyPut, TransActionExpireSalePutOpen,
     TransActionPutAssignRemind, TransActionPutExerciseRemind, TransActionPutExpireRemind,
     TransActionJournalInRemind, TransActionJournalOutRemind},
    TransActionBuyPutToClose,
    TransActionSalePutToOpen,
    TransActionSalePut,
    TransActionBuyPut,
    TransActionIncomeMisc};

// Cash keeps what its rule accepts and turns everything else into Cash.
const ActionFamily kCashFamily = {
    {}, {}, TransActionCash, TransActionCash, TransActionCash, TransActionCash, TransActionCash};

const ActionFamily* FamilyOf(int securityType) {
  switch (securityType) {
    case SecurityTypeStock:
    case SecurityTypeETF:
    case SecurityTypeStockFuture:
    case SecurityTypeNonStockFuture:
    case SecurityTypeForCurContract:
      return &kStockFamily;
    case SecurityTypeMutualFund:
      return &kMutualFundFamily;
    case SecurityTypeBond:
      return &kBondFamily;
    case SecurityTypeCall:
    case SecurityTypeCallIndexOption:
      return &kCallFamily;
    case SecurityTypePut:
    case SecurityTypePutIndexOption:
      return &kPutFamily;
    case SecurityTypeCash:
      return &kCashFamily;
    default:
      return nullptr;
  }
}

const HSecurityTypeRule* RuleOf(int securityType) {
  HSecurityTypeRules* rules = HSecurityTypeRules::Instance();
  return rules != nullptr ? rules->GetRule(securityType) : nullptr;
}

// ---------------------------------------------------------------------------
// Amounts

double EffectiveMultiplier(double multiplier) { return multiplier > 0.0 ? multiplier : 1.0; }

// The numerator shared by the price and quantity formulas.
double CorrectedTotal(int action, const double& total, const double& fees, const double& adj) {
  return IsProceedsAction(action) ? total + fees - adj : total - fees - adj;
}

double SymbolMultiplier(const std::string& symbol) {
  HSymbolCache* cache = HSymbolCache::Instance();
  return cache != nullptr ? cache->GetMultiplier(symbol) : 1.0;
}

std::string NumberText(double value) { return FormatNumber(value, false, 6, true); }

// ---------------------------------------------------------------------------
// Import rows

constexpr std::size_t kImportCells = TransColumnFx + 1;             // every operation reads the rate
constexpr std::size_t kAdjustActionCells = TransColumnJrnlIn + 1;  // the action adjustment stops at jrnl_in

// The numbers of an import row.
struct ImportNumbers {
  int action = 0;
  double qty = 0, price = 0, total = 0;
  double commission = 0, secFee = 0, miscFee = 0, fedTax = 0;
  double baseAdj = 0, exAssAdj = 0;
  double multiplier = 1;

  double Fees() const { return commission + fedTax + secFee + miscFee; }
  double Adjustments() const { return baseAdj + exAssAdj; }
};

// Reads the row (at least kImportCells cells). With round, every number but
// the exercise/assignment adjustment is rounded to 6 decimals. A rate of 0
// counts as 1 and is written back as "1".
ImportNumbers ReadImportRow(HRow& row, bool round) {
  auto read = [&row, round](int cell) {
    double value = StrToDouble(row[static_cast<std::size_t>(cell)]);
    return round ? RoundTo(value, 6) : value;
  };
  ImportNumbers n;
  n.action = StrToInt(row[TransColumnAction]);
  n.qty = read(TransColumnQty);
  n.price = read(TransColumnUnitPrice);
  n.total = read(TransColumnTotal);
  n.commission = read(TransColumnCommission);
  n.secFee = read(TransColumnSecFee);
  n.miscFee = read(TransColumnMiscFee);
  n.fedTax = read(TransColumnFedTax);
  n.baseAdj = read(TransColumnBaseAdj);
  n.exAssAdj = StrToDouble(row[TransColumnExAssAdj]);
  const double fx = TransAmountRate(read(TransColumnFx));
  if (fx != read(TransColumnFx)) row[TransColumnFx] = "1";
  n.multiplier = SymbolMultiplier(row[TransColumnSymName]) * fx;
  return n;
}

}  // namespace

// ---------------------------------------------------------------------------
// Classification

int TransTypeOfAction(int action) {
  const ActionInfo* info = Find(action);
  return info != nullptr ? info->type : kNone;
}

int TransPosOfAction(int action) {
  const ActionInfo* info = Find(action);
  return info != nullptr ? info->pos : kNone;
}

bool IsProceedsAction(int action) {
  int type = TransTypeOfAction(action);
  int pos = TransPosOfAction(action);
  return pos == TransPosClose ? type != TransTypeShort : type == TransTypeShort;
}

bool ApplyActionSign(double& value, int action, int mode) {
  const ActionInfo* info = Find(action);
  if (info == nullptr) return true;
  switch (info->sign) {
    case kNegate:
      value *= -1.0;
      break;
    case kTransfer:
      if (mode == 2) {
        value *= -1.0;
      } else if (value < 0.0) {
        value = -value;
      }
      break;
    case kKeep:
      break;
  }
  return true;
}

int FlipActionDirection(int action) {
  const ActionInfo* info = Find(action);
  return info != nullptr && info->flip != kNone ? info->flip : action;
}

int ToLongShortForm(int action, int transType) {
  if (transType != TransTypeLong && transType != TransTypeShort) return action;
  const ActionInfo* info = Find(action);
  if (info == nullptr || info->flip == kNone || info->type == transType) return action;
  return info->flip;
}

std::set<int> GetEventDialogsForAction(int securityType, int action) {
  std::set<int> dialogs;
  const ActionInfo* info = Find(action);
  if (info == nullptr) return dialogs;
  std::uint8_t mask = IsOptionType(securityType) ? info->optionDialogs : info->otherDialogs;
  for (int dialog : {DialogTypeJournalOut, DialogTypeOptions}) {
    if ((mask & (1u << dialog)) != 0) dialogs.insert(dialog);
  }
  return dialogs;
}

int AdjustActionForSecurityType(int action, int securityType) {
  if (action == TransActionIgnore) return action;
  const HSecurityTypeRule* rule = RuleOf(securityType);
  if (rule == nullptr) return TransActionIgnore;
  if (securityType > SecurityTypeCash) return action;
  const ActionFamily* family = FamilyOf(securityType);
  if (family == nullptr) return action;

  for (const auto& fixed : family->fixed) {
    if (fixed.first == action) return fixed.second;
  }
  for (int kept : family->kept) {
    if (kept == action) return action;
  }
  if (rule->IsAllowedAction(action)) return action;

  bool closes = TransPosOfAction(action) == TransPosClose;
  switch (TransTypeOfAction(action)) {
    case TransTypeShort:
      return closes ? family->shortClose : family->shortOpen;
    case TransTypeLong:
    case TransTypeBoth:
      return closes ? family->longClose : family->longOpen;
    default:
      return family->other;
  }
}

bool GetPairingActions(int action, int securityType, std::set<int>& out) {
  out.clear();
  const HSecurityTypeRule* rule = RuleOf(securityType);
  if (rule == nullptr) return false;
  switch (TransPosOfAction(action)) {
    case TransPosOpen:
      rule->GetClosingActions(action, out);
      break;
    case TransPosClose:
      rule->GetOpeningActions(action, out);
      break;
    default:
      break;
  }
  return true;
}

bool MarkNoteUnconfirmed(std::string& note) {
  static const std::string kMarker = "Unconfirmed";
  if (note.empty()) {
    note = kMarker;
  } else if (note.find(kMarker) == std::string::npos) {
    note = kMarker + " - " + note;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Amount formulas

double CalcTransAmount(int action, const double& qty, const double& price, const double& fees, const double& adj,
                       double multiplier) {
  double base = EffectiveMultiplier(multiplier) * (qty * price);
  return IsProceedsAction(action) ? base - fees + adj : base + fees + adj;
}

double CalcTransPrice(int action, const double& qty, const double& total, const double& fees, const double& adj,
                      double multiplier) {
  double numerator = CorrectedTotal(action, total, fees, adj);
  if (qty > 0.0) return numerator / (EffectiveMultiplier(multiplier) * qty);
  return numerator;
}

double CalcTransCommission(int action, const double& qty, const double& price, const double& total,
                           const double& otherFees, const double& adj, double multiplier) {
  double base = EffectiveMultiplier(multiplier) * (qty * price);
  return IsProceedsAction(action) ? base - total - otherFees + adj : total - base - otherFees - adj;
}

double CalcTransMiscFee(int action, const double& qty, const double& price, const double& total,
                        const double& commission, const double& otherFees, const double& adj, double multiplier) {
  double base = EffectiveMultiplier(multiplier) * (qty * price);
  return IsProceedsAction(action) ? base - total - commission - otherFees + adj
                                  : total - base - commission - otherFees - adj;
}

double CalcTransQuantity(int action, const double& fees, const double& price, const double& total, const double& adj,
                         double multiplier) {
  double numerator = CorrectedTotal(action, total, fees, adj);
  if (price > 0.0) return numerator / (EffectiveMultiplier(multiplier) * price);
  return numerator;
}

namespace {

// The stored total's share of the first `upTo` units of the trade, rounded
// to the cent; the whole total (unrounded) at the trade's end.
double CumulativeShare(double total, double quantity, double upTo) {
  if (RoundTo(quantity - upTo, 6) <= 0.0) return total;
  if (RoundTo(upTo, 6) <= 0.0) return 0.0;
  return RoundTo(total * (upTo / quantity), 2);
}

}  // namespace

double TradePartAmount(int action, double total, double whole, double quantity, double before, double after,
                       double part) {
  if (action < TransActionBuy || action > TransActionBuyPutToClose) return part;
  if (total == 0.0 || !(quantity > 0.0) || !std::isfinite(total)) return part;
  if (whole != 0.0 && (total < 0.0) != (whole < 0.0)) return part;
  if (std::fabs(total - whole) < 1e-6) return part;
  return CumulativeShare(total, quantity, after) - CumulativeShare(total, quantity, before);
}

double TransAmountRate(double fx) { return std::isfinite(fx) && fx > 0.0 ? fx : 1.0; }

double TransAmountRate(const std::string& fxText) { return TransAmountRate(StrToDouble(Trim(fxText))); }

double TransAmountMultiplier(const std::string& symbol, const std::string& fxText) {
  return SymbolMultiplier(symbol) * TransAmountRate(fxText);
}

bool RecalcRecordTotal(HTag* record) {
  if (record == nullptr) return true;
  auto number = [record](const char* name) { return StrToDouble(record->GetAttribute(name)); };
  double price = number("trans_unitprice");
  double commission = number("trans_commission");
  double fx = number("trans_fx");
  double qty = number("trans_qty");
  int action = StrToInt(record->GetAttribute("trans_action"));
  double total = number("trans_total");
  double miscFee = number("trans_misc_fee");
  double secFee = number("trans_sec_fee");
  double fedTax = number("trans_fed_tax");
  double baseAdj = number("trans_baseadj");
  double exAssAdj = number("trans_exassadj");

  double fees = commission + fedTax + secFee + miscFee;
  double adj = exAssAdj + baseAdj;
  double multiplier = SymbolMultiplier(record->GetAttribute("sym_name")) * TransAmountRate(fx);

  // Income, interest, cash and expense entries keep the total they hold.
  if (TransPosOfAction(action) != TransPosNull && TransTypeOfAction(action) != TransTypeNull) {
    total = CalcTransAmount(action, qty, price, fees, adj, multiplier);
  }
  record->SetAttribute("trans_total", NumberText(total));
  return true;
}

// ---------------------------------------------------------------------------
// Import rows

bool AdjustImportAction(HRow& row) {
  if (row.size() < kAdjustActionCells) return false;
  HSymbolCache* cache = HSymbolCache::Instance();
  int securityType = cache != nullptr ? cache->GetSymbolType(row[TransColumnSymName]) : -1;
  int original = StrToInt(row[TransColumnAction]);
  int action = AdjustActionForSecurityType(original, securityType);

  if ((action >= TransActionExerciseCall && action <= TransActionExpireSalePutOpen) ||
      action == TransActionIgnore) {
    return false;
  }
  if (action == TransActionJournalOut) {
    row[TransColumnAction] = IntToStr(TransActionJournalOutRemind, false);
    row[TransColumnPos] = IntToStr(TransPosClose, false);
    row[TransColumnType] = IntToStr(TransTypeLong, false);
    return true;
  }
  if (original == TransActionJournalIn) row[TransColumnJrnlIn] = "1";
  if (action != original) {
    row[TransColumnAction] = IntToStr(action, false);
    row[TransColumnPos] = IntToStr(TransPosOfAction(action), false);
    row[TransColumnType] = IntToStr(TransTypeOfAction(action), false);
  }
  return true;
}

bool CheckImportAmount(HRow& row, double& computed) {
  if (row.size() < kImportCells) return false;
  ImportNumbers n = ReadImportRow(row, false);
  computed = CalcTransAmount(n.action, n.qty, n.price, n.Fees(), n.Adjustments(), n.multiplier);
  return RoundTo(computed - n.total, 6) == 0.0;
}

bool RecalcImportAmount(HRow& row) {
  if (row.size() < kImportCells) return false;
  double computed = 0.0;
  CheckImportAmount(row, computed);
  row[TransColumnTotal] = NumberText(computed);
  return true;
}

bool RecalcImportPrice(HRow& row) {
  if (row.size() < kImportCells) return false;
  ImportNumbers n = ReadImportRow(row, true);
  // Without a quantity the formula gives an amount, not a price: the price
  // cell keeps what it holds.
  if (!(n.qty > 0.0)) return false;
  double price = CalcTransPrice(n.action, n.qty, n.total, n.Fees(), n.Adjustments(), n.multiplier);
  row[TransColumnUnitPrice] = NumberText(price);
  return true;
}

bool RecalcImportCommission(HRow& row) {
  if (row.size() < kImportCells) return false;
  ImportNumbers n = ReadImportRow(row, false);
  double otherFees = n.fedTax + n.secFee + n.miscFee;
  double commission =
      CalcTransCommission(n.action, n.qty, n.price, n.total, otherFees, n.Adjustments(), n.multiplier);
  row[TransColumnCommission] = NumberText(commission);
  return true;
}

bool RecalcImportMiscFee(HRow& row) {
  if (row.size() < kImportCells) return false;
  ImportNumbers n = ReadImportRow(row, false);
  double commission = RoundTo(n.commission, 6);
  double otherFees = n.fedTax + n.secFee;
  double miscFee =
      CalcTransMiscFee(n.action, n.qty, n.price, n.total, commission, otherFees, n.Adjustments(), n.multiplier);
  row[TransColumnMiscFee] = NumberText(miscFee);
  return true;
}
