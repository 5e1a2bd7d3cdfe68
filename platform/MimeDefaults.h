#pragma once
#include <string>
#include <vector>

namespace platform {

// The desktop's choice of the application that opens a file type, as the
// freedesktop.org conventions keep it for the user:
// - the user's MIME applications list, $XDG_CONFIG_HOME/mimeapps.list
//   (~/.config when the variable is unset), whose section
//   "[Default Applications]" holds lines "type/subtype=id.desktop;...", the
//   first id being the default;
// - desktop entries, $XDG_DATA_HOME/applications/<id> (~/.local/share when
//   unset), which name the program and the types it opens;
// - MIME packages, $XDG_DATA_HOME/mime/packages/<name>.xml, which tie file
//   name patterns to types the system does not know.
// Nothing here fails on a missing file or folder: it is created when written.
// Without a home (HOME unset or not an absolute path, and no variable naming
// the folder) the paths are empty and nothing is written. A file that is a
// symbolic link is written where the link leads; the link stays.
std::string MimeAppsListPath();
std::string UserApplicationsFolder();
std::string UserMimePackagesFolder();

// The first id the user's list names as default of the type; empty when none.
std::string GetDefaultApplication(const std::string& mimeType);
// Makes the id the first default of the type (other ids stay behind it);
// false when the list cannot be written.
bool SetDefaultApplication(const std::string& mimeType, const std::string& desktopId);
// Takes the id out of the type's defaults (the line goes when no id is left);
// false when the list cannot be written.
bool RemoveDefaultApplication(const std::string& mimeType, const std::string& desktopId);

// The text as one argument of a desktop entry's Exec value: quoted, with
// '"', '`', '$' and '\' escaped by a backslash and '%' written as "%%", then
// escaped as a string value (each backslash doubled; line ends and tabs as
// "\n", "\r", "\t").
std::string DesktopExecArgument(const std::string& text);

// Writes the desktop entry of a program that opens files of the types: its
// name, the program path as an Exec argument (DesktopExecArgument) followed
// by "%f", and the types. False when it cannot be written.
bool WriteDesktopEntry(const std::string& desktopId, const std::string& name, const std::string& programPath,
                       const std::vector<std::string>& mimeTypes);
// Adds (or replaces) in the user's MIME package of that name the type with
// its comment and the file name pattern "*" + extension, then asks the
// desktop to read its packages again when its tool is installed. False when
// the package cannot be written.
bool AddMimeType(const std::string& packageName, const std::string& mimeType, const std::string& comment,
                 const std::string& extension);

// The user's desktop files that registering the program's file types may
// write: the MIME applications list, the program's desktop entry, its MIME
// package and the MIME database the desktop builds from the packages. Taken
// before a change, Restore puts them back as they were.
class DesktopFilesSnapshot {
 public:
  // Records the files as they are now (their text, or that they are not
  // there) and which of their folders are not there.
  void Take(const std::string& desktopId, const std::string& packageName);
  // Writes each recorded file back as it was, or removes it when it was not
  // there; removes the folders the change created (the MIME database folder
  // with everything in it, the others when they are empty) and, when the
  // package changed and the database folder was there, has the database
  // built again. Appends what could not be put back (a path) to stayed;
  // true when nothing stayed. Nothing when nothing was taken.
  bool Restore(std::vector<std::string>& stayed) const;

 private:
  struct File {
    std::string path;
    bool existed = false;
    std::string text;
  };
  std::vector<File> m_files;
  // Folders that were not there, deepest first.
  std::vector<std::string> m_newFolders;
  std::string m_databaseFolder;
  bool m_databaseExisted = false;
  std::string m_packagePath;
};

}  // namespace platform
