// The import wizard: the file, its kind, and the discovery pages that lead to
// the parsed rows and the profile.
#include "import/wizard/CImportTransDialog.h"

#include <algorithm>
#include <memory>
#include <set>

#include "core/Messages.h"
#include "core/OutsideText.h"
#include "core/ProgramGlobals.h"
#include "core/TextConv.h"
#include "import/HQifFormat.h"
#include "import/HTransFileSource.h"
#include "import/wizard/CImportConfirmTransActionsDlg.h"
#include "import/wizard/CImportDataRangePages.h"
#include "import/wizard/CImportDesignateColumnsDlg.h"
#include "import/wizard/CImportSelectProfileDlg.h"
#include "import/wizard/CImportSelectSeperatorDlg.h"
#include "model/transactions/TransRecord.h"

namespace {

const char* const kCsvErrorMessage =
    "Unfortunately some error occurred while importing CSV file. Import process will now terminate.";

// Columns of a built-in profile are matched by name alone, and the designation pages leave its
// column order empty instead of recording one.
bool BuiltIn(const HImportProfile& p) { return CImportSelectProfileDlg::IsBuiltInProfile(p.imp_profile_name); }

// A number written in parentheses, "(1,234.50)", is a negative number; the
// row checks keep magnitudes, so it becomes "-1,234.50".
void ReadParenthesisedNumbers(HTable& rows) {
  // Cells are edited in place and no row is added or removed, so pointers to the action cells held
  // in the word index are not disturbed by this pass.
  for (HRow& row : rows.m_Rows) {
    for (int cell : {TransColumnQty, TransColumnUnitPrice, TransColumnCommission, TransColumnSecFee,
                     TransColumnMiscFee, TransColumnFedTax, TransColumnTotal, TransColumnBaseAdj,
                     TransColumnExAssAdj}) {
      // A row may end before the later amount columns; a cell beyond its end is skipped rather
      // than created.
      if (static_cast<size_t>(cell) >= row.size()) continue;
      std::string text = Trim(row[cell]);
      // The length test comes first because front() and back() must not be called on an empty
      // string.
      if (text.size() >= 2 && text.front() == '(' && text.back() == ')')
        row[cell] = "-" + text.substr(1, text.size() - 2);
    }
  }
}

}  // namespace

CImportTransDialog::CImportTransDialog(std::string accountName) : m_AccountName(std::move(accountName)) {}

CImportTransDialog::~CImportTransDialog() = default;

// Leads from the path to the main page. The discovery pages have to succeed first, since the page
// works on what they produced; if they fail or are cancelled, the page never opens. An answer
// other than kAnswerOk is returned as kAnswerCancel.
int CImportTransDialog::Run(const std::string& path) {
  // The path as given is kept for opening the file, because a lower-cased path can name nothing on
  // a case-sensitive file system. The lower-cased copy serves the comparisons in
  // DetermineFileKind.
  m_OpenPath = path;
  m_FilePath = ToLower(path);
  m_NotReady = 1;
  m_Step = 1;
  DetermineFileKind();
  if (!PrepareImport()) return kAnswerCancel;
  ResetEnd();
  OnInitDialog();
  OnShowWindow();
  const int answer = RunPage();
  return answer == kAnswerOk ? kAnswerOk : kAnswerCancel;
}

// Expects m_FilePath in lower case, as Run leaves it, since the extensions and the "removed"
// prefix are compared letter by letter.
void CImportTransDialog::DetermineFileKind() {
  // The last dot of the whole path is taken, folders included. For "c:/data.v1/trades" the
  // extension becomes ".v1/trades", which matches nothing and ends as Csv, as does a path without
  // a dot.
  const size_t dot = m_FilePath.rfind('.');
  const std::string extension = dot == std::string::npos ? m_FilePath : m_FilePath.substr(dot);
  const size_t slash = m_FilePath.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? m_FilePath : m_FilePath.substr(slash + 1);
  // The prefix counts for .csv files only: "removed_rows.csv" becomes Removed, while
  // "removed_rows.txt" stays Txt.
  if (extension == ".csv") m_FileKind = name.compare(0, 7, "removed") == 0 ? Removed : Csv;
  else if (extension == ".txt") m_FileKind = Txt;
  else if (extension == ".qif" || extension == ".qmqif") m_FileKind = Qif;
  else m_FileKind = Csv;
}

bool CImportTransDialog::LoadFileText() {
  // Cleared before reading, so a failed load does not leave the text of an earlier file behind.
  m_FileText.Clear();
  std::string text;
  // The lower-cased path is the fallback when m_OpenPath is empty, for instance when this step is
  // called without Run.
  if (!ReadOutsideTextFile(m_OpenPath.empty() ? m_FilePath : m_OpenPath, text)) {
    ShowMessage("File cannot be found.", platform::kMbIconWarning);
    return false;
  }
  if (text.empty()) {
    ShowMessage("File is empty.", platform::kMbIconWarning);
    return false;
  }
  m_FileText.Append(text);
  return true;
}

bool CImportTransDialog::PrepareImport() {
  if (!LoadFileText()) return false;
  // The set is rebuilt for each file; its size later decides whether RunDelimitedSteps tries
  // profiles by itself or leaves the choice to the user.
  m_BrokerProfiles.clear();
  m_Importer.GetBrokerProfileNames(m_BrokerProfiles);
  switch (m_FileKind) {
    case Csv:
    case Txt:
    case Removed:
      return RunDelimitedWizard();
    case Qif:
      return RunQifWizard();
  }
  return false;
}

void CImportTransDialog::ShowParseError(int code, int line, unsigned int icon) {
  switch (code) {
    case 1:
      ShowMessage(
          "Incorrect Column Header.\nHeaders must include Security, \nType, Quantity, Price, Date, and Commission.",
          icon);
      break;
    case 2:
      ShowMessage("Incorrect number of columns was encountered on line " + std::to_string(line) + ".", icon);
      break;
    case 3:
      ShowMessage("Field is empty on line " + std::to_string(line) + ".", icon);
      break;
    default:
      ShowMessage(
          "There was an error while importing your file.\nThis occurs if the file does not match the settings of the "
          "import profile.\nTry changing the import settings. For example make sure the Field Separator selected "
          "matches the one used within the file.\nIf the problem persists then the file may be corrupt.",
          icon);
  }
}

bool CImportTransDialog::RunDelimitedWizard() {
  // A failing step ends the wizard with its message, never the program.
  try {
    return RunDelimitedSteps();
  } catch (...) {
  }
  // Reached only after an exception. A cancelled wizard returns false from the try block and so
  // shows no message here.
  ShowMessage(kCsvErrorMessage, platform::kMbIconWarning);
  m_NotReady = 1;
  return false;
}

// Runs four steps: 0 chooses the profile, 1 the separator, 2 parses the text and designates
// columns, 3 confirms action words. Each step yields an answer that moves the step number on, back
// or to 0; reaching 4 means success, and Cancel returns false from any step.
bool CImportTransDialog::RunDelimitedSteps() {
  HImportProfile& profile = m_ProfileStore.Profile();
  HChunkBuffer working;
  // Step 2 fills this index and step 3 writes through its pointers, so the cells they point to
  // must stay where they are in between.
  std::multimap<std::string, std::string*> index;
  // Zero means that no separator is chosen yet; the separator page and step 2 then go by the file
  // kind.
  profile.imp_seperator = 0;
  int newProfile = 0, edit = 0, automatic = 1;
  std::vector<std::string> candidates;
  // With at most one broker profile the wizard tries names by itself: one broker profile gives
  // three candidates, none gives two. With two or more the list stays empty and the first pass
  // turns automatic off.
  if (m_BrokerProfiles.size() <= 1) {
    candidates.assign(m_BrokerProfiles.begin(), m_BrokerProfiles.end());
    candidates.push_back(g_strImportProfile3x);
    candidates.push_back(g_strImportProfile2x);
  }
  size_t next = 0;
  int step = 0;
  std::unique_ptr<HTransFileSource> source;

  while (step < 4) {
    // A message belongs to one pass only. Left standing, it would turn a later plain Back into an
    // error and a jump to step 0.
    m_Message.clear();
    int answer = kAnswerOk;
    if (step == 0) {
      working.Clear();
      std::string name;
      if (m_BrokerProfiles.size() <= 1 && next < candidates.size()) name = candidates[next];
      else automatic = 0;
      answer = RunProfilePages(working, name, newProfile, edit);
    } else if (step == 1) {
      const std::string text = working.Substring(0, working.GetSize());
      // Text after the last line break may be a cut-off line, so the preview drops it:
      // "a,b\nc,d\ne" shows "a,b" and "c,d". Without a line break the preview is empty.
      const size_t lastBreak = text.rfind('\n');
      const std::string preview = lastBreak == std::string::npos ? std::string() : text.substr(0, lastBreak);
      // For a stored profile used unchanged no page is shown, and the answer stays kAnswerOk.
      if (newProfile || edit) answer = RunSeparatorPage(preview);
    } else if (step == 2) {
      char separator = profile.imp_seperator;
      if (separator == 0) separator = m_FileKind == Txt ? '\t' : ',';
      source = std::make_unique<HTransFileSource>(new HLineReader(separator));
      const bool loaded = source->Load(working);
      const bool newOrEdit = newProfile || edit;
      // ProfileFits is asked only after a successful load, and only for an unchanged stored
      // profile; for a new or edited one the user designates the columns.
      if (!newOrEdit && !(loaded && ProfileFits(*source))) {
        // While candidates are tried automatically a misfit is silent: the next name is taken and
        // the profile step runs again.
        if (automatic) {
          ++next;
          step = 0;
          continue;
        }
        ShowParseError(source->GetErrorKind(), source->GetRowCount(), platform::kMbIconError);
        // Marking the profile as edited makes the separator and designation pages appear, so the
        // user can correct the settings instead of meeting the same misfit again.
        edit = 1;
        step = 1;
        continue;
      }
      if (!loaded) {
        ShowParseError(source->GetErrorKind(), source->GetRowCount(), platform::kMbIconError);
        edit = 1;
        step = 1;
        continue;
      }
      answer = RunDesignationPage(working, *source, index, newOrEdit);
    } else {
      answer = RunActionWordsPage(index, newProfile || edit);
    }

    if (answer == kAnswerCancel) return false;
    // Back together with a message means the step could not work with this file and profile. The
    // message is shown and the wizard returns to the profile choice, past the candidate that
    // failed.
    if ((step == 2 || step == 3) && !m_Message.empty() && answer == kAnswerBack) {
      ShowMessage(m_Message, platform::kMbIconWarning);
      if (!newProfile && !edit) ++next;
      step = 0;
    } else if (answer == kAnswerBack) {
      // An unchanged profile went through step 1 without a page, so Back leads straight to the
      // profile choice. A new or edited one goes back a single step, and never below 0.
      if (!newProfile && !edit) {
        ++next;
        step = 0;
      } else {
        step = std::max(0, step - 1);
      }
    } else {
      ++step;
    }
    // The Removed kind lasts only while candidates are tried automatically. Once the user chooses
    // the profile, the file is handled as Csv from the next step on.
    if (m_FileKind == Removed && !automatic) m_FileKind = Csv;
  }
  return true;
}

// Tells whether the profile's columns stand in the file at the same positions. It also changes the
// profile: names the file lacks are removed from its order, even when the answer is false.
bool CImportTransDialog::ProfileFits(const HTransFileSource& source) {
  HImportProfile& profile = m_ProfileStore.Profile();
  const std::map<std::string, int>& headings = source.GetColumns();
  // Only these profiles are also compared by the file's original headings; for the others
  // original() gives an empty string and designated names alone count.
  const bool stored = (m_FileKind == Csv || m_FileKind == Txt) && !BuiltIn(profile);
  auto original = [&](size_t i) -> std::string {
    return stored && i < profile.imp_org_col_order.size() ? profile.imp_org_col_order[i] : std::string();
  };
  // Names the file lacks leave the profile's order.
  std::vector<std::string> order, originals;
  for (size_t i = 0; i < profile.imp_col_order.size(); ++i) {
    const std::string& name = profile.imp_col_order[i];
    const std::string org = original(i);
    if (headings.count(name) || (!org.empty() && headings.count(org))) {
      order.push_back(name);
      originals.push_back(org);
    }
  }
  const bool removed = order.size() != profile.imp_col_order.size();
  if (removed) {
    profile.imp_col_order = order;
    if (stored) profile.imp_org_col_order = originals;
  }
  if (order.size() != headings.size()) return false;
  // With a profile of Date, Fee, Price and a file headed Date, Price, Fee has been dropped and
  // Price has moved from position 2 to 1. That equals its column in the file, so the profile fits.
  // A file headed Price, Date fails at the first position compared.
  for (const auto& [heading, column] : headings) {
    if (column < 0 || static_cast<size_t>(column) >= order.size()) return false;
    const size_t at = static_cast<size_t>(column);
    if (order[at] == heading) continue;
    if (stored && at < originals.size() && originals[at] == heading) continue;
    return false;
  }
  return true;
}

// Fills the working text. Page 0 selects the profile; for a new one, pages 1 to 3 narrow the file
// down, passing the text from the first buffer to the second and then to the working buffer.
int CImportTransDialog::RunProfilePages(HChunkBuffer& working, const std::string& name, int& newProfile,
                                        int& edit) {
  // Buffers and page objects live outside the loop, so what was entered on a page is still there
  // when the user comes back to it.
  HChunkBuffer first, second;
  CImportSelectProfileDlg select;
  CImportProfilePrecDlg prec;
  CImportProfileSelRowDlg selRow;
  CImportProfileEndDlg end;
  int page = 0;
  while (true) {
    int answer = kAnswerOk;
    if (page == 0) {
      working.Clear();
      select.m_Store = &m_ProfileStore;
      select.m_FileText = &m_FileText;
      select.m_WorkingText = &working;
      select.m_ProfileName = name;
      select.m_NewProfile = newProfile;
      select.m_Edit = edit;
      select.m_Mode = 0;
      select.m_ShownProfiles = m_BrokerProfiles;
      // There is no page before this one, so any answer but kAnswerOk counts as Cancel.
      if (select.DoModal() != kAnswerOk) return kAnswerCancel;
      newProfile = select.m_NewProfile;
      edit = select.m_Edit;
      if (!newProfile) return kAnswerOk;
      page = 1;
      continue;
    }
    if (page == 1) {
      prec.m_FileText = &m_FileText;
      prec.m_FirstBuffer = &first;
      answer = prec.DoModal();
    } else if (page == 2) {
      selRow.m_FirstBuffer = &first;
      selRow.m_SecondBuffer = &second;
      // Copied on every visit, because the user may have gone back and changed the keyword or
      // heading position.
      selRow.m_PrevKeywordRow = prec.m_KeywordRow;
      selRow.m_PrevKeywordStart = prec.m_KeywordStart;
      selRow.m_PrevKeywordEnd = prec.m_KeywordEnd;
      selRow.m_PrevHeadingRow = prec.m_HeadingRow;
      selRow.m_PrevHeadingCol = prec.m_HeadingCol;
      answer = selRow.DoModal();
    } else {
      // Emptied on each visit, so text from an earlier visit to this page cannot mix with the new
      // data range.
      working.Clear();
      end.m_SecondBuffer = &second;
      end.m_WorkingText = &working;
      answer = end.DoModal();
    }
    if (answer == kAnswerCancel) return kAnswerCancel;
    if (answer == kAnswerBack) {
      --page;
      continue;
    }
    if (page < 3) {
      ++page;
      continue;
    }
    // The new profile starts from nothing but what the pages gave it.
    HImportProfile& profile = m_ProfileStore.Profile();
    profile = HImportProfile();
    profile.imp_profile_name = select.m_ProfileName;
    profile.imp_prec_kword = prec.m_PrecKeyword;
    profile.imp_heading_row = prec.m_HeadingRow;
    profile.imp_heading_col = prec.m_HeadingCol;
    profile.imp_data_row = selRow.m_DataRow;
    profile.imp_data_col = selRow.m_DataCol;
    profile.imp_end_kword = end.m_EndKeyword;
    return answer;
  }
}

int CImportTransDialog::RunSeparatorPage(const std::string& preview) {
  HImportProfile& profile = m_ProfileStore.Profile();
  CImportSelectSeperatorDlg page;
  page.m_PreviewText = preview;
  page.m_Separator = profile.imp_seperator;
  // A separator already in the profile is kept. For a Removed file without one, nothing is
  // preselected.
  if (page.m_Separator == 0) {
    if (m_FileKind == Csv) page.m_Separator = ',';
    if (m_FileKind == Txt) page.m_Separator = '\t';
  }
  const int answer = page.DoModal();
  // Back and Cancel leave the profile's separator as it was.
  if (answer == kAnswerOk) profile.imp_seperator = page.m_Separator;
  return answer;
}

// Settles which file column carries which name, builds the importer's rows from that and records
// the order in the profile. A missing heading is reported through m_Message with kAnswerBack,
// which the caller shows before returning to the profile choice.
int CImportTransDialog::RunDesignationPage(HChunkBuffer& working, HTransFileSource& source,
                                           std::multimap<std::string, std::string*>& index, bool newOrEdit) {
  HImportProfile& profile = m_ProfileStore.Profile();
  const std::map<std::string, int>& fileHeadings = source.GetColumns();
  if (fileHeadings.empty()) {
    m_Message = newOrEdit ? "No CSV heading found. Please select correct data heading."
                          : "No CSV heading found. Please select correct profile or make a new one.";
    return kAnswerBack;
  }
  // The page works on a copy, because the file's own headings are needed again below for
  // imp_org_col_order.
  std::map<std::string, int> headingMap = fileHeadings;
  CImportDesignateColumnsDlg page;
  page.m_PreviewText = working.Substring(0, working.GetSize());
  page.m_Rows = &source.GetDataRows().m_Rows;
  page.m_HeadingMap = &headingMap;
  int answer = kAnswerOk;
  if (newOrEdit) {
    page.m_PageMode = 0;
    answer = page.DoModal();
    if (answer == kAnswerCancel) return kAnswerCancel;
    if (answer == kAnswerBack) return kAnswerBack;
  } else {
    page.m_IgnoredKeys = profile.ignored_cols;
    // The position in the profile's order serves as the column number: Date, Security, Price
    // become 0, 1, 2. This holds because ProfileFits has compared those positions with the file.
    headingMap.clear();
    for (size_t i = 0; i < profile.imp_col_order.size(); ++i)
      headingMap[profile.imp_col_order[i]] = static_cast<int>(i);
    if (m_FileKind == Removed) {
      page.m_PageMode = 4;
      answer = page.DoModal();
      if (answer == kAnswerCancel) return kAnswerCancel;
    }
  }

  // Column index -> designated name, and the file's own heading of each column.
  std::map<int, std::string> byColumn;
  // Turning the map round sorts the names by column. Names with a negative column drop out, and if
  // two names claim one column, the later in name order wins.
  for (const auto& [name, column] : headingMap)
    if (column >= 0) byColumn[column] = name;
  std::map<int, std::string> ownHeading;
  for (const auto& [name, column] : fileHeadings) ownHeading[column] = name;

  // A line of one field among the data (a total line that ends the data,
  // a section title) is no transaction.
  std::set<int> skipped(page.m_ExcludedRows.begin(), page.m_ExcludedRows.end());
  const HTable& dataRows = source.GetDataRows();
  for (size_t r = 0; r < dataRows.size(); ++r) {
    const HRow& row = dataRows[r];
    size_t filled = 0;
    for (const std::string& cell : row)
      if (!Trim(cell).empty()) ++filled;
    // "Total,,," has one filled cell and is skipped; a blank line has none and is skipped too.
    // These rows join the ones excluded on the page.
    if (filled <= 1) skipped.insert(static_cast<int>(r));
  }

  // Entries of an earlier pass point to cells of rows that are about to be replaced, so they have
  // to go before the rows are built.
  index.clear();
  std::map<std::string, int> designation;
  for (const auto& [column, name] : byColumn) designation[name] = column;
  // The source is parsed again whenever the wizard comes back to this step,
  // so its rows are taken: a large file is not held twice.
  m_Importer.BuildRowsTaking(source.GetDataRows(), designation, index, page.m_IgnoredKeys,
                             std::vector<int>(skipped.begin(), skipped.end()));
  ReadParenthesisedNumbers(m_Importer.m_Rows);

  profile.ignored_cols = page.m_IgnoredKeys;
  profile.imp_col_order.clear();
  profile.imp_org_col_order.clear();
  if (!BuiltIn(profile)) {
    for (const auto& [column, name] : byColumn) {
      profile.imp_col_order.push_back(name);
      auto own = ownHeading.find(column);
      // Both lists run in step: a column headed "Symbol" but designated "Security" is stored as
      // that pair, so ProfileFits can recognise the file by either name.
      profile.imp_org_col_order.push_back(own == ownHeading.end() ? name : own->second);
    }
  }
  return answer;
}

// Turns each action word of the file into an action and writes it into the cells the index points
// to. The guess is written first, then a matching keyword of the action map overrides it.
int CImportTransDialog::RunActionWordsPage(std::multimap<std::string, std::string*>& index, bool newOrEdit) {
  HImportProfile& profile = m_ProfileStore.Profile();
  CImportConfirmTransActionsDlg page;
  page.m_FileKind = m_FileKind == Qif ? 1 : 0;
  std::map<std::string, std::string> guesses;
  // A word occurs in the index once per row that uses it; emplace keeps a single entry, so the
  // page gets each distinct word once.
  for (const auto& [word, cell] : index) guesses.emplace(word, GuessTransAction(word));
  page.m_Guesses = &guesses;
  if (guesses.empty()) {
    m_Message = newOrEdit ? "No action type found in file. Please select correct data format."
                          : "No action type found in file. Please select correct profile or make a new one.";
    return kAnswerBack;
  }
  int answer = kAnswerOk;
  if (newOrEdit) {
    answer = page.DoModal();
    if (answer == kAnswerCancel) return kAnswerCancel;
  } else {
    page.m_ActionMap = profile.action_words;
  }
  // The page may have changed the guesses through the pointer it was given, so the cells are
  // filled only after it has closed.
  for (auto& [word, cell] : index) *cell = guesses[word];
  profile.action_words = page.m_ActionMap;
  // Of two keywords where one begins the other, the longer is tried first.
  for (auto& [word, cell] : index) {
    // With the keywords "Buy" and "Buy to Cover", walking backwards meets "Buy to Cover" first, so
    // the word "BUY TO COVER 100" gets its action and not that of "Buy".
    for (auto it = profile.action_words.rbegin(); it != profile.action_words.rend(); ++it) {
      const std::string keyword = ToLower(it->first);
      // An empty keyword would be a prefix of every word. A keyword longer than the word cannot
      // match, since substr stops at the word's end.
      if (keyword.empty() || ToLower(word.substr(0, keyword.size())) != keyword) continue;
      *cell = it->second;
      break;
    }
  }
  return answer;
}

// Runs three steps: profile choice, reading and designation, action words. There is no separator
// or data range to ask for, and the profile is saved once the last step is done.
bool CImportTransDialog::RunQifWizard() {
  HImportProfile& profile = m_ProfileStore.Profile();
  const int brokerId = StrToInt(HTransImporter::CurrentBrokerId());
  profile.imp_brok_id = brokerId;
  profile.qif_flag = 1;
  int newProfile = 1, edit = 0;
  int step = 0;
  HTable rows;
  std::map<std::string, int> columns;
  std::multimap<std::string, std::string*> index;
  while (step < 3) {
    m_Message.clear();
    int answer = kAnswerOk;
    if (step == 0) {
      HChunkBuffer unused;
      CImportSelectProfileDlg select;
      select.m_Store = &m_ProfileStore;
      select.m_FileText = &m_FileText;
      select.m_WorkingText = &unused;
      select.m_NewProfile = newProfile;
      select.m_Edit = edit;
      select.m_Mode = 1;
      answer = select.DoModal();
      newProfile = select.m_NewProfile;
      edit = select.m_Edit;
      // A new profile is reset to drop earlier settings, keeping only the name just given. The
      // broker id and the QIF flag set above are lost in the reset and must be set again.
      if (answer == kAnswerOk && newProfile) {
        const std::string name = profile.imp_profile_name;
        profile = HImportProfile();
        profile.imp_profile_name = name;
        profile.imp_brok_id = brokerId;
        profile.qif_flag = 1;
      }
    } else if (step == 1) {
      bool read = false;
      // An exception while reading counts as an unreadable file, which ends the wizard instead of
      // returning to the profile choice.
      try {
        HQifFormat qif;
        read = qif.Read(m_FileText, rows, columns);
      } catch (...) {
        read = false;
      }
      if (!read) {
        ShowParseError(0, 0, platform::kMbIconWarning);
        return false;
      }
      answer = RunQifDesignationPage(rows, columns, index, newProfile || edit);
    } else {
      answer = RunActionWordsPage(index, newProfile || edit);
    }
    if (answer == kAnswerCancel) return false;
    if (step >= 1 && !m_Message.empty() && answer == kAnswerBack) {
      ShowMessage(m_Message, platform::kMbIconWarning);
      step = 0;
    } else if (answer == kAnswerBack) {
      step = !newProfile && !edit ? 0 : std::max(0, step - 1);
    } else {
      ++step;
    }
  }
  // A failed save is only reported; the rows are ready and the import goes on.
  if (!m_ProfileStore.Save()) ShowMessage("Unable to save profile.", platform::kMbIconWarning);
  return true;
}

// The QIF counterpart of RunDesignationPage. The rows are read-only here and remain with the
// caller, and only rows excluded on the page are left out; lines with a single field are not
// filtered.
int CImportTransDialog::RunQifDesignationPage(const HTable& rows, const std::map<std::string, int>& columns,
                                              std::multimap<std::string, std::string*>& index, bool newOrEdit) {
  HImportProfile& profile = m_ProfileStore.Profile();
  if (rows.size() == 0) {
    m_Message = "No transactions data found in file.";
    return kAnswerBack;
  }
  std::map<std::string, int> headingMap = columns;
  CImportDesignateColumnsDlg page;
  page.m_Rows = &rows.m_Rows;
  page.m_HeadingMap = &headingMap;
  page.m_PageMode = 1;
  int answer = kAnswerOk;
  if (newOrEdit) {
    answer = page.DoModal();
    if (answer == kAnswerCancel) return kAnswerCancel;
    if (answer == kAnswerBack) return kAnswerBack;
  } else {
    page.m_IgnoredKeys = profile.ignored_cols;
    // If the profile has no stored order, the columns found in the file are used as they are.
    if (!profile.imp_col_order.empty()) {
      headingMap.clear();
      for (size_t i = 0; i < profile.imp_col_order.size(); ++i)
        headingMap[profile.imp_col_order[i]] = static_cast<int>(i);
    }
  }
  std::map<int, std::string> byColumn;
  for (const auto& [name, column] : headingMap)
    if (column >= 0) byColumn[column] = name;
  index.clear();
  std::map<std::string, int> designation;
  for (const auto& [column, name] : byColumn) designation[name] = column;
  m_Importer.BuildRowsChecked(rows, designation, index, page.m_IgnoredKeys, page.m_ExcludedRows);
  ReadParenthesisedNumbers(m_Importer.m_Rows);

  profile.ignored_cols = page.m_IgnoredKeys;
  profile.imp_col_order.clear();
  profile.imp_org_col_order.clear();
  if (!BuiltIn(profile)) {
    for (const auto& [column, name] : byColumn) {
      profile.imp_col_order.push_back(name);
      // The designated name fills both lists, which keeps them the same length.
      profile.imp_org_col_order.push_back(name);
    }
  }
  return answer;
}
