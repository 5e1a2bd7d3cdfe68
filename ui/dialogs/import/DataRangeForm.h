#pragma once
#include <functional>
#include <string>

#include "import/wizard/CImportDataRangePages.h"
#include "ui/dialogs/import/ImportPageForm.h"

#include "ui/controls/GEditListCtrlBase.h"
class QFormLayout;
class QGroupBox;
class QLabel;
class QRadioButton;
class QVBoxLayout;

namespace qmui {

// What the three data-range pages share: the help line, a group of the
// page's own choices, the preview of the input's lines in which the user
// marks a range with the mouse (or, by keyboard, the current line with
// Space), the wizard buttons and the support link.
class DataRangeForm : public ImportPageForm {
 public:
  DataRangeForm(CImportDataRangePage& model, QWidget* parent);
  GEditListCtrlBase* Preview() const { return m_Preview; }

 protected:
  // Builds the window in its tab order: first the help line and the choices
  // group (which the page then fills through Choices()), then the preview
  // group with its title and label, the support link and the buttons.
  void BuildChoices();
  // Builds the rest, then shows the model and gives the preview the focus.
  void BuildPreview(const QString& previewGroup, const QString& previewLabel);
  QVBoxLayout* Choices() const { return m_Choices; }
  // A choice of the choices group: a radio button that runs action when it
  // is turned on, and after every toggle shows the model again.
  QRadioButton* Radio(const QString& text, int id, std::function<void()> action);
  // A read-out of the model: a value label in a row of form.
  QLabel* ReadOut(QFormLayout* form, const QString& label, int id);
  // The range the user marked (row, lower, higher).
  virtual void OnSelection(int row, int lower, int higher) = 0;
  virtual void OnContinue() = 0;
  // Shows the model's highlights; pages add their read-outs.
  void Refresh() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  CImportDataRangePage& m_Page;
  GEditListCtrlBase* m_Preview = nullptr;
  QVBoxLayout* m_Choices = nullptr;
  QVBoxLayout* m_Layout = nullptr;
};

// The form of one data-range page model: the marked range and Continue go
// to the model.
template <class PageModel>
class DataRangeFormOf : public DataRangeForm {
 public:
  DataRangeFormOf(PageModel& model, QWidget* parent) : DataRangeForm(model, parent), m(model) {}

 protected:
  void OnSelection(int row, int lower, int higher) override { m.OnSelection(row, lower, higher); }
  void OnContinue() override { m.OnContinue(); }

  PageModel& m;
};

}  // namespace qmui
