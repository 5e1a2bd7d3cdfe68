#include "platform/MimeDefaults.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/Process.h"

namespace platform {

namespace {

const char* const kDefaultSection = "[Default Applications]";

std::string XdgFolder(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  if (value && *value == '/') return value;
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/" + fallback;
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Writes the text beside the file and moves it over the file, so a reader
// never sees half a file.
bool WriteWhole(const std::string& path, const std::string& text) {
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  const std::string temporary = path + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << text;
    out.flush();
    if (!out) return false;
  }
  std::filesystem::rename(temporary, path, error);
  if (error) std::filesystem::remove(temporary, error);
  return !error;
}

std::vector<std::string> SplitIds(const std::string& text) {
  std::vector<std::string> ids;
  std::stringstream in(text);
  std::string id;
  while (std::getline(in, id, ';'))
    if (!id.empty()) ids.push_back(id);
  return ids;
}

// Changes the ids of the type in the default section through edit, which
// gets the current ids; an empty result removes the line.
template <class Edit>
bool EditDefaults(const std::string& mimeType, Edit edit) {
  std::vector<std::string> lines = ReadLines(MimeAppsListPath());
  std::size_t section = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == kDefaultSection) section = i;
  if (section == lines.size()) {
    lines.push_back(kDefaultSection);
    section = lines.size() - 1;
  }
  std::size_t end = section + 1;
  while (end < lines.size() && !(lines[end].size() > 0 && lines[end][0] == '[')) ++end;
  const std::string key = mimeType + "=";
  std::size_t found = end;
  for (std::size_t i = section + 1; i < end; ++i)
    if (lines[i].compare(0, key.size(), key) == 0) found = i;
  std::vector<std::string> ids = found < end ? SplitIds(lines[found].substr(key.size())) : std::vector<std::string>();
  edit(ids);
  std::string line = key;
  for (const std::string& id : ids) line += id + ";";
  if (ids.empty()) {
    if (found < end) lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(found));
  } else if (found < end) {
    lines[found] = line;
  } else {
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(end), line);
  }
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return WriteWhole(MimeAppsListPath(), text);
}

}  // namespace

std::string MimeAppsListPath() { return XdgFolder("XDG_CONFIG_HOME", ".config") + "/mimeapps.list"; }

std::string UserApplicationsFolder() { return XdgFolder("XDG_DATA_HOME", ".local/share") + "/applications"; }

std::string UserMimePackagesFolder() { return XdgFolder("XDG_DATA_HOME", ".local/share") + "/mime/packages"; }

std::string GetDefaultApplication(const std::string& mimeType) {
  const std::vector<std::string> lines = ReadLines(MimeAppsListPath());
  bool inSection = false;
  const std::string key = mimeType + "=";
  for (const std::string& line : lines) {
    if (!line.empty() && line[0] == '[') inSection = line == kDefaultSection;
    if (inSection && line.compare(0, key.size(), key) == 0) {
      const std::vector<std::string> ids = SplitIds(line.substr(key.size()));
      return ids.empty() ? std::string() : ids.front();
    }
  }
  return std::string();
}

bool SetDefaultApplication(const std::string& mimeType, const std::string& desktopId) {
  return EditDefaults(mimeType, [&](std::vector<std::string>& ids) {
    std::vector<std::string> kept{desktopId};
    for (const std::string& id : ids)
      if (id != desktopId) kept.push_back(id);
    ids.swap(kept);
  });
}

bool RemoveDefaultApplication(const std::string& mimeType, const std::string& desktopId) {
  return EditDefaults(mimeType, [&](std::vector<std::string>& ids) {
    std::vector<std::string> kept;
    for (const std::string& id : ids)
      if (id != desktopId) kept.push_back(id);
    ids.swap(kept);
  });
}

bool WriteDesktopEntry(const std::string& desktopId, const std::string& name, const std::string& programPath,
                       const std::vector<std::string>& mimeTypes) {
  std::string types;
  for (const std::string& type : mimeTypes) types += type + ";";
  const std::string text = "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=\"" + programPath +
                           "\" %f\nMimeType=" + types + "\nNoDisplay=true\n";
  return WriteWhole(UserApplicationsFolder() + "/" + desktopId, text);
}

bool AddMimeType(const std::string& packageName, const std::string& mimeType, const std::string& comment,
                 const std::string& extension) {
  const std::string path = UserMimePackagesFolder() + "/" + packageName + ".xml";
  // The package keeps one block per type; the type's old block goes.
  std::vector<std::string> blocks;
  std::string block;
  for (const std::string& line : ReadLines(path)) {
    if (line.find("<mime-type ") != std::string::npos) block.clear();
    if (!block.empty() || line.find("<mime-type ") != std::string::npos) block += line + "\n";
    if (line.find("</mime-type>") != std::string::npos) {
      if (block.find("type=\"" + mimeType + "\"") == std::string::npos) blocks.push_back(block);
      block.clear();
    }
  }
  blocks.push_back("  <mime-type type=\"" + mimeType + "\">\n    <comment>" + comment +
                   "</comment>\n    <glob pattern=\"*" + extension + "\"/>\n  </mime-type>\n");
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<mime-info "
      "xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  for (const std::string& b : blocks) text += b;
  text += "</mime-info>\n";
  if (!WriteWhole(path, text)) return false;
  const std::string tool = FindProgram("update-mime-database");
  if (!tool.empty()) {
    ProcessOptions options;
    options.discardOutput = true;
    RunProcess({tool, XdgFolder("XDG_DATA_HOME", ".local/share") + "/mime"}, options);
  }
  return true;
}

}  // namespace platform
