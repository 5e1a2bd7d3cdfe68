#pragma once
#include <string>

class HTag;

// What a trade knows of the archive trade it stands for (its restored-from
// mark): the id that trade had (trans_restored_from) and the identity of
// the database that gave the id (trans_restored_home; none where it is this
// home's own, HomeIdentity.h). Ids of two databases are two numberings: a
// mark is one trade only with the numbering it is in, so data moved from
// another home (a client's backup appended) and files written elsewhere
// never take one trade for another of the same id.

// Names every trade of an archive's trade table by the archive trade it
// stands for, in this home's terms: the trade it was restored from, with
// the numbering it carries or else the file's (the database the file names),
// or else itself in the file's numbering. A numbering that is this home's
// own is named by none. An old file that names no database is taken as
// this home's. The table is marked as named, and named once. False when
// the home's identity cannot be read.
bool NameArchiveTradesHere(HTag* tree);
// Whether the tree's trades were named here as written in this home (or in
// an old file that names none): ids of the file are ids of this home.
bool ArchiveWrittenHere(const HTag& trades);
// A key of the archive trade a mark names: the numbering (none for this
// home's own, or the home's own identity, own) and the id.
std::string MarkKey(const std::string& home, const std::string& own, const std::string& id);
// The condition that a stored trade's mark is in the numbering (none: this
// home's own, own) for a where clause.
std::string MarkHomeCondition(const std::string& home, const std::string& own);

// Readies the trades of a backup appended into this home (the tree names
// the database it was written from, home): their marks get new ids as the
// trades do not, so each keeps the numbering it is in, named: the backup's
// database's where it carried none, none where that is this home's (own).
void NameAppendedMarks(HTag* trades, const std::string& home, const std::string& own);
