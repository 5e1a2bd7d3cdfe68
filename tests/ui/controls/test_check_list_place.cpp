// A check-box list whose owner fills it again after every tick (the owner
// keeps the ticks and sets them anew) keeps the keyboard's place: Space
// ticks the current row, and the rows Down reaches afterwards are the next
// ones. Other rows start the list anew.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include "tests/support/StateGuard.h"
#include "tests/ui/controls/UiTestSupport.h"
#include "ui/controls/GCheckListCtrl.h"

namespace qmtest {
namespace {

struct ApplicationFirst {
  ApplicationFirst() { EnsureApplication(); }
};

class RefilledCheckList : public ::testing::Test, private ApplicationFirst {
 protected:
  void SetUp() override {
    m_button = new QPushButton("Before", &m_window);
    m_list = new GCheckListCtrl(&m_window);
    m_button->setGeometry(0, 0, 80, 24);
    m_list->setGeometry(0, 30, 400, 200);
    m_list->InsertColumn(0, "Included", Qt::AlignCenter, 90, kSortText);
    m_list->InsertColumn(1, "Type", Qt::AlignLeft, 160, kSortText);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->EnableSortOnHeaderClick(false);
    m_list->SetCellCheckToggledHandler([this](int item, int column, int state, int, QPoint) {
      if (column != 0) return;
      m_ticked[m_list->GetRowIndex(item)] = state == 2;
      // As the owners do: the list is filled again once its handler returned.
      QMetaObject::invokeMethod(m_list, [this] { Fill(); }, Qt::QueuedConnection);
      ++m_pendingFills;
    });
    Fill();
    m_window.resize(420, 240);
    m_window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window, qmtest::kStateGuardMs));
    QApplication::setActiveWindow(&m_window);
  }
  void Fill() {
    HTable rows;
    for (const char* type : {"Stocks", "Options (all)", "Exchange Traded Funds", "Mutual Funds", "Bonds"})
      rows.push_back(HRow{"", type});
    m_list->SetRows(&rows);
    m_list->SetColumnCheck(0, 1, true);
    for (const auto& [row, ticked] : m_ticked)
      if (ticked) m_list->SetCheck(row, 0, 2);
    if (m_pendingFills > 0) --m_pendingFills;
  }
  // A key, then the refill it asked for.
  void Press(Qt::Key key) {
    QTest::keyClick(m_list, key);
    ASSERT_TRUE(WaitUntil([this] { return m_pendingFills == 0; }));
  }
  std::set<int> Ticked() const {
    std::set<int> rows;
    for (int item = 0; item < m_list->GetRowCount(); ++item)
      if (m_list->GetCheck(item, 0) == 2) rows.insert(item);
    return rows;
  }
  std::set<int> Selected() const {
    std::set<int> items;
    m_list->GetSelectedItems(items);
    return items;
  }

  QWidget m_window;
  QPushButton* m_button = nullptr;
  GCheckListCtrl* m_list = nullptr;
  std::map<int, bool> m_ticked;
  int m_pendingFills = 0;
};

TEST_F(RefilledCheckList, SpaceLeavesTheTickedRowCurrentAndMarked) {
  m_button->setFocus();
  ASSERT_TRUE(WaitUntil([this] { return m_button->hasFocus(); }));
  QTest::keyClick(m_button, Qt::Key_Tab);
  ASSERT_TRUE(m_list->hasFocus());
  Press(Qt::Key_Space);
  EXPECT_EQ(Ticked(), (std::set<int>{0}));
  EXPECT_EQ(m_list->currentIndex().row(), 0) << "the ticked row stays current";
  EXPECT_EQ(m_list->currentIndex().column(), 0);
  Press(Qt::Key_Down);
  Press(Qt::Key_Down);
  EXPECT_EQ(m_list->currentIndex().row(), 2);
  Press(Qt::Key_Space);
  EXPECT_EQ(Ticked(), (std::set<int>{0, 2})) << "Stocks and Exchange Traded Funds";
  EXPECT_EQ(m_list->currentIndex().row(), 2);
  EXPECT_EQ(Selected(), (std::set<int>{2})) << "and stays marked";
  // Space again unticks the same row.
  Press(Qt::Key_Space);
  EXPECT_EQ(Ticked(), (std::set<int>{0}));
  EXPECT_EQ(Selected(), (std::set<int>{2}));

  // Other rows start the list anew: no row current, none selected.
  HTable other;
  other.push_back(HRow{"", "Futures (all)"});
  other.push_back(HRow{"", "FOREX"});
  other.push_back(HRow{"", "Bonds"});
  m_list->SetRows(&other);
  EXPECT_FALSE(m_list->currentIndex().isValid());
  EXPECT_TRUE(Selected().empty());
}

}  // namespace
}  // namespace qmtest
