#pragma once
#include <ostream>
#include <string>

#include "core/HDateTime.h"
#include "core/SlabHeap.h"

// One transaction as one side (opening or closing) of a gain/loss pair: the
// whole transaction's quantity, fees and adjustments (the "Full" members)
// beside the part of them allocated to the pair that owns the item, with the
// effective unit price, holding-period class and washed quantity of that
// part. Items live on the heap; the owning pair deletes them.
class HTranItem {
 public:
  // Made by the hundred thousand with the pairs of a grouping.
  QM_SLAB_HEAP_OBJECTS(HTranItem);

  // Every member from its argument; m_Type follows from the action. Note the
  // order of the fees: the allocated SEC fee before the allocated
  // miscellaneous fee, but the "Full" miscellaneous fee before the "Full" SEC
  // fee.
  HTranItem(const std::string& id, int symType, PackedTime tradeDate, PackedTime journalDate, int actionType,
            int transPos, int held, double unitPrice, double ceUnitPrice, double fullCommission, double commission,
            double secFee, double miscFee, double fedTax, double basisAdj, double exAdjust, double total,
            double quantity, double quantityAvail, double quantityUsed, const std::string& account,
            const std::string& equity, const std::string& acctId, double fullMiscFee, double fullSecFee,
            double fullFedTax, double fullBasisAdj, double fullExAdjust, double multiplyFactor, double quantityWashed,
            double fx);
  // Empty texts, numbers and dates 0; used by Clone.
  HTranItem();
  virtual ~HTranItem();
  HTranItem(const HTranItem&) = default;
  HTranItem& operator=(const HTranItem&) = default;

  // A new heap item with every member copied, both dates included. The caller
  // owns it.
  HTranItem* Clone() const;

  // Writes the item as 32 lines: an opening tag indented by depth tabs, one
  // line per member indented one tab further ("<m_Name type="kind">value
  // </m_Name>"), and the closing tag. Texts are written as they are, numbers
  // through the stream's own formatting; the dates are not written.
  void dump(std::ostream& out, int depth) const;

  std::string m_Id;              // trans_id as decimal text
  int m_Type;                    // TransType of m_ActionType, -1 for actions without one
  double m_UnitPrice;            // the trade's unit price
  double m_CEUnitPrice;          // effective unit price of the allocated part
  std::string m_Account;         // account name
  int m_Held;                    // HeldType of the allocated part
  double m_Quantity;             // the transaction's whole quantity
  double m_QuantityUsed;         // the part allocated to the owning pair
  double m_FullCommission;
  double m_FullMiscFee;
  double m_FullSecFee;
  double m_FullFedTax;
  double m_FullBasisAdj;
  double m_FullExAdjust;
  double m_Commission;           // commission allocated to m_QuantityUsed
  double m_QuantityWashed;       // part of the allocation covered by wash sales
  double m_Total;
  PackedTime m_TradeDate;
  int m_ActionType;              // TransAction
  int m_TransPos;                // TransPos
  int m_SymType;                 // SecurityType
  double m_QuantityAvail;        // quantity still free after the match that built the item
  double m_MiscFee;              // allocated fees and adjustments
  double m_SecFee;
  double m_FedTax;
  double m_BasisAdj;
  double m_ExAdjust;
  std::string m_strEquity;       // the symbol
  std::string m_strAcctId;       // acct_id as decimal text
  double m_dMulitplyFactor;      // value multiplier per unit
  double m_dFX;                  // currency rate
  PackedTime m_JournalDate;
  // The allocated part's share of the stored total less its amount by the
  // formula (TradePartAmount): a broker's own rounding or charges the
  // statement does not list, and the cents that make the parts of one trade
  // add up to its total. 0 where the stored total agrees with the formula
  // and in every item the program generates. Not dumped.
  double m_TotalDiff = 0.0;
};

// The amount of the item: with full, the whole transaction by the amount
// formula (m_Quantity and the "Full" fees and adjustments); otherwise the
// allocated part, by the formula over m_QuantityUsed and the allocated fees
// and adjustments plus m_TotalDiff, so the part's share of the stored total.
// The price is m_UnitPrice and the multiplier m_dMulitplyFactor. 0.0 for a
// null item.
double CalcTranItemAmount(const HTranItem* item, bool full);
