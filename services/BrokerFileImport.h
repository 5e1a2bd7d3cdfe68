#pragma once
// The bodies of the two broker-file exports, CanImportFile and ImportFile:
// each creates the import log, runs a FileImporter and releases the log.
#include <string>

#include "services/QmServices.h"

// True when the file can be read and one of the broker layouts recognises
// its header. Writes no file.
bool CanImportBrokerFile(const std::string& file);

// Imports the file into the account, writing the log
// logFolder + account name + "-" + start time ("%Y%m%d_%H%M%S") + ".log";
// the folder and its parents are created first. The account name enters the
// file name with "/", "\", NUL and leading dots replaced by "_", so the log
// stays in the log folder. With an empty log folder no log is written. A log
// that cannot be opened is no error.
bool ImportBrokerFile(const std::string& file, const std::string& logFolder, const std::string& acctId,
                      const std::string& acctName, ProgressCallback progress);

// The log's path for the account name and stamp, as above.
std::string ImportLogPath(const std::string& logFolder, const std::string& acctName, const std::string& stamp);
