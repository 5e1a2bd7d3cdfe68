#pragma once

class TransRecord;

// Replaces every cover pair (a covering stock lot paired with the stock trade
// of a covered exercise or assignment) that holds the saved trade by a new
// pair whose item for the trade carries the trade's edited fees and
// adjustments, prorated to the item's quantity. The new groups are inserted
// and the old ones deleted as one unit of the database, and the groupings
// change only after it stands: a failure leaves store and groupings as they
// were and gives false. True also when the trade is in no cover pair.
bool RefreshCoverGroups(TransRecord& trade);
