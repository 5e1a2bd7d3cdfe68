#pragma once
#include <QWidget>

class CExportFileDialog;
class QComboBox;
class QDateEdit;
class QLabel;
class QSlider;

// The export choices inside the File > Export save dialogs: "Use Account:",
// "Report:" (the tax files), "Range Type:", From and To dates or the year
// and tax period, and the Precision slider (tax files and groups). A thin
// widget over CExportFileDialog: every change goes to the model, and the
// model's state is shown again.
class CExportFileForm : public QWidget {
 public:
  CExportFileForm(CExportFileDialog& model, QWidget* parent = nullptr);

  QComboBox* AccountList() const { return m_Account; }
  QComboBox* ReportList() const { return m_Report; }
  QComboBox* RangeTypeList() const { return m_RangeType; }
  QDateEdit* FromPicker() const { return m_From; }
  QDateEdit* ToPicker() const { return m_To; }
  QComboBox* YearList() const { return m_Years; }
  QComboBox* PeriodList() const { return m_Periods; }
  QSlider* PrecisionSlider() const { return m_Precision; }

 private:
  void Show();

  CExportFileDialog& m;
  bool m_Showing = false;
  QComboBox* m_Account;
  QLabel* m_ReportLabel;
  QComboBox* m_Report;
  QComboBox* m_RangeType;
  QLabel* m_FromLabel;
  QLabel* m_ToLabel;
  QDateEdit* m_From;
  QDateEdit* m_To;
  QComboBox* m_Years;
  QComboBox* m_Periods;
  QSlider* m_Precision = nullptr;
};

namespace qmui {
// Registers the widget with the file dialogs.
void RegisterExportFileForm();
}  // namespace qmui
