#pragma once
#include <map>
#include <string>
#include <vector>

#include "core/HDateTime.h"
#include "model/tax/HExportRequest.h"
#include "platform/FileChooser.h"

class IFileDialogs;

// The save dialog of File > Export's "Transaction History", "To Tax Software"
// and "Groups (Schedule D Content)": the file dialog with the export choices
// below its rows (account, report method, date range, decimals). The choices
// are this panel's state; the form that shows them, or a test's script,
// drives it. After the file is chosen, ExportData turns the choices into an
// export request and hands it with its format id to the exporter.
class CExportFileDialog : public FileDialogPanel {
 public:
  enum Kind { kHistory = 0, kTaxSoftware = 1, kGroups = 2 };
  // The entries of the lists: the text shown and the value behind it.
  struct Entry {
    std::string text;
    int value = 0;
  };

  static const char* const kVersionNote;
  static const char* const kExportFailedMessage;
  static const char* const kWrittenMessage;
  // What is said once the file at the path was written: the message and the
  // path on a line of its own.
  static std::string WrittenMessage(const std::string& path);
  // The path with the extension added when its file name has none.
  static std::string WithExtension(const std::string& path, const std::string& extension);

  CExportFileDialog();
  ~CExportFileDialog() override;

  // The title, file types and extension of the kind, and whether the
  // decimals and the tax year's ranges apply; false for another kind
  // (nothing changes).
  bool SetKind(int kind);
  // Fills and selects the choices, then shows the file dialog with them;
  // platform::kIdOk when a file was chosen. The choices are read when the
  // dialog closes, also after Cancel.
  int DoModal(int kind, IFileDialogs* dialogs);
  // Writes the chosen file; true when the exporter wrote it.
  bool ExportData();
  // The format id of the choices; -1 for a file type outside the list (the
  // tax kind) or another kind. The TurboTax and ProSeries files of Schedule
  // D are of the older TXF version only when a sale of 2001 or before is in
  // them (read from the pairs).
  int FormatId() const;
  // The extension of the type list's entry (from 1): its pattern's; the
  // kind's default one for an entry outside the list.
  std::string FilterExtension(int index) const;

  // ---------------------------------------------------------- the choices
  // Fills the lists and selects the remembered choices.
  void OnInitDialog();
  static const std::map<std::string, std::string>& ToolTips();

  int Kind() const { return m_Kind; }
  const std::string& Title() const { return m_Title; }
  const std::vector<FileFilter>& Filters() const { return m_Filters; }
  const std::string& DefaultExtension() const { return m_DefaultExtension; }
  bool HasPrecision() const { return m_HasPrecision; }
  bool TaxRange() const { return m_TaxRange; }
  // Kind 1 shows "Report:"; the other kinds do not.
  bool ShowsReport() const { return m_Kind == kTaxSoftware; }

  const std::vector<Entry>& Accounts() const { return m_Accounts; }
  const std::vector<Entry>& ReportMethods() const { return m_ReportMethods; }
  const std::vector<Entry>& RangeTypes() const { return m_RangeTypes; }
  const std::vector<Entry>& Years() const { return m_Years; }
  const std::vector<Entry>& Periods() const { return m_Periods; }
  int AccountIndex() const { return m_AccountIndex; }
  int ReportIndex() const { return m_ReportIndex; }
  int RangeTypeIndex() const { return m_RangeTypeIndex; }
  int YearIndex() const { return m_YearIndex; }
  int PeriodIndex() const { return m_PeriodIndex; }
  void SelectAccount(int index);
  void SelectReport(int index);
  // "Range Type:": "Year & Tax Period" shows the year and period lists in
  // place of the date pickers.
  void SelectRangeType(int index);
  void SelectYear(int index);
  void SelectPeriod(int index);
  bool ShowsPeriodLists() const { return m_RangeTypeIndex == 1; }
  std::string FromLabel() const { return ShowsPeriodLists() ? "Year:" : "From:"; }
  std::string ToLabel() const { return ShowsPeriodLists() ? "Period:" : "To:"; }

  // The pickers' days (00:00:00) and their limits.
  PackedTime From() const { return m_From; }
  PackedTime To() const { return m_To; }
  PackedTime EarliestDay() const { return m_MinDay; }
  PackedTime LatestDay() const { return m_MaxDay; }
  // A From later than To moves To to From's day, and the other way round.
  void OnFromDateChanged(PackedTime day);
  void OnToDateChanged(PackedTime day);

  int Precision() const { return m_Precision; }
  void OnPrecisionScroll(int position);

  // The type list's entry chosen in the file dialog (from 1) and the path.
  int FilterIndex() const { return m_FilterIndex; }
  void SetFilterIndex(int index) { m_FilterIndex = index; }
  const std::string& Path() const { return m_Path; }
  void SetPath(const std::string& path) { m_Path = path; }

  // Reads the choices into the results (run when the dialog closes).
  void ReadChoices();

  // The results read from the choices.
  int AccountId() const { return m_AccountId; }
  const std::string& AccountText() const { return m_AccountText; }
  int ReportMethod() const { return m_ReportMethod; }
  PackedTime RangeStart() const { return m_RangeStart; }
  PackedTime RangeEnd() const { return m_RangeEnd; }
  int StartYear() const { return m_StartYear; }

 private:
  int RangeKind() const { return m_TaxRange ? 2 : 1; }
  // The exporter's request of the choices read: the pairs it selects (the
  // account, the dates), and with the client's preferences.
  HExportRequest Selection() const;
  HExportRequest Request() const;
  // Whether the Schedule D file of the choices holds a sale of 2001 or before.
  bool HasSaleBefore2002() const;
  void FillPeriods();

  int m_Kind = kHistory;
  std::string m_Title;
  std::vector<FileFilter> m_Filters;
  std::string m_DefaultExtension;
  bool m_HasPrecision = false;
  bool m_TaxRange = false;

  std::vector<Entry> m_Accounts, m_ReportMethods, m_RangeTypes, m_Years, m_Periods;
  int m_AccountIndex = -1, m_ReportIndex = -1, m_RangeTypeIndex = -1, m_YearIndex = -1, m_PeriodIndex = -1;
  PackedTime m_From = 0, m_To = 0, m_MinDay = 0, m_MaxDay = 0;
  int m_Precision = 0;
  int m_FilterIndex = 1;
  std::string m_Path;

  int m_AccountId = 0;
  std::string m_AccountText;
  int m_ReportMethod = 0;
  PackedTime m_RangeStart = 0, m_RangeEnd = 0;
  int m_StartYear = 0;
};
