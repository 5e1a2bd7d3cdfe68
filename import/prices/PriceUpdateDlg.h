#pragma once
#include <set>
#include <string>
#include <vector>

#include "import/wizard/WizardPage.h"

// The "Update Market Prices" dialog: the model of the list in which the user
// reviews and stores market prices and fees of securities (mode 0), or the
// conversion rates of the currency-pair securities (mode 1, "Update QM
// Currency Conversion Rates"), typed by hand or downloaded from the web data
// service. Apply stores the values, walking the list from its last row; a
// value it cannot store stops it with a message and keeps the rows not yet
// stored.
class PriceUpdateDlg : public WizardPageModel {
 public:
  enum Column { kStatus = 0, kSymbol = 1, kValue = 2, kFee = 3 };

  // One list row; the status is empty after loading, "OK" for a row the web
  // data filled and "!" (painted yellow) for one it did not cover. A "!" row
  // shows 0 but, until the user edits its value, Apply keeps the stored
  // price or rate: the loaded texts are remembered for that.
  struct Row {
    std::string status;
    std::string symbol;
    std::string value;
    std::string fee;
    bool highlighted = false;
    std::string storedValue;
    std::string storedFee;
    bool keepStoredValue = false;
  };

  static const char* const kAllowedChars;  // "0123456789."

  // A mode other than 0 or 1 is taken as 0.
  explicit PriceUpdateDlg(int mode = 0);
  ~PriceUpdateDlg() override;

  void SetMode(int mode);
  int GetMode() const { return m_Mode; }
  // Symbols shown in mode 0 (all when none were added); before DoModal.
  void AddSymbols(const std::vector<std::string>& symbols);

  std::string Caption() const override;
  // Loads the list and shows the dialog through the page host: IDOK when
  // Apply stored rows, IDCANCEL when nothing was stored.
  int DoModal();

  // ---------------------------------------------------------------- the page
  void OnInitDialog();
  const std::vector<Row>& Rows() const { return m_Rows; }
  // The column headings ("Status", "Symbol", "Market Rate" and in mode 0 "Fee").
  std::vector<std::string> ColumnHeadings() const;
  bool IsUserSource() const { return m_UserSource; }
  bool IsUpdateEnabled() const { return !m_UserSource; }
  void OnSourceUser() { m_UserSource = true; }
  void OnSourceInternet() { m_UserSource = false; }
  // A typed character: false (swallowed) for a code from 32 to 127 that is
  // not an allowed character.
  bool AcceptsChar(int code) const;
  // Typing into a value cell: every character the dialog swallows is
  // dropped. False for a read-only column or a row outside the list.
  bool TypeIntoCell(size_t row, int column, const std::string& typed);
  // Text pasted into a value cell is taken as it is.
  bool PasteIntoCell(size_t row, int column, const std::string& text);

  void OnUpdate();
  void OnApply();
  void OnClose();
  bool HasApplied() const { return m_Applied; }

 private:
  bool DownloadPrices();
  void UpdateRates();
  void MarkNotFound(Row& row);
  Row* FindRow(const std::string& symbol);
  bool EditCell(size_t row, int column, const std::string& text);

  std::set<char> m_AllowedChars;
  bool m_Applied = false;
  std::vector<std::string> m_Symbols;
  int m_Mode = 0;
  bool m_UserSource = true;
  std::vector<Row> m_Rows;
};
