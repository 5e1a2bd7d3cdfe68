#pragma once
#include <memory>

#include "ui/controls/GPropertySheet.h"

class CClientPreferences;
class GEditListCtrl;
class GXListCtrl;
class HPropFileAssociationPage;
class HPropReportsPage;
class HPropRiskProfilePage;
struct PreferenceSheetFlags;
class QComboBox;
class QLineEdit;

// The thin forms of the preferences sheet's pages that keep their values
// per account or on the desktop: "Tax Reports", "Risk Profile" and
// "Associated File Types".

class CPropReportsPage : public GPropertyPage {
 public:
  CPropReportsPage(CClientPreferences& prefs, PreferenceSheetFlags& flags);
  ~CPropReportsPage() override;
  void OnInitPage() override;
  bool OnApply() override;
  HPropReportsPage& Model() const { return *m_model; }
  GEditListCtrl* MethodList() const { return m_list; }

 private:
  void Show();
  std::unique_ptr<HPropReportsPage> m_model;
  QComboBox* m_account;
  QComboBox* m_investor;
  GEditListCtrl* m_list;
};

class CPropRiskProfile : public GPropertyPage {
 public:
  explicit CPropRiskProfile(CClientPreferences& prefs);
  ~CPropRiskProfile() override;
  void OnInitPage() override;
  bool OnApply() override;
  HPropRiskProfilePage& Model() const { return *m_model; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Show();
  QLineEdit* EditOf(int field) const;
  std::unique_ptr<HPropRiskProfilePage> m_model;
  QComboBox* m_account;
  QLineEdit* m_cash;
  QLineEdit* m_percent;
  QLineEdit* m_stop;
  QLineEdit* m_rp;
};

class CPropFileAssociation : public GPropertyPage {
 public:
  explicit CPropFileAssociation(CClientPreferences& prefs);
  ~CPropFileAssociation() override;
  void OnInitPage() override;
  bool OnApply() override;
  HPropFileAssociationPage& Model() const { return *m_model; }
  GXListCtrl* List() const { return m_list; }

 private:
  void Show();
  std::unique_ptr<HPropFileAssociationPage> m_model;
  GXListCtrl* m_list;
};

// The Windows key code of a Qt key (as the risk page's key filter counts
// keys); 0 for a key without one.
int WindowsKeyCode(int qtKey, bool keypad);
