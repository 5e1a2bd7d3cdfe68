#pragma once
#include <map>
#include <string>
#include <vector>

#include "core/HTable.h"
#include "import/wizard/WizardPage.h"

// The page "Adjust Missing Information": it shows an imported row whose
// amount disagrees with what its other fields give, before and after an
// amount recalculation, and asks which field is to be recomputed (the amount,
// the price, the commission or the misc. fee) and whether the choice holds for
// this row only or for every further disagreeing row.
class CImportTransAdjustDlg : public WizardPageModel {
 public:
  // The correction choices (their control ids).
  enum Correction { kMisc = 1474, kAmount = 1475, kPrice = 1476, kCommission = 1477 };
  // The apply choices.
  enum Apply { kThisOnly = 1478, kAll = 1018 };

  struct PreviewColumn {
    std::string heading;
    int width;
    bool right;
  };

  CImportTransAdjustDlg();

  // Set by the caller before DoModal.
  std::string m_Caption;
  std::string m_Prompt;
  std::string m_AmountLabel, m_PriceLabel, m_CommissionLabel, m_MiscLabel;
  int m_CurrentOnly = 0;
  int m_ApplyAll = 0;
  int m_RecalcAmount = 0, m_RecalcCommission = 0, m_RecalcPrice = 0, m_RecalcMisc = 0;
  // The row after the check and the row as the amount recalculation leaves
  // it (trans_table column order; not owned).
  const HRow* m_ImportedRow = nullptr;
  const HRow* m_RecalculatedRow = nullptr;

  // IDOK or IDCANCEL.
  int DoModal();

  std::string Caption() const override { return m_Caption.empty() ? "Adjust Missing Information" : m_Caption; }
  void OnInitDialog();
  // The user's choices.
  void CheckApply(int apply) { m_ApplyChoice = apply; }
  void CheckCorrection(int correction) { m_CorrectionChoice = correction; }
  void OnOk();

  int ApplyChecked() const { return m_ApplyChoice; }
  int CorrectionChecked() const { return m_CorrectionChoice; }
  // The texts of the correction buttons by id, the explanation and the note.
  const std::map<int, std::string>& ButtonTexts() const { return m_ButtonTexts; }
  const std::string& PromptText() const { return m_PromptText; }
  const std::string& NoteText() const { return m_NoteText; }
  // The ten preview columns and the one row each list shows.
  static const std::vector<PreviewColumn>& PreviewColumns();
  static std::vector<std::string> PreviewRow(const HRow& row);
  const std::vector<std::string>& ImportPreview() const { return m_ImportPreview; }
  const std::vector<std::string>& RecalculatedPreview() const { return m_RecalculatedPreview; }
  // Control id -> tooltip.
  static const std::map<int, std::string>& ToolTips();

 private:
  int m_ApplyChoice = kThisOnly;
  int m_CorrectionChoice = kCommission;
  std::map<int, std::string> m_ButtonTexts;
  std::string m_PromptText;
  std::string m_NoteText;
  std::vector<std::string> m_ImportPreview;
  std::vector<std::string> m_RecalculatedPreview;
};
