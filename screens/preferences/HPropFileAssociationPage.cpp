/*
 * Edits one of three states per import file extension and applies them to the desktop and the
 * settings together. Fill turns each stored state into a checked column, SetCheck changes single
 * cells, and OnApply turns the checks back into states. Applying works as one transaction: the
 * desktop is changed first, after BeginChange, and the packed states are saved last. A failure at
 * either stage goes through the same undo step, tells what could not be restored and fills the
 * rows again from the stored states.
 */
#include "screens/preferences/HPropFileAssociationPage.h"

#include <string>
#include <utility>
#include <vector>

#include "core/Messages.h"
#include "core/TextConv.h"
#include "import/FileAssociation.h"
#include "ledgerbase/HEnum.h"
#include "platform/MessageBox.h"

const char* const HPropFileAssociationPage::kSettingsNotSaved =
    "The file type settings could not be saved in the settings file. The file associations were put back as they "
    "were.";

const char* const HPropFileAssociationPage::kSettingsNotSavedPrefix =
    "The file type settings could not be saved in the settings file.";

const char* const HPropFileAssociationPage::kChangesStayed =
    "\n\nThese changes to the desktop could not be put back and stayed:";

const char* const HPropFileAssociationPage::kNoOptionMessage =
    "One or more extensions doesn't have any option selected against them.\nYou must select an option against each "
    "extension.";

HPropFileAssociationPage::HPropFileAssociationPage(CClientPreferences& prefs) : HPreferencePage(prefs) {}

void HPropFileAssociationPage::Fill() {
  m_rows.clear();
  FileAssociation* association = GetFileAssociation();
  for (const char* extension : FileAssociation::kExtensions) {
    Row row;
    row.text = std::string(" ") + extension;
    const int state = association->GetState(extension);
    // States 0 to 2 map to columns 1 to 3, so state 0 sets checks[0]. A state outside that range,
    // such as -1 or 3, falls to column 2.
    const int column = state >= 0 && state <= 2 ? state + 1 : 2;
    row.checks[static_cast<size_t>(column - 1)] = true;
    m_rows.push_back(row);
  }
}

// Only the one cell changes. The other checks of the row stay, so a row can hold several checks or
// none until OnApply settles it. A cell outside the table is ignored and leaves the page unmarked.
void HPropFileAssociationPage::SetCheck(int row, int column, bool checked) {
  if (row < 0 || row >= static_cast<int>(m_rows.size()) || column < kImportColumn || column > kIgnoreColumn) return;
  m_rows[static_cast<size_t>(row)].checks[static_cast<size_t>(column - 1)] = checked;
  SetModified();
}

bool HPropFileAssociationPage::OnApply() {
  // All rows are checked before the desktop is touched, so a refusal here has nothing to undo.
  for (const Row& row : m_rows)
    if (!row.checks[0] && !row.checks[1] && !row.checks[2]) {
      ShowMessage(kNoOptionMessage, platform::kMbOk | platform::kMbIconWarning);
      return false;
    }
  FileAssociation* association = GetFileAssociation();
  const HEnum* extensions = HEnum::GetEnum("QM_FILE_EXT");
  // The desktop as it was, to put back when the states cannot all be kept.
  std::vector<std::pair<std::string, bool>> before;
  // Must be recorded before the first ApplyState, since putBack compares the desktop with these
  // values.
  for (const Row& row : m_rows) {
    const std::string extension = Trim(row.text);
    before.emplace_back(extension, association->IsFileTypeAssociatedWithProgram(extension));
  }
  association->BeginChange();
  // Puts every association and every file the change wrote back; the text
  // that names what could not be put back, empty when nothing stayed.
  auto putBack = [&]() {
    for (const auto& [extension, associated] : before)
      if (association->IsFileTypeAssociatedWithProgram(extension) != associated)
        association->ApplyState(extension, associated ? FileAssociation::kImport : FileAssociation::kTest);
    std::vector<std::string> stayed;
    association->UndoChange(stayed);
    // Compared again after both undo steps, so the text tells how the desktop ended up and not
    // what was attempted.
    for (const auto& [extension, associated] : before)
      if (association->IsFileTypeAssociatedWithProgram(extension) != associated)
        stayed.push_back("the association of " + extension + (associated ? " (now removed)" : " (now made)"));
    std::string text;
    for (const std::string& item : stayed) text += "\n    " + item;
    return text;
  };
  int packed = 0;
  for (const Row& row : m_rows) {
    int state = 0;
    // A later column overwrites an earlier one: Import and Ignore both checked give state 2.
    for (int column = 0; column < 3; ++column)
      if (row.checks[static_cast<size_t>(column)]) state = column;
    const std::string extension = Trim(row.text);
    if (!association->ApplyState(extension, state)) {
      const std::string stayed = putBack();
      std::string text = "The file type " + extension + " could not be " +
                         (state == FileAssociation::kImport ? "associated with" : "taken away from") +
                         " Quillmark on this desktop.\n\n" + kFileAssociationFailed;
      text += stayed.empty() ? std::string("\n\nNothing was changed.") : kChangesStayed + stayed;
      ShowMessage(text, platform::kMbOk | platform::kMbIconError);
      Fill();
      return false;
    }
    const int value =
        extensions ? extensions->GetByFriendlyString(extension) : FileAssociation::ExtensionValue(extension);
    if (value <= 0) continue;
    // The distance of the extension's bit from bit 20 picks a two-bit slot for its state in the
    // low bits. For 1 << 23 and state 2, index is 3, so bit 23 and 2 << 6 are added to packed.
    int index = 0;
    while (index < 6 && (value >> index) != (1 << 20)) ++index;
    packed |= value | (state << (2 * index));
  }
  if (!association->SaveState(packed)) {
    // The states the desktop now follows were not stored: the desktop goes
    // back to the stored ones, and the user is told what could not.
    const std::string stayed = putBack();
    ShowMessage(stayed.empty() ? std::string(kSettingsNotSaved) : kSettingsNotSavedPrefix + (kChangesStayed + stayed),
                platform::kMbOk | platform::kMbIconError);
    Fill();
    return false;
  }
  // Reached only when both the desktop and the settings took the change; the failure paths return
  // after UndoChange instead.
  association->EndChange();
  SetModified(false);
  return true;
}
