#pragma once
#include <string>

#include "convert/ConvertExport.h"

class HTag;

// The converter of one data set of the previous major version of the program
// (a ".bk" database file, the ".bk2" grouping file beside it and the broker
// list file) into the tables of the current one. The data manager builds one
// on its stack, asks it for the converted data and destroys it. It runs on the
// calling thread, shows the import-location dialog through the installed page
// host and its messages through the platform's message interface; only one
// conversion may run at a time in the process.
class QM_CONVERT_API ImpSingleUData {
 public:
  ImpSingleUData();
  ImpSingleUData(const ImpSingleUData&);
  ImpSingleUData& operator=(const ImpSingleUData&);
  virtual ~ImpSingleUData();

  // A new "tables" tree (the caller owns it): "table" children named
  // broker_table, accts_table, sym_table, trans_table and, when the grouping
  // file was found, grp_table, each holding its rows as "element" children
  // with the columns as attributes. Null when the user cancels or the
  // conversion fails; then nothing of it is returned.
  HTag* getOldAsNewDB();

  // Why the last conversion of the library failed to read a file: the file's
  // name and what was wrong with it (damaged, wrong passphrase, not a data
  // file of the previous version). Empty after a conversion that succeeded,
  // was cancelled or failed otherwise (its message was shown then).
  static std::string GetLastFailure();
};
