// "Update Market Prices" through its form: a download from the loopback price
// server, rows not found marked "!" in yellow, Apply storing what was found;
// prices and fees typed into the list, what is no price refused by name.
#include <string>
#include <vector>

#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>

#include "core/Enumerations.h"
#include "import/prices/HWebRequestManager.h"
#include "import/prices/ServiceUrls.h"
#include "model/accounts/HSymbolCache.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/ui/dialogs/ImportFormsTestSupport.h"
#include "ui/dialogs/import/SyncCommands.h"

namespace {

using importui::Click;
using importui::Control;
using importui::FormScript;
using importui::Key;
using importui::Shown;
using importui::Type;

class PriceUpdateFormTest : public importui::FormTest {
 protected:
  void SetUp() override {
    RegisterEnumerations();
    importui::FormTest::SetUp();
    HSymbolCache::Destroy();
    ASSERT_TRUE(qmtest::Exec(
        "insert into sym_table (sym_name, sym_research, sym_type, sym_cur_price, sym_fee, cur_name) values "
        "('ACME', 'ACME.N', 0, 10000000, 0, 'USD'), ('GONE', 'GONE', 0, 30000000, 0, 'USD')"));
    HSymbolCache::Instance(false)->LoadAll();
    HWebRequestManager::DestroyInstance();
    HWebRequestManager::Instance()->SetStartDelay(0);
    HWebRequestManager::Instance()->SetPageOpener([](const std::string&) { return true; });
    qmtest::PeerReply reply;
    reply.body = "Symbol,Date,Price,Description\nACME.N,03/02/2026,12.5,Acme\nGONE,03/02/2026,ERROR,eRRoR\n";
    m_peer.SetReply("POST", "/eod_price", reply);
    ASSERT_TRUE(m_peer.Start(qmtest::MakeTempFolder("price-form-peer")));
    const std::string url = m_peer.Url("/eod_price");
    SetServiceUrlLookup([url](const std::string& asked, std::string* out) {
      if (asked != "eod_price") return false;
      *out = url;
      return true;
    });
  }
  void TearDown() override {
    SetServiceUrlLookup(nullptr);
    HWebRequestManager::DestroyInstance();
    m_peer.Stop();
    HSymbolCache::Destroy();
    importui::FormTest::TearDown();
  }
  qmtest::LoopbackPeer m_peer{"price_peer.py"};
};

// The row of a symbol in the list; -1 when it is not listed.
int RowOf(QTableView* list, const QString& symbol) {
  for (int r = 0; r < list->model()->rowCount(); ++r)
    if (list->model()->index(r, 1).data().toString() == symbol) return r;
  return -1;
}

TEST_F(PriceUpdateFormTest, TheDownloadMarksRowsNotFoundAndApplyStoresWhatWasFound) {
  FormScript script;
  script.Then([](QDialog* form) {
    EXPECT_EQ(form->windowTitle(), "Update Market Prices");
    EXPECT_FALSE(Control(form, 1107)->isEnabled());
    Click(form, 1409);
    Click(form, 1107);
    auto* list = form->findChild<QTableView*>();
    const int acme = RowOf(list, "ACME");
    const int gone = RowOf(list, "GONE");
    ASSERT_GE(acme, 0);
    ASSERT_GE(gone, 0);
    EXPECT_EQ(list->model()->index(acme, 0).data().toString(), "OK");
    EXPECT_EQ(list->model()->index(acme, 2).data().toString(), "12.5000");
    EXPECT_EQ(list->model()->index(gone, 0).data().toString(), "!");
    EXPECT_EQ(list->model()->index(gone, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 0));
    Click(form, 1);
  });
  // Apply closed the dialog with what it stored.
  EXPECT_TRUE(qmui::RunPriceUpdate(0));
  EXPECT_EQ("12500000|30000000",
            qmtest::ScalarOf("select group_concat(sym_cur_price order by sym_name separator '|') from sym_table "
                             "where sym_name in ('ACME', 'GONE')"));
}

// The list's open in-place edit; null when none is open.
QLineEdit* OpenEdit(QTableView* list) {
  auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  return edit && list->isAncestorOf(edit) ? edit : nullptr;
}

// A step typed into a cell: text as it stands, or one key.
struct Stroke {
  QString text;
  Qt::Key key = Qt::Key_unknown;
  Qt::KeyboardModifiers mods = Qt::NoModifier;
};
Stroke T(const QString& text) { return {text}; }
Stroke K(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) { return {QString(), key, mods}; }

void Play(QDialog* form, const std::vector<Stroke>& strokes) {
  for (const Stroke& stroke : strokes) {
    if (stroke.text.isEmpty())
      Key(form, stroke.key, stroke.mods);
    else
      Type(form, stroke.text);
  }
}

// Every key reaches the price and fee cells; what is no price is refused
// with a message naming the column when the cell is left (by Tab or Enter),
// the edit kept open as typed. What is taken reaches the list plainly.
TEST_F(PriceUpdateFormTest, TypedPricesAreTakenOrRefusedByNameWhenTheCellIsLeft) {
  struct Case {
    const char* name;
    int column;
    std::vector<Stroke> strokes;  // after F2 opened the cell's edit
    Qt::Key leave;
    QString shown;        // the cell once left; the edit's text when refused
    std::string refusal;  // the message; empty when the cell was left
  };
  const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
  const std::vector<Case> cases = {
      {"a letter O for a zero", 2, {K(Qt::Key_A, ctrl), T("1O.5")}, Qt::Key_Tab, "1O.5",
       "The Market Rate field takes a number; \"1O.5\" is not one. Please correct it."},
      {"letters only", 2, {K(Qt::Key_A, ctrl), T("abc")}, Qt::Key_Return, "abc",
       "The Market Rate field takes a number; \"abc\" is not one. Please correct it."},
      {"a price below zero", 2, {K(Qt::Key_A, ctrl), T("-5")}, Qt::Key_Tab, "-5",
       "The Market Rate field takes no negative number; \"-5\" is below zero. Please correct it."},
      {"a percentage is no price", 2, {K(Qt::Key_A, ctrl), T("5%")}, Qt::Key_Return, "5%",
       "The Market Rate field takes a number; \"5%\" is not one. Please correct it."},
      {"a fee of letters", 3, {K(Qt::Key_A, ctrl), T("x")}, Qt::Key_Down, "x",
       "The Fee field takes a number; \"x\" is not one. Please correct it."},
      {"Ctrl+A then digits replace the price", 2, {K(Qt::Key_A, ctrl), T("12.75")}, Qt::Key_Return, "12.75", ""},
      {"Home then Shift+End select the whole price", 2,
       {K(Qt::Key_Home), K(Qt::Key_End, Qt::ShiftModifier), T("3.5")}, Qt::Key_Return, "3.5", ""},
      {"End goes to the end", 2, {K(Qt::Key_A, ctrl), T("2"), K(Qt::Key_Home), K(Qt::Key_End), T("5")},
       Qt::Key_Return, "25", ""},
      {"money with a dollar sign and grouping", 2, {K(Qt::Key_A, ctrl), T("$1,234.50")}, Qt::Key_Return,
       "1234.50", ""},
      {"a fee", 3, {K(Qt::Key_A, ctrl), T("0.25")}, Qt::Key_Return, "0.25", ""},
  };
  FormScript script;
  script.Then([&cases](QDialog* form) {
    auto* list = form->findChild<QTableView*>();
    const int acme = RowOf(list, "ACME");
    ASSERT_GE(acme, 0);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      qmtest::Messages().Clear();
      list->setFocus();
      list->setCurrentIndex(list->model()->index(acme, c.column));
      Key(form, Qt::Key_F2);
      ASSERT_NE(OpenEdit(list), nullptr);
      Play(form, c.strokes);
      Key(form, c.leave);
      if (c.refusal.empty()) {
        EXPECT_TRUE(Shown().empty());
        EXPECT_EQ(list->model()->index(acme, c.column).data().toString(), c.shown);
        // Enter ended the edit and nothing else: the form is still open.
        EXPECT_EQ(OpenEdit(list), nullptr);
        EXPECT_TRUE(form->isVisible());
      } else {
        EXPECT_EQ(Shown(), std::vector<std::string>{c.refusal});
        QLineEdit* edit = OpenEdit(list);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), c.shown);
        EXPECT_EQ(edit->selectedText(), c.shown);
        EXPECT_TRUE(form->isVisible());
        Key(form, Qt::Key_Escape);
        EXPECT_EQ(OpenEdit(list), nullptr);
      }
    }
    qmtest::Messages().Clear();
    Click(form, 2);
  });
  // Closed without Apply: nothing typed was stored.
  EXPECT_FALSE(qmui::RunPriceUpdate(0));
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ("10000000|0", qmtest::ScalarOf("select concat(sym_cur_price, '|', sym_fee) from sym_table "
                                           "where sym_name = 'ACME'"));
}

// Apply by its mnemonic with a price still in its edit: what is no price
// stops it with the message; a price it takes is stored. Close lets a
// refused edit go without a word.
TEST_F(PriceUpdateFormTest, ApplyTakesTheOpenEditOrStopsAtItsRefusalAndCloseLetsItGo) {
  {
    FormScript script;
    script.Then([](QDialog* form) {
      auto* list = form->findChild<QTableView*>();
      const int acme = RowOf(list, "ACME");
      ASSERT_GE(acme, 0);
      list->setFocus();
      list->setCurrentIndex(list->model()->index(acme, 2));
      Key(form, Qt::Key_F2);
      Key(form, Qt::Key_A, Qt::ControlModifier);
      Type(form, "12,5O");
      qmtest::PressMnemonic(form, Qt::Key_A);
      EXPECT_EQ(Shown(), std::vector<std::string>{
                             "The Market Rate field takes a number; \"12,5O\" is not one. Please correct it."});
      EXPECT_TRUE(form->isVisible());
      ASSERT_NE(OpenEdit(list), nullptr);
      EXPECT_EQ(qmtest::ScalarOf("select concat('', sym_cur_price) from sym_table where sym_name = 'ACME'"),
                "10000000");
      // Mended in place, Apply stores it and closes the form.
      Key(form, Qt::Key_A, Qt::ControlModifier);
      Type(form, "12.50");
      qmtest::PressMnemonic(form, Qt::Key_A);
      EXPECT_FALSE(form->isVisible());
    });
    EXPECT_TRUE(qmui::RunPriceUpdate(0));
    EXPECT_EQ(Shown().size(), 1u);
    EXPECT_EQ(qmtest::ScalarOf("select concat('', sym_cur_price) from sym_table where sym_name = 'ACME'"), "12500000");
  }
  qmtest::Messages().Clear();
  FormScript closing;
  closing.Then([](QDialog* form) {
    auto* list = form->findChild<QTableView*>();
    list->setFocus();
    list->setCurrentIndex(list->model()->index(RowOf(list, "GONE"), 2));
    Key(form, Qt::Key_F2);
    Type(form, "abc");
    Click(form, 2);
  });
  EXPECT_FALSE(qmui::RunPriceUpdate(0));
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(qmtest::ScalarOf("select concat('', sym_cur_price) from sym_table where sym_name = 'GONE'"), "30000000");
}

}  // namespace
