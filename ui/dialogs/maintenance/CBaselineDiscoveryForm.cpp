/*
 * Shows the account reconciliation model as a dialog with an editable position list, and a smaller
 * dialog that asks whether to add transactions or look at position history. The list's table model
 * holds no data of its own: it reads the dialog model's rows and writes quantity and Long/Short
 * edits straight back. A typical button handler first commits an open editor, then calls the
 * model, then redraws through ShowModel and finally selects a row the model refused. That order
 * matters, because redrawing resets the list and drops both an open editor and the current cell.
 * At the end the two forms are registered under the types of their models.
 */
#include "ui/dialogs/maintenance/CBaselineDiscoveryForm.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "model/transactions/BaselineModel.h"
#include "screens/maintenance/CBaselineDiscActReqDlg.h"
#include "screens/maintenance/CBaselineDiscoveryDlg.h"
#include "ui/controls/DialogIds.h"
#include "ui/controls/HelpSupport.h"
#include "ui/controls/NumberCellDelegate.h"
#include "ui/dialogs/QtPageHost.h"
#include "ui/dialogs/import/SyncCommands.h"
#include "ui/controls/ModelBounds.h"

namespace {
QString Q(const std::string& text) { return QString::fromStdString(text); }
using Dlg = CBaselineDiscoveryDlg;

// The link's text colours while active and inactive.
const QColor kLinkActive(0, 0, 255);
const QColor kLinkInactive(0, 0, 100);
}  // namespace

namespace baselineform {

// The status light: a small square, green while nothing is required, else red.
class StatusLight : public QWidget {
 public:
  explicit StatusLight(QWidget* parent) : QWidget(parent) {
    // Two thirds of the font height, but never under 10 pixels: a height of 18 gives 12, while a
    // height of 12 would give 8 and is raised to 10.
    const int side = std::max(10, fontMetrics().height() * 2 / 3);
    setFixedSize(side, side);
  }
  void SetGreen(bool green) {
    m_green = green;
    update();
  }
  bool IsGreen() const { return m_green; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), m_green ? QColor(0, 255, 0) : QColor(255, 0, 0));
    painter.setPen(palette().color(QPalette::WindowText));
    // A one-pixel outline is drawn one pixel beyond the rectangle's width and height, so the
    // rectangle is shrunk by one to keep the right and bottom edges inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }

 private:
  // The light is red until the first SetGreen, which the form's constructor reaches through
  // ShowModel.
  bool m_green = false;
};

// The position list over the model's rows: Current and its Long/Short are
// edited in place; the first column reads as a link.
class PositionRows : public QAbstractTableModel {
 public:
  PositionRows(Dlg& model, QObject* parent) : QAbstractTableModel(parent), m(model) {}
  // The count is read live from the model, so whenever rows come or go there the view has to be
  // told through Reload. A valid parent has no children, as in any flat table.
  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : static_cast<int>(m.Rows().size());
  }
  int columnCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : BaselineModel::ListCellCount;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!IsCellOf(*this, index)) return {};
    const HRow& row = m.Rows()[index.row()];
    const int column = index.column();
    switch (role) {
      case Qt::DisplayRole:
      case Qt::EditRole:
        // A row may hold fewer cells than there are columns; the missing ones show as empty text
        // instead of being read past the end.
        return column < static_cast<int>(row.size()) ? Q(row[column]) : QString();
      case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter | (column == BaselineModel::ListCalculatedQty ||
                                                               column == BaselineModel::ListCurrentQty
                                                           ? Qt::AlignRight
                                                           : Qt::AlignLeft));
      case Qt::ForegroundRole:
        // The colour here and the underline below only make the cell look like a link. Following
        // it is the form's work, in its clicked handler and in eventFilter.
        if (column == BaselineModel::ListAction) return QColor(0, 0, 255);
        return {};
      case Qt::FontRole:
        if (column == BaselineModel::ListAction) {
          QFont font;
          font.setUnderline(true);
          return font;
        }
        return {};
      default:
        return {};
    }
  }
  // Passes the edited text on unparsed; what it means is up to the dialog model. Only the edited
  // cell is announced as changed, so other cells that the edit might affect are redrawn at the
  // next Reload. True means the text was handed over, not that the model approved it.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (!IsCellOf(*this, index) || role != Qt::EditRole) return false;
    if (index.column() == BaselineModel::ListCurrentQty)
      m.SetCurrentText(index.row(), value.toString().toStdString());
    else if (index.column() == BaselineModel::ListCurrentPosition)
      m.SetCurrentPosition(index.row(), value.toString().toStdString());
    else
      return false;
    emit dataChanged(index, index);
    return true;
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    if (!IsCellOf(*this, index)) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // These are the same two columns that setData accepts. A column made editable here also needs
    // a branch there, or its edits are dropped.
    if (index.column() == BaselineModel::ListCurrentQty || index.column() == BaselineModel::ListCurrentPosition)
      f |= Qt::ItemIsEditable;
    return f;
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    // The section is checked against the number of headings as well, so a column without a heading
    // gets an empty header.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || !IsSectionOf(*this, section, orientation) ||
        section >= static_cast<int>(Dlg::Headings().size()))
      return {};
    return Q(Dlg::Headings()[section]);
  }
  // The rows live in the dialog model and have already changed by now, so nothing stands between
  // the two calls. The reset makes the view read everything again, and it also discards the
  // current cell, the selection and any open editor. Callers therefore commit edits before it and
  // select a cell after it.
  void Reload() {
    beginResetModel();
    endResetModel();
  }

 private:
  Dlg& m;
};

// The Current editors: the quantity takes every key and refuses, naming
// the column, what is no number or is below zero (the sign is the
// Long/Short beside it); the position is chosen from "Long" and "Short".
class CurrentEditors : public NumberCellDelegate {
 public:
  explicit CurrentEditors(QAbstractItemView* view)
      : NumberCellDelegate(view, [](const QModelIndex& index) -> std::optional<Cell> {
          // Only the quantity column is described as a number cell, with its heading as the name
          // to use; for the others the callback answers with nothing.
          if (index.column() != BaselineModel::ListCurrentQty) return std::nullopt;
          return Cell{Dlg::Headings()[BaselineModel::ListCurrentQty], false};
        }) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    if (index.column() == BaselineModel::ListCurrentPosition) {
      auto* box = new QComboBox(parent);
      // These words are not only labels: the chosen one travels through setModelData and setData
      // to SetCurrentPosition as it stands, so changing or translating them changes what the model
      // receives.
      box->addItems({"Long", "Short"});
      return box;
    }
    return NumberCellDelegate::createEditor(parent, option, index);
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    // The editor's type tells which branch of createEditor made it, so the combo box is handled
    // here and the number editor goes to the base class. setModelData makes the same test.
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
      // The box is not editable, so a text matching neither item changes nothing and the first
      // item, "Long", stays chosen.
      box->setCurrentText(index.data(Qt::EditRole).toString());
      return;
    }
    NumberCellDelegate::setEditorData(editor, index);
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
      model->setData(index, box->currentText(), Qt::EditRole);
      return;
    }
    NumberCellDelegate::setModelData(editor, model, index);
  }
};

}  // namespace baselineform

using baselineform::PositionRows;
using baselineform::StatusLight;

// Gives out a reference to one function shared by all forms in the process. Assigning to it
// replaces the download for every later click, and it stays replaced until it is assigned again.
std::function<void()>& CBaselineDiscoveryForm::DownloadRunner() {
  static std::function<void()> runner = [] { qmui::RunSyncDownload(); };
  return runner;
}

// Builds the widgets, connects them and leaves their state to the closing ShowModel, so checked,
// enabled and visible are decided in one place both at the start and after each action.
CBaselineDiscoveryForm::CBaselineDiscoveryForm(CBaselineDiscoveryDlg& model, QWidget* parent)
    : GDialog(parent), m(model) {
  setWindowTitle(Q(m.Caption()));
  auto* top = new QVBoxLayout(this);
  const int unit = fontMetrics().averageCharWidth();

  // Part A: the account and the explanation.
  auto* partA = new QGroupBox(tr("Part A: General Information"), this);
  auto* a = new QGridLayout(partA);
  auto* accountLabel = new QLabel(tr("&Account:"), partA);
  m_Accounts = new QComboBox(partA);
  SetDialogId(m_Accounts, Dlg::kAccountBox);
  accountLabel->setBuddy(m_Accounts);
  // The order follows m.Accounts(), because SelectAccount and AccountIndex work with positions in
  // the box. The id is attached as item data, but the handler below passes the index.
  for (const Dlg::Account& account : m.Accounts()) m_Accounts->addItem(Q(account.name), account.id);
  m_LastSync = new QLabel(partA);
  SetDialogId(m_LastSync, Dlg::kLastSync);
  auto* explanation = new QLabel(Q(Dlg::kExplanationText), partA);
  explanation->setWordWrap(true);
  SetDialogId(explanation, Dlg::kExplanation);
  a->addWidget(accountLabel, 0, 0);
  a->addWidget(m_Accounts, 0, 1);
  a->addWidget(m_LastSync, 0, 2);
  a->setColumnStretch(2, 1);
  a->addWidget(explanation, 1, 0, 1, 3);
  top->addWidget(partA);

  // Part B: the status, the steps and the list.
  auto* partB = new QGroupBox(tr("Part B: Positions and Actions Required"), this);
  auto* b = new QVBoxLayout(partB);
  auto* statusRow = new QHBoxLayout;
  m_Light = new StatusLight(partB);
  m_Status = new QLabel(partB);
  SetDialogId(m_Status, Dlg::kStatus);
  QFont bold = m_Status->font();
  bold.setBold(true);
  m_Status->setFont(bold);
  statusRow->addWidget(m_Light);
  statusRow->addSpacing(unit);
  statusRow->addWidget(m_Status);
  statusRow->addStretch(1);
  b->addLayout(statusRow);

  // The steps share one container so that ShowModel can hide them together once the account is
  // reconciled.
  m_Steps = new QWidget(partB);
  auto* steps = new QVBoxLayout(m_Steps);
  steps->setContentsMargins(0, 0, 0, 0);
  // Indexes 0 to 5 are read without a check, so StepTexts must supply at least six entries. Entry
  // 0 is a line of its own, 1 to 4 are the words around the radios and the link, and 5 is the last
  // line.
  const std::vector<std::string>& texts = Dlg::StepTexts();
  steps->addWidget(new QLabel(Q(texts[0]), m_Steps));
  auto* resets = new QHBoxLayout;
  resets->addWidget(new QLabel(Q(texts[1]), m_Steps));
  m_Zero = new QRadioButton(tr("&0 && Long"), m_Steps);
  SetDialogId(m_Zero, Dlg::kZeroRadio);
  m_Calculated = new QRadioButton(tr("&QM Calculated"), m_Steps);
  SetDialogId(m_Calculated, Dlg::kCalculatedRadio);
  m_Broker = new QRadioButton(tr("&Broker"), m_Steps);
  SetDialogId(m_Broker, Dlg::kBrokerRadio);
  m_Link = new QPushButton(tr("(Click to &Download Broker values)"), m_Steps);
  SetDialogId(m_Link, Dlg::kDownloadLink);
  m_Link->setFlat(true);
  m_Link->setAutoDefault(false);
  m_Link->setCursor(Qt::PointingHandCursor);
  resets->addWidget(m_Zero);
  resets->addWidget(new QLabel(Q(texts[2]), m_Steps));
  resets->addWidget(m_Calculated);
  resets->addWidget(new QLabel(Q(texts[3]), m_Steps));
  resets->addWidget(m_Broker);
  resets->addWidget(new QLabel(Q(texts[4]), m_Steps));
  resets->addWidget(m_Link);
  resets->addStretch(1);
  steps->addLayout(resets);
  steps->addWidget(new QLabel(Q(texts[5]), m_Steps));
  b->addWidget(m_Steps);

  m_List = new QTableView(partB);
  // Tab leaves the list; the arrows walk its cells.
  m_List->setTabKeyNavigation(false);
  SetDialogId(m_List, Dlg::kPositionList);
  m_Rows = new PositionRows(m, this);
  m_List->setModel(m_Rows);
  m_Editors = new baselineform::CurrentEditors(m_List);
  m_List->setItemDelegate(m_Editors);
  m_List->setSelectionBehavior(QAbstractItemView::SelectItems);
  m_List->setSelectionMode(QAbstractItemView::SingleSelection);
  // Moving with the arrows is not among the triggers, so walking the cells opens no editor.
  // Typing, the edit key, a double click or a click on the selected cell does.
  m_List->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked);
  m_List->verticalHeader()->hide();
  m_List->horizontalHeader()->setStretchLastSection(true);
  const int widths[BaselineModel::ListCellCount] = {150, 60, 80, 70, 80, 70};
  // Widths in proportion, wide enough for each heading.
  for (int c = 0; c < BaselineModel::ListCellCount; ++c) {
    const int heading = m_List->horizontalHeader()->fontMetrics().horizontalAdvance(Q(Dlg::Headings()[c]));
    // With an average character 7 pixels wide, the 60 of the second column becomes 60 * 7 * 2 / 7
    // = 120 pixels. A heading 110 pixels wide needs 110 + 21 = 131, so the heading wins there.
    m_List->setColumnWidth(c, std::max(heading + 3 * unit, widths[c] * unit * 2 / 7));
  }
  // Eight default row heights for the whole widget, header included.
  m_List->setMinimumHeight(m_List->verticalHeader()->defaultSectionSize() * 8);
  // Lets eventFilter see Enter and Space before the list handles them.
  m_List->installEventFilter(this);
  b->addWidget(m_List, 1);
  top->addWidget(partB, 1);

  auto* buttons = new QDialogButtonBox(this);
  m_Recalculate = buttons->addButton(tr("&Recalculate"), QDialogButtonBox::ActionRole);
  SetDialogId(m_Recalculate, Dlg::kRecalculate);
  QPushButton* restore = buttons->addButton(tr("Res&tore"), QDialogButtonBox::ResetRole);
  SetDialogId(restore, Dlg::kRestore);
  QPushButton* print = buttons->addButton(tr("&Print"), QDialogButtonBox::ActionRole);
  SetDialogId(print, Dlg::kPrint);
  QPushButton* addMissing = buttons->addButton(tr("Add &Missing"), QDialogButtonBox::ActionRole);
  SetDialogId(addMissing, Dlg::kAddMissing);
  QPushButton* findMissing = buttons->addButton(tr("&Find Missing"), QDialogButtonBox::ActionRole);
  SetDialogId(findMissing, Dlg::kFindMissing);
  m_Save = buttons->addButton(tr("&Save"), QDialogButtonBox::AcceptRole);
  SetDialogId(m_Save, Dlg::kSave);
  m_Save->setDefault(true);
  QPushButton* close = buttons->addButton(tr("&Close"), QDialogButtonBox::RejectRole);
  SetDialogId(close, Dlg::kClose);
  QPushButton* help = buttons->addButton(tr("&Help"), QDialogButtonBox::HelpRole);
  SetDialogId(help, Dlg::kHelp);
  // A push button in a dialog otherwise becomes the default while it has the focus. Switching that
  // off leaves Save as the default button throughout.
  for (QPushButton* button : {m_Recalculate, restore, print, addMissing, findMissing, close, help})
    button->setAutoDefault(false);
  top->addWidget(buttons);

  // The activated signal comes from a choice by the user and not from setCurrentIndex, so
  // ShowModel cannot set off another account change.
  connect(m_Accounts, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    m.SelectAccount(index);
    ShowModel();
  });
  auto group = new QButtonGroup(this);
  // An exclusive group refuses to uncheck its checked button, and then ShowModel could not show
  // the state where no reset is chosen. Without exclusivity a click does not clear the other two
  // radios either; the ShowModel call in each handler does that from GetReset.
  group->setExclusive(false);
  for (QRadioButton* radio : {m_Zero, m_Calculated, m_Broker}) {
    group->addButton(radio);
    radio->installEventFilter(this);
  }
  // The radios listen for clicked and not toggled, because setChecked in ShowModel emits toggled
  // but not clicked. With toggled, showing the model would trigger the resets again.
  connect(m_Zero, &QRadioButton::clicked, this, [this] {
    m.OnResetZero();
    ShowModel();
  });
  connect(m_Calculated, &QRadioButton::clicked, this, [this] {
    m.OnResetCalculated();
    ShowModel();
  });
  connect(m_Broker, &QRadioButton::clicked, this, [this] {
    m.OnResetBroker();
    ShowModel();
  });
  connect(m_Link, &QPushButton::clicked, this, [this] {
    // The runner is looked up at the time of the click, so a replacement made after the form was
    // built still counts. An empty one skips the download, but OnDownloaded is called all the
    // same.
    if (DownloadRunner()) DownloadRunner()();
    m.OnDownloaded();
    ShowModel();
  });
  connect(m_List, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
    if (!index.isValid() || index.column() != BaselineModel::ListAction) return;
    // An open quantity has to reach the model before the row is followed, since ShowModel would
    // discard its editor. If the quantity is refused the click is dropped and the editor stays
    // open for correction.
    if (!CommitEdits()) return;
    m.OnRowClick(index.row());
    ShowModel();
    ShowRefused();
  });
  // Commit, act, show, then mark the refused row. ShowRefused has to follow ShowModel, because the
  // reset inside it would clear the cell just selected.
  connect(m_Recalculate, &QPushButton::clicked, this, [this] {
    if (!CommitEdits()) return;
    m.OnRecalculate();
    ShowModel();
    ShowRefused();
  });
  // Saving leaves the form open. The accept role given to the button does not close anything by
  // itself, as the button box's accepted signal is not connected here.
  connect(m_Save, &QPushButton::clicked, this, [this] {
    if (!CommitEdits()) return;
    m.OnSave();
    ShowModel();
    ShowRefused();
  });
  connect(restore, &QPushButton::clicked, this, [this] {
    if (!CommitEdits()) return;
    m.OnRestore();
    ShowModel();
  });
  connect(print, &QPushButton::clicked, this, [this] { m.OnPrint(); });
  connect(addMissing, &QPushButton::clicked, this, [this] {
    if (!CommitEdits()) return;
    m.OnAddMissing();
    ShowModel();
    ShowRefused();
  });
  connect(findMissing, &QPushButton::clicked, this, [this] {
    if (!CommitEdits()) return;
    m.OnFindMissing();
    // Looking for missing positions can end the model's work. The form then closes directly with
    // done, which bypasses reject and so does not call OnClose, and nothing is redrawn.
    if (m.HasEnded()) {
      done(QDialog::Accepted);
      return;
    }
    ShowModel();
    ShowRefused();
  });
  connect(help, &QPushButton::clicked, this, [] { RunHelpCommand(); });
  // Close takes the same path as Escape and the window's own close button, which QDialog also
  // sends through reject.
  connect(close, &QPushButton::clicked, this, &CBaselineDiscoveryForm::reject);

  resize(unit * 110, unit * 85);
  ShowModel();
  // Asked only after ShowModel, which sets the box's enabled state from the model. A disabled box
  // cannot take the focus, so the list gets it instead.
  if (m_Accounts->isEnabled())
    m_Accounts->setFocus();
  else
    m_List->setFocus();
}

CBaselineDiscoveryForm::~CBaselineDiscoveryForm() = default;

// Defined here because the header only declares StatusLight by name; turning the pointer into a
// QWidget pointer needs the full class.
QWidget* CBaselineDiscoveryForm::Light() const { return m_Light; }

// Copies the whole state of the model into the widgets. It resets the list, so a caller that wants
// to keep an open edit has to run CommitEdits first.
void CBaselineDiscoveryForm::ShowModel() {
  {
    const QSignalBlocker blocker(m_Accounts);
    m_Accounts->setCurrentIndex(m.AccountIndex());
  }
  m_Accounts->setEnabled(m.IsAccountBoxEnabled());
  m_Rows->Reload();
  m_Zero->setChecked(m.GetReset() == Dlg::kResetZero);
  m_Calculated->setChecked(m.GetReset() == Dlg::kResetCalculated);
  m_Broker->setChecked(m.GetReset() == Dlg::kResetBroker);
  m_Broker->setEnabled(m.IsBrokerEnabled());
  m_Link->setEnabled(m.IsLinkEnabled());
  QPalette linkPalette = m_Link->palette();
  // The colour and the enabled state come from two separate questions to the model, so the link
  // can be clickable while drawn in the inactive colour.
  const QColor colour = m.IsLinkActive() ? kLinkActive : kLinkInactive;
  linkPalette.setColor(QPalette::ButtonText, colour);
  linkPalette.setColor(QPalette::Disabled, QPalette::ButtonText, colour);
  m_Link->setPalette(linkPalette);
  m_LastSync->setVisible(m.IsLastSyncShown());
  m_LastSync->setText(Q(m.LastSyncText()));
  m_Status->setText(Q(m.Status()));
  m_Light->SetGreen(m.IsReconciled());
  // The same answer turns the light green and hides the steps, so the two cannot disagree.
  m_Steps->setVisible(!m.IsReconciled());
  m_Save->setEnabled(m.IsSaveEnabled());
}

void CBaselineDiscoveryForm::ShowRefused() {
  // A negative row means that the model refused nothing, and the focus is left where it is.
  if (m.RefusedRow() < 0) return;
  const QModelIndex cell = m_Rows->index(m.RefusedRow(), BaselineModel::ListCurrentQty);
  m_List->setCurrentIndex(cell);
  m_List->setFocus();
}

// Serves two kinds of watched widget: the reset radios, for the arrow keys, and the position list,
// for following a link by keyboard. Events it does not consume go on to GDialog.
bool CBaselineDiscoveryForm::eventFilter(QObject* watched, QEvent* event) {
  // The arrows move the choice along the reset radios as in any radio
  // group: the next one that can be chosen takes the keyboard and is chosen.
  const std::vector<QRadioButton*> radios = {m_Zero, m_Calculated, m_Broker};
  const auto at = std::find(radios.begin(), radios.end(), watched);
  if (at != radios.end() && event->type() == QEvent::KeyPress) {
    auto* press = static_cast<QKeyEvent*>(event);
    const int key = press->key();
    const bool back = key == Qt::Key_Left || key == Qt::Key_Up;
    const bool on = key == Qt::Key_Right || key == Qt::Key_Down;
    // Arrows pressed together with a modifier key are not treated as a move and pass on unchanged.
    if ((back || on) && press->modifiers() == Qt::NoModifier) {
      const int count = static_cast<int>(radios.size());
      int index = static_cast<int>(at - radios.begin());
      // Tries the other radios in turn, wrapping at the ends; stopping below count means it never
      // comes back to the starting one. From index 1 going back, step 1 gives (1 + 2) % 3 = 0 and
      // step 2 gives (1 + 1) % 3 = 2. Adding count - step instead of subtracting step keeps the
      // remainder from going negative at index 0.
      for (int step = 1; step < count; ++step) {
        QRadioButton* next = radios[static_cast<size_t>((index + (back ? count - step : step)) % count)];
        // The Broker radio is disabled when the model does not offer it, so Right on QM Calculated
        // skips it and lands on the zero radio.
        if (!next->isEnabled() || !next->isVisible()) continue;
        next->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        // A real click runs the same handler as the mouse, so the model is reset and the form
        // redrawn. Checking the radio alone would do neither.
        next->click();
        break;
      }
      // The key is consumed even when no other radio can be chosen, which keeps the radio's own
      // arrow handling from moving the focus as well.
      return true;
    }
  }
  // Enter or Space on a row's first column follows it as a click does (an
  // open editor takes its own keys).
  if (watched == m_List && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    const QModelIndex current = m_List->currentIndex();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && current.isValid() &&
        current.column() == BaselineModel::ListAction) {
      m.OnRowClick(current.row());
      ShowModel();
      ShowRefused();
      // Consuming the key stops Enter from travelling on to the dialog, where it would press the
      // default button, Save.
      return true;
    }
  }
  return GDialog::eventFilter(watched, event);
}

bool CBaselineDiscoveryForm::CommitEdits(bool dismissing) {
  // A Current still open in its editor is taken first (a mnemonic leaves the
  // focus in it); a Long/Short choice commits as it loses the focus.
  if (!m_Editors->Settle(dismissing)) return false;
  QWidget* focus = QApplication::focusWidget();
  // Moving the focus from an editor inside the list to the list itself is what makes a Long/Short
  // box commit. Focus elsewhere in the form is left alone.
  if (focus && focus != m_List && m_List->isAncestorOf(focus)) m_List->setFocus();
  return true;
}

// The model, not the dialog, decides whether the form may go. OnClose is skipped if the model has
// already ended, and HasEnded is asked again afterwards: if it is still false the form stays open.
// The result of CommitEdits is not needed, since a refused quantity is let go while dismissing.
void CBaselineDiscoveryForm::reject() {
  CommitEdits(true);
  if (!m.HasEnded()) m.OnClose();
  if (m.HasEnded()) {
    // Ends as accepted even though it came through reject, so the result code does not tell a
    // caller how the form was left.
    done(QDialog::Accepted);
    return;
  }
  // Refused values stay for the user to mend.
  ShowModel();
  ShowRefused();
}

// The ids are the ones given to SetDialogId in the constructor, and the texts come from the model
// class. The status, last sync and explanation labels are not in the list and get no tip here.
void CBaselineDiscoveryForm::InitToolTips() {
  for (int id : {Dlg::kAccountBox, Dlg::kPositionList, Dlg::kZeroRadio, Dlg::kCalculatedRadio, Dlg::kBrokerRadio,
                 Dlg::kDownloadLink, Dlg::kRecalculate, Dlg::kRestore, Dlg::kSave, Dlg::kClose, Dlg::kPrint,
                 Dlg::kAddMissing, Dlg::kFindMissing, Dlg::kHelp})
    m_ToolTips.SetToolTip(static_cast<unsigned int>(id), Dlg::ControlTooltip(id));
}

// Reads the option from the model once, while building; from then on each click passes the new
// choice to the model, so Continue has nothing left to collect.
CBaselineDiscActReqForm::CBaselineDiscActReqForm(CBaselineDiscActReqDlg& model, QWidget* parent)
    : GDialog(parent), m(model) {
  setWindowTitle(Q(m.Caption()));
  auto* top = new QVBoxLayout(this);
  auto* group = new QGroupBox(this);
  SetDialogId(group, CBaselineDiscActReqDlg::kGroup);
  auto* inner = new QVBoxLayout(group);
  // The leading ampersand makes the first letter of the model's text the shortcut, so a text
  // starting with "A" answers to Alt+A. Both texts should therefore start with different letters.
  m_Add = new QRadioButton("&" + Q(m.AddText()), group);
  SetDialogId(m_Add, CBaselineDiscActReqDlg::kAddRadio);
  m_History = new QRadioButton("&" + Q(CBaselineDiscActReqDlg::HistoryText()), group);
  SetDialogId(m_History, CBaselineDiscActReqDlg::kHistoryRadio);
  inner->addWidget(m_Add);
  inner->addWidget(m_History);
  top->addWidget(group);
  // The two radios share a parent and so exclude each other. If the option is neither of the two,
  // both stay unchecked.
  m_History->setChecked(m.GetOption() == CBaselineDiscActReqDlg::kPositionHistory);
  m_Add->setChecked(m.GetOption() == CBaselineDiscActReqDlg::kAddTransactions);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* go = buttons->addButton(tr("C&ontinue"), QDialogButtonBox::AcceptRole);
  SetDialogId(go, CBaselineDiscActReqDlg::kContinue);
  go->setDefault(true);
  QPushButton* cancel = buttons->addButton(tr("&Cancel"), QDialogButtonBox::RejectRole);
  SetDialogId(cancel, CBaselineDiscActReqDlg::kCancel);
  top->addWidget(buttons);
  connect(m_Add, &QRadioButton::clicked, this, [this] { m.OnOption(CBaselineDiscActReqDlg::kAddTransactions); });
  connect(m_History, &QRadioButton::clicked, this,
          [this] { m.OnOption(CBaselineDiscActReqDlg::kPositionHistory); });
  // The model is told before accept, so its work is done by the time the dialog closes and its
  // caller goes on.
  connect(go, &QPushButton::clicked, this, [this] {
    m.OnContinue();
    accept();
  });
  // Cancel only closes the dialog; the model is not told, and an option already passed to OnOption
  // is not taken back here.
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  m_History->setFocus();
}

void CBaselineDiscActReqForm::InitToolTips() {
  for (int id : {CBaselineDiscActReqDlg::kAddRadio, CBaselineDiscActReqDlg::kHistoryRadio,
                 CBaselineDiscActReqDlg::kContinue, CBaselineDiscActReqDlg::kCancel})
    m_ToolTips.SetToolTip(static_cast<unsigned int>(id), CBaselineDiscActReqDlg::ControlTooltip(id));
}

namespace qmui {

// Ties each model class to a function that builds its form. The casts are not checked, so each
// function must be given a model of exactly the type it is registered under.
void RegisterBaselineDiscoveryForms() {
  RegisterPageForm(typeid(CBaselineDiscoveryDlg), [](WizardPageModel& model, QWidget* parent) {
    return std::unique_ptr<QDialog>(new CBaselineDiscoveryForm(static_cast<CBaselineDiscoveryDlg&>(model), parent));
  });
  RegisterPageForm(typeid(CBaselineDiscActReqDlg), [](WizardPageModel& model, QWidget* parent) {
    return std::unique_ptr<QDialog>(
        new CBaselineDiscActReqForm(static_cast<CBaselineDiscActReqDlg&>(model), parent));
  });
}

}  // namespace qmui
