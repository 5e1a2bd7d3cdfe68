/*
 * Builds, copies and prints one side of a gain/loss pair, and works out its money amount. The full
 * constructor stores its arguments unchecked and derives just the transaction type, from the
 * action. CalcTranItemAmount computes from the public members at each call and keeps no result, so
 * a changed quantity, price or fee shows in the next call. It does not read m_Total, and nothing
 * here updates that member when the others change.
 */
#include "model/transactions/HTranItem.h"

#include "model/transactions/TransActionRules.h"

// Many neighbouring parameters are doubles, so two swapped arguments still compile. m_Type is
// computed from the parameter actionType because m_ActionType is declared later in the class and
// is not yet set at that point. m_TotalDiff has no parameter: it starts at 0.0 and must be
// assigned afterwards where the part's amount has to meet a stored total.
HTranItem::HTranItem(const std::string& id, int symType, PackedTime tradeDate, PackedTime journalDate,
                     int actionType, int transPos, int held, double unitPrice, double ceUnitPrice,
                     double fullCommission, double commission, double secFee, double miscFee, double fedTax,
                     double basisAdj, double exAdjust, double total, double quantity, double quantityAvail,
                     double quantityUsed, const std::string& account, const std::string& equity,
                     const std::string& acctId, double fullMiscFee, double fullSecFee, double fullFedTax,
                     double fullBasisAdj, double fullExAdjust, double multiplyFactor, double quantityWashed,
                     double fx)
    : m_Id(id),
      m_Type(TransTypeOfAction(actionType)),
      m_UnitPrice(unitPrice),
      m_CEUnitPrice(ceUnitPrice),
      m_Account(account),
      m_Held(held),
      m_Quantity(quantity),
      m_QuantityUsed(quantityUsed),
      m_FullCommission(fullCommission),
      m_FullMiscFee(fullMiscFee),
      m_FullSecFee(fullSecFee),
      m_FullFedTax(fullFedTax),
      m_FullBasisAdj(fullBasisAdj),
      m_FullExAdjust(fullExAdjust),
      m_Commission(commission),
      m_QuantityWashed(quantityWashed),
      m_Total(total),
      m_TradeDate(tradeDate),
      m_ActionType(actionType),
      m_TransPos(transPos),
      m_SymType(symType),
      m_QuantityAvail(quantityAvail),
      m_MiscFee(miscFee),
      m_SecFee(secFee),
      m_FedTax(fedTax),
      m_BasisAdj(basisAdj),
      m_ExAdjust(exAdjust),
      m_strEquity(equity),
      m_strAcctId(acctId),
      m_dMulitplyFactor(multiplyFactor),
      m_dFX(fx),
      m_JournalDate(journalDate) {}

// The numeric members listed here have no initial value in the class, so one dropped from this
// list would hold an indeterminate value. The multiplier and the currency rate start at 0, not at
// a neutral 1.
HTranItem::HTranItem()
    : m_Type(0),
      m_UnitPrice(0),
      m_CEUnitPrice(0),
      m_Held(0),
      m_Quantity(0),
      m_QuantityUsed(0),
      m_FullCommission(0),
      m_FullMiscFee(0),
      m_FullSecFee(0),
      m_FullFedTax(0),
      m_FullBasisAdj(0),
      m_FullExAdjust(0),
      m_Commission(0),
      m_QuantityWashed(0),
      m_Total(0),
      m_TradeDate(0),
      m_ActionType(0),
      m_TransPos(0),
      m_SymType(0),
      m_QuantityAvail(0),
      m_MiscFee(0),
      m_SecFee(0),
      m_FedTax(0),
      m_BasisAdj(0),
      m_ExAdjust(0),
      m_dMulitplyFactor(0),
      m_dFX(0),
      m_JournalDate(0) {}

HTranItem::~HTranItem() = default;

// Uses the copy constructor, so m_TotalDiff and members added later are copied without a change
// here. An object of a derived class would be cut down to a plain HTranItem.
HTranItem* HTranItem::Clone() const { return new HTranItem(*this); }

namespace {

// Writes nothing for a count of zero or less.
void Indent(std::ostream& out, int tabs) {
  for (int i = 0; i < tabs; ++i) out << '\t';
}

// The type name is a label only; the format follows from the C++ type of the value. With a
// stream's default precision of six digits, the double 1234567 prints as 1.23457e+06.
template <typename Value>
void DumpMember(std::ostream& out, int depth, const char* name, const char* typeName, const Value& value) {
  Indent(out, depth + 1);
  out << '<' << name << " type=\"" << typeName << "\">" << value << "</" << name << '>' << std::endl;
}

}  // namespace

void HTranItem::dump(std::ostream& out, int depth) const {
  Indent(out, depth);
  out << "<HTranItem>" << std::endl;
  DumpMember(out, depth, "m_Id", "string", m_Id);
  DumpMember(out, depth, "m_Type", "int", m_Type);
  DumpMember(out, depth, "m_UnitPrice", "double", m_UnitPrice);
  DumpMember(out, depth, "m_CEUnitPrice", "double", m_CEUnitPrice);
  DumpMember(out, depth, "m_Account", "string", m_Account);
  DumpMember(out, depth, "m_Held", "int", m_Held);
  DumpMember(out, depth, "m_Quantity", "double", m_Quantity);
  DumpMember(out, depth, "m_QuantityUsed", "double", m_QuantityUsed);
  DumpMember(out, depth, "m_QuantityWashed", "double", m_QuantityWashed);
  DumpMember(out, depth, "m_QuantityAvail", "double", m_QuantityAvail);
  DumpMember(out, depth, "m_Total", "double", m_Total);
  DumpMember(out, depth, "m_strEquity", "string", m_strEquity);
  DumpMember(out, depth, "m_strAcctId", "string", m_strAcctId);
  // This label and the next two name enumerations, but the members are ints, so the numeric code
  // is printed.
  DumpMember(out, depth, "m_ActionType", "TransAction", m_ActionType);
  DumpMember(out, depth, "m_TransPos", "TransPos", m_TransPos);
  DumpMember(out, depth, "m_SymType", "SecurityType", m_SymType);
  DumpMember(out, depth, "m_FullCommission", "double", m_FullCommission);
  DumpMember(out, depth, "m_FullMiscFee", "double", m_FullMiscFee);
  DumpMember(out, depth, "m_FullSecFee", "double", m_FullSecFee);
  DumpMember(out, depth, "m_FullFedTax", "double", m_FullFedTax);
  DumpMember(out, depth, "m_FullBasisAdj", "double", m_FullBasisAdj);
  DumpMember(out, depth, "m_FullExAdjust", "double", m_FullExAdjust);
  DumpMember(out, depth, "m_Commission", "double", m_Commission);
  DumpMember(out, depth, "m_MiscFee", "double", m_MiscFee);
  DumpMember(out, depth, "m_SecFee", "double", m_SecFee);
  DumpMember(out, depth, "m_FedTax", "double", m_FedTax);
  DumpMember(out, depth, "m_BasisAdj", "double", m_BasisAdj);
  DumpMember(out, depth, "m_ExAdjust", "double", m_ExAdjust);
  DumpMember(out, depth, "m_dMulitplyFactor", "double", m_dMulitplyFactor);
  DumpMember(out, depth, "m_dFX", "double", m_dFX);
  Indent(out, depth);
  out << "</HTranItem>" << std::endl;
}

double CalcTranItemAmount(const HTranItem* item, bool full) {
  if (item == nullptr) return 0.0;
  if (full) {
    // For example, 0 tax, 0.02 SEC fee, 0.10 miscellaneous fee and 4.95 commission give fees of
    // 5.07.
    double fees = item->m_FullFedTax + item->m_FullSecFee + item->m_FullMiscFee + item->m_FullCommission;
    double adj = item->m_FullExAdjust + item->m_FullBasisAdj;
    return CalcTransAmount(item->m_ActionType, item->m_Quantity, item->m_UnitPrice, fees, adj,
                           item->m_dMulitplyFactor);
  }
  double fees = item->m_FedTax + item->m_SecFee + item->m_MiscFee + item->m_Commission;
  double adj = item->m_ExAdjust + item->m_BasisAdj;
  // The difference is added after the formula, so the multiplier does not scale it: a formula
  // result of 399.99 with a difference of 0.01 gives 400.00.
  return CalcTransAmount(item->m_ActionType, item->m_QuantityUsed, item->m_UnitPrice, fees, adj,
                         item->m_dMulitplyFactor) +
         item->m_TotalDiff;
}
