// Build tool: renders one of the program's drawings (SVG) into a PNG of a
// given size, made grey on request, or into the frames of an animation that
// turns the drawing about its centre (assembled into a GIF by make_gif.py).
//
//   pelorix_render_svg <drawing.svg> <width>x<height> <out.png> [--grey]
//   pelorix_render_svg <drawing.svg> <width>x<height> <frame prefix> --frames <n> --turn <degrees>
//
// Frames are written as <frame prefix>00.png, <frame prefix>01.png, ...

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QSize>
#include <QStringList>
#include <QSvgRenderer>

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace {

struct Request {
  QString drawing;
  QSize size;
  QString output;
  bool grey = false;
  int frames = 0;  // 0: one still picture
  double turn = 0;
};

[[noreturn]] void fail(const QString& message) { throw std::invalid_argument(message.toStdString()); }

QSize parseSize(const QString& text) {
  const QStringList parts = text.split('x');
  bool okW = false, okH = false;
  const QSize size = parts.size() == 2 ? QSize(parts[0].toInt(&okW), parts[1].toInt(&okH)) : QSize();
  if (!okW || !okH || size.isEmpty()) fail("the size \"" + text + "\" is not <width>x<height>");
  return size;
}

Request parseArguments(const QStringList& args) {
  if (args.size() < 4) fail("usage: pelorix_render_svg <drawing.svg> <width>x<height> <output> [--grey | --frames <n> --turn <degrees>]");
  Request r{args[1], parseSize(args[2]), args[3]};
  for (int i = 4; i < args.size(); ++i) {
    const QString& option = args[i];
    if (option == "--grey") {
      r.grey = true;
    } else if ((option == "--frames" || option == "--turn") && i + 1 < args.size()) {
      bool ok = false;
      if (option == "--frames") r.frames = args[++i].toInt(&ok);
      else r.turn = args[++i].toDouble(&ok);
      if (!ok) fail(option + " takes a number, not \"" + args[i] + "\"");
    } else {
      fail("unknown option \"" + option + "\"");
    }
  }
  if (r.frames < 0 || r.frames == 1) fail("an animation needs at least two frames");
  return r;
}

// The picture keeps the drawing's proportions: a size of another shape in the
// list of resources is a mistake, not a wish to stretch it.
void checkProportions(const QSvgRenderer& svg, const Request& r) {
  const QSizeF own = svg.viewBoxF().size();
  const double wanted = double(r.size.width()) / r.size.height();
  const double drawn = own.width() / own.height();
  if (std::abs(wanted / drawn - 1.0) > 0.01)
    fail(QString("%1 is %2 wide for 1 high; %3x%4 would distort it")
             .arg(r.drawing).arg(drawn, 0, 'f', 3).arg(r.size.width()).arg(r.size.height()));
}

QImage render(QSvgRenderer& svg, QSize size, double degrees) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.translate(size.width() / 2.0, size.height() / 2.0);
  painter.rotate(degrees);
  painter.translate(-size.width() / 2.0, -size.height() / 2.0);
  svg.render(&painter, QRectF(QPointF(0, 0), size));
  painter.end();
  return image;
}

// Luminance grey, alpha kept: the same mark, without its colours.
QImage toGrey(const QImage& source) {
  QImage image = source.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const int grey = qGray(line[x]);
      line[x] = qRgba(grey, grey, grey, qAlpha(line[x]));
    }
  }
  return image;
}

void save(const QImage& image, const QString& path) {
  if (!image.save(path, "PNG")) fail("cannot write " + path);
}

void run(const Request& r) {
  QSvgRenderer svg(r.drawing);
  if (!svg.isValid()) fail("cannot read the drawing " + r.drawing);
  checkProportions(svg, r);
  if (r.frames == 0) {
    const QImage image = render(svg, r.size, 0);
    save(r.grey ? toGrey(image) : image, r.output);
    return;
  }
  for (int k = 0; k < r.frames; ++k)
    save(render(svg, r.size, r.turn * k / r.frames), r.output + QString("%1.png").arg(k, 2, 10, QChar('0')));
}

}  // namespace

int main(int argc, char** argv) {
  // Painting into images needs no screen (nor fonts: the drawings hold no
  // text), so the build runs the tool without a platform plug-in.
  QCoreApplication app(argc, argv);
  try {
    run(parseArguments(QCoreApplication::arguments()));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pelorix_render_svg: %s\n", e.what());
    return 1;
  }
  return 0;
}
