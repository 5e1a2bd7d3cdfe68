#include "platform/MimeDefaults.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "platform/Process.h"

namespace platform {

namespace {

const char* const kDefaultSection = "[Default Applications]";

// The folder the variable names, else the fallback under the home; empty
// when neither is an absolute path (no home: nothing is read or written).
std::string XdgFolder(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  if (value && *value == '/') return value;
  const char* home = std::getenv("HOME");
  if (!home || *home != '/') return std::string();
  std::string folder = home;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder == "/") return std::string();
  return folder + "/" + fallback;
}

// The folder's path joined with a name; empty for an empty folder.
std::string Under(const std::string& folder, const std::string& name) {
  return folder.empty() ? std::string() : folder + "/" + name;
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
// never sees half a file. A file that is a symbolic link (a list kept with
// the user's other settings and linked here) is written where the link
// leads; the link stays. False for no path.
bool WriteWhole(const std::string& given, const std::string& text) {
  if (given.empty() || given[0] != '/') return false;
  std::error_code error;
  std::string path = given;
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(given, error))) {
    const std::filesystem::path target = std::filesystem::weakly_canonical(given, error);
    if (error || target.empty()) return false;
    path = target.string();
  }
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
  if (MimeAppsListPath().empty()) return false;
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

std::string MimeAppsListPath() { return Under(XdgFolder("XDG_CONFIG_HOME", ".config"), "mimeapps.list"); }

std::string UserApplicationsFolder() { return Under(XdgFolder("XDG_DATA_HOME", ".local/share"), "applications"); }

std::string UserMimePackagesFolder() { return Under(XdgFolder("XDG_DATA_HOME", ".local/share"), "mime/packages"); }

std::string DesktopExecArgument(const std::string& text) {
  // The quoting rule of the Exec key: the argument in double quotes, with
  // '"', '`', '$' and '\' escaped by a backslash; a literal '%' doubled.
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  // Then the escapes of a string value, which a reader undoes first: every
  // backslash doubled, and the line ends and tab as their escapes.
  std::string value;
  for (const char c : quoted) {
    switch (c) {
      case '\\': value += "\\\\"; break;
      case '\n': value += "\\n"; break;
      case '\r': value += "\\r"; break;
      case '\t': value += "\\t"; break;
      default: value += c;
    }
  }
  return value;
}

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
  if (programPath.empty() || UserApplicationsFolder().empty()) return false;
  const std::string text = "[Desktop Entry]\nType=Application\nName=" + name +
                           "\nExec=" + DesktopExecArgument(programPath) + " %f\nMimeType=" + types +
                           "\nNoDisplay=true\n";
  return WriteWhole(UserApplicationsFolder() + "/" + desktopId, text);
}

bool AddMimeType(const std::string& packageName, const std::string& mimeType, const std::string& comment,
                 const std::string& extension) {
  if (UserMimePackagesFolder().empty()) return false;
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

namespace {

// The text of a regular file; false for anything else (a folder in its
// place included).
bool ReadWhole(const std::string& path, std::string& text) {
  text.clear();
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  try {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
  } catch (const std::exception&) {
    text.clear();
    return false;
  }
}

void RebuildMimeDatabase(const std::string& folder) {
  const std::string tool = FindProgram("update-mime-database");
  if (tool.empty() || folder.empty()) return;
  ProcessOptions options;
  options.discardOutput = true;
  RunProcess({tool, folder}, options);
}

}  // namespace

void DesktopFilesSnapshot::Take(const std::string& desktopId, const std::string& packageName) {
  m_files.clear();
  m_newFolders.clear();
  m_databaseFolder.clear();
  m_packagePath.clear();
  std::error_code error;
  const std::string dataFolder = XdgFolder("XDG_DATA_HOME", ".local/share");
  if (!dataFolder.empty()) {
    m_databaseFolder = dataFolder + "/mime";
    m_databaseExisted = std::filesystem::exists(m_databaseFolder, error);
  }
  m_packagePath = Under(UserMimePackagesFolder(), packageName + ".xml");
  for (const std::string& path : {MimeAppsListPath(), Under(UserApplicationsFolder(), desktopId), m_packagePath}) {
    if (path.empty()) continue;
    File file;
    // A list that is a link is written where it leads: that file is the one
    // to put back.
    file.path = path;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(path, error))) {
      const std::filesystem::path target = std::filesystem::weakly_canonical(path, error);
      if (!error && !target.empty()) file.path = target.string();
    }
    file.existed = std::filesystem::exists(std::filesystem::symlink_status(file.path, error));
    // Something that is no file in its place is never written over: there
    // is nothing to put back.
    if (file.existed && !ReadWhole(file.path, file.text)) continue;
    m_files.push_back(file);
    // The folders that writing it would create.
    for (std::filesystem::path folder = std::filesystem::path(file.path).parent_path();
         !folder.empty() && folder != folder.root_path() && !std::filesystem::exists(folder, error);
         folder = folder.parent_path())
      if (std::find(m_newFolders.begin(), m_newFolders.end(), folder.string()) == m_newFolders.end())
        m_newFolders.push_back(folder.string());
  }
  // Deepest first, so that a folder is empty before its parent is tried.
  std::sort(m_newFolders.begin(), m_newFolders.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
}

bool DesktopFilesSnapshot::Restore(std::vector<std::string>& stayed) const {
  const std::size_t before = stayed.size();
  bool packageChanged = false;
  std::error_code error;
  for (const File& file : m_files) {
    std::string now;
    const bool there = std::filesystem::exists(std::filesystem::symlink_status(file.path, error));
    if (there == file.existed && (!there || (ReadWhole(file.path, now) && now == file.text))) continue;
    if (file.path == m_packagePath) packageChanged = true;
    bool back = false;
    if (file.existed) {
      back = WriteWhole(file.path, file.text);
    } else {
      std::filesystem::remove(file.path, error);
      back = !error && !std::filesystem::exists(std::filesystem::symlink_status(file.path, error));
    }
    if (!back) stayed.push_back(file.path);
  }
  // The database folder the change created holds only what the database
  // tool built; a database that was there is built again from the packages
  // as they were.
  if (!m_databaseFolder.empty() && !m_databaseExisted && std::filesystem::exists(m_databaseFolder, error)) {
    std::filesystem::remove_all(m_databaseFolder, error);
    if (error || std::filesystem::exists(m_databaseFolder, error)) stayed.push_back(m_databaseFolder);
  } else if (packageChanged && m_databaseExisted) {
    RebuildMimeDatabase(m_databaseFolder);
  }
  for (const std::string& folder : m_newFolders) {
    if (!std::filesystem::exists(folder, error)) continue;
    if (std::filesystem::is_empty(folder, error) && !error) std::filesystem::remove(folder, error);
  }
  return stayed.size() == before;
}

}  // namespace platform
