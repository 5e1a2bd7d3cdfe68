/*
 * Builds the form of the tips dialog over a model that holds the texts, the enabled states and the
 * outcome. The constructor creates the widgets and files them by dialog id in two maps, through
 * which the later steps find them. A click goes through Press to the model; then the dialog either
 * closes with the model's result or Refresh reads text and states back. The model is held by
 * reference and must outlive the dialog.
 */
#include "ui/shell/frame/CTipDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <memory>

#include "ui/controls/ColourStatics.h"
#include "ui/controls/DialogIds.h"
#include "ui/dialogs/QtPageHost.h"
#include "ui/shell/app/HTipDialog.h"

namespace {
// Takes the colour as 0xRRGGBB: 0xFF8000 gives red 255, green 128, blue 0. Bits above the lowest
// 24 are dropped.
QColor Rgb(unsigned value) { return QColor((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF); }
}  // namespace

CTipDlg::CTipDlg(HTipDialog& model, QWidget* parent) : GDialog(parent), m_model(model) {
  setWindowTitle(QString::fromStdString(model.Caption()));
  // Files each label under its id, so that Static() finds it for the colours below and for the
  // text in Refresh.
  auto makeStatic = [this](int id) {
    auto* label = new GFontStatic(this);
    SetDialogId(label, id);
    m_statics[id] = label;
    return label;
  };
  // The black strip at the left with the picture.
  GFontStatic* left = makeStatic(HTipDialog::kStripLeft);
  left->setMinimumWidth(QFontMetrics(font()).horizontalAdvance(QStringLiteral("MMMMM")));
  auto* leftColumn = new QVBoxLayout(left);
  auto* icon = new QLabel(left);
  SetDialogId(icon, HTipDialog::kIcon);
  const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, this).pixmap(iconSize, iconSize));
  icon->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  leftColumn->addWidget(icon);
  leftColumn->addStretch(1);

  GFontStatic* heading = makeStatic(HTipDialog::kHeading);
  heading->setText(QString::fromLatin1(HTipDialog::kHeadingText));
  QFont bold(QStringLiteral("Arial"));
  bold.setBold(true);
  // The heading scales with the dialog's own font: 10 points there give 14 here.
  bold.setPointSizeF(font().pointSizeF() * 1.4);
  heading->setFont(bold);
  heading->setMinimumHeight(QFontMetrics(bold).height() * 2);

  GFontStatic* text = makeStatic(HTipDialog::kText);
  text->setWordWrap(true);
  text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  text->setMargin(QFontMetrics(font()).height() / 2);
  const QFontMetrics metrics(font());
  text->setMinimumSize(metrics.averageCharWidth() * 60, metrics.height() * 10);
  GFontStatic* middle = makeStatic(HTipDialog::kStripMiddle);
  GFontStatic* right = makeStatic(HTipDialog::kStripRight);
  middle->setFixedWidth(metrics.averageCharWidth());
  right->setFixedWidth(metrics.averageCharWidth());
  // Has to follow the last makeStatic call: an id of the table without a label yet would be passed
  // over and stay uncoloured.
  for (const HTipDialog::Colours& c : HTipDialog::ColourTable())
    if (GFontStatic* s = Static(c.id)) s->SetColors(Rgb(c.background), Rgb(c.text));

  auto* textRow = new QHBoxLayout;
  textRow->setSpacing(0);
  textRow->addWidget(middle);
  textRow->addWidget(text, 1);
  textRow->addWidget(right);
  auto* body = new QVBoxLayout;
  body->setSpacing(0);
  body->addWidget(heading);
  body->addLayout(textRow, 1);
  auto* panel = new QHBoxLayout;
  panel->setSpacing(0);
  panel->addWidget(left);
  panel->addLayout(body, 1);

  m_show = new QCheckBox(tr("&Show tips on startup"), this);
  SetDialogId(m_show, HTipDialog::kShowOnStartup);
  // Set before the signal is connected, so the starting state is not written back to the model as
  // if the user had changed it.
  m_show->setChecked(model.ShowOnStartup());
  connect(m_show, &QCheckBox::toggled, this, [this](bool on) { m_model.SetShowOnStartup(on); });

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_show);
  buttons->addStretch(1);
  // The buttons of every mode are created, hence the repeated captions; IsShown then hides those
  // of the other modes. Hidden ones stay in m_buttons too, so lookups by id work in any mode.
  const struct {
    int id;
    const char* text;
  } buttonTexts[] = {{HTipDialog::kPrevTip, "&Prev Tip"},  {HTipDialog::kNextTip, "&Next Tip"},
                     {HTipDialog::kClose, "Close"},        {HTipDialog::kNextRandomTip, "&Next tip"},
                     {HTipDialog::kTipOk, "OK"},           {HTipDialog::kProceed, "OK"},
                     {HTipDialog::kCancel, "Cancel"}};
  for (const auto& b : buttonTexts) {
    auto* button = new QPushButton(tr(b.text), this);
    SetDialogId(button, b.id);
    button->setVisible(model.IsShown(b.id));
    // Push buttons in a QDialog are auto-default, and the one with the focus would then take Enter
    // from the default button chosen below.
    button->setAutoDefault(false);
    // The handler keeps its own copy of the id, because the table is local to the constructor and
    // gone by the time of a click.
    const int id = b.id;
    connect(button, &QPushButton::clicked, this, [this, id] { Press(id); });
    buttons->addWidget(button);
    m_buttons[b.id] = button;
  }
  // Enter takes the mode's closing button.
  const int defaultId = model.IsPrompt() ? HTipDialog::kProceed
                        : model.IsTipOfTheDay() ? HTipDialog::kTipOk
                                                : HTipDialog::kClose;
  m_buttons[defaultId]->setDefault(true);

  auto* top = new QVBoxLayout(this);
  top->addLayout(panel, 1);
  top->addLayout(buttons);
  // Must come before the focus is set: it brings the enabled states from the model, and a disabled
  // button cannot take the focus.
  Refresh();
  if (QPushButton* first = m_buttons[defaultId]; first->isEnabled()) first->setFocus();
}

void CTipDlg::Register() {
  // The cast in the factory relies on the form being registered under the type of HTipDialog
  // itself.
  qmui::RegisterPageForm(typeid(HTipDialog), [](WizardPageModel& model, QWidget* parent) {
    return std::unique_ptr<QDialog>(new CTipDlg(static_cast<HTipDialog&>(model), parent));
  });
}

void CTipDlg::InitToolTips() {
  for (const auto& [id, tip] : HTipDialog::ToolTipTable()) m_ToolTips.SetToolTip(id, tip);
}

QPushButton* CTipDlg::Button(int id) const {
  auto it = m_buttons.find(id);
  return it == m_buttons.end() ? nullptr : it->second;
}

GFontStatic* CTipDlg::Static(int id) const {
  auto it = m_statics.find(id);
  return it == m_statics.end() ? nullptr : it->second;
}

void CTipDlg::Refresh() {
  if (GFontStatic* text = Static(HTipDialog::kText)) text->SetText(QString::fromStdString(m_model.Text()));
  for (auto& [id, button] : m_buttons) button->setEnabled(m_model.IsEnabled(id));
}

// Passes the click to the model first and only then looks at what became of it; whether the dialog
// closes is the model's decision, not the button's.
void CTipDlg::Press(int id) {
  switch (id) {
    case HTipDialog::kPrevTip:
      m_model.OnPrevTip();
      break;
    case HTipDialog::kNextTip:
      m_model.OnNextTip();
      break;
    case HTipDialog::kNextRandomTip:
      m_model.OnNextRandomTip();
      break;
    case HTipDialog::kProceed:
      m_model.OnProceed();
      break;
    case HTipDialog::kTipOk:
      m_model.OnTipOk();
      break;
    default:
      // Close and Cancel.
      m_model.OnCancel();
      break;
  }
  if (m_model.HasEnded()) {
    // QDialog::reject is named in full because this class's own reject would call OnCancel on a
    // model that has already ended.
    if (m_model.EndResult() == kAnswerOk)
      accept();
    else
      QDialog::reject();
    return;
  }
  // Comes before the check below, which needs the new states: stepping to another tip may have
  // disabled the very button that was pressed.
  Refresh();
  // A button that went disabled hands the keyboard on.
  if (QPushButton* pressed = Button(id); pressed && !pressed->isEnabled()) focusNextChild();
}

void CTipDlg::reject() {
  // Escape and the window's close box.
  m_model.OnCancel();
  // Closes without asking HasEnded, unlike Press.
  QDialog::reject();
}
