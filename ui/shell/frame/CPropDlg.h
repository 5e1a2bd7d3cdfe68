#pragma once
#include "screens/preferences/HPreferencePage.h"
#include "ui/controls/GPropertySheet.h"

class CClientPreferences;
class CPropAutoOptions;
class CPropColumnOrder;
class CPropDuplicateTrans;
class CPropFileAssociation;
class CPropPrecision;
class CPropPreferencesPage;
class CPropReportsPage;
class CPropRiskProfile;
class CPropUrlPage;
class CPropWashPage;

// The preferences sheet, "Quillmark Properties...": the current client's
// preferences page by page. Page numbers: 0 URLs, 1 Wash Sales, 2 Date
// Preferences, 3 Decimal Precision, 4 Column Controls, 5 Duplicates, 6 Tax
// Reports, 7 Risk Profile, 8 Associated File Types, 9 Options.
class CPropDlg : public GPropertySheet {
 public:
  static const char* const kCaption;
  enum Page : int {
    kPageUrls = 0,
    kPageWash = 1,
    kPageDates = 2,
    kPagePrecision = 3,
    kPageColumns = 4,
    kPageDuplicates = 5,
    kPageTaxReports = 6,
    kPageRiskProfile = 7,
    kPageFileTypes = 8,
    kPageOptions = 9,
  };

  // currentViewId: the frame's current screen, which the Column Controls
  // page opens on.
  CPropDlg(CClientPreferences& prefs, QWidget* parent, int startPage, int currentViewId);

  // What the pages set when they applied.
  const PreferenceSheetFlags& Flags() const { return m_flags; }
  // Forgets the flags once what they asked for was done (after an Apply).
  void ClearFlags() { m_flags = PreferenceSheetFlags(); }

  CPropUrlPage* UrlPage() const { return m_url; }
  CPropWashPage* WashPage() const { return m_wash; }
  CPropPreferencesPage* DatePage() const { return m_dates; }
  CPropPrecision* PrecisionPage() const { return m_precision; }
  CPropColumnOrder* ColumnPage() const { return m_columns; }
  CPropDuplicateTrans* DuplicatePage() const { return m_duplicates; }
  CPropAutoOptions* OptionsPage() const { return m_options; }
  CPropReportsPage* ReportsPage() const { return m_reports; }
  CPropRiskProfile* RiskPage() const { return m_risk; }
  CPropFileAssociation* FileTypesPage() const { return m_fileTypes; }

 private:
  PreferenceSheetFlags m_flags;
  CPropUrlPage* m_url;
  CPropWashPage* m_wash;
  CPropPreferencesPage* m_dates;
  CPropPrecision* m_precision;
  CPropColumnOrder* m_columns;
  CPropDuplicateTrans* m_duplicates;
  CPropAutoOptions* m_options;
  CPropReportsPage* m_reports;
  CPropRiskProfile* m_risk;
  CPropFileAssociation* m_fileTypes;
};
