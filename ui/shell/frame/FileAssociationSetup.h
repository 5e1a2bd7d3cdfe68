#pragma once

class ISettings;

// The program's file-type association as the shell sets it up: the
// association reads and writes "ask_file_association" in the program's
// running settings (written back to the settings file at exit), and the
// question "Associate <extension> Files" is shown through its form.
namespace fileassociationsetup {

// settings: the program's (not owned; null leaves the settings file in use).
void Install(ISettings* settings);
void Remove();

}  // namespace fileassociationsetup
