#pragma once
#include <string>

#include "screens/preferences/HPreferencePage.h"

// The "Decimal Precision" page: digits after the decimal point on the
// screens and in exports, standard (2 and 6) or custom (0 to 6 each).
class HPropPrecisionPage : public HPreferencePage {
 public:
  static constexpr int kMaxDigits = 6;

  explicit HPropPrecisionPage(CClientPreferences& prefs);

  // Runs the stored choice: Standard or Custom. Opening alone leaves the
  // page unmarked.
  void Open();
  // 1517: screens 2, exports 6, the sliders disabled.
  void OnStandard();
  // 1518: the sliders at the page's precisions (as read or last applied).
  void OnCustom();
  // A slider moved (1321 screens, 1323 exports).
  void OnScreensSlider(int position);
  void OnExportsSlider(int position);
  bool OnApply() override;

  bool Custom() const { return m_custom; }
  bool SlidersEnabled() const { return m_custom; }
  int ScreensSlider() const { return m_screensSlider; }
  int ExportsSlider() const { return m_exportsSlider; }
  // 1341 and 1343: "Display n digits after the decimal point."
  static std::string DigitsLabel(int digits);
  // 1342 and 1072: "Example: " and the example of the digits.
  static std::string ExampleLabel(int digits);
  // "1" below one digit, else "0." with n - 1 fives and a six.
  static std::string Example(int digits);

 private:
  // The labels follow the sliders; moving away from the stored values marks
  // the page.
  void SlidersMoved();

  int m_exports;
  int m_screens;
  int m_default;
  bool m_custom;
  int m_screensSlider = 2;
  int m_exportsSlider = 6;
};
