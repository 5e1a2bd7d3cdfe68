// The import wizard's page: the analysis, the account list and the timed
// steps after "Continue" (resolve, amount check, commit).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/AppState.h"
#include "core/HDateTime.h"
#include "core/Messages.h"
#include "core/TextConv.h"
#include "import/ImportFollowUp.h"
#include "import/wizard/CImportSelectProfileDlg.h"
#include "import/wizard/CImportTransAdjustDlg.h"
#include "import/wizard/CImportTransDialog.h"
#include "import/wizard/CResolveUndefSymbolsDlg.h"
#include "import/wizard/SupportLink.h"
#include "ledgerbase/DBQueryResult.h"
#include "model/accounts/AccountsTable.h"
#include "model/accounts/HDataManager.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransRecord.h"
#include "platform/ProgressJob.h"
#include "platform/ReplacingFile.h"

// Column titles of the rejected-rows file; the reason a row was turned away comes last. Whatever
// is appended to m_ErrorLines must keep its cells in this order. The two literals are joined by
// the compiler, so the blank at the end of the first one is part of "Fed. Tax".
const char* const CImportTransDialog::kErrorFileHeader =
    "Date Transacted,Date Settled,Action,Quantity,Symbol,Description,Price,Commission,Sec. Fee,Misc. Fee,Fed. "
    "Tax,Ex./Assign Basis Adj,Basis Adj,Amount,Account,ID,Note,Reason";

namespace {

// Compares without regard to letter case; it pairs account names from the file, or from the
// settings, with the client's own spelling.
bool SameName(const std::string& a, const std::string& b) { return ToLower(a) == ToLower(b); }

std::string NumberText(double value) { return FormatNumber(value, false, 6, true); }

}  // namespace

const std::map<int, std::string>& CImportTransDialog::ToolTips() {
  static const std::map<int, std::string> tips = {
      {1440, "Number of transactions found in the file."},
      {1441, "Number of recognized symbols in the file."},
      {1442, "Number of unrecognized symbols in the file."},
      {1439, "Click to go to Quillmark support Web page."},
      {1694,
       "To change the destination \"To QM Account Name\", click within the right column. Select from the list "
       "that appears."},
      {1, "Click to continue to next step of import transaction process."},
      {2, "Click to close the dialog."}};
  return tips;
}

// Fills the name-to-id map that the account list and ApplyAccountMapping rely on. When the query
// fails the map stays as it was, and a row with fewer than two cells is skipped. Names are trimmed
// before they become keys, so of two names differing only in outer blanks the later id is kept.
void CImportTransDialog::OnInitDialog() {
  // The client's accounts, by name.
  AccountsTable accounts;
  DBQueryResult result;
  if (accounts.GetAccountCurrencies(result))
    for (const HRow& row : result)
      if (row.size() > 1) m_Importer.m_AccountIds[Trim(row[0])] = Trim(row[1]);
}

std::vector<std::string> CImportTransDialog::ClientAccountNames() const {
  std::vector<std::string> names;
  for (const auto& [name, id] : m_Importer.m_AccountIds) names.push_back(name);
  return names;
}

std::vector<std::string> CImportTransDialog::AccountChoices() const { return ClientAccountNames(); }

// Runs one of the page's job methods, given as a member pointer, under the progress display. The
// lambda holds status by reference, so the job has to be over before this method returns.
bool CImportTransDialog::RunJob(bool (CImportTransDialog::*job)(const platform::ProgressReport&),
                                const std::string& status) {
  // A tick during the job would enter OnTimer again while m_Step still names the running step.
  m_TimerRunning = false;
  return platform::RunWithProgress(status, [this, job, &status](const platform::ProgressReport& report) {
    report.SetStatusText(status);
    return (this->*job)(report);
  });
}

bool CImportTransDialog::AnalyzeJob(const platform::ProgressReport&) {
  const bool ok = m_Importer.Parse();
  // The rejected rows are collected even when Parse fails, so OnShowWindow can report them in both
  // cases.
  m_ErrorLines << m_Importer.GetRejectedRows();
  m_ErrorCount += m_Importer.GetRejectCount();
  return ok;
}

void CImportTransDialog::OnShowWindow() {
  // The job only analyses; what the user sees is shown here, on the page's
  // own thread, once the job is over.
  if (RunJob(&CImportTransDialog::AnalyzeJob, "One moment while QM analyzes the Import...")) {
    // Cleared only when the analysis succeeded. While it is 1 the Continue button is disabled and
    // OnContinue merely closes the page with kAnswerCancel.
    m_NotReady = 0;
    ShowCounts();
  }
  if (m_ErrorCount > 0) {
    // The path is chosen before the message because the message quotes it; later steps find it set
    // and add to the same file.
    m_ErrorFilePath = NewErrorFilePath();
    ShowMessage(std::to_string(m_ErrorCount) +
                    " Transaction(s) could not be imported because the transaction type was not recognized or "
                    "because there was an error within the transaction line. \nThe file will be written to " +
                    m_ErrorFilePath,
                platform::kMbIconWarning);
    WriteErrorFile();
  } else if (m_FileKind == Csv || m_FileKind == Txt) {
    // Reached only when no row was rejected, so a profile that misread some rows is not stored;
    // other file kinds do not save one here.
    SaveUsedProfile();
  }
  UpdateContinueButton();
  FillAccountList();
}

std::string CImportTransDialog::NewErrorFilePath() {
  const HDateTime now = HDateTime::Now();
  char stamp[32];
  // Each part is padded with zeros to a fixed width, so 9:07:02 ends the stamp in 090702 and names
  // sort by time. The stamp takes 14 characters plus the terminator, well within the buffer.
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d", now.GetYear(), now.GetMonth(), now.GetDay(),
                now.GetHour(), now.GetMinute(), now.GetSecond());
  return GetDataFolder() + "/import_error_" + stamp + ".csv";
}

// Writes the whole file anew each time: the header and all of m_ErrorLines gathered so far.
// Callers therefore append their rows first and never clear the stream, or the rows of earlier
// steps would vanish from the file. m_ErrorFilePath must be set beforehand.
bool CImportTransDialog::WriteErrorFile() {
  const std::filesystem::path path(m_ErrorFilePath);
  std::error_code error;
  // The error code keeps this call from throwing; a folder that could not be made shows up as a
  // failed write just below.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), error);
  // The rows of the user's file: readable by the owner only.
  if (!platform::WriteFileReplacing(m_ErrorFilePath, std::string(kErrorFileHeader) + "\n" + m_ErrorLines.str(),
                                    0600)) {
    ShowMessage("The file " + m_ErrorFilePath + " cannot be written.", platform::kMbIconWarning);
    return false;
  }
  return true;
}

void CImportTransDialog::SaveUsedProfile() {
  HImportProfile& profile = m_ProfileStore.Profile();
  // The broker is set on the shared profile object even for a built-in profile, which is then not
  // saved.
  profile.imp_brok_id = StrToInt(HTransImporter::CurrentBrokerId());
  if (CImportSelectProfileDlg::IsBuiltInProfile(profile.imp_profile_name)) return;
  if (!m_ProfileStore.Save()) ShowMessage("Unable to save profile.", platform::kMbIconWarning);
}

// Called after the analysis and again after SaveNewSymbols, since that step can drop rows and
// change the symbol lists.
void CImportTransDialog::ShowCounts() {
  m_Counts[0] = IntToStr(static_cast<std::int32_t>(m_Importer.m_Rows.size()), true);
  m_Counts[1] = IntToStr(static_cast<std::int32_t>(m_Importer.m_KnownSymbols.size()), true);
  m_Counts[2] = IntToStr(static_cast<std::int32_t>(m_Importer.m_NewSymbols.size()), true);
}

// Proposes a destination for each account text found in the file: the client account of the same
// name, otherwise the fallback. With client accounts "IRA" and "Main" and the fallback "Main", the
// file's "ira" goes to "IRA" and "Old" goes to "Main".
void CImportTransDialog::FillAccountList() {
  const std::vector<std::string> names = ClientAccountNames();
  auto clientName = [&](const std::string& name) -> std::string {
    for (const std::string& n : names)
      if (SameName(n, name)) return n;
    return std::string();
  };
  std::string fallback = m_AccountName;
  if (fallback.empty()) fallback = GetQuillmarkApp()->GetValue(HTransImporter::kCurrentAccountKey);
  // Turns the fallback into the client's own spelling, because ApplyAccountMapping looks names up
  // exactly. A name the client does not have becomes empty here and gives way to the first client
  // account; with no accounts at all it stays empty.
  fallback = clientName(fallback);
  if (fallback.empty() && !names.empty()) fallback = names.front();

  m_AccountRows.clear();
  if (m_Importer.m_FileAccounts.empty()) {
    // A file without account texts still gets one row, with an empty source, so the user can
    // choose where everything goes. ApplyAccountMapping then enters the empty text as a key, which
    // matches rows whose account cell is empty.
    m_AccountRows.push_back({"", fallback});
    return;
  }
  for (const auto& [text, id] : m_Importer.m_FileAccounts) {
    const std::string own = clientName(text);
    m_AccountRows.push_back({text, own.empty() ? fallback : own});
  }
}

// Takes only an exact client account name; an unknown name or a row out of range leaves the
// earlier choice in place.
void CImportTransDialog::SetDestination(size_t row, const std::string& accountName) {
  if (row >= m_AccountRows.size()) return;
  for (const std::string& name : ClientAccountNames())
    if (name == accountName) m_AccountRows[row].to = name;
}

// Works in two passes: first each account text of the file is given the id of its chosen
// destination, then the account cell of each row is changed from that text to the id. A
// destination or text that is not found gives an empty id. It must run once per set of rows: a
// second run would look up ids as if they were account texts.
void CImportTransDialog::ApplyAccountMapping() {
  for (const AccountRow& row : m_AccountRows) {
    auto id = m_Importer.m_AccountIds.find(row.to);
    m_Importer.m_FileAccounts[row.from] = id == m_Importer.m_AccountIds.end() ? std::string() : id->second;
  }
  for (HRow& row : m_Importer.m_Rows) {
    if (row.size() <= TransColumnAcctId) continue;
    auto it = m_Importer.m_FileAccounts.find(row[TransColumnAcctId]);
    row[TransColumnAcctId] = it == m_Importer.m_FileAccounts.end() ? std::string() : it->second;
  }
}

void CImportTransDialog::OnContinue() {
  if (m_NotReady == 1) {
    EndPage(kAnswerCancel);
    return;
  }
  // Continue does no work itself; it locks the button and starts the timer, and OnTimer carries
  // out the steps one tick at a time.
  m_ContinueEnabled = false;
  m_TimerRunning = true;
}

// Carries out one step per tick, chosen by m_Step: 1 resolves symbols, 2 checks amounts, and after
// that the commit. The first two start the timer again for the next step; the commit does not, so
// the sequence stops there.
void CImportTransDialog::OnTimer() {
  // Stopped while the step runs, since steps open pages and messages, and a tick behind one of
  // them would start the same step twice.
  m_TimerRunning = false;
  if (m_Step == 1) {
    if (!ResolveUndefinedSymbols()) m_NotReady = 1;
    m_TimerRunning = true;
  } else if (m_Step == 2) {
    if (!CheckImportAmounts()) m_NotReady = 1;
    m_TimerRunning = true;
  } else {
    if (!RunJob(&CImportTransDialog::CommitJob,
                "QM is processing the import, please wait a moment.\n\nIf the import is missing Symbols or "
                "Commissions or Amounts then it will take longer (1 min. per 2000)")) {
      if (m_Importer.WasCanceled()) {
        // Everything stored was rolled back: the import ends here.
        ShowMessage(HTransImporter::kCanceledMessage, platform::kMbIconInformation);
        // Returning here skips the step count and the button update below, as the page is already
        // ending.
        EndPage(kAnswerCancel);
        return;
      }
      // Nothing was stored; the server's own words (or the refusal of the
      // corporate actions) say why, and the rows a refusal met are named.
      const std::string& reason = m_Importer.StoreError();
      std::string text = reason.empty() ? std::string("Error! Cannot import.") : "Error! Cannot import.\n" + reason;
      if (m_Importer.GetLeftOutCount() > 0) {
        m_ErrorLines << m_Importer.GetLeftOutRows();
        m_ErrorCount += m_Importer.GetLeftOutCount();
        if (m_ErrorFilePath.empty()) m_ErrorFilePath = NewErrorFilePath();
        WriteErrorFile();
        // When every row was left out the refusal is all there is to say;
        // otherwise what failed the last try comes first.
        text = "Error! Cannot import.\n" + (m_Importer.m_Rows.empty() || reason.empty() ? std::string() : reason + "\n\n") +
               LeftOutRowsText();
      }
      ShowMessage(text, platform::kMbIconError);
      m_NotReady = 1;
    } else {
      // The rows are stored whatever fails after them (the regroup, the
      // screens' refresh): that is told with them below.
      std::string followUp = m_Importer.FollowUpError();
      // The screens are refreshed even when an earlier follow-up failed, but the earlier error is
      // the one that gets told.
      const std::string refresh = RunAfterStoring([] { HTransImporter::NotifyScreens(); });
      if (followUp.empty()) followUp = refresh;
      // Rows the database refused are named in the rejected-rows file; the
      // others are stored.
      const int refused = m_Importer.GetRefuseCount();
      // Refused rows are still counted in m_Rows. Of 10 rows with 3 refused, 7 were stored; with
      // 10 refused none was, and the last branch below reports a failure.
      const bool storedAny = refused == 0 || static_cast<std::size_t>(refused) < m_Importer.m_Rows.size();
      if (refused > 0) {
        m_ErrorLines << m_Importer.GetRefusedRows();
        m_ErrorCount += refused;
        if (m_ErrorFilePath.empty()) m_ErrorFilePath = NewErrorFilePath();
        ShowMessage(std::to_string(refused) +
                        " Transaction(s) could not be stored because a value does not fit its field. \nThey "
                        "will be written to " +
                        m_ErrorFilePath,
                    platform::kMbIconWarning);
        WriteErrorFile();
      }
      // Rows the corporate actions of their symbol could not be applied again
      // with were left out: the closing message names them, with the action
      // and the lot that refused them, and says what was stored.
      const int leftOut = m_Importer.GetLeftOutCount();
      if (leftOut > 0) {
        m_ErrorLines << m_Importer.GetLeftOutRows();
        m_ErrorCount += leftOut;
        if (m_ErrorFilePath.empty()) m_ErrorFilePath = NewErrorFilePath();
        WriteErrorFile();
      }
      // The order of these cases matters: left-out rows come first, because their message can
      // carry a follow-up error as well, then a follow-up error alone, then plain success. All
      // three end the page with kAnswerOk, since rows are in the database; only the last branch
      // keeps the page open.
      if (storedAny && leftOut > 0) {
        const std::size_t stored = m_Importer.m_Rows.size() - static_cast<std::size_t>(refused);
        const std::string text = "The import is done, but not whole: " +
                                 IntToStr(static_cast<std::int32_t>(stored), true) +
                                 " transaction(s) were stored and " + LeftOutRowsText();
        ShowMessage(followUp.empty() ? WithCorporateActionNotices(text) : StoredThenFailedMessage(text, followUp),
                    platform::kMbIconWarning);
        EndPage(kAnswerOk);
      } else if (storedAny && !followUp.empty()) {
        const std::size_t stored = m_Importer.m_Rows.size() - static_cast<std::size_t>(refused);
        ShowMessage(WithCorporateActionNotices(StoredThenFailedMessage(
                        "Import Successful!\n" + IntToStr(static_cast<std::int32_t>(stored), true) +
                            " transaction(s) were stored.",
                        followUp)),
                    platform::kMbIconWarning);
        EndPage(kAnswerOk);
      } else if (storedAny) {
        bool warning = false;
        const std::string text = WithCorporateActionNotices("Import Successful!", &warning);
        ShowMessage(text, warning ? platform::kMbIconWarning : platform::kMbIconInformation);
        EndPage(kAnswerOk);
      } else {
        ShowMessage("Error! Cannot import.", platform::kMbIconError);
        m_NotReady = 1;
      }
    }
  }
  // Undoes the restart made by steps 1 and 2 when they failed, so no later step runs on unresolved
  // data.
  if (m_NotReady == 1) m_TimerRunning = false;
  // Counted after a failure too. After the commit step it reaches 4, the value at which
  // UpdateContinueButton changes the button to "Finish".
  ++m_Step;
  UpdateContinueButton();
}

// Begins with the count and no capital, so OnTimer can put it after "were stored and". Both uses
// in OnTimer write the file first, so the path named at the end already exists as a choice.
std::string CImportTransDialog::LeftOutRowsText() const {
  const std::vector<std::string>& names = m_Importer.GetLeftOutNames();
  std::string text = IntToStr(static_cast<std::int32_t>(m_Importer.GetLeftOutCount()), true) +
                     " transaction(s) were not stored, because the corporate actions of their symbol could not be "
                     "applied again with them:";
  // The first ones by name; all of them are in the file.
  constexpr std::size_t kNamed = 10;
  for (std::size_t i = 0; i < names.size() && i < kNamed; ++i) text += "\n  " + names[i];
  // With 12 names the first 10 are listed and the dots stand for the other 2.
  if (names.size() > kNamed) text += "\n  ...";
  if (!m_Importer.GetLeftOutNotice().empty()) text += "\n\n" + m_Importer.GetLeftOutNotice();
  if (!m_ErrorFilePath.empty()) text += "\n\nThey are written to " + m_ErrorFilePath;
  return text;
}

// Drives the steps without waiting for real ticks. OnTimer clears the flag and sets it again only
// when another step is due, so the loop ends after the commit, a failure or the end of the page.
void CImportTransDialog::RunTimedSteps() {
  while (m_TimerRunning && !HasEnded()) OnTimer();
}

void CImportTransDialog::UpdateContinueButton() {
  if (m_NotReady == 1) m_ContinueEnabled = false;
  else if (m_Step == 4) m_ContinueText = "Finish";
}

// Colours the labels 1 to 3 by progress. With m_Step at 2, label 1 is green, label 2 is green or,
// when m_NotReady is 1, red, and label 3 has no marker.
unsigned int CImportTransDialog::MarkerColour(int label) const {
  if (label < 1 || label > 3) return kNoMarker;
  if (label < m_Step) return kGreenMarker;
  if (label == m_Step && m_Step != 4) return m_NotReady == 1 ? kRedMarker : kGreenMarker;
  return kNoMarker;
}

bool CImportTransDialog::OnSupportLink() { return OpenSupportPage(); }

bool CImportTransDialog::ResolveUndefinedSymbols() {
  std::map<int, std::set<std::string>> designations;
  if (!m_Importer.m_NewSymbols.empty()) {
    CResolveUndefSymbolsDlg page;
    // Until the user says otherwise a symbol stays undefined.
    page.m_Designations[CResolveUndefSymbolsDlg::kUndefined] =
        std::set<std::string>(m_Importer.m_NewSymbols.begin(), m_Importer.m_NewSymbols.end());
    // The page borrows the importer's rows and descriptions to show samples; it is a local object,
    // so the pointers do not outlive their targets.
    page.m_ImportRows = &m_Importer.m_Rows;
    page.m_SymbolDescriptions = &m_Importer.m_NewSymbolDescriptions;
    // Cancelling leaves before SaveNewSymbols, so no symbol is saved, and OnTimer stops the
    // import.
    if (page.DoModal() != kAnswerOk) return false;
    designations = page.m_Designations;
  }
  // Called even when there was no new symbol, then with an empty map; the drop count read below
  // covers rows whose action does not fit their symbol's type as well.
  const bool ok = m_Importer.SaveNewSymbols(designations);
  ShowCounts();
  // Rows that left the import here go to the rejected-rows file too (the one
  // of the analysis, when it wrote one), each with its reason.
  const int dropped = m_Importer.GetDropCount();
  if (dropped > 0) {
    m_ErrorLines << m_Importer.GetDroppedRows();
    m_ErrorCount += dropped;
    if (m_ErrorFilePath.empty()) m_ErrorFilePath = NewErrorFilePath();
    ShowMessage(std::to_string(dropped) +
                    " Transaction(s) will not be imported because their symbol was left undefined or their action "
                    "does not fit the symbol's security type. \nThey will be written to " +
                    m_ErrorFilePath,
                platform::kMbIconWarning);
    WriteErrorFile();
  }
  // An import whose rows were all dropped stops here instead of going on to an empty commit.
  if (ok && m_Importer.m_Rows.empty()) {
    ShowMessage("No transaction is left to import.", platform::kMbIconWarning);
    return false;
  }
  return ok;
}

// Goes through the rows and has each mismatched amount repaired in the way the user picks.
// Returning false means the user cancelled; rows repaired before that keep their new values.
bool CImportTransDialog::CheckImportAmounts() {
  CImportTransAdjustDlg page;
  page.m_Caption = "Recalculate missing or inconsistent data fields";
  page.m_Prompt =
      "The Amount for some transactions does not match the calculated amount. This is often caused by a small "
      "difference associated with rounding or a missing data field. QM can recalculate a missing field if "
      "sufficient data is provided. See the alternatives below.";
  page.m_MiscLabel = "Recalculate the MISC (using Qty, Price, Commission, SEC, Fed Tax && Amount).";
  page.m_AmountLabel = "Recalculate the Amount (using Qty, Price, Commission && Fees)";
  page.m_PriceLabel = "Recalculate the Price (using Qty, Commission, Fees && Amount)";
  page.m_CommissionLabel = "Recalculate the Commission (using Qty, Price, Fees && Amount)";
  // The page object outlives the loop, so its choices carry over. While this stays 1 the user is
  // asked for each mismatched row; once the page returns with another value, the remaining rows
  // get the last choice without a question.
  page.m_CurrentOnly = 1;
  page.m_RecalcAmount = 1;

  std::vector<HRow>& rows = m_Importer.m_Rows.m_Rows;
  std::size_t position = 0;
  while (position < rows.size()) {
    double computed = 0;
    const int result = m_Importer.CheckRowAmount(position, rows[position], computed);
    // The position is not advanced, so the same index is checked again. The loop can finish only
    // if CheckRowAmount has changed the list or the row.
    if (result == 2) continue;
    if (result == 1) {
      ++position;
      continue;
    }
    HRow& row = rows[position];
    // Kept from before the recalculation, to be put back if the result turns out negative.
    const std::string commission = row[TransColumnCommission];
    const std::string price = row[TransColumnUnitPrice];
    const std::string misc = row[TransColumnMiscFee];
    if (page.m_CurrentOnly == 1) {
      HRow recalculated = row;
      // The copy differs from the imported row only in its amount, which lets the page show both
      // side by side before anything is changed.
      recalculated[TransColumnTotal] = NumberText(computed);
      page.m_ImportedRow = &row;
      page.m_RecalculatedRow = &recalculated;
      const int answer = page.DoModal();
      // The copy dies at the end of this block while the page lives on, so the pointers are
      // cleared.
      page.m_ImportedRow = nullptr;
      page.m_RecalculatedRow = nullptr;
      if (answer != kAnswerOk) return false;
    }
    // The first flag found set decides. Commission is tested before Amount, so it wins even if the
    // Amount flag preset above is still 1.
    if (page.m_RecalcCommission == 1) {
      RecalcImportCommission(row);
    } else if (page.m_RecalcAmount == 1) {
      RecalcImportAmount(row);
      // The value from CheckRowAmount has the last word, so the row ends up with the amount the
      // page displayed.
      row[TransColumnTotal] = NumberText(computed);
    } else if (page.m_RecalcPrice == 1) {
      RecalcImportPrice(row);
    } else if (page.m_RecalcMisc == 1) {
      RecalcImportMiscFee(row);
    }
    // A negative fee or price is not kept: the amount gives way instead.
    for (int cell : {TransColumnMiscFee, TransColumnCommission, TransColumnUnitPrice}) {
      if (StrToDouble(row[cell]) >= 0) continue;
      // If a commission of 5 was recalculated to -2, the cell goes back to 5 and the amount is
      // worked out again from it.
      row[cell] = cell == TransColumnMiscFee ? misc : cell == TransColumnCommission ? commission : price;
      RecalcImportAmount(row);
    }
    if (Trim(row[TransColumnTotal]).empty()) {
      // A row still without an amount leaves the import. The next row moves into its place, so the
      // position stays.
      rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(position));
    } else {
      ++position;
    }
  }
  return true;
}

bool CImportTransDialog::CommitJob(const platform::ProgressReport& report) {
  // Must come before the commit: until now the account cells hold the file's own texts, not the
  // ids of the chosen accounts.
  ApplyAccountMapping();
  return m_Importer.CommitImport(report);
}
