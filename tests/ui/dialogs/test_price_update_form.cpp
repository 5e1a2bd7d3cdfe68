// "Update Market Prices" through its form: a download from the loopback price
// server, rows not found marked "!" in yellow, Apply storing what was found.
#include <string>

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

}  // namespace
