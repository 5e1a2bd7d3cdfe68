/*
 * Draws a dotted frame inside a list's rows area while the list has the focus but no current
 * index. ShowListFocus lays one child widget over the viewport, which owns it; events of the view
 * and signals of its models lead to Follow, which fits the layer to the viewport and shows or
 * hides it.
 */
#include "ui/controls/ListFocusMark.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QItemSelectionModel>
#include <QPainter>
#include <QPen>
#include <QWidget>

namespace {

const char kLayerName[] = "ListFocusFrame";

// The layer over a list's rows that draws the frame. It follows the list's
// focus, its current index and its rows, and the size of the rows' area.
class FocusFrameLayer : public QWidget {
 public:
  explicit FocusFrameLayer(QAbstractItemView& view) : QWidget(view.viewport()), m_view(view) {
    setObjectName(QLatin1String(kLayerName));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // Focus changes reach the view itself, while resizes of the rows' area reach the viewport, so
    // both are watched.
    view.installEventFilter(this);
    view.viewport()->installEventFilter(this);
    if (QItemSelectionModel* selection = view.selectionModel())
      connect(selection, &QItemSelectionModel::currentChanged, this, [this] { Follow(); });
    if (QAbstractItemModel* model = view.model()) {
      // A reset clears the current index without currentChanged being emitted, so the model's own
      // signal is needed.
      connect(model, &QAbstractItemModel::modelReset, this, [this] { Follow(); });
      connect(model, &QAbstractItemModel::rowsInserted, this, [this] { Follow(); });
      connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { Follow(); });
      connect(model, &QAbstractItemModel::layoutChanged, this, [this] { Follow(); });
    }
    Follow();
  }

  void Follow() {
    setGeometry(m_view.viewport()->rect());
    const bool shown = NeedsListFocusFrame(m_view);
    setVisible(shown);
    if (shown) {
      raise();
      update();
    }
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::FocusIn:
      case QEvent::FocusOut:
      case QEvent::Resize:
      case QEvent::Show:
        Follow();
        break;
      default:
        break;
    }
    return QWidget::eventFilter(watched, event);
  }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    DrawListFocusFrame(painter, rect());
  }

 private:
  QAbstractItemView& m_view;
};

QWidget* LayerOf(const QAbstractItemView& view) {
  return view.viewport()
             ? view.viewport()->findChild<QWidget*>(QLatin1String(kLayerName), Qt::FindDirectChildrenOnly)
             : nullptr;
}

}  // namespace

bool NeedsListFocusFrame(const QAbstractItemView& view) { return view.hasFocus() && !view.currentIndex().isValid(); }

void DrawListFocusFrame(QPainter& painter, const QRect& rows) {
  painter.setPen(QPen(QColor(107, 97, 99), 1, Qt::DotLine));
  painter.setBrush(Qt::NoBrush);
  // A one-pixel pen draws one pixel past the width, so for a 200 by 100 area the frame runs along
  // columns 1 and 198 and rows 1 and 98.
  painter.drawRect(rows.adjusted(1, 1, -2, -2));
}

void ShowListFocus(QAbstractItemView& view) {
  if (!LayerOf(view)) new FocusFrameLayer(view);
}

bool ListFocusFrameShown(const QAbstractItemView& view) {
  const QWidget* layer = LayerOf(view);
  // isHidden asks about the layer's own flag, so the answer holds even while the list's window is
  // not on screen.
  return layer && !layer->isHidden();
}
