#include "core/FileUtil.h"

#include <fnmatch.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/Process.h"
#include "platform/ProgramFolder.h"

std::string GetProgramFolder() { return platform::ProgramHome(); }

bool MakeDirectory(const std::string& path) {
  return ::mkdir(platform::NativePath(path).c_str(), 0777) == 0;
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  if (::stat(platform::NativePath(path).c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode);
}

bool FindFileExists(const std::string& path) {
  std::filesystem::path p(platform::NativePath(path));
  std::string pattern = p.filename().string();
  if (pattern.find_first_of("*?") == std::string::npos) {
    std::error_code ec;
    return std::filesystem::exists(p, ec);
  }
  std::filesystem::path dir = p.has_parent_path() ? p.parent_path() : std::filesystem::path(".");
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (fnmatch(pattern.c_str(), entry.path().filename().c_str(), 0) == 0) return true;
  }
  return false;
}

std::string GetDefaultBrowserPath() { return platform::DefaultBrowserProgram(); }

int RunProgram(const std::string& folder, const std::string& program,
               const std::vector<std::string>& arguments) {
  std::string path = platform::NativePath(folder);
  if (!path.empty() && path.back() != '/') path += '/';
  std::vector<std::string> argv{path + program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return platform::RunProcess(argv);
}

namespace {
bool AllOf(const std::string& text, const std::string& allowed) {
  return text.find_first_not_of(allowed) == std::string::npos;
}
}  // namespace

bool IsValidAmountText(std::string& text, bool negativeAllowed) {
  if (text.empty()) text = "$0.00";
  size_t dollar = text.find('$');
  if (dollar != std::string::npos) text.erase(0, dollar + 1);
  return AllOf(text, negativeAllowed ? "0123456789.,-" : "0123456789.,");
}

bool IsValidPercentText(std::string& text) {
  if (text.empty()) text = "0.00%";
  size_t pct = text.find('%');
  if (pct != std::string::npos) text.erase(pct);
  return AllOf(text, "0123456789.,");
}

bool IsNumericText(const std::string& text, bool negativeAllowed) {
  return text.empty() || AllOf(text, negativeAllowed ? "0123456789.,-" : "0123456789.,");
}
