/*
 * Lets the user choose what to export and where, then writes the file. DoModal sets the dialog up
 * for one kind of export, fills the lists from the screens' current criteria and runs the file
 * chooser with this object as its panel, so the Select and On handlers change the choices while it
 * is open. ReadChoices then turns list positions into the account, report method and date range
 * that the later steps use. ExportData builds a request from those values, lets FormatId pick the
 * exporter's format number and runs the export as a progress job. It relies on the path and filter
 * that DoModal stores only when it returns kIdOk.
 */
#include "screens/edit/CExportFileDialog.h"

#include <algorithm>
#include <set>

#include "core/AppState.h"
#include "core/Enumerations.h"
#include "core/YearLists.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/HEnum.h"
#include "model/accounts/AccountsTable.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HSession.h"
#include "model/tax/HExportRequest.h"
#include "model/tax/HExporter.h"
#include "core/Messages.h"
#include "platform/MessageBox.h"
#include "platform/ProgressJob.h"
#include "screens/framework/PeriodFilter.h"

const char* const CExportFileDialog::kVersionNote = "TXF Export to years 2001 and prior rely on TXF Spec Version 36.";
const char* const CExportFileDialog::kExportFailedMessage = "Unable to export data!";
const char* const CExportFileDialog::kWrittenMessage = "Data exported successfully to the file";

namespace {
constexpr int kPrefDateAcquired = 2;
constexpr int kPrefExportsPrecision = 9;
constexpr int kReportScheduleD = 0;
constexpr int kReportForm6781 = 2;

// Cuts the time of day off, so days compare equal whatever time they came with.
PackedTime DayOf(PackedTime value) {
  const HDateTime d(value);
  return HDateTime(d.GetYear(), d.GetMonth(), d.GetDay()).GetValue();
}
// The last second of the day, so that a range ending on this day takes in trades made during it.
PackedTime DayEndOf(PackedTime value) {
  const HDateTime d(value);
  return HDateTime(d.GetYear(), d.GetMonth(), d.GetDay(), 23, 59, 59).GetValue();
}
// Returns 0 for a date that is null or invalid; OnInitDialog reads that 0 as "no date" and puts
// the calendar limit in its place.
PackedTime PackedDay(const COleDateTime& date) {
  if (date.GetStatus() != COleDateTime::valid) return 0;
  return HDateTime(date.GetYear(), date.GetMonth(), date.GetDay()).GetValue();
}

// Copies the named enumeration into list entries. An unknown name gives an empty list, so callers
// must cope with having no entry to select.
std::vector<CExportFileDialog::Entry> EnumEntries(const char* name) {
  std::vector<CExportFileDialog::Entry> out;
  if (const HEnum* values = HEnum::GetEnum(name))
    for (const auto& [value, text] : *values) {
      // Works on a copy, as the enumeration's own text must keep its doubled ampersands. The
      // search resumes one past the ampersand kept, so "A&&B" becomes "A&B" and four in a row
      // become two.
      std::string shown = text;
      // A doubled ampersand shows as one.
      for (size_t at = shown.find("&&"); at != std::string::npos; at = shown.find("&&", at + 1)) shown.erase(at, 1);
      out.push_back({shown, value});
    }
  return out;
}

// Finds the position of a value in a list, or -1. Positions and values differ wherever entries
// were left out, so selections are restored by value.
int IndexOfValue(const std::vector<CExportFileDialog::Entry>& entries, int value) {
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].value == value) return static_cast<int>(i);
  return -1;
}
}  // namespace

CExportFileDialog::CExportFileDialog() = default;
CExportFileDialog::~CExportFileDialog() = default;

// Sets title, file types and options for the kind of export. An unknown kind returns false before
// anything is changed.
bool CExportFileDialog::SetKind(int kind) {
  const std::vector<FileFilter> csv = {{"Comma Separated Value (*.csv)", "*.csv"}};
  switch (kind) {
    case kHistory:
      m_Title = "Export Transaction History...";
      m_Filters = csv;
      m_DefaultExtension = "csv";
      m_HasPrecision = m_TaxRange = false;
      break;
    case kTaxSoftware:
      m_Title = "Export As";
      // The order matters: FormatId switches on the 1-based position in this list, and several
      // entries share the extension txf, so only the position tells them apart. Adding or moving
      // an entry means changing the cases there too.
      m_Filters = {{"IRS (TXF)", "*.txf"},
                   {"IRS (TXF, alternative)", "*.txf"},
                   {"TaxCut (TXF, recommended)", "*.txf"},
                   {"TaxCut (TXF, alternative)", "*.txf"},
                   {"TaxWise 2003 (Jfile)", "*.tw"},
                   {"TurboTax (TXF)", "*.txf"},
                   {"UltraTax (.CSV)", "*.csv"},
                   {"ProSeries (.TXF)", "*.txf"}};
      m_DefaultExtension = "txf";
      m_HasPrecision = m_TaxRange = true;
      break;
    case kGroups:
      m_Title = "Export As";
      m_Filters = csv;
      m_DefaultExtension = "csv";
      m_HasPrecision = m_TaxRange = true;
      break;
    default:
      return false;
  }
  m_Kind = kind;
  return true;
}

const std::map<std::string, std::string>& CExportFileDialog::ToolTips() {
  static const std::map<std::string, std::string> tips = {
      {"account", "Click to select all or any specific account data to export to a file."},
      {"rangeType", "Click to select 'From and To Dates' or 'Year and Tax Period '."},
      {"report", "Click to select reporting method."},
      {"from", "Click to select From Date.\nQM Data after this date will be included in export file."},
      {"to", "Click to select To Date.\nQM Data till this date will be included in export file."},
      {"periods", "Click to select Tax Period.\nQM Data present in this period will be included in export file."},
      {"years", "Click to select Tax Year.\nQM Data present in this year will be included in export file."},
      {"precision",
       "Click to select the precision level of data. \nHigher the precision means more accuracy of data in exported "
       "file."},
  };
  return tips;
}

void CExportFileDialog::OnInitDialog() {
  const HReportCriteria criteria = GetQuillmarkApp()->GetCriteria();
  // The report methods of the tax files: Form 6781 has none.
  m_ReportMethods.clear();
  m_ReportIndex = -1;
  if (m_Kind == kTaxSoftware) {
    for (const Entry& e : EnumEntries("ReportMethod"))
      if (e.value != kReportForm6781) m_ReportMethods.push_back(e);
    m_ReportIndex = IndexOfValue(m_ReportMethods, kReportScheduleD);
  }
  m_RangeTypes = EnumEntries("RangeType");

  m_Years = {{"All", 0}};
  for (int year : YearListYears()) m_Years.push_back({std::to_string(year), year});

  // The -1 of "All Accounts" is an ordinary entry value, sent on as the account id "-1"; it is not
  // the -1 that stands for no selection in the index members.
  m_Accounts = {{"All Accounts", -1}};
  AccountsTable accounts;
  DBQueryResult rows;
  if (accounts.GetAccountNames(rows))
    for (int i = 0; i < rows.size(); ++i) {
      const HRow& row = rows[i];
      // Both the id and the name are read below, so a shorter row is passed over.
      if (row.size() < 2) continue;
      m_Accounts.push_back({row[1], std::atoi(row[0].c_str())});
    }
  // Starts on "All Accounts" and stays there when the criteria's account is not listed. The ids
  // are compared as text because the criteria hold theirs as a string.
  m_AccountIndex = 0;
  for (size_t i = 1; i < m_Accounts.size(); ++i)
    if (std::to_string(m_Accounts[i].value) == criteria.m_AccountId) m_AccountIndex = static_cast<int>(i);

  // Must come before the From and To dates are set, which fall back on these limits.
  m_MinDay = PackedDay(DayStart(RangeKind()));
  m_MaxDay = PackedDay(DayEnd(RangeKind()));

  if (m_HasPrecision) {
    const CClientPreferences* prefs = HSession::Instance()->GetPreferences();
    int precision = prefs ? prefs->GetInt(kPrefExportsPrecision) : 0;
    // Keeps a stored preference within 0 to 6, the same range OnPrecisionScroll allows.
    m_Precision = precision < 0 ? 0 : precision > 6 ? 6 : precision;
  }

  m_From = PackedDay(criteria.m_From);
  m_To = PackedDay(criteria.m_To);
  if (m_From == 0) m_From = m_MinDay;
  if (m_To == 0) m_To = m_MaxDay;
  // The screens' year by its value; one the list lacks is "All".
  m_YearIndex = std::max(0, IndexOfValue(m_Years, YearOfLists(criteria.m_Year)));
  // The criteria's range type is used as a position in the list, not as an entry value; one out of
  // range selects the first entry, or none if the list is empty.
  m_RangeTypeIndex = criteria.m_RangeType >= 0 && criteria.m_RangeType < static_cast<int>(m_RangeTypes.size())
                         ? criteria.m_RangeType
                         : (m_RangeTypes.empty() ? -1 : 0);
  // Dropping the old position makes FillPeriods take the period from the criteria and not from an
  // earlier run. The year must already be set, as it decides which periods are blocked.
  m_PeriodIndex = -1;
  if (m_YearIndex >= 0) FillPeriods();
}

// Rebuilds the periods for the selected year and keeps the user's period if the new list still has
// it. Otherwise the criteria's period is tried, and if that is blocked too nothing is selected.
void CExportFileDialog::FillPeriods() {
  // The value is saved before the list is cleared, because the same period can sit at another
  // position once different periods are blocked.
  const int previous = m_PeriodIndex >= 0 && m_PeriodIndex < static_cast<int>(m_Periods.size())
                           ? m_Periods[static_cast<size_t>(m_PeriodIndex)].value
                           : -1;
  m_Periods.clear();
  m_PeriodIndex = -1;
  if (m_YearIndex < 0) return;
  std::set<int> blocked;
  // Takes the year's position in the list and the last position, not the year number.
  GetBlockedPeriods(m_YearIndex, static_cast<int>(m_Years.size()) - 1, blocked, m_TaxRange);
  for (const Entry& e : EnumEntries("PeriodType"))
    if (!blocked.count(e.value)) m_Periods.push_back(e);
  m_PeriodIndex = IndexOfValue(m_Periods, previous);
  if (m_PeriodIndex < 0) m_PeriodIndex = IndexOfValue(m_Periods, GetQuillmarkApp()->GetCriteria().m_PeriodIndex);
}

// As in the other Select methods, -1 clears the selection and an index outside the list is
// ignored, so the stored index stays valid for its list.
void CExportFileDialog::SelectAccount(int index) {
  if (index >= -1 && index < static_cast<int>(m_Accounts.size())) m_AccountIndex = index;
}
void CExportFileDialog::SelectReport(int index) {
  if (index >= -1 && index < static_cast<int>(m_ReportMethods.size())) m_ReportIndex = index;
}
void CExportFileDialog::SelectRangeType(int index) {
  if (index >= -1 && index < static_cast<int>(m_RangeTypes.size())) m_RangeTypeIndex = index;
}
void CExportFileDialog::SelectYear(int index) {
  if (index < -1 || index >= static_cast<int>(m_Years.size())) return;
  m_YearIndex = index;
  // The blocked periods depend on the year, so the period list is rebuilt with each new year;
  // clearing the year leaves it as it is.
  if (m_YearIndex >= 0) FillPeriods();
}
void CExportFileDialog::SelectPeriod(int index) {
  if (index >= -1 && index < static_cast<int>(m_Periods.size())) m_PeriodIndex = index;
}

// Moves the To date along when From passes it, so the range is not reversed: with To on 1 May,
// picking 10 May as From sets both to 10 May. OnToDateChanged does the same the other way round.
void CExportFileDialog::OnFromDateChanged(PackedTime day) {
  m_From = DayOf(day);
  if (m_From > m_To) m_To = m_From;
}

void CExportFileDialog::OnToDateChanged(PackedTime day) {
  m_To = DayOf(day);
  if (m_To < m_From) m_From = m_To;
}

void CExportFileDialog::OnPrecisionScroll(int position) {
  if (!m_HasPrecision) return;
  m_Precision = position < 0 ? 0 : position > 6 ? 6 : position;
}

// Turns the selected positions into the values that FormatId and Selection read. Later changes to
// the lists have no effect on the export until this runs again.
void CExportFileDialog::ReadChoices() {
  if (m_AccountIndex < 0 || m_AccountIndex >= static_cast<int>(m_Accounts.size())) return;
  m_AccountText = m_Accounts[static_cast<size_t>(m_AccountIndex)].text;
  m_AccountId = m_Accounts[static_cast<size_t>(m_AccountIndex)].value;
  if (m_Kind == kTaxSoftware) {
    if (m_ReportIndex < 0 || m_ReportIndex >= static_cast<int>(m_ReportMethods.size())) return;
    m_ReportMethod = m_ReportMethods[static_cast<size_t>(m_ReportIndex)].value;
  }
  // With the year and period lists, a year of "All" or no year counts as 0, and so does a missing
  // period; GetPeriodRange works out the dates from them. With the date fields, the range runs
  // from the start of the From day to the last second of the To day.
  if (ShowsPeriodLists()) {
    const int year = m_YearIndex >= 0 ? m_Years[static_cast<size_t>(m_YearIndex)].value : 0;
    const int period =
        m_PeriodIndex >= 0 && m_PeriodIndex < static_cast<int>(m_Periods.size()) ? m_Periods[m_PeriodIndex].value : 0;
    PackedTime from = 0, to = 0;
    GetPeriodRange(year, period, RangeEndDate(RangeKind()), RangeFirstYear(RangeKind()), from, to);
    m_RangeStart = from;
    m_RangeEnd = to;
  } else {
    m_RangeStart = DayOf(m_From);
    m_RangeEnd = DayEndOf(m_To);
  }
  // Taken from the finished range, so it must stay last; HasSaleBefore2002 uses it to avoid
  // reading the sales.
  m_StartYear = HDateTime(m_RangeStart).GetYear();
}

// Returns kIdOk only when a path was chosen; an unknown kind, a null dialogs pointer, a cancelled
// chooser and an empty path all give kIdCancel.
int CExportFileDialog::DoModal(int kind, IFileDialogs* dialogs) {
  // Reset here because ReadChoices leaves these two alone when the account or report list has no
  // selection, and values of an earlier run would otherwise remain.
  m_AccountId = 0;
  m_ReportMethod = 0;
  if (!SetKind(kind)) return platform::kIdCancel;
  OnInitDialog();
  FileDialogRequest request;
  request.save = true;
  request.title = m_Title;
  request.filters = m_Filters;
  request.defaultExtension = m_DefaultExtension;
  request.overwritePrompt = true;
  request.panel = this;
  int chosen = 0;
  // The chooser writes the picked file type here; FormatId and FilterExtension count from 1, so
  // the starting 0 means no type.
  request.chosenFilter = &chosen;
  std::string path;
  const bool ok = dialogs && dialogs->Choose(request, path) && !path.empty();
  // Runs on a cancel as well, so the choices are read either way, while the path and file type are
  // replaced only on success.
  ReadChoices();
  if (!ok) return platform::kIdCancel;
  m_FilterIndex = chosen;
  // A name typed without an extension gets its file type's own.
  m_Path = WithExtension(path, FilterExtension(chosen));
  return platform::kIdOk;
}

// Maps the kind, file type and report method to the exporter's format number, or -1 if there is
// none. For example, tax software with type 1 gives 38, but 29 when the report method is 1; type 5
// gives 31 with either method.
int CExportFileDialog::FormatId() const {
  switch (m_Kind) {
    case kHistory:
      return 35;
    case kGroups:
      return 30;
    case kTaxSoftware:
      break;
    default:
      return -1;
  }
  const bool scheduleD = m_ReportMethod != 1;
  // The TXF of the years in the file: version 36 only for a file that holds a
  // sale of 2001 or before, the newer version otherwise, whatever year the
  // range begins in ("All" begins long before any trade).
  const int turboTax = (m_FilterIndex == 6 || m_FilterIndex == 8) && scheduleD && HasSaleBefore2002() ? 36 : 34;
  switch (m_FilterIndex) {
    case 1: return scheduleD ? 38 : 29;
    case 2: return scheduleD ? 39 : 29;
    case 3: return scheduleD ? 27 : 29;
    case 4: return scheduleD ? 37 : 29;
    case 5: return 31;
    case 6: return scheduleD ? turboTax : 33;
    case 7: return scheduleD ? 42 : 43;
    case 8: return scheduleD ? turboTax : 33;
    default: return -1;
  }
}

// The request without the preferences. HasSaleBefore2002 uses it as it stands, and Request adds
// the preference for the export itself.
HExportRequest CExportFileDialog::Selection() const {
  HExportRequest request;
  request.m_AcctId = std::to_string(m_AccountId);
  request.m_AcctName = m_AccountText;
  request.m_FilePath = m_Path;
  request.m_DateTo = m_RangeEnd;
  request.m_DateFrom = m_RangeStart;
  request.m_Precision = m_Precision;
  return request;
}

HExportRequest CExportFileDialog::Request() const {
  HExportRequest request = Selection();
  const CClientPreferences* prefs = HSession::Instance()->GetPreferences();
  // Without loaded preferences the flag is false.
  request.m_ShowDateAcquired = prefs && prefs->GetBool(kPrefDateAcquired);
  return request;
}

// Tells whether the selected account and range hold a sale of 2001 or earlier. A first year of 0
// counts as no such sale.
bool CExportFileDialog::HasSaleBefore2002() const {
  // A range that begins in 2002 or later holds no earlier sale.
  if (m_StartYear > 2001) return false;
  HExportRequest request = Selection();
  HExporter exporter;
  int first = 0;
  // Pairs that cannot be read leave the year of the range to decide.
  if (!exporter.FirstSaleYear(&request, kReportScheduleD, first)) return true;
  return first != 0 && first <= 2001;
}

// Adds the extension unless the file name already has one, even a different one: "sales.csv" stays
// as it is when the type is txf.
std::string CExportFileDialog::WithExtension(const std::string& path, const std::string& extension) {
  if (extension.empty()) return path;
  const size_t slash = path.find_last_of("/\\");
  const size_t dot = path.find_last_of('.');
  // The dot must lie past the first character after the last slash and have text behind it. In
  // "/a.b/sales" the dot belongs to the folder, so the result is "/a.b/sales.txf"; "sales."
  // becomes "sales.txf".
  const bool hasOne = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1) &&
                      dot + 1 < path.size();
  if (hasOne) return path;
  // A name ending in a dot gets the extension after it.
  return path + (!path.empty() && path.back() == '.' ? "" : ".") + extension;
}

// Takes the extension from the filter's pattern, index counting from 1: "*.txf" gives "txf", and
// of several patterns split by semicolons the first counts. An index outside the list or a pattern
// without "*." gives the default extension.
std::string CExportFileDialog::FilterExtension(int index) const {
  if (index < 1 || index > static_cast<int>(m_Filters.size())) return m_DefaultExtension;
  const std::string& pattern = m_Filters[static_cast<size_t>(index - 1)].pattern;
  const size_t dot = pattern.find("*.");
  if (dot == std::string::npos) return m_DefaultExtension;
  const size_t end = pattern.find(';', dot);
  return pattern.substr(dot + 2, end == std::string::npos ? std::string::npos : end - dot - 2);
}

std::string CExportFileDialog::WrittenMessage(const std::string& path) {
  return std::string(kWrittenMessage) + "\n" + path;
}

// Returns true when the exporter reports anything but -1. The result starts at -1, so a job that
// stops before the export, as when there is no format, also counts as failed.
bool CExportFileDialog::ExportData() {
  HExportRequest request = Request();
  int result = -1;
  // The job captures request and result by reference, so it must have ended before this method
  // goes on to read the result.
  platform::RunWithProgress(m_Title, [&](const platform::ProgressReport&) {
    // The version of the file follows the sales in it: read on the job.
    const int format = FormatId();
    if (format < 0) return false;
    if (format == 36) ShowMessage(kVersionNote, platform::kMbOk | platform::kMbIconWarning);
    HExporter exporter;
    result = exporter.Export(format, &request);
    return result != -1;
  });
  return result != -1;
}
