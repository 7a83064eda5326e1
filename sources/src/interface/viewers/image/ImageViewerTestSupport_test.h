#pragma once
// What the image viewer's tests share: float32 images, a shown viewer, and
// mouse and wheel events sent straight to the plot (QTest moves the cursor
// instead when no button is held, which the offscreen platform ignores).

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <functional>

#include "common/image/MemoryImage.h"
#include "interface/viewers/image/ImageViewer.h"
#include "interface/viewers/image/SaturationColorMap.h"
#include "interface/testing/EventWait.h"

namespace imageviewer::test {

// sizeX x sizeY float32 pixels of value(column, row); pixel size in metres
// (<= 0: none) on both axes.
inline MemoryImagePtr makeImage(std::size_t sizeX, std::size_t sizeY, double pixelSize,
                                const std::function<float(std::size_t, std::size_t)>& value) {
  MemoryImagePtr image = allocateMemoryImage(ImageDataType::Float32, sizeX, sizeY, 1);
  image->pixelSizeX = pixelSize;
  image->pixelSizeY = pixelSize;
  for (std::size_t row = 0; row < sizeY; ++row)
    for (std::size_t column = 0; column < sizeX; ++column) image->rowPtr<float>(0, row)[column] = value(column, row);
  return image;
}

inline MemoryImagePtr makeImage(std::size_t sizeX, std::size_t sizeY, double pixelSize) {
  return makeImage(sizeX, sizeY, pixelSize, [sizeX](std::size_t c, std::size_t r) {
    return static_cast<float>(r * sizeX + c);
  });
}

// Processes events until the condition holds; false after timeoutMs.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = kvr::test::kPatientMs) {
  return kvr::test::waitFor(condition, timeoutMs);
}

// A viewer shown at a fixed size, its plot laid out.
struct ShownViewer {
  explicit ShownViewer(QSize size = QSize(640, 480)) {
    viewer.resize(size);
    viewer.show();
    (void)QTest::qWaitForWindowExposed(&viewer);
  }
  void show(MemoryImagePtr image, bool resetView = true, bool resetValueRange = true) {
    viewer.setImage(std::move(image), resetView, resetValueRange);
    QCoreApplication::processEvents();
    viewer.plot->replot();
  }
  ImageViewer viewer;
};

inline void hover(QWidget* widget, QPoint pos, Qt::MouseButtons buttons = Qt::NoButton) {
  QMouseEvent event(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, buttons, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

inline void wheel(QWidget* widget, QPoint pos, int delta) {
  QWheelEvent event(pos, widget->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget, &event);
}

// Screen position of a point given in the axes' shown units.
inline QPoint pixelOf(const ImageViewer& viewer, double x, double y) {
  return QPoint(static_cast<int>(std::lround(viewer.plot->xAxis->coordToPixel(x))),
                static_cast<int>(std::lround(viewer.plot->yAxis->coordToPixel(y))));
}

}  // namespace imageviewer::test
