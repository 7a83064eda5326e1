#pragma once
// What the contrast histogram's tests share: small histograms, a view shown
// at a fixed size, and mouse events on its viewport. Moves are sent straight
// to the viewport: QTest moves the cursor instead, which the offscreen
// platform ignores.

#include <QAction>
#include <QGraphicsLineItem>
#include <QMenu>
#include <QTest>

#include <cmath>

#include "interface/viewers/image/HistogramGraphicsView.h"
#include "interface/viewers/image/HistogramWidget.h"
#include "interface/viewers/image/HistogramWorker.h"
#include "interface/viewers/image/ImageViewerTestSupport_test.h"

namespace histogramtest {

// Edges 0 .. 4, counts 2, 5, 3, 1.
inline Histogram fourBins() { return {{0.f, 1.f, 2.f, 3.f, 4.f}, {2, 5, 3, 1}}; }

// Two bell-shaped peaks over [0, 4000) in 256 bins.
inline Histogram twoPeaks() {
  Histogram histogram;
  const int bins = 256;
  for (int i = 0; i <= bins; ++i) histogram.first.push_back(4000.f * static_cast<float>(i) / bins);
  for (int i = 0; i < bins; ++i) {
    const double x = (i + 0.5) * 4000.0 / bins;
    const double peaks =
        9000.0 * std::exp(-std::pow((x - 1100.0) / 260.0, 2)) + 5200.0 * std::exp(-std::pow((x - 2800.0) / 380.0, 2));
    histogram.second.push_back(static_cast<long long>(peaks) + 150);
  }
  return histogram;
}

// A view shown at a fixed size, exposed, so that its viewport has its size.
struct ShownView {
  explicit ShownView(QSize size = QSize(400, 150)) {
    view.resize(size);
    view.show();
    (void)QTest::qWaitForWindowExposed(&view);
  }
  HistogramGraphicsView view;
};

// The widget's context menu, as the user opens it; null when none opened.
inline QMenu* openMenu(HistogramWidget& widget) {
  widget.ShowContextMenu(QPoint(20, 20));
  // The newest: a closed menu is deleted later.
  const QList<QMenu*> menus = widget.findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly);
  return menus.isEmpty() ? nullptr : menus.last();
}

// Ticks "Fix histogram range" in the context menu; false when no menu opened.
inline bool fixRange(HistogramWidget& widget) {
  QMenu* menu = openMenu(widget);
  if (!menu) return false;
  menu->actions()[0]->trigger();
  menu->close();
  return true;
}

// Viewport pixel of a scene point.
inline QPoint pixelOf(const HistogramGraphicsView& view, double x, double y) { return view.mapFromScene(QPointF(x, y)); }

inline void press(HistogramGraphicsView& view, QPoint pos) {
  QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, pos);
}

inline void release(HistogramGraphicsView& view, QPoint pos) {
  QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, pos);
}

inline void move(HistogramGraphicsView& view, QPoint pos, Qt::MouseButtons buttons = Qt::NoButton) {
  imageviewer::test::hover(view.viewport(), pos, buttons);
}

// Scene x of a line as drawn, after any drag.
inline double lineX(const QGraphicsLineItem* line) { return line->mapToScene(line->line().p1()).x(); }

}  // namespace histogramtest
