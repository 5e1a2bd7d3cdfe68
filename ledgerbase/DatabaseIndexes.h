#pragma once

class Database;

// Indexes the tables gained after homes were made with them: a home made
// before gets each one that is missing once, at start (the server builds it
// in place; the rows are unchanged). True when every one is there.
bool AddLaterIndexes(Database& db);
