#pragma once
#include <string>

#include "screens/preferences/HPreferencePage.h"

// The "URLs" page: the research and chart address patterns ("%s" takes the
// symbol) and the page the Research screen shows on its left, either the
// program's own ("Default Links") or one the user names.
class HPropUrlPage : public HPreferencePage {
 public:
  // The file dialog's title and type list of Browse.
  static const char* const kBrowseTitle;
  static const char* const kBrowseFilterLabel;
  static const char* const kBrowseFilterPattern;

  explicit HPropUrlPage(CClientPreferences& prefs);

  // Opening: "User Defined Links:" with the stored page in the user page
  // text, unless the stored page is one of ours ("res:...").
  void Open();
  void OnDefaultLinks();
  void OnUserLinks();
  void OnResearchEdited(const std::string& text);
  void OnChartEdited(const std::string& text);
  // Typing a page selects "User Defined Links:".
  void OnUserPageEdited(const std::string& text);
  // Asks for a page file; the chosen path becomes the user page as chosen.
  void OnBrowse();
  // The built-in patterns and our own page.
  void OnUseDefaults();
  bool OnApply() override;

  const std::string& ChartPattern() const { return m_chart; }
  const std::string& ResearchPattern() const { return m_research; }
  const std::string& UserPage() const { return m_userPage; }
  const std::string& ResearchPage() const { return m_researchPage; }
  bool UserLinks() const { return m_userLinks; }
  bool BrowseEnabled() const { return m_browseEnabled; }

 private:
  std::string m_chart;
  std::string m_research;
  std::string m_userPage;
  std::string m_researchPage;
  bool m_userLinks = false;
  bool m_browseEnabled = true;
};
