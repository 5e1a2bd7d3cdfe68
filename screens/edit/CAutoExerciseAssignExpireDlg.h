#pragma once
#include <array>
#include <map>
#include <string>
#include <vector>

#include "core/HDateTime.h"
#include "import/wizard/WizardPage.h"

struct AutoOptionEvent;

// "Automatically Exercise/Assign/Expire Options": closes many option
// positions in one go. Find asks for the account (or all), lists the open
// option trades of the client with a proposed Exercise, Assign or Expire for
// each by its expiry; the user reviews the boxes, the dates, the strike, the
// amount and an index option's settlement price; Update has the option event
// processor record the ticked events and takes their rows off the list.
// Equity options are closed at an amount of 0.00, so the premium becomes a
// gain or loss.
//
// The model holds the list's rows (texts and check states), the cell being
// edited and the header images; the form shows them and hands the user's
// clicks, ticks and edits to the handlers below.
class CAutoExerciseAssignExpireDlg : public WizardPageModel {
 public:
  enum Control {
    kGroupBox = 1902,
    kFindText = 1896,
    kStep1Text = 1897,
    kStep2Text = 1898,
    kStep3Text = 1900,
    kStep4Text = 1905,
    kNoteText = 1901,
    kManualText = 1904,
    kList = 1899,
    kDatePicker = 1903,
    kNumberEdit = 1863,
    kFindButton = 1892,
    kUpdateButton = 1893,
    kCloseButton = 2,
  };
  enum Column {
    kNo = 0,
    kExpireAs = 1,
    kExpire = 2,
    kAssign = 3,
    kExercise = 4,
    kExer = 5,
    kStrike = 6,
    kPrice = 7,
    kSettled = 8,
    kType = 9,
    kSymbol = 10,
    kOpened = 11,
    kAction = 12,
    kQty = 13,
    kAmount = 14,
    kTransId = 15,
    kColumns = 16,
  };
  // A list column: its title, right alignment, width (dialog units) and the
  // list's column kind.
  struct ColumnDef {
    const char* title;
    bool right;
    int width;
    int kind;
  };
  static const std::array<ColumnDef, kColumns>& Columns();

  // One listed trade: the cell texts (without padding), the check state of
  // each cell (-1 no box, 0 clear, 1 ticked), the option's security type (the
  // row's value) and its action.
  struct Row {
    std::array<std::string, kColumns> text;
    std::array<int, kColumns> check;
    int securityType = 0;
    int action = 0;
    Row() { check.fill(-1); }
  };

  // What a click on a cell opens.
  enum Editor { kNoEditor = 0, kDateEditor = 1, kNumberEditor = 2 };

  static const char* const kTitle;
  static const char* const kWorkingCaption;      // "Quillmark is Working"
  static const char* const kFinishedText;        // "Process finished."
  static const char* const kNoAccountMessage;
  static const char* const kQueryFailedMessage;
  static const char* const kNothingTickedMessage;
  static const char* const kProcessingFailedMessage;
  static const char* const kCheckboxMessage;     // error code 2

  CAutoExerciseAssignExpireDlg();
  ~CAutoExerciseAssignExpireDlg() override;

  std::string Caption() const override { return kTitle; }
  static const std::map<int, std::string>& ToolTips();
  static const std::map<int, std::string>& Texts();

  int DoModal();
  // The list starts empty, nothing edited.
  void OnInitDialog();

  // ---------------------------------------------------------------- the list
  const std::vector<Row>& Rows() const { return m_Rows; }
  const std::string& Text(int row, int column) const;
  int Check(int row, int column) const;
  // The image of a check column's header: 2 while every row is ticked in it,
  // else 1; 0 for the other columns.
  int HeaderImage(int column) const;

  // ------------------------------------------------------------ user input
  // Find: the account chooser, then the open option trades of the account
  // (or of all the client's) listed with their proposals.
  void OnFind();
  // The account filter of the last Find ("-1" for all the client's
  // accounts, else an account id); empty before one.
  const std::string& AccountFilter() const { return m_Filter; }
  // A user's tick on a check cell: toggles it; ticking clears the row's other
  // ticked box, so a row carries at most one. Nothing for a cell without box.
  void ToggleCheck(int row, int column);
  // Stores a state as it stands (the list's own column-wide ticks).
  void SetCheck(int row, int column, int state);

  // A click on a cell: begins the edit of a date or number cell where the row
  // allows it; what editor it opens.
  Editor OnListClick(int row, int column);
  Editor EditorKind() const { return m_Editor; }
  int EditRow() const { return m_EditRow; }
  int EditColumn() const { return m_EditColumn; }
  // The date editor's range (the row's Opened through its Expire/As date,
  // each at 00:00:00) and its value.
  PackedTime EditMinDate() const { return m_EditMin; }
  PackedTime EditMaxDate() const { return m_EditMax; }
  PackedTime EditDate() const { return m_EditDate; }
  // The number editor's text, as the user leaves it.
  const std::string& EditText() const { return m_EditText; }
  void SetEditText(const std::string& text) { m_EditText = text; }
  // Writes the editor's value back into the cell ("MM/DD/YYYY"; a number
  // with grouping and up to six decimals) and ends the edit.
  void CommitDate(PackedTime date);
  void CommitNumber();
  // Ends the edit without writing.
  void EndEdit();

  // Update: the ticked rows checked, their events recorded, their rows taken
  // off.
  void OnUpdate();
  // Close: while a number is being edited it is stored and the dialog stays
  // open; otherwise the dialog ends with IDCANCEL.
  void OnClose();

  // The checks of Update: clears a bought equity option's Assign and a sold
  // one's Exer tick; which rows are valid and the error code of each row
  // (0 none, 2 a wrong box).
  void ValidateRows(std::vector<bool>& valid, std::map<int, int>& errors);
  // The events of the valid ticked rows, in list order.
  std::vector<AutoOptionEvent> BuildEvents(const std::vector<bool>& valid) const;

  // Lists the rows of an option query (HTransDAO::GetOptionTransactions) with
  // their proposals against now (UTC); the rows replace the list.
  static std::vector<Row> BuildRows(const std::vector<std::vector<std::string>>& fetched, PackedTime nowUtc,
                                    PackedTime today);

 private:
  std::vector<Row> m_Rows;
  std::string m_Filter;
  Editor m_Editor = kNoEditor;
  int m_EditRow = -1;
  int m_EditColumn = -1;
  PackedTime m_EditMin = 0;
  PackedTime m_EditMax = 0;
  PackedTime m_EditDate = 0;
  std::string m_EditText;
};
