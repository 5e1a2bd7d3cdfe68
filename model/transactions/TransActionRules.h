#pragma once

// Classification of transaction actions.

// The position of a TransAction value: TransPosOpen for the actions that open
// a position, TransPosClose for those that close one, TransPosNull for the
// income, interest, cash and expense entries, and -1 for currency conversion,
// Ignore and any value that is not an action. No action is TransPosBoth.
int TransPosOfAction(int action);
