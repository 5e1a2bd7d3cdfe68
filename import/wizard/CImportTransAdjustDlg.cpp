/*
 * Asks which value of an imported transaction to recalculate and whether that applies to one
 * transaction or to all, showing the row before and after. OnInitDialog turns the incoming flags
 * into two choices and builds the preview texts. OnOk turns the choices back into flags, and the
 * recalculation itself does not happen here.
 */
#include "import/wizard/CImportTransAdjustDlg.h"

#include "core/TextConv.h"
#include "model/transactions/TransRecord.h"

CImportTransAdjustDlg::CImportTransAdjustDlg() = default;

int CImportTransAdjustDlg::DoModal() {
  ResetEnd();
  OnInitDialog();
  const int answer = RunPage();
  // Any answer other than OK counts as cancel.
  return answer == kAnswerOk ? kAnswerOk : kAnswerCancel;
}

void CImportTransAdjustDlg::OnInitDialog() {
  m_ApplyChoice = m_CurrentOnly == 1 ? kThisOnly : kAll;
  // If several flags are set, the order decides: amount, then misc, then price. Commission is
  // chosen when none of those three is set.
  if (m_RecalcAmount == 1) m_CorrectionChoice = kAmount;
  else if (m_RecalcMisc == 1) m_CorrectionChoice = kMisc;
  else if (m_RecalcPrice == 1) m_CorrectionChoice = kPrice;
  else m_CorrectionChoice = kCommission;
  // A doubled "&" shows as one on a button.
  auto shown = [](std::string text) {
    // Searching on from at + 1 skips the "&" just kept, so each pair shrinks once: "&&&&" becomes
    // "&&", and a single "&" stays.
    for (size_t at = text.find("&&"); at != std::string::npos; at = text.find("&&", at + 1)) text.erase(at, 1);
    return text;
  };
  m_ButtonTexts = {{kAmount, shown(m_AmountLabel)},
                   {kPrice, shown(m_PriceLabel)},
                   {kCommission, shown(m_CommissionLabel)},
                   {kMisc, shown(m_MiscLabel)}};
  m_PromptText = m_Prompt;
  m_NoteText =
      "Note: QM assumes the quantity and other required data are provided and correct. Commission and MISC are "
      "optional and can be = '0'. If a recalculation results in a negative value then the Amount is recalculated by "
      "default. In some cases QM can not recalculate Price.";
  // A missing row gives an empty preview.
  m_ImportPreview = m_ImportedRow ? PreviewRow(*m_ImportedRow) : std::vector<std::string>();
  m_RecalculatedPreview = m_RecalculatedRow ? PreviewRow(*m_RecalculatedRow) : std::vector<std::string>();
}

// Writes the scope as two opposite flags and sets at most one recalculation flag, so the flags
// cannot contradict each other after OK. A correction choice outside the four known values leaves
// the recalculation flags as they were.
void CImportTransAdjustDlg::OnOk() {
  if (m_ApplyChoice == kThisOnly) {
    m_CurrentOnly = 1;
    m_ApplyAll = 0;
  } else {
    m_CurrentOnly = 0;
    m_ApplyAll = 1;
  }
  if (m_CorrectionChoice == kAmount || m_CorrectionChoice == kPrice || m_CorrectionChoice == kCommission ||
      m_CorrectionChoice == kMisc) {
    m_RecalcAmount = m_CorrectionChoice == kAmount;
    m_RecalcPrice = m_CorrectionChoice == kPrice;
    m_RecalcCommission = m_CorrectionChoice == kCommission;
    m_RecalcMisc = m_CorrectionChoice == kMisc;
  }
  EndPage(kAnswerOk);
}

// The order has to match the cells PreviewRow returns, ten in both, since nothing but position
// links a text to its heading.
const std::vector<CImportTransAdjustDlg::PreviewColumn>& CImportTransAdjustDlg::PreviewColumns() {
  static const std::vector<PreviewColumn> columns = {
      {"Date", 70, false},       {"Security", 70, false},        {"Type", 70, false},
      {"Quantity", 60, true},    {"Price", 60, true},            {"Commission", 70, true},
      {"Fees", 60, true},        {"Ex./Assign Adj.", 70, true},  {"Basis Adj.", 60, true},
      {"Amount", 60, true}};
  return columns;
}

std::vector<std::string> CImportTransAdjustDlg::PreviewRow(const HRow& row) {
  // A column past the end of the row reads as empty, so short rows are accepted.
  auto cell = [&](int column) -> std::string {
    return static_cast<size_t>(column) < row.size() ? row[static_cast<size_t>(column)] : std::string();
  };
  std::string action;
  const std::string actionText = Trim(cell(TransColumnAction));
  // The action is stored as a number in text form and shown by name; a blank cell stays blank
  // instead of being converted.
  if (!actionText.empty()) GetEnumFriendlyString(action, "TransAction", StrToInt(actionText));
  // The single "Fees" column is the sum of three stored fields: 1.00 federal tax, 0.50
  // miscellaneous and 0.02 SEC fee give 1.52. The other numeric cells are passed on as stored.
  const double fees = StrToDouble(cell(TransColumnFedTax)) + StrToDouble(cell(TransColumnMiscFee)) +
                      StrToDouble(cell(TransColumnSecFee));
  return {cell(TransColumnDtTrade),    cell(TransColumnSymName),   action,
          cell(TransColumnQty),        cell(TransColumnUnitPrice), cell(TransColumnCommission),
          FormatNumber(fees, false, 6, true), cell(TransColumnExAssAdj), cell(TransColumnBaseAdj),
          cell(TransColumnTotal)};
}

// The table is built on the first call, and later calls return the same one, so the reference
// stays valid after the dialog is gone.
const std::map<int, std::string>& CImportTransAdjustDlg::ToolTips() {
  static const std::map<int, std::string> tips = {
      {1456, "Preview of transaction before calculation."},
      {1064, "Preview of recalculated transaction."},
      {1478, "Recalculate only current transaction with selected correction field and save the transaction."},
      {1018, "Recalculate all transactions with selected correction field and save the transactions."},
      {1475, "Recalculate the Amount (using Qty, Price, Commission & Fees) and save the transaction."},
      {1476, "Recalculate the Price (using Qty, Commission, Fees & Amount) and save the transaction."},
      {1474, "Recalculate the MISC (using Qty, Price, Commission, SEC, Fed Tax & Amount) and save the transaction."},
      {1477, "Recalculate the Commission (using Qty, Price, Fees & Amount) and save the transaction."},
      {1, "Click to continue to next step of import transaction process."},
      {2, "Click to close the dialog."}};
  return tips;
}
