/*
 * Edits the wash-sale switch on copies of the stored values; OnApply writes them back with the
 * interval as it was read.
 */
#include "screens/preferences/HPropWashPage.h"

#include "core/EnumTypes.h"
#include "model/accounts/CClientPreferences.h"

HPropWashPage::HPropWashPage(CClientPreferences& prefs)
    : HPreferencePage(prefs),
      m_wash(prefs.GetBool(ClientPrefWashSale)),
      m_interval(prefs.GetString(ClientPrefWashLotInterval)),
      m_options(prefs.GetBool(ClientPrefWashOptions)) {}

void HPropWashPage::OnWashOn() {
  m_wash = true;
  // OnWashOff cleared this copy, so the stored choice is read again.
  m_options = Prefs().GetBool(ClientPrefWashOptions);
  if (!Prefs().GetBool(ClientPrefWashSale)) SetModified();
}

void HPropWashPage::OnWashOff() {
  m_wash = false;
  m_options = false;
  // Switching off clears the options switch too, so a stored true there is a change even when wash
  // sale is already stored off.
  if (Prefs().GetBool(ClientPrefWashOptions) || Prefs().GetBool(ClientPrefWashSale)) SetModified();
}

bool HPropWashPage::OnApply() {
  return StoreAndSave({{ClientPrefWashSale, PrefBoolText(m_wash)},
                       {ClientPrefWashOptions, PrefBoolText(m_options)},
                       {ClientPrefWashLotInterval, m_interval}});
}
