/*
 * Thin helpers over the platform layer for folders, file lookup, starting programs and checking
 * typed numbers. Paths go through platform::NativePath before they reach the file system. The
 * number checks delegate to NumberText and differ in the rule they pass; the amount and percent
 * checks also normalise the caller's text.
 */
#include "core/FileUtil.h"

#include <fnmatch.h>
#include <sys/stat.h>

#include <filesystem>

#include "core/NumberText.h"
#include "platform/Process.h"
#include "platform/ProgramFolder.h"

std::string GetProgramFolder() { return platform::ProgramHome(); }

bool MakeDirectory(const std::string& path) {
  // Creates the last component only, so the parent must exist; an existing folder gives false. The
  // process umask reduces 0777.
  return ::mkdir(platform::NativePath(path).c_str(), 0777) == 0;
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  // stat follows symbolic links, so a link to a folder counts as one.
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
  // A folder that cannot be opened yields an empty iteration, hence false.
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
  // An empty folder adds no '/', which would otherwise turn the program into a root path.
  if (!path.empty() && path.back() != '/') path += '/';
  std::vector<std::string> argv{path + program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return platform::RunProcess(argv);
}

bool IsValidAmountText(std::string& text, bool negativeAllowed) {
  // A rejected text returns before the rewrite, so the user's input stays as typed.
  if (NumberText::Read(text, NumberText::Money(negativeAllowed)) != NumberText::Fault::kNone) return false;
  text = NumberText::Plain(text);
  if (text.empty()) text = "0.00";
  return true;
}

bool IsValidPercentText(std::string& text) {
  if (NumberText::Read(text, NumberText::Percent(false)) != NumberText::Fault::kNone) return false;
  text = NumberText::Plain(text);
  if (text.empty()) text = "0.00";
  return true;
}

bool IsNumericText(const std::string& text, bool negativeAllowed) {
  return NumberText::Read(text, NumberText::Bare(negativeAllowed)) == NumberText::Fault::kNone;
}
