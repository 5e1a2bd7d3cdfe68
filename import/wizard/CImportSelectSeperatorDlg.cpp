/*
 * Lets the user pick a one-byte field separator, either from a named list or as a typed character.
 * OnInitDialog chooses between the two from the current separator, and the two choices enable and
 * disable each other's input. OnContinue writes the result back and ends the page.
 */
#include "import/wizard/CImportSelectSeperatorDlg.h"

#include "core/Messages.h"
#include "core/TextConv.h"

CImportSelectSeperatorDlg::CImportSelectSeperatorDlg()
    : m_SeparatorNames{{"Comma", ','}, {"Double Quote", '"'}, {"Single Quote", '\''}, {"Space", ' '}, {"Tab", '\t'}} {}

int CImportSelectSeperatorDlg::DoModal() {
  ResetEnd();
  OnInitDialog();
  return RunPage();
}

std::vector<std::string> CImportSelectSeperatorDlg::ListEntries() const {
  std::vector<std::string> entries;
  // The map sorts by name, so the entries appear alphabetically.
  for (const auto& [name, character] : m_SeparatorNames) entries.push_back(name);
  return entries;
}

void CImportSelectSeperatorDlg::OnInitDialog() {
  m_ListChoice.clear();
  for (const auto& [name, character] : m_SeparatorNames)
    if (m_Separator != 0 && character == m_Separator) m_ListChoice = name;
  if (!m_ListChoice.empty()) {
    m_OtherText.clear();
    OnFieldSeparator();
  } else {
    // Set directly because SetOtherText ignores text while its field is disabled. A separator of
    // ';' shows as ";", while 0 leaves the field empty.
    m_OtherText = m_Separator == 0 ? std::string() : std::string(1, m_Separator);
    OnOther();
  }
}

void CImportSelectSeperatorDlg::OnFieldSeparator() {
  m_FieldChecked = true;
  m_OtherChecked = false;
  m_OtherEnabled = false;
  m_ListEnabled = true;
}

void CImportSelectSeperatorDlg::OnOther() {
  m_FieldChecked = false;
  m_OtherChecked = true;
  m_OtherEnabled = true;
  m_ListEnabled = false;
}

void CImportSelectSeperatorDlg::ChooseListEntry(const std::string& name) {
  if (m_ListEnabled && m_SeparatorNames.count(name)) m_ListChoice = name;
}

void CImportSelectSeperatorDlg::SetOtherText(const std::string& text) {
  if (m_OtherEnabled) m_OtherText = Utf8Left(text, 1);
}

bool CImportSelectSeperatorDlg::OnContinue() {
  if (m_OtherChecked) {
    // The separator is one byte: a character beyond ASCII cannot be one.
    if (m_OtherText.empty() || static_cast<unsigned char>(m_OtherText[0]) >= 128) {
      ShowMessage("Separator value is invalid.", platform::kMbIconWarning);
      return false;
    }
    m_Separator = m_OtherText[0];
  } else if (m_FieldChecked) {
    // With no entry chosen the lookup fails and the separator becomes 0; the page still closes.
    auto it = m_SeparatorNames.find(m_ListChoice);
    m_Separator = it == m_SeparatorNames.end() ? 0 : it->second;
  }
  EndPage(kAnswerOk);
  return true;
}
