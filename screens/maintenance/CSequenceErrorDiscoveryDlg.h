#pragma once
#include <map>
#include <string>
#include <vector>

#include "core/HTable.h"
#include "import/wizard/WizardPage.h"
#include "model/transactions/HSequenceFixer.h"

// "Find and Fix Sequence Errors": lists the trades of chosen accounts after
// which a symbol's running position crossed zero in one step, previews for a
// selected one how the fixer splits it (the trade reduced to the part that
// closes the old side, and a new trade opening the new side), and splits the
// ticked ones. Each split is one database transaction of the fixer; a
// protected trade keeps its row.
//
// Opened plainly, Find asks for the accounts. Opened with a list of accounts
// (by the long/short discovery), the first Find runs on them at once without
// asking; every later Find asks.
//
// The form shows Rows() with their Change boxes and Preview(), and passes the
// user's ticks and selection in.
class CSequenceErrorDiscoveryDlg : public WizardPageModel {
 public:
  enum Control {
    kErrorList = 1621,
    kPreviewList = 1620,
    kFindButton = 1624,
    kUpdateButton = 1498,
    kCloseButton = 1619,
  };
  // The error list's check column.
  static constexpr int kChangeColumn = HSequenceFixer::CellEmpty;

  // A column of either list; a width of 0 is a hidden column.
  struct Column {
    const char* title;
    bool right;
    int width;
    int sortKind;  // HSortKind
  };
  // The twelve columns of the error list, in the fixer's cell order.
  static const std::vector<Column>& ErrorColumns();
  // The nine columns of the preview.
  static const std::vector<Column>& PreviewColumns();
  enum PreviewCell {
    kPrevId = 0,
    kPrevSymbol,
    kPrevDate,
    kPrevAction,
    kPrevQty,
    kPrevPrice,
    kPrevCommission,
    kPrevFee,
    kPrevAmount,
    kPrevCount,
  };

  static const char* const kCaption;
  static const char* const kGroupText;
  static const char* const kInstructionText;
  static const char* const kPreviewText;
  static const char* const kSearchText;
  static const char* const kNothingFound;
  static const char* const kNothingTicked;
  static const char* const kConfirmUpdate;
  static const char* const kNotModified;
  static const char* const kFinished;

  // Find asks for the accounts.
  CSequenceErrorDiscoveryDlg();
  // The first Find searches these accounts (acct_id texts) without asking.
  explicit CSequenceErrorDiscoveryDlg(const std::vector<std::string>& accounts);

  std::string Caption() const override { return kCaption; }

  // Sets the dialog up (a first Find with preset accounts) and shows it:
  // IDOK when a correction was written, else IDCANCEL.
  int DoModal();

  // ---------------------------------------------------------------- the page
  // Empty lists, Update off; with preset accounts, Find at once.
  void OnInitDialog();
  // The accounts (preset once, else chosen), the search as a job, the rows.
  void OnFind();
  // A row of Rows() became the selected one (-1: none): its preview.
  void OnSelectRow(int row);
  // The Change box of a row, or of every row.
  void SetChecked(int row, bool checked);
  void SetAllChecked(bool checked);
  // Splits the ticked trades after asking.
  void OnUpdate();
  // Close and the window's close box: marks the accounts of the split
  // trades for the invalid-transaction check; IDOK when one was split.
  void OnClose();

  const HTable& Rows() const { return m_Rows; }
  bool IsChecked(int row) const;
  int SelectedRow() const { return m_Selected; }
  const HTable& Preview() const { return m_Preview; }
  bool IsUpdateEnabled() const { return m_UpdateEnabled; }
  bool IsModified() const { return m_Modified; }
  const std::vector<std::string>& ChosenAccounts() const { return m_Chosen; }
  const std::vector<std::string>& AppliedIds() const { return m_Applied; }

  static const std::map<int, std::string>& ToolTips();

 private:
  void EmptyLists();
  void FillPreview(const HRow& row);

  HSequenceFixer m_Fixer;
  std::vector<std::string> m_Preset;
  std::vector<std::string> m_Chosen;
  bool m_AutoFind = false;
  HTable m_Rows;
  std::vector<bool> m_Checked;
  int m_Selected = -1;
  HTable m_Preview;
  bool m_UpdateEnabled = false;
  bool m_Modified = false;
  std::vector<std::string> m_Applied;
};
