#pragma once
#include <map>
#include <string>

#include "ui/controls/GListBox.h"

// One entry of the account progress list.
struct GNamedListRecord {
  std::string key;    // the entry's identifying text
  std::string title;  // shown first (the account name)
  std::string note;   // the status text
  int value = 0;      // the progress percentage
};

// The account progress list of a sync download: one entry per account showing
// its name in bold, a status note and a green bar as many pixels long as the
// percentage, with "n%" on it. Each entry is identified by its key and drawn
// from the record kept under that key. The entries stay in the order they
// were added, so entry i is the sync dialog's account line i.
//
// UI thread only: the sync workers never call it. The sync dialog's model
// queues the workers' notifications and applies them on the UI thread; the
// form then passes each line's note and value to this list.
class GNamedListBox : public GListBox {
 public:
  static const QColor kFrameColour;  // RGB(107, 97, 99)
  static const QColor kBarColour;    // RGB(64, 123, 64)
  static constexpr int kTopInset = 4;

  explicit GNamedListBox(QWidget* parent = nullptr);

  // Stores a copy of the record when its key has none yet (an existing record
  // stays as it is), then adds an entry for the key unless one is there.
  void SetItem(const GNamedListRecord& record);
  // Set the note or the value of the entry's record; an index outside the
  // entries, or an entry without text, is passed over.
  void SetItemNote(int index, const std::string& note);
  void SetItemValue(int index, int value);
  // The record the entry is drawn from: the shared empty record for an index
  // outside the entries, an entry without text or a key without a record.
  const GNamedListRecord& RecordAt(int index) const;
  // The title as drawn: 14 characters and "..." when it has more than 16.
  static std::string ShownTitle(const std::string& title);

 protected:
  int TopInset() const override { return kTopInset; }
  QColor EmptyColour() const override { return Qt::white; }
  void DrawFrame(QPainter& painter) override;
  void DrawItem(QPainter& painter, int index, int width, bool selected, bool hot) override;

 private:
  GNamedListRecord* MutableRecordAt(int index);

  std::map<std::string, GNamedListRecord> m_records;
};
