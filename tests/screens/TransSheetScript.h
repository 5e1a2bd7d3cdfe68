#pragma once
// A scripted transaction sheet for the tests of its pages: it keeps a mode,
// a security type, a symbol list and the second page's rows, selects symbols
// on the entry page as the sheet does, and counts what the page asked of it.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "model/accounts/HSymbolCache.h"
#include "screens/edit/CPropAddTransBasicPage.h"
#include "screens/edit/CTransSheet.h"

namespace qmtest {

class TransSheetScript : public CTransSheet {
 public:
  CPropAddTransBasicPage* page = nullptr;
  int mode = 0;
  int securityType = 0;
  std::string loadedSymbol;
  std::string firstKey;
  std::vector<std::string> symbols;
  double exerciseAdjustment = 0.0;
  std::string brokerId;
  bool riskMonitorChecked = false;
  bool riskMonitorEnabled = true;
  std::vector<int> appliedActions;
  std::vector<int> selectedAccounts;
  std::map<std::string, int> calls;

  int GetMode() const override { return mode; }
  int GetSecurityType() const override { return securityType; }
  std::string GetLoadedSymbol() const override { return loadedSymbol; }
  std::string GetFirstKey() const override { return firstKey; }
  void ApplyAction(int action) override { appliedActions.push_back(action); }
  void UpdateOkButton() override { ++calls["UpdateOkButton"]; }
  void OnAccountSelected(int accountId) override { selectedAccounts.push_back(accountId); }
  bool SelectSymbol(const std::string& name) override {
    ++calls["SelectSymbol"];
    if (!IsKnownSymbol(name)) {
      if (page) page->SetText(CPropAddTransBasicPage::kDescriptionEdit, "");
      return false;
    }
    if (page) {
      page->SetText(CPropAddTransBasicPage::kSymbolCombo, name);
      page->SetText(CPropAddTransBasicPage::kDescriptionEdit, HSymbolCache::Instance()->GetDescription(name));
    }
    return true;
  }
  bool IsKnownSymbol(const std::string& name) const override {
    return std::find(symbols.begin(), symbols.end(), name) != symbols.end();
  }
  // The sheet's list: every cached symbol of its type.
  void LoadSymbols() override {
    ++calls["LoadSymbols"];
    HSymbolCache* cache = HSymbolCache::Instance();
    for (const std::string& name : pendingSymbols)
      if (cache->HasSymbol(name) && cache->GetSymbolType(name) == securityType && !IsKnownSymbol(name))
        symbols.push_back(name);
    if (page) page->SetSymbolItems(symbols);
  }
  bool OnRecalculate() override {
    ++calls["OnRecalculate"];
    return true;
  }
  void ShowPurchasePrice() override { ++calls["ShowPurchasePrice"]; }
  void ShowPositionSize() override { ++calls["ShowPositionSize"]; }
  void ShowBasisDate() override { ++calls["ShowBasisDate"]; }
  void EnableRiskMonitor(bool on) override { riskMonitorEnabled = on; }
  void SetRiskMonitorCheck(bool on) override { riskMonitorChecked = on; }
  bool IsRiskMonitorChecked() const override { return riskMonitorChecked; }
  void ApplyDefaultStopLoss() override { ++calls["ApplyDefaultStopLoss"]; }
  double GetExerciseAssignAdjustment() const override { return exerciseAdjustment; }
  std::string GetBrokerTransactionId() const override { return brokerId; }

  // Symbols LoadSymbols takes into the list once they are defined.
  std::vector<std::string> pendingSymbols;
};

}  // namespace qmtest
