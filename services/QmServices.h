#pragma once
// The five functions of the services library. The library hides every other
// symbol; the program reaches it only through these.
//
// Every function runs on the caller's thread, reports its outcome as a bool
// and throws nothing.
#include <map>
#include <string>
#include <vector>

#if defined(QMSERVICES_BUILD)
#define QMSERVICES_API __attribute__((visibility("default")))
#else
#define QMSERVICES_API
#endif

// Progress of a long export: a status text and a value; the result is not
// used. May be null. ImportFile reports its step and the rows done in it at
// least once a second; it may hold a database transaction meanwhile, so the
// callback must not wait for another thread. (x86-64 has one calling convention, so the program and
// the library always agree on it.)
typedef bool (*ProgressCallback)(std::string text, int value);

namespace QmServices {

// Brings the symbol table up to date from the security-master service at the
// given address.
QMSERVICES_API bool UpdateSymbols(std::string smUrl, ProgressCallback progress);

// True when the file is one of the broker layouts the library imports (its
// header among its first 25 lines). Writes no file.
QMSERVICES_API bool CanImportFile(const std::string& file);

// Imports a broker file into the account, writing its log into the log folder
// (created when missing): the symbols the database does not hold yet and
// every transaction of the file, in one database transaction.
QMSERVICES_API bool ImportFile(const std::string& file, const std::string& logFolder, const std::string& acctId,
                               const std::string& acctName, ProgressCallback progress);

// Re-times the same-day trades among the given transactions.
QMSERVICES_API bool ApplySmartTime(const std::vector<std::string>& transIds, ProgressCallback progress);

// Expires the given option trades (transaction id -> quantity text).
QMSERVICES_API bool ExpireOptions(const std::map<std::string, std::string>& quantities, ProgressCallback progress);

}  // namespace QmServices
