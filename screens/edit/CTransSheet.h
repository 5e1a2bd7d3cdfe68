#pragma once
#include <string>

// What the pages of the add/modify transaction sheet ask of the sheet that
// owns them. The sheet implements it; the pages reach the sheet (its mode and
// security type, its symbol and account lists, its OK button, the second
// page's rows) only through it.
class CTransSheet {
 public:
  virtual ~CTransSheet() = default;

  // 0 to 14: 0 add, 1 modify the transaction with the first key, ...
  virtual int GetMode() const = 0;
  // The trade's SecurityType; -1 until the sheet sets it. Typing another
  // symbol does not change it; the symbol list holds the symbols of this type.
  virtual int GetSecurityType() const = 0;
  // The symbol the loaded transaction had before editing.
  virtual std::string GetLoadedSymbol() const = 0;
  // The id of the transaction being modified (empty when none).
  virtual std::string GetFirstKey() const = 0;

  // Enables or disables the page's fields for the action.
  virtual void ApplyAction(int action) = 0;
  // Enables the OK button when the required fields are present.
  virtual void UpdateOkButton() = 0;
  virtual void OnAccountSelected(int accountId) = 0;
  // True when the symbol is in the sheet's symbol list; then the page's
  // symbol and description texts are set too.
  virtual bool SelectSymbol(const std::string& name) = 0;
  virtual bool IsKnownSymbol(const std::string& name) const = 0;
  virtual void LoadSymbols() = 0;
  // The sheet's Recalculate button (false when it recomputed nothing).
  virtual bool OnRecalculate() = 0;

  // Copy the page's unit price, quantity and transacted date and time to the
  // second page.
  virtual void ShowPurchasePrice() = 0;
  virtual void ShowPositionSize() = 0;
  virtual void ShowBasisDate() = 0;

  // The second page's "Enable Risk Monitor" box.
  virtual void EnableRiskMonitor(bool on) = 0;
  virtual void SetRiskMonitorCheck(bool on) = 0;
  virtual bool IsRiskMonitorChecked() const = 0;
  // The account's default stop-loss into the second page, its risk again.
  virtual void ApplyDefaultStopLoss() = 0;

  // The second page's "Exercise/Assign Adj." (0 when empty) and "Broker's
  // Transaction ID" rows.
  virtual double GetExerciseAssignAdjustment() const = 0;
  virtual std::string GetBrokerTransactionId() const = 0;
};
