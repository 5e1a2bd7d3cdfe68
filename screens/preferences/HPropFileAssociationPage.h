#pragma once
#include <array>
#include <string>
#include <vector>

#include "screens/preferences/HPreferencePage.h"

// The "Associated File Types" page: for each import file extension whether
// the program keeps it associated (Import), asks before importing such a file
// (Test) or never asks (Ignore). Applying makes the desktop agree at once and
// stores the packed states (FileAssociation).
class HPropFileAssociationPage : public HPreferencePage {
 public:
  // Check columns: 1 Import, 2 Test, 3 Ignore.
  static constexpr int kImportColumn = 1;
  static constexpr int kIgnoreColumn = 3;
  static const char* const kNoOptionMessage;
  // Shown when the states cannot be stored in the settings file and the
  // desktop is back as it was.
  static const char* const kSettingsNotSaved;
  // The same when something stayed: kSettingsNotSavedPrefix, kChangesStayed,
  // then one line per file or association that could not be put back.
  static const char* const kSettingsNotSavedPrefix;
  static const char* const kChangesStayed;

  struct Row {
    std::string text;                 // " " and the extension
    std::array<bool, 3> checks{};     // Import, Test, Ignore
  };

  explicit HPropFileAssociationPage(CClientPreferences& prefs);

  // The rows from the stored states: the state's column checked, Test for a
  // state outside the three.
  void Fill();
  // A check cell (column 1 to 3) changed by the user; the page is marked.
  void SetCheck(int row, int column, bool checked);
  // Every row needs a check (else kNoOptionMessage); each row's rightmost
  // check is applied to the desktop in order; a failure is told, naming the
  // extension (with kFileAssociationFailed), the rows are filled again from
  // the stored states and nothing is stored; else the packed states are
  // stored. When either fails, every association that changed and every
  // desktop file the change wrote is put back as it was, and the message
  // names what could not be (kChangesStayed); a settings file that cannot be
  // written is told (kSettingsNotSaved).
  bool OnApply() override;

  const std::vector<Row>& Rows() const { return m_rows; }

 private:
  std::vector<Row> m_rows;
};
