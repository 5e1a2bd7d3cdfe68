#pragma once
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/HChunkBuffer.h"
#include "import/ofx/HOfxResponse.h"
#include "import/wizard/WizardPage.h"

class DBData;
class HTag;

// What a finished import stored in one account: its new trades (openings
// and closings of positions) and its new other entries (dividends,
// interest, fees, cash).
struct ImportedCount {
  std::string account;
  long long trades = 0;
  long long others = 0;
};

// The OFX/QFX file import dialog "File Import...": the model of the page on
// which the user picks the program account a broker's OFX statement belongs
// to. Finish parses the loaded file and stores the statement into that
// account in one database transaction (HOfxResponse::ApplyOfxResponse, file
// mode); the page then closes with OK. A statement with status errors, a
// text that is no OFX statement or a refused write leaves the page open with
// a message and nothing of that statement stored (the statements before it
// in the file stay stored, and a second Finish finds them as duplicates).
//
// A file may hold several investment statements: each is stored into the
// account chosen for it (the first into the page's account, the others into
// the account whose number is the statement's ACCTID unless the user chooses
// another), each in its own database transaction; a statement without an
// account is not imported and is listed as such.
//
// After OK the importer runs the follow-ups on the closed page: the
// duplicates file, the list of entries not imported (a file beside the
// duplicates file, its path and the count told to the user), the accounts'
// canceled trades, the warning about options without underlying
// (ImportTransactions), and the automatic expiry of options
// (AutoExpireOptions).
class CImportOfxDlg : public WizardPageModel {
 public:
  // The messages of the page.
  static const char* const kFileNotFound;          // "File cannot be found."
  static const char* const kFileEmpty;             // "File is empty."
  // "This file is not an OFX statement: " followed by the file's name.
  static const char* const kNotOfxStatement;
  // "Please choose an account for these transactions."
  static const char* const kChooseAccount;
  // The end of AccountNotice: what the choice does with the number.
  static const char* const kKeepsNumberNote;
  static const char* const kOfxErrorFormat;        // "Error Parsing OFX file. Error %d : %s"
  static const char* const kDuplicatesFormat;      // duplicates found, with the file's path
  static const char* const kMissingUnderlying;     // options without underlying
  static const char* const kAutoExpireFailed;      // the automatic expiry failed
  static const char* const kAutoExpireCaption;     // "Expiring Options...", its job's status
  static const char* const kStoreFailed;           // the statement could not be stored
  static const char* const kDuplicatesNotWritten;  // followed by the file's path
  static const char* const kNotImportedFormat;     // the count and the file's path
  static const char* const kNotImportedOneFormat;  // the same for one entry
  static const char* const kNotImportedNotWritten;  // followed by the file's path
  // The first line of the duplicates file.
  static const char* const kDuplicatesHeader;
  // The first line of the file of entries not imported.
  static const char* const kNotImportedHeader;

  // One investment statement of the loaded file: its BROKERID and ACCTID,
  // and the position in Accounts() of the account it goes to (-1: not
  // imported). The first statement always goes to the page's selection.
  struct StatementChoice {
    std::string brokerId;
    std::string accountNumber;
    int account = -1;
  };

  // The account list is filled from the current client's accounts; the one
  // chosen on screen (CurrentAccountName, letter case ignored) is
  // preselected, else the only account, else none. A loaded file's first
  // statement selects the account whose number is its ACCTID. A statement of
  // no known account drops a preselected account that has another number
  // (one without a number stays chosen), and AccountNotice says so.
  CImportOfxDlg();
  ~CImportOfxDlg() override;
  CImportOfxDlg(const CImportOfxDlg&) = delete;
  CImportOfxDlg& operator=(const CImportOfxDlg&) = delete;

  std::string Caption() const override { return m_Source.empty() ? "File Import..." : "File Import... - " + m_Source; }
  // Names where a statement came from (the site that handed it over) in the
  // caption; empty for a file.
  void SetSource(const std::string& source) { m_Source = source; }

  // Reads the file into the file text (as outside text); "File cannot be
  // found.", "File is empty." or, for a text that does not start as an OFX
  // file, the not-an-OFX-statement message, and false when it cannot. The
  // first statement's account number chooses the account it matches.
  bool LoadFile(const std::string& path);
  // Shows the page through the page host; its answer (IDOK after a Finish
  // that stored the statement).
  int DoModal() { return RunPage(); }

  // ---------------------------------------------------------------- the page
  // Fills the account list again and preselects as the constructor does.
  void OnInitDialog();
  // The account list: acct_id and acct_name of each account, in the order
  // the accounts table gives them.
  const std::vector<std::pair<int, std::string>>& Accounts() const { return m_Accounts; }
  // The selected item; -1 when none is.
  int GetSelection() const { return m_Selection; }
  // Empty unless the loaded file's first statement names an account number
  // that none of the accounts has: then the line that tells the user so,
  // naming the statement's number.
  const std::string& AccountNotice() const { return m_AccountNotice; }
  // Selects an item by position (-1 for none); false for a position outside
  // the list.
  bool Select(int index);
  // Selects the item whose name equals the text (letter case ignored); false
  // when there is none (the selection stays).
  bool SelectAccountName(const std::string& name);
  // The Finish button: parses and stores, and closes the page with OK when
  // that succeeded.
  void OnFinish();
  // The investment statements of the loaded file, in file order.
  const std::vector<StatementChoice>& Statements() const { return m_Statements; }
  // Chooses the account (a position in Accounts(), -1 for none) of a
  // statement after the first; false for a position outside the lists.
  bool SelectStatementAccount(std::size_t statement, int accountIndex);
  // Parses the file text and stores each statement into its account; an
  // account chosen for a statement whose ACCTID no account has, and that has
  // no number itself, is given the ACCTID as its number. False
  // (with a message; "Please choose an account for these transactions." when
  // none is selected) when nothing was stored.
  bool ParseAndStore();

  // ---------------------------------------------------------------- after OK
  // The duplicates file, the canceled trades, the missing-underlying warning.
  void ImportTransactions();
  // Writes the duplicates file into the data folder (after telling the user
  // its path) and frees the duplicates. Nothing without an account name or
  // duplicates. False when the file could not be written (the user is told).
  bool WriteDuplicatesFile();
  // Writes the entries not imported into the data folder and tells the user
  // their count and the file's path. Nothing when every entry was imported.
  // False when the file could not be written (the user is told).
  bool WriteNotImportedFile();
  void ProcessAccountCanceledTrades();
  // With the client preference "auto_expire_options" on: expires the chosen
  // account's opening option trades whose expiry has come. It runs as a job
  // of its own (call it on the user-interface thread, after the import's
  // jobs have ended) and then tells what it expired (AutoExpiredMessage),
  // or that it failed. True when it expired an option.
  bool AutoExpireOptions();
  // The symbols of the option trades the last AutoExpireOptions expired, one
  // per trade, in the order they were expired.
  const std::vector<std::string>& GetAutoExpired() const { return m_AutoExpired; }

  // What the last Finish left for the follow-ups.
  const std::string& GetAccountName() const { return m_AccountName; }
  int GetAccountId() const { return m_AccountId; }
  const std::vector<DBData*>& GetDuplicates() const { return m_Duplicates; }
  const std::vector<std::string>& GetOptionsWithoutUnderlying() const { return m_OptionsWithoutUnderlying; }
  // The path of the last duplicates file written; empty when none was.
  const std::string& GetDuplicatesPath() const { return m_DuplicatesPath; }
  // The entries of the last Finish that were not imported.
  const std::vector<OfxSkippedEntry>& GetNotImported() const { return m_NotImported; }
  // The path of the last file of entries not imported; empty when none was.
  const std::string& GetNotImportedPath() const { return m_NotImportedPath; }
  // What the last Finish stored: each account's name and the numbers of its
  // new trades and other entries, in the order the statements came.
  const std::vector<ImportedCount>& GetImported() const { return m_Imported; }
  // The symbols of the trades the last Finish stored (those the refresh
  // after the import regroups).
  const std::set<std::string>& StoredSymbols() const { return m_StoredSymbols; }
  // Tells the user what the last Finish stored (ImportedMessage); nothing
  // when it stored no statement. With the failure of the steps that ran
  // after the storing (the regroup), that message says what was stored and
  // what failed after it (StoredThenFailedMessage).
  void ShowImportSummary(const std::string& followUpFailure = std::string()) const;

 private:
  void ClearDuplicates();
  // The statements of the tree; the choices are made anew when their number
  // changed.
  void ListStatements(HTag* root);
  // Gives the account chosen (a position in Accounts()) for the statement
  // the statement's ACCTID as its number, when the account has none and no
  // account has that number.
  void KeepStatementNumber(std::size_t statement, int choice);

  HChunkBuffer m_FileText;
  // The loaded file's name, for the messages.
  std::string m_FileName;
  std::string m_Source;
  std::vector<std::pair<int, std::string>> m_Accounts;
  int m_Selection = -1;
  std::string m_AccountNotice;
  std::string m_AccountName;
  std::vector<DBData*> m_Duplicates;
  // The account name of each duplicate.
  std::vector<std::string> m_DuplicateAccounts;
  std::vector<StatementChoice> m_Statements;
  // The stored number of each listed account, as ListStatements read them.
  std::vector<std::string> m_AccountNumbers;
  std::vector<OfxSkippedEntry> m_NotImported;
  std::vector<int> m_StoredAccounts;
  std::vector<ImportedCount> m_Imported;
  std::set<std::string> m_StoredSymbols;
  std::string m_NotImportedPath;
  std::vector<std::string> m_OptionsWithoutUnderlying;
  std::vector<std::string> m_AutoExpired;
  int m_AccountId = 0;
  std::string m_DuplicatesPath;
};

// The name of the account chosen on screen: the application's value under
// HTransImporter::kCurrentAccountKey when one is set, else the screens'
// criteria's account when it is one account (not "All", "All Taxable" or
// "All Non-Taxable"); empty when there is none.
std::string CurrentAccountName();

// The message of a finished import, one line per account: "N trades imported
// into ACCOUNT" ("1 trade" for one), with " and M other entries" ("1 other
// entry") after the trades when the account got entries that are no trades.
std::string ImportedMessage(const std::vector<ImportedCount>& imported);

// What the automatic expiry after an import tells: how many option
// positions it closed and the symbols of the options it expired (each
// once), and how to undo it. Empty for none.
std::string AutoExpiredMessage(const std::vector<std::string>& symbols);

// Whether the text starts as an OFX file (after a byte order mark and white
// space): the SGML header "OFXHEADER:", an XML declaration followed by the
// "<?OFX" processing instruction, or the "<OFX>" element itself.
bool StartsAsOfx(const std::string& text);

// The duplicates file's line of a duplicate transaction record, without its
// line end: eleven values joined by ",", each written by the program's CSV
// field writer (a value holding a comma or a double quote is quoted).
std::string DuplicateLine(const DBData& record, const std::string& accountName);

// Writes the entries not imported into a new file "NotImported_<stamp>.csv"
// of the data folder: the header line, then statement, FITID, kind,
// security and reason of each entry through the CSV field writer, each line
// ending with CR LF. False when the file could not be written.
bool WriteNotImportedEntries(const std::vector<OfxSkippedEntry>& entries, std::string& path);
// The message that tells the count of entries not imported and the file that
// lists them ("1 entry ... was", "N entries ... were").
std::string NotImportedMessage(std::size_t count, const std::string& path);
// The closing message's part for the entries not imported: how many, each
// by name (a transaction as "Sell 10 IBM of 03/01/2012", another entry by
// its kind and id) with its reason, the first `named` of them, and the file
// that lists them all; empty when there is none.
std::string NotImportedSummary(const std::vector<OfxSkippedEntry>& entries, const std::string& path,
                               std::size_t named = 10);

// Appends the entries to the list, each once: a security met again by a later
// statement or window of the same file or run is not listed a second time.
void AppendNotImported(std::vector<OfxSkippedEntry>& list, const std::vector<OfxSkippedEntry>& entries);
