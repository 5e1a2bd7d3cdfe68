/*
 * Declares the seven pages of the preferences sheet, each pairing Qt controls with a model object
 * that the page alone owns. All are built over the client's preferences and share one shape: the
 * OnInitPage and OnApply overrides, a private Show, and a Model accessor for outside callers. The
 * model types are only forward declared, so code can include this header without their
 * definitions, but must include a model's own header to use what Model returns.
 */
#pragma once
#include <memory>

#include "ui/controls/GPropertySheet.h"

class CClientPreferences;
class HPropAutoOptionsPage;
class HPropColumnOrderPage;
class HPropDatePage;
class HPropDuplicatePage;
class HPropPrecisionPage;
class HPropUrlPage;
class HPropWashPage;
struct PreferenceSheetFlags;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTimeEdit;

// The thin forms of the preferences sheet's pages: each shows its model
// (screens/preferences) and hands the user's changes to it.

class CPropUrlPage : public GPropertyPage {
 public:
  explicit CPropUrlPage(CClientPreferences& prefs);
  // Declared here and defined where HPropUrlPage is complete, because unique_ptr cannot delete an
  // incomplete type. Defaulting it in this header would break files that lack the model's
  // definition; the same holds for the other six pages.
  ~CPropUrlPage() override;
  void OnInitPage() override;
  bool OnApply() override;
  // Hands out a changeable model even from a const page. There is no null check, so m_model must
  // be set, and the reference ends with the page.
  HPropUrlPage& Model() const { return *m_model; }

 private:
  void Show();
  std::unique_ptr<HPropUrlPage> m_model;
  QLineEdit* m_research;
  QLineEdit* m_chart;
  QRadioButton* m_default;
  QRadioButton* m_user;
  QLineEdit* m_userPage;
  QPushButton* m_browse;
};

class CPropWashPage : public GPropertyPage {
 public:
  explicit CPropWashPage(CClientPreferences& prefs);
  ~CPropWashPage() override;
  void OnInitPage() override;
  bool OnApply() override;
  HPropWashPage& Model() const { return *m_model; }

 private:
  void Show();
  std::unique_ptr<HPropWashPage> m_model;
  QRadioButton* m_on;
  QRadioButton* m_off;
  // Kept in step, never shown.
  QRadioButton* m_optionsOn;
  QRadioButton* m_optionsOff;
  QTimeEdit* m_interval;
};

class CPropPreferencesPage : public GPropertyPage {
 public:
  explicit CPropPreferencesPage(CClientPreferences& prefs);
  ~CPropPreferencesPage() override;
  void OnInitPage() override;
  bool OnApply() override;
  HPropDatePage& Model() const { return *m_model; }

 private:
  void Show();
  std::unique_ptr<HPropDatePage> m_model;
  QLabel* m_explanation;
  QRadioButton* m_adjusted;
  QRadioButton* m_original;
  QComboBox* m_choice;
};

class CPropPrecision : public GPropertyPage {
 public:
  explicit CPropPrecision(CClientPreferences& prefs);
  ~CPropPrecision() override;
  void OnInitPage() override;
  bool OnApply() override;
  HPropPrecisionPage& Model() const { return *m_model; }

 private:
  void Show();
  std::unique_ptr<HPropPrecisionPage> m_model;
  QRadioButton* m_standard;
  QRadioButton* m_custom;
  QSlider* m_screens;
  QSlider* m_exports;
  QLabel* m_screensLabel;
  QLabel* m_screensExample;
  QLabel* m_exportsLabel;
  QLabel* m_exportsExample;
};

class CPropColumnOrder : public GPropertyPage {
 public:
  // The only page that takes more than the preferences: flags is a non-const reference, so the
  // page can change the caller's object.
  CPropColumnOrder(CClientPreferences& prefs, PreferenceSheetFlags& flags, int currentViewId);
  ~CPropColumnOrder() override;
  void OnInitPage() override;
  bool OnApply() override;
  HPropColumnOrderPage& Model() const { return *m_model; }

 private:
  void Show();
  std::unique_ptr<HPropColumnOrderPage> m_model;
  // Held by value, so a later change of the frame's view does not reach it.
  int m_currentViewId;
  QComboBox* m_screen;
  QComboBox* m_firstColumn;
  QComboBox* m_firstSort;
  QComboBox* m_secondColumn;
  QComboBox* m_secondSort;
};

class CPropDuplicateTrans : public GPropertyPage {
 public:
  explicit CPropDuplicateTrans(CClientPreferences& prefs);
  ~CPropDuplicateTrans() override;
  void OnInitPage() override;
  bool OnApply() override;
  HPropDuplicatePage& Model() const { return *m_model; }

 private:
  void Show();
  std::unique_ptr<HPropDuplicatePage> m_model;
  QRadioButton* m_show;
  QRadioButton* m_hide;
  QPushButton* m_update;
};

class CPropAutoOptions : public GPropertyPage {
 public:
  explicit CPropAutoOptions(CClientPreferences& prefs);
  ~CPropAutoOptions() override;
  void OnInitPage() override;
  bool OnApply() override;
  HPropAutoOptionsPage& Model() const { return *m_model; }

 private:
  void Show();
  // Destroyed before the GPropertyPage base, so nothing that runs during the base's destruction
  // may use Model().
  std::unique_ptr<HPropAutoOptionsPage> m_model;
  QRadioButton* m_automatic;
  QRadioButton* m_manual;
};
