#include <gtest/gtest.h>

#include <string>

#include <QLineEdit>
#include <QTest>

#include "core/TextConv.h"
#include "model/events/HOptionEventProcessor.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransRecord.h"
#include "tests/model/events/OptionEventFixture.h"
#include "tests/ui/controls/UiTestSupport.h"
#include "ui/controls/CGenericInputDialog.h"
#include "ui/controls/QtMessagePresenter.h"

namespace {

// The add-transaction window, confirmed as it was loaded.
class StoringEditor : public OptionTradeEditor {
 public:
  void Prepare(int, const std::string&) override {}
  void Load(const TransRecord& trade, const TransRecord&) override { m_trade = trade; }
  int ShowModal() override { return 1; }
  std::string Save() override {
    TransRecord rec = m_trade;
    rec.Set(TransColumnType, "1");
    rec.Set(TransColumnTotal, FormatNumber(StrToDouble(rec.Get(TransColumnUnitPrice)) * 100 *
                                               StrToDouble(rec.Get(TransColumnQty)), false, 6, true));
    HTransDAO store;
    return store.Insert(rec) ? rec.Get(TransColumnId) : std::string();
  }
  TransRecord m_trade;
};

class IndexOptionExpiryTest : public eventtest::OptionEventFixture {
 protected:
  void SetUp() override {
    eventtest::OptionEventFixture::SetUp();
    qmtest::EnsureApplication();
    platform::SetMessagePresenter(&m_presenter);
  }
  void TearDown() override {
    platform::SetMessagePresenter(&qmtest::Messages());
    eventtest::OptionEventFixture::TearDown();
  }
  QtMessagePresenter m_presenter;
};

// A manual expiry of an index option asks the settlement price in its dialog,
// preset with the option's price; a refused text is asked again, and the
// price typed is the closing trade's.
TEST_F(IndexOptionExpiryTest, TheSettlementPriceTypedIsWritten) {
  Add({.id = 101, .symbol = "QIX", .action = TransActionBuyCall, .when = kOpened, .qty = 1, .price = 2,
       .total = 200});
  LoadManager();
  std::string preset, refusedStays;
  qmtest::WhenModal(
      [&](QWidget* modal) {
        auto* dialog = static_cast<CGenericInputDialog*>(modal);
        QLineEdit* edit = dialog->Edit();
        preset = edit->text().toStdString();
        // A text with two points is refused in a box of its own, answered
        // here; the dialog keeps the text.
        qmtest::WhenModal([](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); },
                          [dialog](QWidget* w) { return w != dialog; });
        edit->selectAll();
        QTest::keyClicks(edit, "1.2.5");
        QTest::keyClick(edit, Qt::Key_Return);
        refusedStays = dialog->isVisible() ? edit->text().toStdString() : "(closed)";
        edit->selectAll();
        QTest::keyClicks(edit, "12.5");
        QTest::keyClick(edit, Qt::Key_Return);
      },
      [](QWidget* w) { return dynamic_cast<CGenericInputDialog*>(w) != nullptr; });
  StoringEditor editor;
  HOptionEventProcessor processor;
  ASSERT_TRUE(processor.SetEvent(EventTypeExpire, ExpiryDate(), &editor, "101", 0, 0));
  EXPECT_EQ(preset, "2.000000");
  EXPECT_EQ(refusedStays, "1.2.5");
  const int closing = ClosingOf(101);
  ASSERT_NE(closing, 0);
  EXPECT_DOUBLE_EQ(Amount("select trans_unitprice from trans_table where trans_id = " + std::to_string(closing)),
                   12.5);
  EXPECT_DOUBLE_EQ(GroupGain(101, closing), 1050);
}

}  // namespace
