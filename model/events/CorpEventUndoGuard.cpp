#include "model/events/CorpEventUndoGuard.h"

#include "core/EnumTypes.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"

const char* const kCorpEventTradesUsedRefusal =
    "Cannot delete event.\nA transaction it generated is part of an option Exercise/Assign/Expire, Journal Out or "
    "Mark to Market event.\nDelete that event first.";

bool CorpEventTradesUsedElsewhere(Database& db, int eventId, bool& used) {
  if (eventId < 1) return false;
  const std::string event = std::to_string(eventId);
  const std::string types = std::to_string(GroupTypeQMManagedOption) + ", " +
                            std::to_string(GroupTypeQMManagedJournalOut) + ", " +
                            std::to_string(GroupTypeQMManagedM2M) + ", " + std::to_string(GroupTypeQMManagedCover);
  // Each part joins on one indexed trade column. The lot the event reopened
  // is what others use: as the source of a Journal Out, the covering lot or
  // chosen trade of an exercise or assignment, the lot a mark-to-market or
  // option pair opens.
  const std::string links = " from ca_trans_table c, ";
  const std::string own = " c.event_id = " + event + " and ";
  DBQueryResult rows;
  if (!db.Select("select c.event_id" + links + "event_table e where" + own + "e.trans_id = c.open_trans_id" +
                     " union select c.event_id" + links + "event_table e where" + own +
                     "e.gen_trans_id = c.open_trans_id" +
                     " union select c.event_id" + links + "event_table e where" + own +
                     "e.gen_trans_id = c.close_trans_id" +
                     " union select c.event_id" + links + "grp_table g where" + own +
                     "g.trans_id_open = c.open_trans_id and g.grp_type IN (" + types + ") limit 1",
                 rows, false, false, false))
    return false;
  used = rows.size() > 0;
  return true;
}
