#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "import/wizard/WizardPage.h"

// "Symbol - Rename/Change Name": moves the transactions of one symbol to
// another symbol, in one account or in every account of the current client
// ("All"), when a security changed its ticker or trades were recorded under
// the wrong symbol. A destination not defined yet is defined first through
// the security dialog (the editing seam), with the source's security type.
//
// A move lands whole: every trade and position row it rewrites is written in
// one database transaction, and a failure part-way takes all of it back.
// Trades that may not be changed (locked, manual or generated groups, events)
// stay under the source and are reported once.
//
// The form shows the three lists and the two descriptions and passes the
// user's choices in; Update performs one move and keeps the dialog open.
class CRenameSymbolDlg : public WizardPageModel {
 public:
  enum Control {
    kAccountCombo = 1942,
    kFromCombo = 1711,
    kFromDescription = 1658,
    kToCombo = 1715,
    kToDescription = 1659,
    kUpdateButton = 1,
    kCloseButton = 2,
  };

  static const char* const kCaption;
  static const char* const kAllAccounts;
  static const char* const kEmptyMessage;
  static const char* const kSameMessage;
  static const char* const kFailedMessage;
  static const char* const kSkippedMessage;
  // printf-style: the count, the source and the destination.
  static const char* const kMovedFormat;
  static const char* const kMergeQuestionFormat;

  CRenameSymbolDlg() = default;

  std::string Caption() const override { return kCaption; }
  // Fills the lists and shows the dialog; its result is of no use to the
  // caller (IDCANCEL once closed).
  int DoModal();

  // ---------------------------------------------------------------- the page
  void OnInitDialog();
  static const std::map<int, std::string>& ToolTips();

  // The account list by name, "All" among them; the chosen entry (-1 none).
  const std::vector<std::string>& Accounts() const { return m_AccountNames; }
  int AccountIndex() const { return m_AccountIndex; }
  // The chosen account's symbols with transactions; the chosen one.
  const std::vector<std::string>& Sources() const { return m_Sources; }
  int SourceIndex() const { return m_SourceIndex; }
  std::string SourceText() const;
  const std::string& SourceDescription() const { return m_SourceDescription; }
  // The known symbols the move may go to; the destination as typed (upper
  // case) or chosen.
  const std::vector<std::string>& Destinations() const { return m_Destinations; }
  const std::string& DestinationText() const { return m_Destination; }
  const std::string& DestinationDescription() const { return m_DestinationDescription; }

  // ------------------------------------------------------------ user input
  void OnAccountChange(int index);
  void OnSourceChange(int index);
  // A destination typed or chosen; taken in upper case.
  void OnDestinationChange(const std::string& text);
  void OnUpdate();
  void OnClose() { EndPage(kAnswerCancel); }

  // The move itself: every transaction of the source symbol in the listed
  // accounts (comma-separated ids) that may be changed goes to the
  // destination, its total scaled by the ratio of the two symbols'
  // multipliers and its action adjusted when their security types differ;
  // its position row follows. count is the number moved. False, with
  // nothing changed, when a multiplier is unknown, the read fails or a write
  // fails.
  bool MoveTransactions(const std::string& source, const std::string& destination, const std::string& accounts,
                        int& count);
  // Why the last MoveTransactions failed: the trade whose write was refused
  // and why, or the refused re-apply of the corporate actions at its commit
  // (the action and the lot); empty when it did not fail or no reason is
  // known.
  const std::string& MoveFailure() const { return m_MoveFailure; }

 private:
  struct Account {
    std::string id;
    std::set<std::string> symbols;
  };
  struct KnownSymbol {
    std::string description;
    int type = -1;
  };
  void FillKnownSymbols();
  void FillAccounts();
  void FillSources();
  std::string AccountList() const;
  int ChosenAccountNumber() const;

  std::map<std::string, Account> m_AccountMap;
  std::map<std::string, KnownSymbol> m_Known;
  std::string m_MoveFailure;
  std::vector<std::string> m_AccountNames;
  int m_AccountIndex = -1;
  std::vector<std::string> m_Sources;
  int m_SourceIndex = -1;
  std::string m_SourceDescription;
  std::vector<std::string> m_Destinations;
  std::string m_Destination;
  std::string m_DestinationDescription;
};
