#pragma once
#include <set>
#include <string>

class Database;

// The identity of a database: a random text made once, the first time a
// file that must know where it came from (a tax archive) is written, and
// kept with the program's own preference keys (pref_table, a row the
// program's key list never uses, named "home identity", the identity its
// description). A home whose database has none has never
// written such a file.
//
// Read: true with the identity ("" when there is none yet); false when it
// cannot be read. Make: the identity, made and stored first when there is
// none; false when it cannot be read or stored.
bool ReadHomeIdentity(Database& db, std::string& identity);
bool MakeHomeIdentity(Database& db, std::string& identity);
// Whether the text is an identity as Make makes them (hexadecimal digits
// only, 1 to 64 of them): a text read from a file is taken only then.
bool IsHomeIdentity(const std::string& identity);
// The database takes the identity of the data it was loaded from (a full
// backup opened: the same data, moved). False when the text is no
// identity or it cannot be stored.
bool AdoptHomeIdentity(Database& db, const std::string& identity);

// The data a home holds may have come from other databases too (a client's
// backup appended): the identities of those are kept beside its own, so
// that an archive written there is known here as this data's own.
//
// Read: the home's own identity and those it took (empty when it has none);
// false when they cannot be read.
bool ReadDataIdentities(Database& db, std::set<std::string>& identities);
// The home takes the identity of data brought into it: as its own when it
// has none, else beside its own. An identity it knows already changes
// nothing. False when the text is no identity or it cannot be stored.
bool TakeDataIdentity(Database& db, const std::string& identity);
// The identities the home took, as one text of identities separated by
// blanks (as a backup names them); "" when it took none. False when they
// cannot be read.
bool ReadTakenIdentities(Database& db, std::string& text);
// The name of the preference rows that hold the identities taken.
const char* TakenIdentityName();
