/*
 * Builds the window shared by the data-range pages and carries the user's choices to the page
 * model. A derived constructor calls BuildChoices, fills the group through Radio and ReadOut, and
 * calls BuildPreview last, because that ends in the virtual Refresh and needs every widget in
 * place. Afterwards a toggled radio button, a marked range or Space changes the model first and
 * then calls AfterAction.
 */
#include "ui/dialogs/import/DataRangeForm.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ui/controls/DialogIds.h"
#include "ui/controls/GEditListCtrlBase.h"

namespace qmui {

DataRangeForm::DataRangeForm(CImportDataRangePage& model, QWidget* parent)
    : ImportPageForm(model, parent), m_Page(model) {}

void DataRangeForm::BuildChoices() {
  m_Layout = new QVBoxLayout(this);
  m_Layout->addWidget(MakeLabel(m_Page.HelpText(), 1480));
  auto* choices = new QGroupBox(tr("Select Continue (or read and edit if needed):"), this);
  m_Choices = new QVBoxLayout(choices);
  m_Layout->addWidget(choices);
}

QRadioButton* DataRangeForm::Radio(const QString& text, int id, std::function<void()> action) {
  auto* radio = new QRadioButton(text, this);
  SetDialogId(radio, id);
  // The layout moves the button into the choices group box; sharing that parent is what makes the
  // radio buttons exclude one another.
  Choices()->addWidget(radio);
  connect(radio, &QRadioButton::toggled, this, [this, action = std::move(action)](bool on) {
    // Switching from one choice to another toggles both buttons, but only the one turned on runs
    // its action.
    if (on) action();
    AfterAction();
  });
  return radio;
}

QLabel* DataRangeForm::ReadOut(QFormLayout* form, const QString& label, int id) {
  auto* value = new QLabel(this);
  SetDialogId(value, id);
  form->addRow(label, value);
  return value;
}

void DataRangeForm::BuildPreview(const QString& previewGroup, const QString& previewLabel) {
  QVBoxLayout* layout = m_Layout;
  auto* group = new QGroupBox(previewGroup, this);
  auto* inner = new QVBoxLayout(group);
  inner->addWidget(new QLabel(previewLabel, group));
  m_Preview = new GEditListCtrlBase(group);
  SetDialogId(m_Preview, 1577);
  m_Preview->SetLines(m_Page.PreviewLines());
  m_Preview->installEventFilter(this);
  m_Preview->SetRangeSelectedHandler([this](int line, int start, int end) {
    OnSelection(line, start, end);
    AfterAction();
  });
  inner->addWidget(m_Preview, 1);
  layout->addWidget(group, 1);
  layout->addWidget(SupportLinkRow(this));
  layout->addLayout(WizardButtons([this] { m_Page.OnBack(); }, [this] { OnContinue(); }));
  // Called from the page's constructor: the page's own read-outs show too.
  Refresh();
  m_Preview->setFocus();
}

void DataRangeForm::Refresh() {
  const auto& highlights = m_Page.Highlights();
  for (int line = 0; line < m_Preview->LineCount(); ++line) {
    // The model may hold fewer highlights than there are lines, and a negative start means none
    // for that line.
    if (static_cast<size_t>(line) < highlights.size() && highlights[line].start >= 0) {
      const unsigned int rgb = highlights[line].colour;
      // The colour is packed as 0xRRGGBB: 0xFF8000 gives red 255, green 128, blue 0.
      m_Preview->SetHighlight(line, highlights[line].start, highlights[line].end,
                              QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
    } else if (m_Preview->Lines()[line].highlightStart >= 0) {
      // Clears a highlight that the model no longer has; lines without one are left alone.
      m_Preview->SetHighlight(line, -1, -1, Qt::white);
    }
  }
}

bool DataRangeForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_Preview && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
    // By keyboard: the whole current line is the range marked.
    const int line = m_Preview->currentIndex().isValid() ? m_Preview->currentIndex().row() : 0;
    if (line < m_Preview->LineCount()) {
      // A line of size 12 is reported as 0 to 12.
      OnSelection(line, 0, static_cast<int>(m_Preview->Lines()[line].text.size()));
      AfterAction();
    }
    return true;
  }
  return ImportPageForm::eventFilter(watched, event);
}

}  // namespace qmui
