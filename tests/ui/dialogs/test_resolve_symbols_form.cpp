// The import step that resolves undefined symbols through its form over the
// real model: the step shown, ticks by Space, Continue by Enter, Back, the
// sample row of the selected symbol, the step markers and the check image of
// the "Select" header.
#include <string>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "import/wizard/CResolveUndefSymbolsDlg.h"
#include "model/transactions/TransRecord.h"
#include "tests/ui/dialogs/ImportFormsTestSupport.h"

namespace {

using importui::Click;
using importui::Control;
using Dlg = CResolveUndefSymbolsDlg;

// The model holds pointers to m_descriptions and m_rows, so both are declared ahead of m_model and
// outlive it. Of the two undefined symbols only Y has an import row, which lets one fixture cover
// a symbol with a sample row and one without. Each test builds its own form over m_model as a
// local, so the form is gone before the model is.
class ResolveSymbolsFormTest : public importui::FormTest {
 protected:
  void SetUp() override {
    importui::FormTest::SetUp();
    RegisterEnumerations();
    qmtest::Messages().Clear();
    m_descriptions = {{"X", "Xylo Corp"}, {"Y", "Yarrow Call"}};
    HRow row(30);
    row[TransColumnSymName] = "Y";
    row[TransColumnAction] = "5";
    row[TransColumnQty] = "2";
    row[TransColumnDtTrade] = "03/03/2026";
    // The three fees add up to the single figure the detail list is expected to show: 1.00 + 0.02
    // + 0.48 = 1.5.
    row[TransColumnCommission] = "1.00";
    row[TransColumnSecFee] = "0.02";
    row[TransColumnMiscFee] = "0.48";
    row[TransColumnTotal] = "-601.5";
    m_rows.push_back(row);
    m_model.m_Designations[Dlg::kUndefined] = {"X", "Y"};
    m_model.m_SymbolDescriptions = &m_descriptions;
    m_model.m_ImportRows = &m_rows;
    // Comes last, once the symbols and both pointers are in place, so that the step is shown from
    // the filled model.
    m_model.ShowStep();
  }
  void TearDown() override {
    qmtest::Messages().Clear();
    importui::FormTest::TearDown();
  }

  // Gives each row as its symbol plus a tick mark, in list order, so one comparison checks
  // content, order and ticks together: "Y+" is a ticked Y. Any state other than fully checked
  // reads as "-".
  static std::vector<std::string> Listed(QTreeWidget* list) {
    std::vector<std::string> shown;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      shown.push_back(list->topLevelItem(i)->text(1).toStdString() +
                      (list->topLevelItem(i)->checkState(0) == Qt::Checked ? "+" : "-"));
    return shown;
  }

  std::map<std::string, std::string> m_descriptions;
  HTable m_rows;
  Dlg m_model;
};

TEST_F(ResolveSymbolsFormTest, TheFormShowsTheModelsStepAndPassesTheTicks) {
  std::unique_ptr<QDialog> form = qmui::MakeResolveSymbolsForm(m_model, nullptr);
  form->show();
  // Keyboard focus only takes effect in the active window, so without this the setFocus and key
  // presses below would not reach the list reliably.
  QApplication::setActiveWindow(form.get());
  auto* list = Control<QTreeWidget>(form.get(), Dlg::kSymbolList);
  auto* detail = Control<QTreeWidget>(form.get(), Dlg::kDetailList);
  ASSERT_TRUE(list && detail);
  EXPECT_EQ(form->windowTitle(), "Import - Resolve Undefined Symbols 2a of 3");
  EXPECT_EQ(Control<QLabel>(form.get(), Dlg::kInstructions)->text().toStdString(), m_model.Instructions());
  EXPECT_FALSE(Control<QPushButton>(form.get(), Dlg::kBackButton)->isEnabled());
  EXPECT_FALSE(list->headerItem()->icon(0).isNull());
  EXPECT_EQ(list->headerItem()->text(0), "Select");
  EXPECT_EQ(Listed(list), (std::vector<std::string>{"X-", "Y-"}));
  // X has no parsed row; Y's sample row shows when it is selected.
  EXPECT_EQ(detail->topLevelItemCount(), 0);
  list->setFocus();
  // Moves to Y, the second row. The Space further down acts on the same row, which is why index 1
  // of SymbolRows is the one expected to be ticked.
  QTest::keyClick(list, Qt::Key_Down);
  ASSERT_EQ(detail->topLevelItemCount(), 1);
  EXPECT_EQ(detail->topLevelItem(0)->text(1), "Buy Call");
  EXPECT_EQ(detail->topLevelItem(0)->text(5), "1.5");
  // Space ticks Y; Enter is Continue: step 1 with X left.
  QTest::keyClick(list, Qt::Key_Space);
  EXPECT_TRUE(m_model.SymbolRows()[1].ticked);
  QTest::keyClick(list, Qt::Key_Return);
  EXPECT_EQ(m_model.m_CurrentStep, 1);
  EXPECT_EQ(form->windowTitle(), "Import - Resolve Undefined Call Option (Equity) Symbols 2b of 3");
  EXPECT_EQ(Listed(list), (std::vector<std::string>{"X-"}));
  // A symbol ticked on a step is filed under that step's number when the step is left, so Y sits
  // under 0 and only X is offered on step 1.
  EXPECT_EQ(m_model.m_Designations[0], (std::set<std::string>{"Y"}));
  EXPECT_TRUE(Control<QPushButton>(form.get(), Dlg::kBackButton)->isEnabled());
  // Back: Y ticked on step 0 again.
  Click(form.get(), Dlg::kBackButton);
  EXPECT_EQ(m_model.m_CurrentStep, 0);
  // The step's own ticked symbols are listed ahead of the ones still undefined, so the order is
  // now Y, X and no longer X, Y. X is therefore row 1 below.
  EXPECT_EQ(Listed(list), (std::vector<std::string>{"Y+", "X-"}));
  // Ticking X by the mouse's item change and Continue ends the step.
  list->topLevelItem(1)->setCheckState(0, Qt::Checked);
  Click(form.get(), Dlg::kContinueButton);
  // With X ticked as well no symbol is left undefined, so Continue ends the whole step from step 0
  // and does not go through the remaining ones.
  EXPECT_TRUE(m_model.HasEnded());
  EXPECT_EQ(form->result(), kAnswerOk);
  EXPECT_EQ(m_model.m_Designations[0], (std::set<std::string>{"X", "Y"}));
}

TEST_F(ResolveSymbolsFormTest, TheStepLabelsCarryTheMarkers) {
  // Continuing five times with nothing ticked moves the model from step 0 to step 5 before any
  // form exists, so the form has to pick up the markers from the model's state.
  for (int step = 0; step < 5; ++step) m_model.OnContinue();
  std::unique_ptr<QDialog> form = qmui::MakeResolveSymbolsForm(m_model, nullptr);
  form->show();
  std::vector<QLabel*> labels;
  // Collects the labels in the order of m_Steps and not in the order of the widgets, so that
  // labels[step] below is the label of that step.
  for (const auto& [step, texts] : m_model.m_Steps)
    for (QLabel* label : form->findChildren<QLabel*>())
      if (label->text().toStdString() == texts.label) labels.push_back(label);
  // Checked before indexing, because one label not found would shift all the later ones and put
  // the marker checks on the wrong steps.
  ASSERT_EQ(labels.size(), 12u);
  for (int step = 0; step < 12; ++step) {
    const QString style = labels[step]->styleSheet();
    // Steps already passed are green, the current one is blue and later ones carry no style. The
    // limit 5 follows from the five OnContinue calls above.
    if (step < 5) EXPECT_TRUE(style.contains("rgb(0,128,0)")) << step;
    else if (step == 5) EXPECT_TRUE(style.contains("rgb(0,0,255)")) << step;
    else EXPECT_TRUE(style.isEmpty()) << step;
  }
  // Escape abandons the step.
  QApplication::setActiveWindow(form.get());
  QTest::keyClick(form.get(), Qt::Key_Escape);
  EXPECT_TRUE(m_model.HasEnded());
  // The cancel has to reach the model too; closing the form alone would not give it an end result.
  EXPECT_EQ(m_model.EndResult(), kAnswerCancel);
}

}  // namespace
