/*
 * Lets the user choose how many decimals screens and exports use, either as a fixed standard pair
 * or with two sliders. The constructor reads the preferences into members, and Open sets the
 * sliders from them, so Open has to run before the sliders reflect the stored choice. Slider moves
 * change only the slider members, and OnApply hands all four values over in one save.
 */
#include "screens/preferences/HPropPrecisionPage.h"

#include <algorithm>

#include "core/EnumTypes.h"
#include "model/accounts/CClientPreferences.h"

namespace {
int Clamp(int digits) { return std::clamp(digits, 0, HPropPrecisionPage::kMaxDigits); }
}  // namespace

HPropPrecisionPage::HPropPrecisionPage(CClientPreferences& prefs)
    : HPreferencePage(prefs),
      m_exports(prefs.GetInt(ClientPrefExportsPrecision)),
      m_screens(prefs.GetInt(ClientPrefScreensPrecision)),
      m_default(prefs.GetInt(ClientPrefDefaultPrecision)),
      m_custom(prefs.GetBool(ClientPrefPrecisionType)) {}

void HPropPrecisionPage::Open() {
  // Taken first because the calls below can mark the page: a stored 9 is clamped to 6 and then
  // differs from the preference. A mark set before Open is kept.
  const bool modified = IsModified();
  if (m_custom)
    OnCustom();
  else
    OnStandard();
  // Opening shows the stored choice: only the user's own changes mark the
  // page, even where the stored digits are not the standard ones.
  if (!modified) SetModified(false);
}

void HPropPrecisionPage::OnStandard() {
  m_custom = false;
  m_default = 6;
  m_screensSlider = 2;
  m_exportsSlider = 6;
  SlidersMoved();
  if (Prefs().GetBool(ClientPrefPrecisionType)) SetModified();
}

// Starts from m_screens and m_exports, not from the sliders, so positions moved but not applied
// are lost when the user goes to Standard and back.
void HPropPrecisionPage::OnCustom() {
  m_custom = true;
  m_default = m_screens;
  m_exportsSlider = Clamp(m_exports);
  m_screensSlider = Clamp(m_screens);
  SlidersMoved();
  if (!Prefs().GetBool(ClientPrefPrecisionType)) SetModified();
}

void HPropPrecisionPage::OnScreensSlider(int position) {
  m_screensSlider = Clamp(position);
  SlidersMoved();
}

void HPropPrecisionPage::OnExportsSlider(int position) {
  m_exportsSlider = Clamp(position);
  SlidersMoved();
}

// Only sets the mark; moving a slider back to the stored value does not clear it.
void HPropPrecisionPage::SlidersMoved() {
  if (m_screensSlider != Prefs().GetInt(ClientPrefScreensPrecision) ||
      m_exportsSlider != Prefs().GetInt(ClientPrefExportsPrecision))
    SetModified();
}

std::string HPropPrecisionPage::Example(int digits) {
  if (digits < 1) return "1";
  // For 3 digits: "0.", two fives and a six, giving 0.556.
  return "0." + std::string(static_cast<std::size_t>(digits - 1), '5') + "6";
}

std::string HPropPrecisionPage::DigitsLabel(int digits) {
  return "Display " + std::to_string(digits) + " digits after the decimal point.";
}

std::string HPropPrecisionPage::ExampleLabel(int digits) { return "Example: " + Example(digits); }

bool HPropPrecisionPage::OnApply() {
  const int screens = m_screensSlider;
  const int exports = m_exportsSlider;
  const int fallback = m_custom ? screens : m_default;
  if (!StoreAndSave({{ClientPrefScreensPrecision, std::to_string(screens)},
                     {ClientPrefExportsPrecision, std::to_string(exports)},
                     {ClientPrefDefaultPrecision, std::to_string(fallback)},
                     {ClientPrefPrecisionType, PrefBoolText(m_custom)}}))
    return false;
  // Changed only after a successful save, so OnCustom returns to applied values.
  m_screens = screens;
  m_exports = exports;
  m_default = fallback;
  return true;
}
