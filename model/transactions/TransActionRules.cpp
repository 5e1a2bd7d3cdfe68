#include "model/transactions/TransActionRules.h"

#include "core/EnumTypes.h"

int TransPosOfAction(int action) {
  switch (action) {
    case TransActionBuy:
    case TransActionBuyReinvest:
    case TransActionShortSale:
    case TransActionBuyCall:
    case TransActionBuyPut:
    case TransActionSaleCallToOpen:
    case TransActionSalePutToOpen:
    case TransActionJournalIn:
      return TransPosOpen;

    case TransActionSale:
    case TransActionBuyToCover:
    case TransActionSaleCall:
    case TransActionSalePut:
    case TransActionBuyCallToClose:
    case TransActionBuyPutToClose:
    case TransActionExerciseCall:
    case TransActionExercisePut:
    case TransActionAssignCall:
    case TransActionAssignPut:
    case TransActionExpireBuyCall:
    case TransActionExpireSaleCallOpen:
    case TransActionExpireBuyPut:
    case TransActionExpireSalePutOpen:
    case TransActionJournalOut:
    case TransActionCashReturned:
    // The reminders and the one-word event actions close.
    case TransActionPutAssignRemind:
    case TransActionCallAssignRemind:
    case TransActionPutExerciseRemind:
    case TransActionCallExerciseRemind:
    case TransActionPutExpireRemind:
    case TransActionCallExpireRemind:
    case TransActionJournalInRemind:
    case TransActionJournalOutRemind:
    case TransActionExerciseRemind:
    case TransActionAssignRemind:
    case TransActionExpireRemind:
    case TransActionAutoExerciseCall:
    case TransActionAutoExercisePut:
    case TransActionAutoAssignCall:
    case TransActionAutoAssignPut:
      return TransPosClose;

    case TransActionIncomeInterest:
    case TransActionIncomeCapGainLT:
    case TransActionIncomeCapGainST:
    case TransActionIncomeDiv:
    case TransActionIncomeMisc:
    case TransActionBondInterest:
    case TransActionInterestCapGainLT:
    case TransActionInterestCapGainST:
    case TransActionInterestDiv:
    case TransActionInterestMisc:
    case TransActionCash:
    case TransActionOtherInterest:
    case TransActionMisc:
    case TransActionInvExpense:
    case TransActionMarginInterest:
    case TransActionRetOfCapRemind:
      return TransPosNull;

    default:  // currency conversion, Ignore, and anything out of range
      return -1;
  }
}
