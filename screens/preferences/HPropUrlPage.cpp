/*
 * Edits copies of three URL preferences and writes them back together in OnApply. The constructor
 * reads the stored values, Open derives the link choice from the stored page, and the handlers
 * then change the copies and mark the page modified. m_researchPage is the value that gets stored,
 * while m_userPage remembers the user's own page across a switch to the default links.
 */
#include "screens/preferences/HPropUrlPage.h"

#include "core/EnumTypes.h"
#include "model/accounts/CClientPreferences.h"
#include "platform/FileChooser.h"

const char* const HPropUrlPage::kBrowseTitle = "Open HTML File...";
const char* const HPropUrlPage::kBrowseFilterLabel = "Browser Files";
const char* const HPropUrlPage::kBrowseFilterPattern = "*.htm";

HPropUrlPage::HPropUrlPage(CClientPreferences& prefs)
    : HPreferencePage(prefs),
      m_chart(prefs.GetString(ClientPrefURLTransChart)),
      m_research(prefs.GetString(ClientPrefURLTransResearch)),
      m_researchPage(prefs.GetString(ClientPrefURLResearchPage)) {}

void HPropUrlPage::Open() {
  // Searching back from position 0 makes this a prefix test: "res:" further inside an address does
  // not count, and an empty page counts as a user page.
  m_userLinks = m_researchPage.rfind("res:", 0) != 0;
  if (m_userLinks) m_userPage = m_researchPage;
  m_browseEnabled = true;
}

void HPropUrlPage::OnDefaultLinks() {
  m_userLinks = false;
  // m_userPage stays as it is, so OnUserLinks can bring the user's page back.
  m_researchPage = Prefs().GetDefault(ClientPrefURLResearchPage);
  m_browseEnabled = false;
  SetModified();
}

void HPropUrlPage::OnUserLinks() {
  m_userLinks = true;
  m_researchPage = m_userPage;
  m_browseEnabled = true;
  SetModified();
}

void HPropUrlPage::OnResearchEdited(const std::string& text) {
  m_research = text;
  SetModified();
}

void HPropUrlPage::OnChartEdited(const std::string& text) {
  m_chart = text;
  SetModified();
}

void HPropUrlPage::OnUserPageEdited(const std::string& text) {
  m_userPage = text;
  m_researchPage = text;
  m_userLinks = true;
  SetModified();
}

void HPropUrlPage::OnBrowse() {
  IFileDialogs* dialogs = InstalledFileDialogs();
  // With no dialogs installed, or when Choose returns false, nothing changes and the page is not
  // marked.
  if (!dialogs) return;
  FileDialogRequest request;
  request.title = kBrowseTitle;
  request.filters = {{kBrowseFilterLabel, kBrowseFilterPattern}};
  request.defaultExtension = "htm";
  std::string path;
  if (!dialogs->Choose(request, path)) return;
  // Stored as chosen: the file system tells letter cases apart.
  m_userPage = path;
  m_researchPage = path;
  m_userLinks = true;
  SetModified();
}

void HPropUrlPage::OnUseDefaults() {
  m_chart = Prefs().GetDefault(ClientPrefURLTransChart);
  m_research = Prefs().GetDefault(ClientPrefURLTransResearch);
  m_researchPage = Prefs().GetDefault(ClientPrefURLResearchPage);
  // Unlike OnDefaultLinks, this forgets the user's page too.
  m_userPage.clear();
  m_userLinks = false;
  m_browseEnabled = false;
  SetModified();
}

bool HPropUrlPage::OnApply() {
  return StoreAndSave({{ClientPrefURLResearchPage, m_researchPage},
                       {ClientPrefURLTransChart, m_chart},
                       {ClientPrefURLTransResearch, m_research}});
}
