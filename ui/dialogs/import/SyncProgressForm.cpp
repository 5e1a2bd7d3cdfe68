// "Sync Transactions": one line per account with its status and progress,
// and the messages of the run, fed by the sync engine's workers.
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "import/sync/SyncProgressDlg.h"
#include "ui/controls/DialogIds.h"
#include "ui/controls/GNamedListBox.h"
#include "ui/dialogs/import/ImportForms.h"
#include "ui/dialogs/import/ImportPageForm.h"

namespace qmui {
namespace {

class SyncProgressForm : public ImportPageForm {
 public:
  SyncProgressForm(SyncProgressDlg& model, QWidget* parent) : ImportPageForm(model, parent), m(model) {
    m_ToolTips.SetToolTip(1054, "List of accounts being synced along with the progress of the download.");
    m_ToolTips.SetToolTip(1, "Press to close the dialog.");
    auto* layout = new QVBoxLayout(this);
    auto* progress = new QLabel(tr("Progress:"), this);
    SetDialogId(progress, 1053);
    layout->addWidget(progress);
    // One entry per account: its name, its status and a bar of its progress.
    m_List = new GNamedListBox(this);
    SetDialogId(m_List, 1054);
    progress->setBuddy(m_List);
    layout->addWidget(m_List, 1);
    layout->addWidget(new QLabel(tr("Messages:"), this));
    m_Pane = new QTextEdit(this);
    SetDialogId(m_Pane, 1060);
    m_Pane->setReadOnly(true);
    m_Pane->setTabChangesFocus(true);
    // The prefixes align with tabs a few characters wide.
    m_Pane->setTabStopDistance(m_Pane->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 4);
    layout->addWidget(m_Pane, 1);
    layout->addWidget(MakeLabel("Note: If Sync fails due to a timeout, open the \"Sync Menu/Change Sync Date Range\" "
                                "dialog and reduce the 'Days/ Requests' setting."));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_Close = MakeButton(tr("Cancel"), 1, [this] { m.OnClose(kAnswerOk); });
    m_Close->setDefault(true);
    buttons->addWidget(m_Close);
    layout->addLayout(buttons);
    resize(560, 420);

    m.OnInitDialog();
    // The workers' notifications are applied on this thread: at once when
    // they wake it, and from a timer in case a wake-up came before the window.
    QPointer<SyncProgressForm> self(this);
    m.SetWakeUp([self] {
      QMetaObject::invokeMethod(
          qApp, [self] {
            if (self) self->Apply();
          },
          Qt::QueuedConnection);
    });
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [this] { Apply(); });
    poll->start(100);
    Refresh();
    m_Close->setFocus();
  }
  ~SyncProgressForm() override { m.SetWakeUp({}); }

 protected:
  void OnEscape() override { m.OnClose(kAnswerCancel); }
  void Refresh() override {
    const auto& lines = m.Lines();
    // Entry i is the model's line i, keyed by the line's account.
    bool same = m_List->GetCount() <= static_cast<int>(lines.size());
    for (int i = 0; same && i < m_List->GetCount(); ++i)
      same = m_List->RecordAt(i).key == std::to_string(lines[static_cast<size_t>(i)].acctId);
    if (!same) m_List->ResetContent();
    for (size_t i = 0; i < lines.size(); ++i) {
      const int index = static_cast<int>(i);
      if (index >= m_List->GetCount()) {
        GNamedListRecord record;
        record.key = std::to_string(lines[i].acctId);
        record.title = lines[i].name;
        m_List->SetItem(record);
      }
      m_List->SetItemNote(index, lines[i].note);
      m_List->SetItemValue(index, lines[i].value);
    }
    if (m.Messages().size() != m_Shown) {
      for (size_t i = m_Shown; i < m.Messages().size(); ++i) {
        const auto& entry = m.Messages()[i];
        QTextCursor cursor(m_Pane->document());
        cursor.movePosition(QTextCursor::End);
        QTextCharFormat bold, plain;
        bold.setFontWeight(entry.prefixBold ? QFont::Bold : QFont::Normal);
        plain.setFontWeight(QFont::Normal);
        cursor.insertText(Q(entry.prefix), bold);
        QString text = Q(entry.text);
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        cursor.insertText(text, plain);
      }
      m_Shown = m.Messages().size();
      m_Pane->moveCursor(QTextCursor::End);
      m_Pane->ensureCursorVisible();
    }
    m_Close->setText(Q(m.CloseButtonText()));
  }

 private:
  void Apply() {
    if (m.ProcessNotifications() > 0) Refresh();
  }

  SyncProgressDlg& m;
  GNamedListBox* m_List;
  QTextEdit* m_Pane;
  QPushButton* m_Close;
  size_t m_Shown = 0;
};

}  // namespace

std::unique_ptr<QDialog> MakeSyncProgressForm(WizardPageModel& model, QWidget* parent) {
  return std::make_unique<SyncProgressForm>(static_cast<SyncProgressDlg&>(model), parent);
}

}  // namespace qmui
