#pragma once
#include <string>
#include <utility>
#include <vector>

#include "core/HChunkBuffer.h"
#include "import/wizard/WizardPage.h"

class DBData;

// The OFX/QFX file import dialog "File Import...": the model of the page on
// which the user picks the program account a broker's OFX statement belongs
// to. Finish parses the loaded file and stores the statement into that
// account in one database transaction (HOfxResponse::ApplyOfxResponse, file
// mode); the page then closes with OK. A statement with status errors, a
// text that is no OFX statement or a refused write leaves the page open with
// a message and nothing stored.
//
// After OK the importer runs the follow-ups on the closed page: the
// duplicates file, the account's canceled trades, the warning about options
// without underlying (ImportTransactions), and the automatic expiry of
// options (AutoExpireOptions).
class CImportOfxDlg : public WizardPageModel {
 public:
  // The messages of the page.
  static const char* const kFileNotFound;          // "File cannot be found."
  static const char* const kFileEmpty;             // "File is empty."
  static const char* const kNotOfx;                // the column-header message
  static const char* const kOfxErrorFormat;        // "Error Parsing OFX file. Error %d : %s"
  static const char* const kDuplicatesFormat;      // duplicates found, with the file's path
  static const char* const kMissingUnderlying;     // options without underlying
  static const char* const kAutoExpireFailed;      // the automatic expiry failed
  static const char* const kStoreFailed;           // the statement could not be stored
  static const char* const kDuplicatesNotWritten;  // followed by the file's path
  // The first line of the duplicates file.
  static const char* const kDuplicatesHeader;

  // The account list is filled from the current client's accounts, the
  // first preselected, or the one whose name equals the application's
  // current account name (letter case ignored).
  CImportOfxDlg();
  ~CImportOfxDlg() override;
  CImportOfxDlg(const CImportOfxDlg&) = delete;
  CImportOfxDlg& operator=(const CImportOfxDlg&) = delete;

  std::string Caption() const override { return "File Import..."; }

  // Reads the file into the file text (as outside text); "File cannot be
  // found." or "File is empty." and false when it cannot.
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
  // Selects an item by position (-1 for none); false for a position outside
  // the list.
  bool Select(int index);
  // Selects the item whose name equals the text (letter case ignored); false
  // when there is none (the selection stays).
  bool SelectAccountName(const std::string& name);
  // The Finish button: parses and stores, and closes the page with OK when
  // that succeeded.
  void OnFinish();
  // Parses the file text and stores the statement into the selected
  // account. False (with a message, apart from no selection) when nothing
  // was stored.
  bool ParseAndStore();

  // ---------------------------------------------------------------- after OK
  // The duplicates file, the canceled trades, the missing-underlying warning.
  void ImportTransactions();
  // Writes the duplicates file into the data folder (after telling the user
  // its path) and frees the duplicates. Nothing without an account name or
  // duplicates. False when the file could not be written (the user is told).
  bool WriteDuplicatesFile();
  void ProcessAccountCanceledTrades();
  // With the client preference "auto_expire_options" on: expires the chosen
  // account's opening option trades whose expiry has come.
  void AutoExpireOptions();

  // What the last Finish left for the follow-ups.
  const std::string& GetAccountName() const { return m_AccountName; }
  int GetAccountId() const { return m_AccountId; }
  const std::vector<DBData*>& GetDuplicates() const { return m_Duplicates; }
  const std::vector<std::string>& GetOptionsWithoutUnderlying() const { return m_OptionsWithoutUnderlying; }
  // The path of the last duplicates file written; empty when none was.
  const std::string& GetDuplicatesPath() const { return m_DuplicatesPath; }

 private:
  void ClearDuplicates();

  HChunkBuffer m_FileText;
  std::vector<std::pair<int, std::string>> m_Accounts;
  int m_Selection = -1;
  std::string m_AccountName;
  std::vector<DBData*> m_Duplicates;
  std::vector<std::string> m_OptionsWithoutUnderlying;
  int m_AccountId = 0;
  std::string m_DuplicatesPath;
};

// The duplicates file's line of a duplicate transaction record, without its
// line end: eleven values joined by ",", each written by the program's CSV
// field writer (a value holding a comma or a double quote is quoted).
std::string DuplicateLine(const DBData& record, const std::string& accountName);
