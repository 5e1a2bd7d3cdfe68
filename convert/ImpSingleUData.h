#pragma once

#include "convert/ConvertExport.h"

class HTag;

// The converter of one data set of the previous major version of the program
// into the tables of the current one. The data manager builds one, asks it for
// the converted data and destroys it.
class QM_CONVERT_API ImpSingleUData {
 public:
  ImpSingleUData();
  virtual ~ImpSingleUData();
  ImpSingleUData(const ImpSingleUData&) = delete;
  ImpSingleUData& operator=(const ImpSingleUData&) = delete;

  // A new tree whose "table" children carry a "name" attribute naming a
  // current table and hold that table's rows as "element" children with the
  // columns as attributes; the caller owns it. Null when the user cancels or
  // the conversion fails.
  //
  // The reader of the previous version's data files is not part of this
  // library yet, so for now every conversion fails: the result is always null.
  HTag* getOldAsNewDB();
};
