#pragma once
#include <functional>
#include <string>

#include "core/HDateTime.h"

class GDateCell;
struct HReportCriteria;

// What the screen views share in following the program's selection (the
// report criteria) with their selectors.

// Changes the program's report criteria.
void StoreCriteria(const std::function<void(HReportCriteria&)>& change);

// Keeps a From and a To picker in order after one of them moved: when To is
// before From, the other picker takes the moved one's day at 00:00:00 and,
// when the user moved it (byUser), the status bar of the pickers' main
// window says so until either date changes or the pickers are hidden. The
// dates the pickers then hold; false when either holds none.
bool KeepRangeInOrder(GDateCell& from, GDateCell& to, bool fromMoved, bool byUser, COleDateTime& fromOut,
                      COleDateTime& toOut);

// Sets a picker to a remembered date (one that is not valid counts as now);
// false when it showed that date already.
bool FollowDate(GDateCell& cell, const COleDateTime& wanted);

// The entry a selector shows for a remembered text: the one found, else the
// first; -1 when the selector is empty.
int FoundOrFirst(int found, int count);

// The transaction and report currencies of an account (an account id, or a
// selector of several); both the first currency ("USD") when the account has
// none.
void SetAccountCurrencies(const std::string& accountId);
