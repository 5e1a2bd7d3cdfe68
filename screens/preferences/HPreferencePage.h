#pragma once
#include <functional>
#include <map>
#include <string>

class CClientPreferences;

// What the pages of the preferences sheet tell the frame after the sheet
// closed: the report preferences were saved (also when that failed), and the
// column page applied.
struct PreferenceSheetFlags {
  bool reportPrefsChanged = false;
  bool columnOrderChanged = false;
};

// The model of one page of the preferences sheet: it reads its values from
// the client's preferences when constructed and writes them in OnApply. A
// change of one of its controls marks it modified (the sheet's Apply follows
// the mark through onModified).
class HPreferencePage {
 public:
  // The text shown when the store refuses a page's values.
  static const char* const kSaveFailedMessage;

  explicit HPreferencePage(CClientPreferences& prefs) : m_prefs(prefs) {}
  virtual ~HPreferencePage() = default;
  HPreferencePage(const HPreferencePage&) = delete;
  HPreferencePage& operator=(const HPreferencePage&) = delete;

  // Writes the page's values and saves them; false keeps the sheet open.
  virtual bool OnApply() = 0;

  bool IsModified() const { return m_modified; }
  void SetModified(bool modified = true);
  // Told of every change of the mark.
  std::function<void(bool modified)> onModified;

  CClientPreferences& Prefs() const { return m_prefs; }

 protected:
  // Sets the keys to the texts and saves the preferences. When the store
  // refuses, the keys take back their earlier values (a key that had none
  // has none again), the user is told kSaveFailedMessage and the result is
  // false; on success the page is no longer modified.
  bool StoreAndSave(const std::map<int, std::string>& values);

 private:
  CClientPreferences& m_prefs;
  bool m_modified = false;
};

// "true" or "false", as the preferences keep a switch.
inline std::string PrefBoolText(bool value) { return value ? "true" : "false"; }
