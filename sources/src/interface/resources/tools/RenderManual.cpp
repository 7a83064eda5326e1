// Build tool: lays out one of the program's manuals, written in Markdown
// (UTF-8), and prints it into an A4 PDF with page numbers.
//
//   pelorix_render_manual <manual.md> <out.pdf> --fonts <folder of DejaVuSans.ttf ...>
//
// The fonts are loaded from the given folder, so the PDF never depends on
// what the machine's font configuration would pick. Pictures in the text are
// found relative to the Markdown file.

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QStringList>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextCodec>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextFormat>
#include <QTextTable>
#include <QUrl>

#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

// The manuals' fonts, all in fonts-dejavu-core.
const char* const kFontFiles[] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf",
                                  "DejaVuSansMono-Bold.ttf"};
const char* const kBodyFamily = "DejaVu Sans";
const char* const kCodeFamily = "DejaVu Sans Mono";

constexpr double kBodyPoints = 10.0;
constexpr double kCodePoints = 8.5;
// Heading sizes by level, 1 to 6.
constexpr double kHeadingPoints[] = {20.0, 15.0, 12.5, 11.0, 10.0, 10.0};
// Space around blocks, in document units (points at the printer's resolution
// once the layout is done on the printer).
constexpr double kParagraphGap = 5.0;
constexpr double kHeadingGapAbove[] = {0.0, 16.0, 12.0, 10.0, 8.0, 8.0};
constexpr double kHeadingGapBelow = 6.0;

// Page margins, 2 cm, and the text width of an A4 page within them, in
// document units (1/96 inch).
constexpr double kPageMargin = 2 / 2.54 * 96;
constexpr double kPictureWidth = 630.0;
constexpr double kPageNumberPoints = 9.0;

const QColor kHeadingColour(0x1F, 0x3A, 0x5F);
const QColor kCodeBackground(0xEE, 0xEF, 0xF1);
const QColor kRuleColour(0x9A, 0xA3, 0xAE);
const QColor kHeaderBackground(0xDD, 0xE3, 0xEA);
const QColor kLinkColour(0x1A, 0x5F, 0xB4);

struct Request {
  QString manual;
  QString output;
  QString fonts;
};

[[noreturn]] void fail(const QString& message) { throw std::invalid_argument(message.toStdString()); }

Request parseArguments(const QStringList& args) {
  const QString usage = "usage: pelorix_render_manual <manual.md> <out.pdf> --fonts <font folder>";
  if (args.size() != 5 || args[3] != "--fonts") fail(usage);
  return {args[1], args[2], args[4]};
}

void loadFonts(const QString& folder) {
  for (const char* name : kFontFiles) {
    const QString path = folder + "/" + name;
    if (QFontDatabase::addApplicationFont(path) < 0)
      fail("cannot load the font " + path + " (Debian package fonts-dejavu-core)");
  }
}

// The whole file as UTF-8: a manual saved in another encoding would print
// its accented letters as replacement marks, so it is refused instead.
QString readManual(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) fail("cannot read the manual " + path);
  const QByteArray bytes = file.readAll();
  QTextCodec::ConverterState state;
  const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
  if (state.invalidChars > 0) fail(path + " is not UTF-8 text");
  if (text.trimmed().isEmpty()) fail(path + " is empty");
  return text;
}

QFont codeFont() {
  QFont font(kCodeFamily);
  font.setPointSizeF(kCodePoints);
  font.setFixedPitch(true);
  return font;
}

// Code spans and blocks come out of the Markdown reader in the platform's
// fixed font; that is how they are told from the text around them.
bool isCode(const QTextCharFormat& format, const QString& readerCodeFamily) {
  return format.fontFixedPitch() || format.fontFamily() == readerCodeFamily;
}

bool isCodeBlock(const QTextBlock& block) {
  const QTextBlockFormat format = block.blockFormat();
  return format.hasProperty(QTextFormat::BlockCodeFence) || format.hasProperty(QTextFormat::BlockCodeLanguage);
}

void styleCharacters(QTextCursor& cursor, const QTextBlock& block, int heading, bool codeBlock,
                     const QString& readerCodeFamily) {
  for (auto it = block.begin(); !it.atEnd(); ++it) {
    const QTextFragment fragment = it.fragment();
    if (!fragment.isValid()) continue;
    QTextCharFormat format = fragment.charFormat();
    if (format.isImageFormat()) continue;
    format.clearProperty(QTextFormat::FontSizeAdjustment);
    if (heading > 0) {
      format.setFontFamily(kBodyFamily);
      format.setFontPointSize(kHeadingPoints[heading - 1]);
      format.setFontWeight(QFont::Bold);
      format.setForeground(kHeadingColour);
    } else if (codeBlock || isCode(format, readerCodeFamily)) {
      format.setFont(codeFont());
      if (!codeBlock) format.setBackground(kCodeBackground);
    } else {
      format.setFontFamily(kBodyFamily);
      format.setFontPointSize(kBodyPoints);
    }
    if (format.isAnchor()) format.setForeground(kLinkColour);
    cursor.setPosition(fragment.position());
    cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
    cursor.setCharFormat(format);
  }
}

void styleBlocks(QTextDocument& document, const QString& readerCodeFamily) {
  QTextCursor cursor(&document);
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    QTextBlockFormat format = block.blockFormat();
    const int heading = qBound(0, format.headingLevel(), 6);
    const bool codeBlock = isCodeBlock(block);
    if (heading > 0) {
      format.setTopMargin(kHeadingGapAbove[heading - 1]);
      format.setBottomMargin(kHeadingGapBelow);
    } else if (!codeBlock) {
      // List items sit closer together than paragraphs. The lines of code
      // keep no gap: their frame gives them room.
      format.setBottomMargin(block.textList() ? kParagraphGap / 2 : kParagraphGap);
    }
    cursor.setPosition(block.position());
    cursor.setBlockFormat(format);
    styleCharacters(cursor, block, heading, codeBlock, readerCodeFamily);
  }
}

// Pictures come from files beside the manual; one that cannot be read is an
// error rather than an empty box in the PDF. Wide ones are shrunk to the text
// width, keeping their proportions.
void fitPictures(QTextDocument& document) {
  QTextCursor cursor(&document);
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid() || !fragment.charFormat().isImageFormat()) continue;
      QTextImageFormat format = fragment.charFormat().toImageFormat();
      const QVariant resource = document.resource(QTextDocument::ImageResource, QUrl(format.name()));
      QSize size = qvariant_cast<QImage>(resource).size();
      if (size.isEmpty()) size = qvariant_cast<QPixmap>(resource).size();
      if (size.isEmpty()) fail("cannot read the picture " + format.name() + " (paths are relative to the manual)");
      if (format.width() > 0 || size.width() <= kPictureWidth) continue;
      format.setWidth(kPictureWidth);
      format.setHeight(kPictureWidth * size.height() / size.width());
      cursor.setPosition(fragment.position());
      cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
      cursor.setCharFormat(format);
    }
  }
}

// Each run of code lines goes into a shaded frame with some room around the
// text, without the empty line the Markdown reader leaves at its end.
void frameCodeBlocks(QTextDocument& document) {
  struct Run {
    int start;
    int lastBlockStart;
  };
  std::vector<Run> runs;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    if (!isCodeBlock(block)) continue;
    QTextBlock last = block;
    while (last.next().isValid() && isCodeBlock(last.next())) last = last.next();
    runs.push_back({block.position(), last.position()});
    block = last;
  }
  QTextCursor cursor(&document);
  for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
    QTextBlock last = document.findBlock(run->lastBlockStart);
    if (last.text().isEmpty() && last.position() > run->start) {
      cursor.setPosition(last.position() - 1);
      cursor.setPosition(last.position(), QTextCursor::KeepAnchor);
      cursor.removeSelectedText();
      last = document.findBlock(run->lastBlockStart - 1);
    }
    QTextFrameFormat format;
    format.setBackground(kCodeBackground);
    format.setPadding(6);
    format.setTopMargin(2);
    format.setBottomMargin(8);
    cursor.setPosition(run->start);
    cursor.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
    cursor.insertFrame(format);
  }
}

// Thin ruled cells, a shaded bold header row, the table across the page.
void styleTable(QTextTable& table) {
  QTextTableFormat format = table.format();
  format.setBorder(1);
  format.setBorderBrush(kRuleColour);
  format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
  format.setBorderCollapse(true);
  format.setCellPadding(4);
  format.setCellSpacing(0);
  format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
  format.setHeaderRowCount(1);
  format.setTopMargin(4);
  format.setBottomMargin(8);
  table.setFormat(format);
  for (int column = 0; column < table.columns(); ++column) {
    QTextTableCell cell = table.cellAt(0, column);
    QTextCharFormat cellFormat = cell.format();
    cellFormat.setBackground(kHeaderBackground);
    cell.setFormat(cellFormat);
    QTextCursor cursor = cell.firstCursorPosition();
    cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.mergeCharFormat(bold);
  }
}

void styleTables(QTextFrame& frame) {
  for (QTextFrame* child : frame.childFrames()) {
    if (auto* table = qobject_cast<QTextTable*>(child)) styleTable(*table);
    styleTables(*child);
  }
}

QString firstHeading(const QTextDocument& document) {
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
    if (block.blockFormat().headingLevel() > 0) return block.text().trimmed();
  return QString();
}

// The first line of text after a heading (and after any heading that
// directly follows it), or an invalid block when there is none.
QTextBlock textAfterHeading(const QTextBlock& heading) {
  QTextBlock block = heading.next();
  while (block.isValid() && (block.blockFormat().headingLevel() > 0 || block.text().trimmed().isEmpty()))
    block = block.next();
  return block;
}

int pageOf(double y, double pageHeight) { return static_cast<int>(y / pageHeight); }

// Lays the document out on the printer's pages within 2 cm margins, then
// moves to the next page each heading that would end a page apart from the
// text it introduces. Each move only pushes text further down, so the loop
// ends.
void paginate(QTextDocument& document, QPrinter& printer) {
  QAbstractTextDocumentLayout& layout = *document.documentLayout();
  layout.setPaintDevice(&printer);
  QTextFrameFormat frame = document.rootFrame()->frameFormat();
  frame.setMargin(kPageMargin);
  document.rootFrame()->setFrameFormat(frame);
  document.setPageSize(QSizeF(printer.width(), printer.height()));
  const double pageHeight = document.pageSize().height();

  QTextCursor cursor(&document);
  for (bool moved = true; moved;) {
    moved = false;
    for (QTextBlock block = document.begin(); block.isValid() && !moved; block = block.next()) {
      const QTextBlockFormat format = block.blockFormat();
      if (format.headingLevel() == 0 || (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)) continue;
      const QTextBlock text = textAfterHeading(block);
      if (!text.isValid() || !text.layout() || text.layout()->lineCount() == 0) continue;
      const QRectF line = text.layout()->lineAt(0).rect().translated(layout.blockBoundingRect(text).topLeft());
      if (pageOf(layout.blockBoundingRect(block).top(), pageHeight) == pageOf(line.bottom(), pageHeight)) continue;
      QTextBlockFormat breaking = format;
      breaking.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
      cursor.setPosition(block.position());
      cursor.setBlockFormat(breaking);
      moved = true;
    }
  }
}

// Each page as laid out, with its number at the right of the bottom margin.
void print(QTextDocument& document, QPrinter& printer) {
  QPainter painter;
  if (!painter.begin(&printer)) fail("cannot write " + printer.outputFileName());
  const QSizeF page = document.pageSize();
  const double margin = kPageMargin * printer.logicalDpiY() / 96.0;
  QFont numberFont(kBodyFamily);
  numberFont.setPointSizeF(kPageNumberPoints);
  for (int index = 0; index < document.pageCount(); ++index) {
    if (index > 0) printer.newPage();
    painter.save();
    painter.translate(0, -index * page.height());
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(0, index * page.height(), page.width(), page.height());
    painter.setClipRect(context.clip);
    document.documentLayout()->draw(&painter, context);
    painter.restore();
    painter.setFont(numberFont);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(0, page.height() - margin, page.width() - margin, margin / 2),
                     Qt::AlignRight | Qt::AlignVCenter, QString::number(index + 1));
  }
  painter.end();
}

void run(const Request& r) {
  loadFonts(r.fonts);
  const QString text = readManual(r.manual);

  QTextDocument document;
  QFont body(kBodyFamily);
  body.setPointSizeF(kBodyPoints);
  document.setDefaultFont(body);
  document.setBaseUrl(QUrl::fromLocalFile(QFileInfo(r.manual).absolutePath() + "/"));
  document.setMarkdown(text, QTextDocument::MarkdownDialectGitHub);
  styleBlocks(document, QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
  styleTables(*document.rootFrame());
  frameCodeBlocks(document);
  fitPictures(document);

  // Printed beside the output and renamed when whole: a failed step leaves
  // no PDF for the build to take as done.
  const QString partial = r.output + ".part";
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(partial);
  printer.setPageSize(QPageSize(QPageSize::A4));
  // The document's own frame gives the margins and the page numbers below them.
  printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
  printer.setCreator("Pelorix");
  printer.setDocName(firstHeading(document));
  paginate(document, printer);
  print(document, printer);
  const bool printed = printer.printerState() != QPrinter::Error && QFileInfo(partial).size() > 0;
  QFile::remove(r.output);
  if (!printed || !QFile::rename(partial, r.output)) {
    QFile::remove(partial);
    fail("cannot write " + r.output);
  }
}

// Build machines often run without a session: Qt's note that it made up a
// runtime folder would be printed at every manual.
void skipSessionNotes(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.startsWith("QStandardPaths: XDG_RUNTIME_DIR")) return;
  std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

}  // namespace

int main(int argc, char** argv) {
  // A build step: no screen, but fonts and a paint engine.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(skipSessionNotes);
  QGuiApplication app(argc, argv);
  try {
    run(parseArguments(QCoreApplication::arguments()));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pelorix_render_manual: %s\n", e.what());
    return 1;
  }
  return 0;
}
