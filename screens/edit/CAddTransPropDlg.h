#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "import/wizard/WizardPage.h"
#include "model/events/HOptionEventProcessor.h"
#include "model/transactions/TransRecord.h"
#include "performance/HPerfRow.h"
#include "screens/edit/CPropAddTransAdvPage.h"
#include "screens/edit/CPropAddTransBasicPage.h"
#include "screens/edit/CTransSheet.h"

// The add/modify transaction sheet: one trade added, changed or shown, in one
// of fifteen modes that fix the title, what is loaded, which fields are
// locked and how the result is saved. It owns the "Basic Info." page, fills
// its account, action and symbol lists, applies the field rules, enables OK,
// and saves the trade (and its position) in one database transaction; the
// symbols are regrouped once the save is committed.
//
// The model keeps the sheet's own state (OK and Recalculate, the risk monitor
// box and the detail entries of the second page); the form shows it.
class CAddTransPropDlg : public WizardPageModel, public CTransSheet, public OptionTradeEditor {
 public:
  enum Control { kOkButton = 1, kCancelButton = 2, kRecalculateButton = 1576 };
  enum SaveKind { kSaveInsert, kSaveInsertPosition, kSavePositionOnly, kSaveUpdate, kSavePositionUpdate,
              kSaveInsertUpdatePosition, kSaveNever };
  struct ModeInfo {
    const char* title;
    const char* okCaption;
    bool modify;       // loaded by the modify initialisation
    bool riskPage;     // opens on the second page
    SaveKind save;
  };
  static constexpr int kModeCount = 15;
  static const ModeInfo& InfoOf(int mode);

  static const char* const kNoAccountMessage;
  // No symbol defined at all.
  static const char* const kNoSymbolMessage;
  // Symbols defined, but none of the security type (its display name).
  static std::string NoSymbolMessage(const std::string& typeName);
  static const char* const kSaveFailedMessage;
  // The same when a statement of the save failed for want of memory.
  static const char* const kSaveOutOfMemoryMessage;
  static const char* const kZeroTotalMessage;
  static const char* const kZeroQuantityMessage;

  // The plain add (keep the sheet open after OK in mode 0) or an add with
  // the account and symbol preselected.
  CAddTransPropDlg();
  CAddTransPropDlg(const std::string& account, const std::string& symbol);
  ~CAddTransPropDlg() override;

  std::string Caption() const override { return m_Title; }

  // ------------------------------------------------------ caller's interface
  // Modes outside 1..14 are 0. The key is the transaction for modes 1, 7 and
  // 14, the position for 3, 5, 10 and 11.
  void SetMode(int mode, const std::string& key = "");
  // The row that modes 6, 8, 9, 12 and 13 load (copied).
  void SetTransactionRow(const TransRecord* row);
  void SetExerciseAssignAdjustment(double value);
  // Shows the sheet: IDOK after a save, IDCANCEL otherwise.
  int DoModal();
  // The trans_id of the last insert; -1 when nothing was inserted.
  int GetSavedTransactionId() const { return m_SavedId; }

  // OK checks the trade and keeps it (and its position) without storing;
  // the caller stores it with SaveKept inside its own database transaction.
  void SetDeferredSave(bool on) { m_Deferred = on; }
  // Stores what OK kept; the new trade's id (empty when nothing was kept or
  // the store refused it). With keep, what OK kept stays kept after the
  // store, for a caller whose transaction may be taken back and the trade
  // stored again.
  std::string SaveKept(bool keep = false);

  // ------------------------------------------------- OptionTradeEditor
  // The option-event processor's closing trade: Prepare(0, "") is mode 8
  // with the save deferred, Load the generated row, Save stores it.
  void Prepare(int mode, const std::string& text) override;
  void Load(const TransRecord& trade, const TransRecord& extra) override;
  int ShowModal() override { return DoModal() == kAnswerOk ? 1 : 0; }
  std::string Save() override { return SaveKept(); }

  // Set by callers before DoModal.
  int securityType = -1;
  int action = -1;
  bool lockPriceAndDate = false;

  // ------------------------------------------------------------ the sheet
  CPropAddTransBasicPage& BasicPage() { return m_Basic; }
  CPropAddTransAdvPage& RiskPage() { return m_Adv; }
  // The second page's figures for the trade as typed on the first.
  void PrepareRiskPage();
  // The pages' own set-up, then the sheet's; false when the sheet closed
  // (no account).
  bool OnInitDialog();
  // The sheet's set-up alone, once the pages have set themselves up.
  bool InitSheet();
  // OK: true when the trade was stored (the sheet may stay open in mode 0
  // with "Keep dialog open." checked).
  bool OnOK();
  void OnClose() { OnCancel(); }
  void OnRecalculateButton();
  // The second page's "To Update Price: Click Here": the market-price update
  // for the first page's symbol; once it stored prices, the symbol's current
  // price shows again. False when it did not run (no symbol) or was cancelled.
  bool OnUpdatePrice();
  // The second page becomes the shown page (and again after Enable Risk
  // Monitor): in the add modes the account's default stop-loss percentage
  // goes into "% Change:" while that form is chosen and not edited yet.
  void OnRiskPageShown();
  // "To View Risk Profile (RP): Click Here": the risk profile of the sheet's
  // account in the preferences (the program's chosen account is that
  // account meanwhile and comes back afterwards); the account's risk values
  // are read again and the risk figures computed anew. False when it could
  // not open.
  bool OnViewRiskProfile();
  bool IsUpdatePriceEnabled() const { return !m_Basic.Text(CPropAddTransBasicPage::kSymbolCombo).empty(); }

  const std::string& OkCaption() const { return m_OkCaption; }
  bool IsOkEnabled() const { return m_OkEnabled; }
  bool IsRecalculateEnabled() const { return m_RecalcEnabled; }
  bool IsRiskMonitorEnabled() const { return m_RiskEnabled; }
  bool OpensOnRiskPage() const { return InfoOf(m_Mode).riskPage; }
  // The second page's detail entries ("Tax Type", "QM Transaction ID", ...).
  std::string Detail(const std::string& name) const;
  void SetDetail(const std::string& name, const std::string& value) { m_Details[name] = value; }
  const std::string& SecurityTypeName() const { return m_TypeName; }

  // The control the sheet's refusal or clearing gives the focus (0 none);
  // taking it clears it.
  int TakeFocusRequest() {
    const int id = m_Focus;
    m_Focus = 0;
    return id;
  }

  // Test seam: the position insert fails (a store refusing the row).
  void FailPositionInsertForTest() { m_FailPosition = true; }

  // ------------------------------------------------------- CTransSheet
  int GetMode() const override { return m_Mode; }
  int GetSecurityType() const override { return securityType; }
  std::string GetLoadedSymbol() const override { return m_StartSymbol; }
  std::string GetFirstKey() const override;
  void ApplyAction(int action) override;
  void UpdateOkButton() override;
  void OnAccountSelected(int accountId) override;
  bool SelectSymbol(const std::string& name) override;
  bool IsKnownSymbol(const std::string& name) const override;
  void LoadSymbols() override;
  bool OnRecalculate() override;
  void ShowPurchasePrice() override;
  void ShowPositionSize() override;
  void ShowBasisDate() override;
  void EnableRiskMonitor(bool on) override { m_RiskEnabled = on; }
  void SetRiskMonitorCheck(bool on) override { m_RiskChecked = on; }
  bool IsRiskMonitorChecked() const override { return m_RiskChecked; }
  void ApplyDefaultStopLoss() override;
  double GetExerciseAssignAdjustment() const override;
  std::string GetBrokerTransactionId() const override { return Detail("Broker's Transaction ID"); }

  // ---------------------------------------------------- lists and rules
  bool FillAccountCombo();
  bool FillAccountComboById(int acctId);
  int GetSelectedAccountId() const;
  bool FillSymbolCombo(bool selectFirst);
  void SetSingleSymbol(const std::string& symbol);
  void FillActionCombo();
  void ApplyFieldRules();
  bool Recalculate();
  // The detail list's risk figures from both pages.
  void UpdateRiskDetails();
  // Recalculate with a monitored or watched trade appends one row to
  // "risk_reward_history.csv".
  bool SaveRiskRewardHistory();

 private:
  struct AccountRow {
    int id;
    std::string name, tax;
    double startCash, riskPerPos, startMargin;
  };
  struct SymbolRow {
    std::string cusip, price, desc;
    int contSize = 1;
  };
  void InitAdd();
  void InitAddDefaults();
  void LoadGeneratedRow();
  void LoadPrefilledRow();
  bool LoadPosition();
  void ShowPosition(const HPerfRow& position);
  void ShowRowAmounts(const TransRecord& row);
  void ComputeTotal();
  void InitModify();
  bool LoadTransaction();
  void ClearForNext();
  void SetAddDefaults();
  void EnableAll(bool on);
  bool StoreWhole(TransRecord& record, HPerfRow* position, bool modify);
  std::string SymbolOf(const std::string& name) const;
  void ShowSymbolDetails(const std::string& name);
  bool ParsedText(int id, double& value) const;

  CPropAddTransBasicPage m_Basic;
  CPropAddTransAdvPage m_Adv;
  double m_DefaultStop = 2.0;
  int m_Mode = 0;
  std::string m_TransKey = "N/A";
  std::string m_PosKey;
  std::string m_Account, m_Symbol, m_StartSymbol, m_TypeName;
  PackedTime m_StartTrade = 0;
  int m_ContractSize = 1;
  std::vector<AccountRow> m_Accounts;
  std::map<std::string, SymbolRow> m_Symbols;
  std::unique_ptr<TransRecord> m_Row;
  double m_ExAssOverride = 0.0;
  bool m_HasExAssOverride = false;
  bool m_PlainAdd = false;
  int m_SavedId = -1;
  bool m_Saved = false;
  std::string m_Title = "Add Transactions";
  std::string m_OkCaption = "Add";
  bool m_OkEnabled = false;
  bool m_RecalcEnabled = true;
  bool m_AllLocked = false;
  bool m_RiskEnabled = true;
  bool m_RiskChecked = false;
  bool m_FailPosition = false;
  int m_Focus = 0;
  bool m_Deferred = false;
  std::unique_ptr<TransRecord> m_KeptTrade;
  std::unique_ptr<HPerfRow> m_KeptPosition;
  bool m_KeptModify = false;
  // The position row loaded (modes 1, 3, 5, 7, 10, 11, 14); the risk figures
  // it holds are kept when the position is stored again.
  HPerfRow m_RiskRow;
  int m_PresetAccountId = -1;
  std::map<std::string, std::string> m_Details;
};
