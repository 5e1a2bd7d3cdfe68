// "Import - Resolve": the user ticks, one security type after another, the
// symbols of the file that the symbol table lacks.
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/Enumerations.h"
#include "core/Messages.h"
#include "core/TextConv.h"
#include "import/wizard/CResolveUndefSymbolsDlg.h"
#include "model/transactions/TransRecord.h"
#include "platform/MessageBox.h"
#include "ui/controls/DialogIds.h"
#include "ui/dialogs/import/ImportForms.h"
#include "ui/dialogs/import/ImportPageForm.h"

namespace qmui {
namespace {

constexpr int kUndefined = 14;

struct Step {
  const char* caption;
  const char* label;
  const char* instructions;
};

// The twelve steps; a step's position is the security type it gives.
const std::vector<Step>& Steps() {
  static const std::vector<Step> steps = {
      {"Import - Resolve Undefined Symbols 2a of 3", "1. Stocks",
       "Designate each Stock Symbol by selecting the corresponding check boxes, and then select Continue. QM will "
       "add each undefined symbol.\n\nSelect only Stocks. Next QM will ask you to select Calls (Equity), then Puts "
       "(Equity) etc. After this it will ask for other types that QM supports, one type at a time until none are "
       "left or can be identified."},
      {"Import - Resolve Undefined Call Option (Equity) Symbols 2b of 3", "2. Calls (Equity)",
       "Designate each Call Option (Equity) Symbols by selecting the corresponding check boxes, and then select "
       "Continue. QM will add each undefined symbol. QM will use !STOCK! as a default Underlying symbol and 100 as "
       "the default quantity per contract. When the import is finished, use Edit/Add/Modify Securities to correct "
       "the Underlying Stock symbol. Otherwise Exercise/Assign will not work for this option."},
      {"Import - Resolve Undefined Put Option (Equity) Symbols 2c of 3", "3. Puts (Equity)",
       "Designate each Put Option (Equity) Symbols by selecting the corresponding check boxes, and then select "
       "Continue. QM will add each undefined symbol. QM will use !STOCK! as a default Underlying symbol and 100 as "
       "the default quantity per contract. When the import is finished, use Edit/Add/Modify Securities to correct "
       "the Underlying Stock symbol. Otherwise Exercise/Assign will not work for this option."},
      {"Import - Resolve Undefined Call Index Option Symbols 2d of 3", "4. Calls (Index)",
       "Designate each Call Index Option Symbol by selecting the corresponding check boxes, and then select "
       "Continue. QM will add each undefined symbol. QM will use !INDEX! as a default Underlying symbol and 100 as "
       "the default quantity per contract. When the import is finished, use Edit/Add/Modify Securities to correct "
       "this."},
      {"Import - Resolve Undefined Put Index Option Symbols 2e of 3", "5. Puts (Index)",
       "Designate each Put Index Option Symbol by selecting the corresponding check boxes, and then select "
       "Continue. QM will add each undefined symbol. QM will use !INDEX! as a default Underlying symbol and 100 as "
       "the default quantity per contract. When the import is finished, use Edit/Add/Modify Securities to correct "
       "this."},
      {"Import - Resolve Undefined Exchange Traded Fund Symbols 2f of 3", "6. Exchange Traded Fund",
       "Designate each Exchange Traded Fund Symbol by selecting the corresponding check boxes, and then select "
       "Continue."},
      {"Import - Resolve Undefined Mutual Fund Symbols 2g of 3", "7. Mutual Fund",
       "Designate each Mutual Fund Symbol by selecting the corresponding check boxes, and then select Continue."},
      {"Import - Resolve Undefined Bond Symbols 2h of 3", "8. Bond ",
       "Designate each Bond Symbol by selecting the corresponding check boxes, and then select Continue."},
      {"Import - Resolve Stock Future Symbols 2i of 3", "9. Futures (Stock)",
       "Designate each Stock Future Symbol by selecting the corresponding check boxes, and then select Continue."},
      {"Import - Resolve Non-Stock Future Symbols 2j of 3", "10. Futures (Non Stock)",
       "Designate each Non-Stock Future Symbol by selecting the corresponding check boxes, and then select "
       "Continue."},
      {"Import - Resolve Foreign Currency Contract Symbols 2k of 3", "11. FOREX",
       "Designate each Foreign Currency Symbol by selecting the corresponding check boxes, and then select "
       "Continue."},
      {"Import - Resolve Cash Symbols 2l of 3", "12. Cash",
       "Designate each Cash Symbol by selecting the corresponding check boxes, and then select Continue. QM will use "
       "$CASH$ as the symbol."},
  };
  return steps;
}

class ResolveSymbolsForm : public ImportPageForm {
 public:
  ResolveSymbolsForm(CResolveUndefSymbolsDlg& model, QWidget* parent) : ImportPageForm(model, parent), m(model) {
    m_ToolTips.SetToolTip(1150, "List of undefined symbols in the file. Click select column to associate with current security.");
    m_ToolTips.SetToolTip(1499, "Sample transaction of the selected symbol.");
    m_ToolTips.SetToolTip(1296, "Click to go back to previous step of resolve undefined symbol(s) process.");
    m_ToolTips.SetToolTip(1297, "Click to continue to next step of resolve undefined symbol(s) process.");
    m_ToolTips.SetToolTip(2, "Click to close the dialog.");
    // Every symbol starts undefined unless the caller designated it.
    for (const auto& [symbol, description] : m.m_Symbols) {
      bool designated = false;
      for (const auto& [type, names] : m.m_Classification) designated |= names.count(symbol) != 0;
      if (!designated) m.SetType(symbol, kUndefined);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("QM does not recognize some symbols or has encountered incomplete information."), this));
    auto* group = new QGroupBox(tr("Designate Type"), this);
    auto* inner = new QVBoxLayout(group);
    inner->addWidget(MakeLabel("a) Either use Add/Modify Securities Symbols (found in the Edit menu) to add new symbols.", 1581));
    inner->addWidget(MakeLabel("b) Or use the Designate Type instructions below to add new symbols.", 1582));
    m_Instructions = MakeLabel("", 1298);
    inner->addWidget(m_Instructions);
    auto* labels = new QHBoxLayout;
    for (int column = 0; column < 3; ++column) {
      auto* stack = new QVBoxLayout;
      for (int row = 0; row < 4; ++row) {
        auto* label = new QLabel(Q(Steps()[column * 4 + row].label), group);
        m_StepLabels.push_back(label);
        stack->addWidget(label);
      }
      labels->addLayout(stack);
    }
    inner->addLayout(labels);
    layout->addWidget(group);
    layout->addWidget(new QLabel(tr("List of Unrecognized Symbols:"), this));
    m_List = new QTreeWidget(this);
    SetDialogId(m_List, 1150);
    m_List->setRootIsDecorated(false);
    m_List->setHeaderLabels({tr("Select"), tr("Symbol"), tr("Description")});
    m_List->setColumnWidth(0, 70);
    m_List->setColumnWidth(1, 150);
    layout->addWidget(m_List, 1);
    layout->addWidget(new QLabel(tr("Transaction Detail:"), this));
    m_Detail = new QTreeWidget(this);
    SetDialogId(m_Detail, 1499);
    m_Detail->setRootIsDecorated(false);
    m_Detail->setFocusPolicy(Qt::NoFocus);
    m_Detail->setHeaderLabels({tr("Date"), tr("Action"), tr("Quantity"), tr("Description"), tr("Commission"),
                               tr("Fees"), tr("Total")});
    m_Detail->setMaximumHeight(m_Detail->header()->sizeHint().height() * 3);
    layout->addWidget(m_Detail);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(MakeButton(tr("Back"), 1296, [this] { OnBack(); }));
    QPushButton* next = MakeButton(tr("Continue"), 1297, [this] { OnContinue(); });
    next->setDefault(true);
    buttons->addWidget(next);
    buttons->addWidget(MakeButton(tr("Cancel"), 2, [this] { m.OnCancel(); }));
    layout->addLayout(buttons);
    connect(m_List, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { ShowDetail(item); });
    ShowStep();
    m_List->setFocus();
  }

 private:
  void ShowStep() {
    setWindowTitle(Q(Steps()[m_Step].caption));
    m_Instructions->setText(Q(Steps()[m_Step].instructions));
    Button(1296)->setEnabled(m_Step > 0);
    for (size_t i = 0; i < m_StepLabels.size(); ++i) {
      const int step = static_cast<int>(i);
      QString mark = step < m_Step ? QStringLiteral("\u25A0 ") : step == m_Step ? QStringLiteral("\u25B6 ") : QString();
      m_StepLabels[i]->setText(mark + Q(Steps()[i].label));
      m_StepLabels[i]->setStyleSheet(step < m_Step    ? QStringLiteral("color: rgb(0,128,0)")
                                     : step == m_Step ? QStringLiteral("color: rgb(0,0,255)")
                                                      : QString());
    }
    m_List->clear();
    auto add = [&](const std::set<std::string>& names, bool ticked) {
      for (const std::string& symbol : names) {
        auto* item = new QTreeWidgetItem({QString(), Q(symbol), Q(Description(symbol))});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
        m_List->addTopLevelItem(item);
      }
    };
    add(m.m_Classification[m_Step], true);
    add(m.m_Classification[kUndefined], false);
    if (m_List->topLevelItemCount() > 0) m_List->setCurrentItem(m_List->topLevelItem(0));
  }
  void CollectStep() {
    for (int i = 0; i < m_List->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = m_List->topLevelItem(i);
      m.SetType(S(item->text(1)), item->checkState(0) == Qt::Checked ? m_Step : kUndefined);
    }
  }
  void OnContinue() {
    CollectStep();
    if (m.m_Classification[kUndefined].empty()) {
      m.OnOk();
    } else if (m_Step + 1 < static_cast<int>(Steps().size())) {
      ++m_Step;
      ShowStep();
    } else if (ShowMessage("There are undefined security symbols, please indicate the type of all symbols.\t\t\t\t\t\t\n"
                           "Use the OK button to review your selections.\nUse the Cancel button to ignore Undefined "
                           "symbols.",
                           platform::kMbOkCancel | platform::kMbIconQuestion) != platform::kIdOk) {
      m.OnOk();
    } else {
      ShowStep();
    }
  }
  void OnBack() {
    CollectStep();
    if (m_Step > 0) --m_Step;
    ShowStep();
  }
  std::string Description(const std::string& symbol) const {
    auto it = m.m_Symbols.find(symbol);
    return it == m.m_Symbols.end() ? std::string() : it->second;
  }
  void ShowDetail(QTreeWidgetItem* item) {
    m_Detail->clear();
    if (!item || !m.m_Rows) return;
    const std::string symbol = S(item->text(1));
    for (const HRow& row : m.m_Rows->m_Rows) {
      auto cell = [&](int c) { return static_cast<size_t>(c) < row.size() ? row[c] : std::string(); };
      if (cell(TransColumnSymName) != symbol) continue;
      std::string action;
      if (!Trim(cell(TransColumnAction)).empty())
        GetEnumFriendlyString(action, "TransAction", StrToInt(cell(TransColumnAction)));
      const double fees = StrToDouble(cell(TransColumnBaseAdj)) + StrToDouble(cell(TransColumnCommission)) +
                          StrToDouble(cell(TransColumnFedTax)) + StrToDouble(cell(TransColumnMiscFee)) +
                          StrToDouble(cell(TransColumnSecFee));
      m_Detail->addTopLevelItem(new QTreeWidgetItem(
          {Q(cell(TransColumnDtTrade)), Q(action), Q(cell(TransColumnQty)), Q(Description(symbol)),
           Q(cell(TransColumnCommission)), Q(FormatNumber(fees, false, 6, true)), Q(cell(TransColumnTotal))}));
      return;
    }
  }

  CResolveUndefSymbolsDlg& m;
  int m_Step = 0;
  QLabel* m_Instructions;
  std::vector<QLabel*> m_StepLabels;
  QTreeWidget* m_List;
  QTreeWidget* m_Detail;
};

}  // namespace

std::unique_ptr<QDialog> MakeResolveSymbolsForm(WizardPageModel& model, QWidget* parent) {
  return std::make_unique<ResolveSymbolsForm>(static_cast<CResolveUndefSymbolsDlg&>(model), parent);
}

}  // namespace qmui
