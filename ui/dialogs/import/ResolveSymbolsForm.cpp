// The import step that resolves undefined symbols: the user ticks, one
// security type after another, the symbols of the file that the symbol table
// lacks. The walk is the model's; the form shows its step and passes ticks.
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "import/wizard/CResolveUndefSymbolsDlg.h"
#include "ui/controls/CheckBoxPainter.h"
#include "ui/controls/DialogIds.h"
#include "ui/dialogs/import/ImportForms.h"
#include "ui/dialogs/import/ImportPageForm.h"

namespace qmui {
namespace {

using Dlg = CResolveUndefSymbolsDlg;

// Splits a colour packed as 0xRRGGBB: 0xFF8000 gives red 255, green 128, blue 0. Bits above the
// lowest 24 are ignored.
QColor Rgb(unsigned int rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// The empty check box that heads the "Select" column.
QIcon HeaderCheckBox(const QWidget* list) {
  const int side = list->fontMetrics().height();
  QPixmap box(side + 9, side);
  // A new pixmap has undefined content, so it is cleared before the box is drawn.
  box.fill(Qt::transparent);
  QPainter painter(&box);
  DrawCheckBox(painter, QRect(0, 0, side + 9, side), false, true, Qt::transparent, false);
  return QIcon(box);
}

// Draws the current step of the model's walk: the instructions, a coloured marker per step, the
// symbols with their ticks and the transactions of the selected symbol. Refresh() rebuilds all of
// this from the model and starts again at the first symbol. A tick goes straight to the model by
// row number, and a new current row makes the model change its detail rows before ShowDetail()
// reads them. m_Filling keeps the list's signals from reaching the model while the rows are being
// replaced.
class ResolveSymbolsForm : public ImportPageForm {
 public:
  ResolveSymbolsForm(Dlg& model, QWidget* parent) : ImportPageForm(model, parent), m(model) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(tr("QM does not recognize some symbols or has encountered incomplete information."), this));
    auto* group = new QGroupBox(tr("Designate Type"), this);
    auto* inner = new QVBoxLayout(group);
    inner->addWidget(
        MakeLabel("a) Either use Add/Modify Securities Symbols (found in the Edit menu) to add new symbols.", 1581));
    inner->addWidget(MakeLabel("b) Or use the Designate Type instructions below to add new symbols.", 1582));
    m_Instructions = MakeLabel("", Dlg::kInstructions);
    // Room for five lines is kept from the start, so that a change between shorter and longer
    // instructions does not shift the controls below.
    m_Instructions->setMinimumHeight(fontMetrics().lineSpacing() * 5);
    m_Instructions->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    inner->addWidget(m_Instructions);
    // The step labels in three columns of four, each with its marker.
    auto* labels = new QGridLayout;
    const int marker = fontMetrics().height() * 2 / 3;
    // Grid cells come from the pixel positions in m_Steps, measured from its first entry, so no
    // step may lie left of or above that one. A step 160 to the right and 32 down lands in column
    // 1, row 2.
    for (const auto& [step, texts] : m.m_Steps) {
      const int column = (texts.rect.left - m.m_Steps.begin()->second.rect.left) / 160;
      const int row = (texts.rect.top - m.m_Steps.begin()->second.rect.top) / 16;
      auto* box = new QLabel(group);
      box->setFixedSize(marker, marker);
      // The marker's colour is the palette's Window colour, which a label paints only with this
      // switched on.
      box->setAutoFillBackground(true);
      auto* label = new QLabel(Q(texts.label), group);
      // Each step takes two grid columns, marker and label: column 2 uses grid columns 4 and 5.
      // Only the label columns stretch, so the markers stay next to their text.
      labels->addWidget(box, row, column * 2);
      labels->addWidget(label, row, column * 2 + 1);
      m_StepMarkers.push_back(box);
      m_StepLabels.push_back(label);
    }
    for (int column = 0; column < 3; ++column) labels->setColumnStretch(column * 2 + 1, 1);
    inner->addLayout(labels);
    layout->addWidget(group);

    layout->addWidget(new QLabel(tr("List of Unrecognized Symbols:"), this));
    m_List = new QTreeWidget(this);
    SetDialogId(m_List, Dlg::kSymbolList);
    m_List->setRootIsDecorated(false);
    m_List->setHeaderLabels({tr("Select"), tr("Symbol"), tr("Description")});
    m_List->headerItem()->setIcon(0, HeaderCheckBox(m_List));
    m_List->setColumnWidth(0, 70);
    m_List->setColumnWidth(1, 150);
    layout->addWidget(m_List, 1);
    layout->addWidget(new QLabel(tr("Transaction Detail:"), this));
    m_Detail = new QTreeWidget(this);
    SetDialogId(m_Detail, Dlg::kDetailList);
    m_Detail->setRootIsDecorated(false);
    m_Detail->setFocusPolicy(Qt::NoFocus);
    m_Detail->setHeaderLabels({tr("Date"), tr("Action"), tr("Quantity"), tr("Description"), tr("Commission"),
                               tr("Fees"), tr("Total")});
    m_Detail->setMaximumHeight(m_Detail->header()->sizeHint().height() * 3);
    layout->addWidget(m_Detail);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(MakeButton(tr("Back"), Dlg::kBackButton, [this] { m.OnBack(); }));
    QPushButton* next = MakeButton(tr("Continue"), Dlg::kContinueButton, [this] { m.OnContinue(); });
    next->setDefault(true);
    buttons->addWidget(next);
    buttons->addWidget(MakeButton(tr("Cancel"), Dlg::kCancelButton, [this] { m.OnCancel(); }));
    layout->addLayout(buttons);

    // itemChanged reports any change to an item's data, so only the tick column counts, and only
    // outside a refill. The item's index is the model's row, which holds as long as the tree is
    // not sorted.
    connect(m_List, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
      if (m_Filling || column != 0) return;
      m.SetTick(static_cast<size_t>(m_List->indexOfTopLevelItem(item)), item->checkState(0) == Qt::Checked);
    });
    connect(m_List, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
      if (m_Filling) return;
      // Without a current item the model is given -1. It must learn of the selection before
      // ShowDetail() asks for the rows.
      m.OnSymbolSelected(item ? m_List->indexOfTopLevelItem(item) : -1);
      ShowDetail();
    });
    Refresh();
    m_List->setFocus();
  }

  void InitToolTips() override {
    for (int id : {Dlg::kSymbolList, Dlg::kDetailList, Dlg::kBackButton, Dlg::kContinueButton, Dlg::kCancelButton})
      m_ToolTips.SetToolTip(static_cast<unsigned int>(id), Dlg::ControlTooltip(id));
  }

 protected:
  void Refresh() override {
    m_Instructions->setText(Q(m.Instructions()));
    Button(Dlg::kBackButton)->setEnabled(m.IsBackEnabled());
    Button(Dlg::kContinueButton)->setEnabled(m.IsContinueEnabled());
    // The position in the two vectors, which follow the order of m_Steps, is the step number given
    // to MarkerColour().
    for (size_t i = 0; i < m_StepLabels.size(); ++i) {
      const unsigned int rgb = m.MarkerColour(static_cast<int>(i));
      QPalette palette = m_StepMarkers[i]->palette();
      // kNoMarker is a signal value and not a colour to paint: such a step gets the button colour
      // and no frame, so that it blends in.
      palette.setColor(QPalette::Window, rgb == Dlg::kNoMarker ? palette.color(QPalette::Button) : Rgb(rgb));
      m_StepMarkers[i]->setPalette(palette);
      m_StepMarkers[i]->setFrameShape(rgb == Dlg::kNoMarker ? QFrame::NoFrame : QFrame::Box);
      // The label's text in the marker's colour, darkened for the done
      // steps so that it reads on a light background.
      m_StepLabels[i]->setStyleSheet(rgb == Dlg::kGreenMarker  ? QStringLiteral("color: rgb(0,128,0)")
                                     : rgb == Dlg::kBlueMarker ? QStringLiteral("color: rgb(0,0,255)")
                                                               : QString());
    }
    // Clearing the list can change the current item, which would send -1 to the model in the
    // middle of the refill.
    m_Filling = true;
    m_List->clear();
    for (const Dlg::SymbolRow& row : m.SymbolRows()) {
      auto* item = new QTreeWidgetItem({QString(), Q(row.symbol), Q(row.description)});
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      // Qt draws a check box only for an item that has a check state, so rows without a tick need
      // an explicit Unchecked.
      item->setCheckState(0, row.ticked ? Qt::Checked : Qt::Unchecked);
      m_List->addTopLevelItem(item);
    }
    // The flag has to drop before the first row is made current, or the model would not hear of
    // that selection.
    m_Filling = false;
    if (m_List->topLevelItemCount() > 0) m_List->setCurrentItem(m_List->topLevelItem(0));
    // In an empty list nothing becomes current and the handler does not run, so the detail is
    // brought up to date here.
    ShowDetail();
    update();
  }

 private:
  // Replaces the whole detail list. Cells go in by position, so each row must follow the order of
  // the headers, from Date to Total.
  void ShowDetail() {
    m_Detail->clear();
    for (const std::vector<std::string>& cells : m.DetailRows()) {
      QStringList texts;
      for (const std::string& cell : cells) texts << Q(cell);
      m_Detail->addTopLevelItem(new QTreeWidgetItem(texts));
    }
  }

  Dlg& m;
  bool m_Filling = false;
  QLabel* m_Instructions;
  // Filled together in the constructor: entry i of both vectors belongs to the same step.
  std::vector<QLabel*> m_StepMarkers;
  std::vector<QLabel*> m_StepLabels;
  QTreeWidget* m_List;
  QTreeWidget* m_Detail;
};

}  // namespace

// The caller must pass a CResolveUndefSymbolsDlg, since the static_cast does not check it.
std::unique_ptr<QDialog> MakeResolveSymbolsForm(WizardPageModel& model, QWidget* parent) {
  return std::make_unique<ResolveSymbolsForm>(static_cast<CResolveUndefSymbolsDlg&>(model), parent);
}

}  // namespace qmui
