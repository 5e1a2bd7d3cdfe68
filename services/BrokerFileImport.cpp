/*
 * Runs a FileImporter while the shared ServiceLogger is held. The check takes the logger with an
 * empty path and builds an importer without an account. The import derives a log path from folder,
 * account name and start time, writes the header lines through the logger, then passes the account
 * id and progress callback to the importer. Both paths release the logger before returning the
 * importer's verdict.
 */
#include "services/BrokerFileImport.h"

#include <ctime>
#include <filesystem>

#include "platform/ProgramFolder.h"
#include "services/FileImporter.h"
#include "services/ServiceLogger.h"

namespace {

const char* const kLoggerName = "FileImporter";

// The local time as "%Y%m%d_%H%M%S".
std::string StartStamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y%m%d_%H%M%S", &local);
  return buffer;
}

// The account name as a part of a file name that cannot leave its folder.
std::string SafeFileNamePart(const std::string& name) {
  std::string out = name;
  // Dots are replaced only until the first other character, so "../a.b" becomes "___a.b" and keeps
  // its inner dot.
  bool leading = true;
  for (char& c : out) {
    if (leading && c == '.') {
      c = '_';
      continue;
    }
    leading = false;
    if (c == '/' || c == '\\' || c == '\0') c = '_';
  }
  return out;
}

}  // namespace

std::string ImportLogPath(const std::string& logFolder, const std::string& acctName, const std::string& stamp) {
  return platform::NativePath(logFolder) + SafeFileNamePart(acctName) + "-" + stamp + ".log";
}

bool CanImportBrokerFile(const std::string& file) {
  ServiceLogger::Instance("", kLoggerName);
  bool result = false;
  {
    // The block ends the importer's life before the logger is released.
    FileImporter importer("");
    result = importer.CanImport(file);
  }
  ServiceLogger::Release();
  return result;
}

bool ImportBrokerFile(const std::string& file, const std::string& logFolder, const std::string& acctId,
                      const std::string& acctName, ProgressCallback progress) {
  std::string path;
  if (!logFolder.empty()) {
    path = ImportLogPath(logFolder, acctName, StartStamp());
    // With the error_code overload a folder that cannot be created does not throw, and the import
    // goes on.
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, error);
  }
  ServiceLogger* log = ServiceLogger::Instance(path, kLoggerName);
  log->Info("QMPro Account Name: " + acctName);
  log->Info("Account ID: " + acctId);
  log->Info("Import Filename: " + file);
  log->BlankLine();

  bool ok = false;
  {
    FileImporter importer(acctId);
    importer.SetProgress(progress);
    ok = importer.Import(file);
    // The result line has to precede Release, which gives up the instance that log points to.
    log->Info(ok ? "File Import SUCCESSFUL" : "File Import FAILED");
    ServiceLogger::Release();
  }
  return ok;
}
