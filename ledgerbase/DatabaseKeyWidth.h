#pragma once

class Database;

// A home made when symbol names were stored in fixed width (CHAR) is brought
// to the current tables once, at start: when any symbol-name column of the
// database is still in fixed width, the database is made again with the
// current tables (Database::ReCreateDB, which leaves the old one in place
// until the new one is complete) and every row of every table is copied
// into it by the server, table by table. True when there was nothing to
// convert or the conversion is done.
bool ConvertFixedWidthKeys(Database& db);
