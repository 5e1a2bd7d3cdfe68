/*
 * Builds the preferences sheet: ten pages are created over one shared preferences object, and each
 * is handed to the base sheet under its page number. The start page goes straight to the base
 * class. Two of the pages also receive the sheet's flags, which Flags() gives back once those
 * pages have applied.
 */
#include "ui/shell/frame/CPropDlg.h"

#include <QTabWidget>

#include "ui/shell/frame/AccountPreferenceForms.h"
#include "ui/shell/frame/PreferencePageForms.h"

const char* const CPropDlg::kCaption = "Quillmark Properties...";

CPropDlg::CPropDlg(CClientPreferences& prefs, QWidget* parent, int startPage, int currentViewId)
    : GPropertySheet(QString::fromLatin1(kCaption), parent, startPage) {
  setObjectName(QStringLiteral("PreferencesSheet"));
  // Every page's tab in sight.
  Tabs()->setUsesScrollButtons(false);
  m_url = new CPropUrlPage(prefs);
  m_wash = new CPropWashPage(prefs);
  m_dates = new CPropPreferencesPage(prefs);
  m_precision = new CPropPrecision(prefs);
  // The frame's current screen matters to this page alone. m_flags can be passed on here because
  // members are initialised before the constructor body runs.
  m_columns = new CPropColumnOrder(prefs, m_flags, currentViewId);
  m_duplicates = new CPropDuplicateTrans(prefs);
  m_reports = new CPropReportsPage(prefs, m_flags);
  m_risk = new CPropRiskProfile(prefs);
  m_fileTypes = new CPropFileAssociation(prefs);
  m_options = new CPropAutoOptions(prefs);
  AddPage(m_url, kPageUrls);
  AddPage(m_wash, kPageWash);
  AddPage(m_dates, kPageDates);
  AddPage(m_precision, kPagePrecision);
  AddPage(m_columns, kPageColumns);
  AddPage(m_duplicates, kPageDuplicates);
  AddPage(m_reports, kPageTaxReports);
  AddPage(m_risk, kPageRiskProfile);
  AddPage(m_fileTypes, kPageFileTypes);
  AddPage(m_options, kPageOptions);
  AddToolTip(9, "Click to open page specific help.");
  AddToolTip(1, "Click to Apply the properties and close the property panel.");
  AddToolTip(kIdApply, "Click to Apply the Changes");
  AddToolTip(2, "Click to Close the property panel.");
}
