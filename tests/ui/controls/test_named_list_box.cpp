// The account progress list of a sync download: records by key, the drawn
// title, note and bar, and the list fed by the sync dialog's model while real
// worker threads report.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QTest>

#include "import/sync/SyncProgressDlg.h"
#include "tests/support/StateGuard.h"
#include "tests/ui/controls/UiTestSupport.h"
#include "ui/controls/GNamedListBox.h"

namespace qmtest {
namespace {

// A base class is constructed before the members of the class derived from it. Inheriting from
// this one makes the application exist before the fixture's m_list, a widget, is built; SetUp
// would run too late for that.
struct ApplicationFirst {
  ApplicationFirst() { EnsureApplication(); }
};

// A progress list that remembers the texts it drew.
class RecordingNamedListBox : public GNamedListBox {
 public:
  // Grows with every paint, also those the window system asks for; Paint empties it to get the
  // texts of a single pass.
  std::vector<std::string> drawn;

 protected:
  // Empty texts are left out, so a test can compare the whole list with the visible texts. The
  // base call keeps the real drawing, which the pixel checks need.
  void PaintText(QPainter& painter, const QRect& box, const QString& text, int flags) override {
    if (!text.isEmpty()) drawn.push_back(text.toStdString());
    GNamedListBox::PaintText(painter, box, text, flags);
  }
};

GNamedListRecord Record(const std::string& key, const std::string& title, const std::string& note = "", int value = 0) {
  GNamedListRecord record;
  record.key = key;
  record.title = title;
  record.note = note;
  record.value = value;
  return record;
}

// Compares whole texts, not parts: a drawn "100%" does not count as "0%".
bool Contains(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

class NamedListBoxTest : public ::testing::Test, private ApplicationFirst {
 protected:
  // Makes room for six rows, more than the tests here fill, so no entry is missed for want of
  // height. A failed ASSERT leaves this helper only, not the calling test.
  void Show() {
    m_list.resize(420, GNamedListBox::kTopInset + 6 * GListBox::kRowHeight + GListBox::kBarHeight);
    m_list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_list, qmtest::kStateGuardMs));
  }
  // repaint draws before it returns, but not on a hidden widget, so Show has to come first. The
  // texts are returned as a copy that later paints don't change.
  std::vector<std::string> Paint() {
    m_list.drawn.clear();
    m_list.repaint();
    return m_list.drawn;
  }
  RecordingNamedListBox m_list;
};

// Titles of up to 16 characters show whole; from 17 on, the first 14 are kept and three dots
// follow. So "Brokerage Account 0001" keeps "Brokerage Acco".
TEST_F(NamedListBoxTest, LongTitlesAreCutAfterFourteenCharacters) {
  struct Case {
    std::string title;
    std::string shown;
  } cases[] = {
      {"Brokerage Acct 01", "Brokerage Acct..."},   // 17 characters
      {"Brokerage Acct 1", "Brokerage Acct 1"},     // 16 shows whole
      {"Brokerage Account 0001", "Brokerage Acco..."},
      {"Ira", "Ira"},
  };
  Show();
  for (const Case& c : cases) {
    EXPECT_EQ(GNamedListBox::ShownTitle(c.title), c.shown) << c.title;
    // Empties the list, so the drawn texts come from this case's entry alone.
    m_list.ResetContent();
    m_list.SetItem(Record(c.title, c.title));
    const std::vector<std::string> drawn = Paint();
    EXPECT_TRUE(Contains(drawn, c.shown)) << c.title;
  }
}

// The bar is one pixel long for each point of the value: 100 covers x 229 to 328 of the entry. The
// pixel positions assume a grab of one image pixel per widget pixel.
TEST_F(NamedListBoxTest, TheBarIsAsLongAsTheValueWithItsPercentage) {
  m_list.SetItem(Record("1", "Main", "Connecting"));
  m_list.SetItem(Record("2", "Second"));
  m_list.SetItemValue(1, 100);
  Show();
  const std::vector<std::string> drawn = Paint();
  EXPECT_TRUE(Contains(drawn, "Connecting"));
  EXPECT_TRUE(Contains(drawn, "100%"));
  // The first entry has the value 0 and must draw no percentage at all.
  EXPECT_FALSE(Contains(drawn, "0%"));
  const QImage image = m_list.grab().toImage();
  const QRgb green = GNamedListBox::kBarColour.rgb();
  const QRgb white = QColor(Qt::white).rgb();
  // Entry 0 (value 0): no bar at all.
  const QRect first = m_list.ItemRect(0);
  for (int x = first.left(); x <= first.right(); ++x) {
    for (int y = first.top(); y <= first.bottom(); ++y) ASSERT_NE(image.pixelColor(x, y).rgb(), green) << x << "," << y;
  }
  // Entry 1 (value 100): from x 229 to 328, 10 pixels high from y 3.
  const QRect second = m_list.ItemRect(1);
  const int left = second.left() + 229;
  // Row 5 of the entry, within the bar's rows 3 to 12.
  const int middle = second.top() + 3 + 2;
  // The four checks pin both ends: white just before the bar, green on its first and hundredth
  // pixel, white right after.
  EXPECT_EQ(image.pixelColor(left - 1, middle).rgb(), white);
  EXPECT_EQ(image.pixelColor(left, middle).rgb(), green);
  EXPECT_EQ(image.pixelColor(left + 99, middle).rgb(), green);
  EXPECT_EQ(image.pixelColor(left + 100, middle).rgb(), white);
  EXPECT_EQ(image.pixelColor(left, second.top() + 2).rgb(), white);
  // Ten rows starting at 3 end at 12, so row 12 is still green and row 13 is white again.
  EXPECT_EQ(image.pixelColor(left, second.top() + 12).rgb(), green);
  EXPECT_EQ(image.pixelColor(left, second.top() + 13).rgb(), white);
  // The frame's own colour.
  EXPECT_EQ(image.pixelColor(0, 0).rgb(), GNamedListBox::kFrameColour.rgb());
  EXPECT_EQ(image.pixelColor(m_list.width() - 1, m_list.height() / 2).rgb(), GNamedListBox::kFrameColour.rgb());
}

// A second SetItem with a known key changes nothing, neither title, note nor value. Progress
// therefore has to go through SetItemNote and SetItemValue.
TEST_F(NamedListBoxTest, AnExistingKeyKeepsItsRecordAndItsOneEntry) {
  m_list.SetItem(Record("7", "Main", "first", 10));
  m_list.SetItem(Record("7", "Other", "second", 90));
  EXPECT_EQ(m_list.GetCount(), 1);
  const GNamedListRecord& record = m_list.RecordAt(0);
  EXPECT_EQ(record.title, "Main");
  EXPECT_EQ(record.note, "first");
  EXPECT_EQ(record.value, 10);
}

TEST_F(NamedListBoxTest, SettersPassOverBadIndexesAndEntriesWithoutText) {
  m_list.SetItem(Record("7", "Main"));
  m_list.AddString("");  // an entry without text
  // With two entries, -1 lies before the list, 2 is the first index past its end and 99 is far
  // beyond.
  for (int index : {-1, 2, 99}) {
    m_list.SetItemNote(index, "lost");
    m_list.SetItemValue(index, 50);
  }
  // Index 1 is in range but its entry has no record, so the setters must pass it over as well.
  m_list.SetItemNote(1, "lost");
  m_list.SetItemValue(1, 50);
  EXPECT_EQ(m_list.RecordAt(0).note, "");
  EXPECT_EQ(m_list.RecordAt(0).value, 0);
  // The entry without text is drawn from the shared empty record, untouched.
  EXPECT_EQ(m_list.RecordAt(1).note, "");
  EXPECT_EQ(m_list.RecordAt(1).value, 0);
  // Reading past the end also yields an empty record. A setter that had written into the shared
  // one would show up in these reads.
  EXPECT_EQ(m_list.RecordAt(5).title, "");
  Show();
  const std::vector<std::string> drawn = Paint();
  // The exact list shows that neither the textless entry nor the value 0 drew anything.
  EXPECT_EQ(drawn, (std::vector<std::string>{"Main"}));
  m_list.SetItemNote(0, "Downloading");
  m_list.SetItemValue(0, 40);
  EXPECT_EQ(m_list.RecordAt(0).note, "Downloading");
  EXPECT_EQ(m_list.RecordAt(0).value, 40);
}

// The sync dialog's form: the lines of the dialog's model feed the list.
void ShowLines(const SyncProgressDlg& dialog, GNamedListBox& list) {
  // Line i of the dialog goes to entry i of the list, so the list must have been filled in the
  // order of Lines.
  const std::vector<SyncProgressDlg::Line>& lines = dialog.Lines();
  for (size_t i = 0; i < lines.size(); ++i) {
    list.SetItemNote(static_cast<int>(i), lines[i].note);
    list.SetItemValue(static_cast<int>(i), lines[i].value);
  }
}

TEST_F(NamedListBoxTest, WorkerThreadsReachTheListThroughTheSyncDialogOnTheUiThread) {
  constexpr int kAccounts = 4;
  constexpr int kSteps = 200;
  SyncProgressDlg dialog;
  std::atomic<int> queued{0};
  // A report from a worker may call this on that worker's thread, so it only counts, atomically,
  // and leaves the dialog and the list to the UI thread.
  dialog.SetWakeUp([&queued] { queued.fetch_add(1); });
  HTable work;
  for (int i = 0; i < kAccounts; ++i) {
    HRow row(15);
    row[SyncProgressDlg::kWorkColAcctId] = std::to_string(20 + i);
    row[SyncProgressDlg::kWorkColAcctName] = "Account " + std::to_string(i);
    work.push_back(row);
  }
  dialog.BeginRun(work);
  dialog.OnInitDialog();
  GWndUtil::RefreshFrame(&m_list);
  // Adds the entries in the order of Lines, the order ShowLines relies on; the keys are the
  // account ids, "20" to "23".
  for (const SyncProgressDlg::Line& line : dialog.Lines()) {
    m_list.SetItem(Record(std::to_string(line.acctId), line.name));
  }
  ASSERT_EQ(m_list.GetCount(), kAccounts);
  Show();

  // Set to the full number before a thread starts, so the loop below can't take a late start for
  // the end.
  std::atomic<int> running{kAccounts};
  std::vector<std::thread> workers;
  for (int i = 0; i < kAccounts; ++i) {
    // The index is copied because the loop goes on changing it; dialog and running are shared by
    // reference and outlive the threads, which are joined below.
    workers.emplace_back([&dialog, &running, i] {
      dialog.SetAccountStatus(i, "Connecting");
      for (int step = 1; step <= kSteps; ++step) {
        dialog.SetAccountStatus(i, "Step " + std::to_string(step));
        // Whole-number division: step 1 gives 0, step 3 gives 1, step 200 gives 100.
        dialog.SetAccountProgress(i, step * 100 / kSteps);
      }
      dialog.SetAccountStatus(i, "Done " + std::to_string(i));
      // Comes after the worker's last report, so a count of zero means that no more reports will
      // follow.
      running.fetch_sub(1);
    });
  }
  // The UI thread applies what is queued and paints, meanwhile.
  int paints = 0;
  while (running.load() > 0 || queued.load() > 0) {
    // The counter is reset before the notifications are processed. A report that arrives meanwhile
    // raises it again and gets another round; a reset afterwards could wipe out its wake-up.
    if (queued.exchange(0) > 0) {
      dialog.ProcessNotifications();
      ShowLines(dialog, m_list);
    }
    m_list.repaint();
    ++paints;
    QCoreApplication::processEvents();
  }
  for (std::thread& worker : workers) worker.join();
  // With the threads joined nothing new can be queued, so this last pass brings the list to its
  // final state.
  dialog.ProcessNotifications();
  ShowLines(dialog, m_list);
  m_list.repaint();
  EXPECT_GT(paints, 0);

  for (int i = 0; i < kAccounts; ++i) {
    const GNamedListRecord& record = m_list.RecordAt(i);
    EXPECT_EQ(record.key, std::to_string(20 + i));
    EXPECT_EQ(record.title, "Account " + std::to_string(i));
    EXPECT_EQ(record.note, "Done " + std::to_string(i)) << i;
    EXPECT_EQ(record.value, 100) << i;
  }
  const std::vector<std::string> drawn = Paint();
  // Paint starts from an empty record, so this counts one pass: one "100%" for each of the four
  // accounts.
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "100%"), kAccounts);
}

}  // namespace
}  // namespace qmtest
