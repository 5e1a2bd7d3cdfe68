#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/HChunkBuffer.h"
#include "import/HTransImporter.h"
#include "import/profiles/HImportProfileStore.h"
#include "import/wizard/WizardPage.h"

class HTransFileSource;
namespace platform {
class ProgressReport;
}

// The kinds of file the wizard imports.
enum ImportFileKind : std::int32_t { Csv = 0, Qif = 1, Txt = 3, Removed = 4 };

// The import wizard's main page, "Import Transactions", for delimited
// transaction files (".csv", ".txt", files of removed transactions) and QIF
// files. Run reads the file and leads through the discovery pages (profile
// choice, data range, separator, column designation, action words); the page
// then shows what the analysis found, maps the file's account names to the
// client's accounts, and on "Continue" runs three timed steps: the resolve
// step of the new symbols, the amount check with its adjustment page, and the
// commit. Nothing reaches the database before the commit, which is one
// transaction (a stored profile excepted).
//
// This is the page's model: the form shows it through the page host, calls
// OnContinue for "Continue" and OnTimer for each tick of its 100 ms timer
// while TimerRunning() holds.
class CImportTransDialog : public WizardPageModel {
 public:
  // The step markers' colours (RGB); kNoMarker for none.
  static constexpr unsigned int kNoMarker = 0xFFFFFFFF;
  static constexpr unsigned int kGreenMarker = 0x00FF00;
  static constexpr unsigned int kRedMarker = 0xFF0000;
  // The rejected-rows file's first line.
  static const char* const kErrorFileHeader;

  struct AccountRow {
    std::string from;
    std::string to;
  };

  explicit CImportTransDialog(std::string accountName = std::string());
  ~CImportTransDialog() override;

  // IDOK when the import was committed, IDCANCEL otherwise.
  int Run(const std::string& path);

  // The steps of Run.
  void DetermineFileKind();
  bool LoadFileText();
  bool PrepareImport();
  bool RunDelimitedWizard();
  bool RunQifWizard();
  // Confirms the action words of the file (the index: word -> action cell);
  // IDOK, IDCANCEL or kAnswerBack.
  int RunActionWordsPage(std::multimap<std::string, std::string*>& index, bool newOrEdit);
  // The stored profile after an analysis without rejected rows.
  void SaveUsedProfile();
  // The parse error of a data source by its code.
  static void ShowParseError(int code, int line, unsigned int icon);

  // The page.
  std::string Caption() const override { return "Import Transactions"; }
  void OnInitDialog();
  // The analysis, when the page is first shown.
  void OnShowWindow();
  void OnContinue();
  void OnTimer();
  // Runs the timer's ticks until it stops (what the form's timer does).
  void RunTimedSteps();
  bool OnSupportLink();
  // The user picks another destination in the right column of a list row.
  void SetDestination(size_t row, const std::string& accountName);

  // The steps after "Continue".
  bool ResolveUndefinedSymbols();
  bool CheckImportAmounts();
  void ApplyAccountMapping();
  void FillAccountList();
  void ShowCounts();
  bool WriteErrorFile();
  // The rows the commit left out because the corporate actions of their
  // symbol could not be applied again with them: their number, the first
  // ones by name, the engine's notice (the action and the lot that refused
  // them) and the file that lists them.
  std::string LeftOutRowsText() const;
  // A new rejected-rows file's path: the data folder, "import_error_" and the
  // local time stamp.
  static std::string NewErrorFilePath();

  // What the page shows.
  unsigned int MarkerColour(int label) const;
  bool ContinueEnabled() const { return m_ContinueEnabled; }
  const std::string& ContinueText() const { return m_ContinueText; }
  bool TimerRunning() const { return m_TimerRunning; }
  const std::vector<AccountRow>& AccountRows() const { return m_AccountRows; }
  std::vector<std::string> AccountChoices() const;
  // The three counts as shown.
  const std::string& TransactionCount() const { return m_Counts[0]; }
  const std::string& RecognisedCount() const { return m_Counts[1]; }
  const std::string& UnrecognisedCount() const { return m_Counts[2]; }
  static const std::map<int, std::string>& ToolTips();

  std::string m_AccountName;
  HTransImporter m_Importer;
  HChunkBuffer m_FileText;
  HImportProfileStore m_ProfileStore;
  std::set<std::string> m_BrokerProfiles;
  int m_NotReady = 0;
  std::string m_Message;
  std::string m_FilePath;
  ImportFileKind m_FileKind = Csv;
  int m_Step = 0;
  std::string m_ErrorFilePath;
  std::ostringstream m_ErrorLines;
  int m_ErrorCount = 0;

 private:
  int RunProfilePages(HChunkBuffer& working, const std::string& name, int& newProfile, int& edit);
  int RunSeparatorPage(const std::string& preview);
  int RunDesignationPage(HChunkBuffer& working, HTransFileSource& source,
                         std::multimap<std::string, std::string*>& index, bool newOrEdit);
  int RunQifDesignationPage(const HTable& rows, const std::map<std::string, int>& columns,
                            std::multimap<std::string, std::string*>& index, bool newOrEdit);
  bool ProfileFits(const HTransFileSource& source);
  bool RunDelimitedSteps();
  void UpdateContinueButton();
  // Runs a job of the page on a worker behind the progress window; the job
  // reports its progress through the report it is given.
  bool RunJob(bool (CImportTransDialog::*job)(const platform::ProgressReport&), const std::string& status);
  bool AnalyzeJob(const platform::ProgressReport& report);
  bool CommitJob(const platform::ProgressReport& report);
  // The account names of the client, in the order of their lower-cased texts.
  std::vector<std::string> ClientAccountNames() const;

  // The path as given (the folder names keep their letter case).
  std::string m_OpenPath;
  std::vector<AccountRow> m_AccountRows;
  std::string m_Counts[3];
  std::string m_ContinueText = "Continue";
  bool m_ContinueEnabled = true;
  bool m_TimerRunning = false;
};
