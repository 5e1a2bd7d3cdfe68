/*
 * Chooses an import profile and uses its range to copy a heading line and data lines from the file
 * text into the working text. DoModal splits the file text into lines, then either applies a
 * profile named in advance or runs the page. On the page, selecting a row loads that profile's
 * range at once, and OnContinue applies it in mode 0. The split lines exist only while DoModal
 * runs, so ApplyProfile has to be called within it. Starting a new profile resets the range and
 * puts the new name into the shared store's record.
 */
#include "import/wizard/CImportSelectProfileDlg.h"

#include "core/HChunkBuffer.h"
#include "core/Messages.h"
#include "core/ProgramGlobals.h"
#include "core/TextConv.h"
#include "import/profiles/HImportProfileStore.h"
#include "import/wizard/PreviewLines.h"
#include "ledgerbase/DBQueryResult.h"

namespace {
// Passes control codes and bytes from 128 up, so TypeName has to drop control codes itself, and
// the bytes of a multi-byte UTF-8 character get through. Capitals are folded first: 'A' (65)
// becomes 'a' (97).
bool AllowedNameCharacter(unsigned char c) {
  if (c < 32 || c >= 128) return true;
  const char lower = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  static const std::string allowed = "0123456789abcdefghijklmnopqrstuvwxyz-_ ";
  return allowed.find(lower) != std::string::npos;
}
}  // namespace

CImportSelectProfileDlg::CImportSelectProfileDlg() = default;

bool CImportSelectProfileDlg::IsBuiltInProfile(const std::string& name) {
  return name == g_strImportProfile3x || name == g_strImportProfile2x;
}

int CImportSelectProfileDlg::DoModal() {
  ResetEnd();
  m_Lines = m_FileText ? SplitPreviewLines(*m_FileText) : std::vector<std::string>();
  // The page sets m_ProfileName as well, so a later DoModal on the same object takes the path
  // without a page unless the name is cleared first.
  if (m_ProfileName.empty()) {
    OnInitDialog();
    const int answer = RunPage();
    m_Lines.clear();
    return answer == kAnswerOk ? kAnswerOk : kAnswerCancel;
  }
  LoadProfile(m_ProfileName);
  ApplyProfile();
  m_NewProfile = 0;
  m_Edit = 0;
  m_Lines.clear();
  return kAnswerOk;
}

void CImportSelectProfileDlg::LoadProfile(const std::string& name) {
  if (!m_Store) return;
  m_Store->Load(name);
  const HImportProfile& p = m_Store->Profile();
  m_PrecKeyword = p.imp_prec_kword;
  m_HeadingRow = p.imp_heading_row;
  m_HeadingCol = p.imp_heading_col;
  m_DataRow = p.imp_data_row;
  m_DataCol = p.imp_data_col;
  m_EndKeyword = p.imp_end_kword;
}

bool CImportSelectProfileDlg::ApplyProfile() {
  // Unset values fall back to a heading on the first line with data right below it, both from
  // column 0. The defaults are stored in the members, even when there is no working text.
  if (m_HeadingRow < 0) m_HeadingRow = 0;
  if (m_DataRow < 0) m_DataRow = 1;
  if (m_HeadingCol < 0) m_HeadingCol = 0;
  if (m_DataCol < 0) m_DataCol = 0;
  if (!m_WorkingText) return false;

  const size_t count = m_Lines.size();
  size_t base = 0;
  if (!m_PrecKeyword.empty()) {
    size_t found = count;
    for (size_t i = 0; i < count; ++i)
      if (m_Lines[i].find(m_PrecKeyword) != std::string::npos) {
        found = i;
        break;
      }
    if (found == count) return false;
    // Only the first line containing the keyword counts, and that line itself is left out.
    base = found + 1;
  }
  const size_t heading = base + static_cast<size_t>(m_HeadingRow);
  // A profile applied to a shorter file finds no heading line.
  if (heading >= count) return false;
  const size_t firstData = heading + static_cast<size_t>(m_DataRow);

  // One past the last data line.
  size_t stop = count;
  if (!m_EndKeyword.empty()) {
    stop = firstData;
    for (size_t i = firstData; i < count; ++i)
      if (m_Lines[i].find(m_EndKeyword) != std::string::npos) {
        stop = i + 1;
        break;
      }
  }
  const std::string& headingLine = m_Lines[heading];
  AppendPreviewLine(*m_WorkingText,
                    static_cast<size_t>(m_HeadingCol) < headingLine.size() ? headingLine.substr(m_HeadingCol) : "");
  // The second bound matters when the data row points past the end of the text, where firstData
  // can exceed count.
  for (size_t i = firstData; i < stop && i < count; ++i) {
    const std::string& line = m_Lines[i];
    // A line that ends before the data column still adds an empty line, so the number of lines is
    // kept.
    AppendPreviewLine(*m_WorkingText, static_cast<size_t>(m_DataCol) < line.size() ? line.substr(m_DataCol) : "");
  }
  return true;
}

void CImportSelectProfileDlg::OnInitDialog() {
  m_HelpText =
      "Use or edit an existing profile or create a new profile.\nProfiles are used to import data into QM.  You "
      "can reuse a profile to import a similar file.";
  m_Caption = m_Mode == 1 ? "Import \xE2\x80\x93 Analysis (Data Format Discovery) part 1 of 3"
                          : "Import \xE2\x80\x93 Analysis (Data Format Discovery) part 1a of 4";
  m_ListRows.clear();
  m_SelectedRow = -1;
  m_SelectionMark = -1;

  HImportProfileStore own;
  DBQueryResult result;
  // A failed query returns before any choice or control state is set.
  if (!own.GetProfileList(result)) return;
  for (const HRow& row : result) {
    if (row.empty()) continue;
    const std::string& name = row[0];
    // Mode 1 hides just the built-in profiles; otherwise a name has to be in m_ShownProfiles.
    const bool shown = m_Mode == 1 ? !IsBuiltInProfile(name) : m_ShownProfiles.count(name) != 0;
    if (!shown) continue;
    m_ListRows.push_back({name, row.size() > 1 ? row[1] : "", row.size() > 2 ? row[2] : ""});
  }

  if (!m_ListRows.empty()) {
    // The mark alone is no selection: m_SelectedRow stays -1, so OnContinue refuses until a row is
    // chosen.
    m_SelectionMark = 0;
    if (m_NewProfile) {
      m_NewChecked = true;
      m_UseChecked = false;
      OnNewProfile();
      // Has to follow OnNewProfile, which resets the range; this brings back the name and range
      // kept in the store's record.
      if (m_Store && !m_Store->Profile().imp_profile_name.empty()) {
        const HImportProfile& p = m_Store->Profile();
        m_ProfileName = p.imp_profile_name;
        m_NameText = m_ProfileName;
        m_PrecKeyword = p.imp_prec_kword;
        m_HeadingRow = p.imp_heading_row;
        m_HeadingCol = p.imp_heading_col;
        m_DataRow = p.imp_data_row;
        m_DataCol = p.imp_data_col;
        m_EndKeyword = p.imp_end_kword;
      }
    } else {
      m_UseChecked = true;
      m_NewChecked = false;
      m_EditChecked = m_Edit != 0;
      OnUseProfile();
    }
  } else {
    m_UseEnabled = false;
    m_UseChecked = false;
    m_NewChecked = true;
  }
  UpdateControls();
}

// Makes the controls follow the New choice. Leaving it empties the typed name and opens the list;
// editing is then offered unless the profile is built in.
void CImportSelectProfileDlg::UpdateControls() {
  if (!m_NewChecked) {
    m_NameText.clear();
    m_NameEnabled = false;
    m_ListEnabled = true;
    m_EditEnabled = !IsBuiltInProfile(m_ProfileName);
    if (!m_EditEnabled) m_EditChecked = false;
  } else {
    m_NameEnabled = true;
    m_EditEnabled = false;
    m_ListEnabled = false;
  }
}

void CImportSelectProfileDlg::OnUseProfile() {
  if (!m_UseEnabled) return;
  m_UseChecked = true;
  m_NewChecked = false;
  UpdateControls();
  if (IsBuiltInProfile(m_ProfileName)) {
    m_EditChecked = false;
    m_EditEnabled = false;
  } else {
    m_EditEnabled = true;
  }
}

void CImportSelectProfileDlg::OnNewProfile() {
  m_NewChecked = true;
  m_UseChecked = false;
  m_PrecKeyword.clear();
  m_EndKeyword.clear();
  // With -1 as "not set", ApplyProfile can tell a missing value from a real row or column 0.
  m_HeadingRow = m_HeadingCol = m_DataRow = m_DataCol = -1;
  UpdateControls();
}

void CImportSelectProfileDlg::OnEditCheck(bool checked) {
  if (m_EditEnabled && m_UseChecked) m_EditChecked = checked;
  UpdateControls();
}

void CImportSelectProfileDlg::OnSelectRow(int row) {
  if (!m_ListEnabled || row < 0 || row >= static_cast<int>(m_ListRows.size())) return;
  m_SelectedRow = row;
  m_SelectionMark = row;
  m_ProfileName = m_ListRows[static_cast<size_t>(row)].name;
  if (IsBuiltInProfile(m_ProfileName)) {
    m_EditChecked = false;
    m_EditEnabled = false;
  } else {
    m_EditEnabled = true;
  }
  LoadProfile(m_ProfileName);
}

void CImportSelectProfileDlg::TypeName(const std::string& typed) {
  if (!m_NameEnabled) return;
  for (char c : typed) {
    const unsigned char code = static_cast<unsigned char>(c);
    // Handled before the control code test below, which would otherwise discard '\b' (8).
    if (c == '\b') {
      // Erases the last character (a whole UTF-8 sequence).
      while (!m_NameText.empty() && (static_cast<unsigned char>(m_NameText.back()) & 0xC0) == 0x80)
        m_NameText.pop_back();
      // Removes the lead byte once the loop has taken the continuation bytes: for C3 A9 the loop
      // drops A9 and this drops C3.
      if (!m_NameText.empty()) m_NameText.pop_back();
      continue;
    }
    if (code < 32) continue;
    if (!AllowedNameCharacter(code)) continue;
    // The field takes at most kMaxNameChars characters.
    if ((code & 0xC0) != 0x80 && Utf8Length(m_NameText) >= kMaxNameChars) continue;
    if ((code & 0xC0) == 0x80 && Utf8Length(m_NameText) > kMaxNameChars) continue;
    m_NameText += c;
  }
}

bool CImportSelectProfileDlg::OnContinue() {
  if (m_NewChecked) {
    m_ProfileName = Trim(m_NameText);
    if (m_ProfileName.empty()) {
      ShowMessage("Please choose some name for this profile", platform::kMbIconWarning);
      return false;
    }
    HImportProfileStore own;
    DBQueryResult names;
    if (own.GetProfileNames(names)) {
      // Names are compared without case, so "Broker" is refused when "broker" exists.
      const std::string lower = ToLower(m_ProfileName);
      for (const HRow& row : names)
        if (!row.empty() && ToLower(row[0]) == lower) {
          ShowMessage("Profile with same name already exists, please choose another name",
                      platform::kMbIconWarning);
          return false;
        }
    }
    m_NewProfile = 1;
    // OnInitDialog reads this name back when the page is shown again with m_NewProfile set.
    if (m_Store) m_Store->Profile().imp_profile_name = m_ProfileName;
    EndPage(kAnswerOk);
    return true;
  }
  if (m_UseChecked) {
    if (m_SelectedRow < 0 || m_SelectionMark < 0 || m_SelectionMark >= static_cast<int>(m_ListRows.size()) ||
        m_ListRows[static_cast<size_t>(m_SelectionMark)].name.empty()) {
      ShowMessage("Please select a profile from the list.", platform::kMbIconWarning);
      return false;
    }
    m_NewProfile = 0;
    // A built-in profile is only ever used unchanged.
    m_Edit = m_EditChecked && !IsBuiltInProfile(m_ProfileName) ? 1 : 0;
    // Has to run before the page ends, because DoModal clears the split lines afterwards. In mode
    // 1 the range is only left loaded.
    if (m_Mode == 0) ApplyProfile();
    EndPage(kAnswerOk);
    return true;
  }
  return false;
}
