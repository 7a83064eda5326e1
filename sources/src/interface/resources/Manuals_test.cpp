// The manuals the build prints into the resources folder's "doc", read back
// with poppler's tools (Debian package poppler-utils): each opens as an A4
// PDF with pages, carries its first heading as its title and as text (so the
// fonts hold the accented letters), and its first page, kept as a PNG under
// the build's screenshots, is not blank. The printing tool lays out what
// the manuals use, keeps headings with their text, and refuses what would
// make a wrong PDF.

#include "common/testsupport/TempDir.h"
#include "interface/testing/EventWait.h"
#include "interface/testing/QtPrinters.h"
#include "interface/testing/Screenshot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

const QString kResources = PELORIX_RESOURCES_DIR;
const QString kManuals = PELORIX_SOURCE_DIR "/sources/src/interface/resources/manuals";
const QString kFonts = PELORIX_DEJAVU_FONTS;
const QString kRenderTool = PELORIX_RENDER_MANUAL;

struct ProgramRun {
  bool finished = false;
  int exitCode = -1;
  QString output;
  QString errors;
};

ProgramRun runProgram(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  ProgramRun run;
  if (!process.waitForStarted(kvr::test::kPatientMs)) {
    run.errors = program + " did not start: " + process.errorString() +
                 (program.startsWith("pdf") ? " (Debian package poppler-utils, scripts/install-deps.sh)" : "");
    return run;
  }
  run.finished = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit;
  run.exitCode = process.exitCode();
  run.output = QString::fromUtf8(process.readAllStandardOutput());
  run.errors = QString::fromUtf8(process.readAllStandardError());
  return run;
}

QString simplified(const QString& text) { return QString(text).replace(QChar(0x00A0), ' ').simplified(); }

// The first heading of a Markdown file, read as UTF-8, as printed: without
// the marks of emphasis and code.
QString firstHeading(const QString& markdown) {
  QFile file(markdown);
  if (!file.open(QIODevice::ReadOnly)) return QString();
  const QRegularExpressionMatch match =
      QRegularExpression("^#+\\s+(.+)$", QRegularExpression::MultilineOption).match(QString::fromUtf8(file.readAll()));
  return match.hasMatch() ? simplified(match.captured(1).remove(QRegularExpression("[*`]"))) : QString();
}

QString infoField(const QString& info, const QString& field) {
  const QRegularExpressionMatch match =
      QRegularExpression("^" + field + ":\\s*(.*)$", QRegularExpression::MultilineOption).match(info);
  return match.hasMatch() ? match.captured(1).trimmed() : QString();
}

QString pageText(const QString& pdf, int page, bool layout = false) {
  QStringList arguments{"-f", QString::number(page), "-l", QString::number(page), "-enc", "UTF-8"};
  if (layout) arguments << "-layout";
  return runProgram("pdftotext", arguments << pdf << "-").output;
}

// What the Help menu and the start page open: doc/<manual>_<language>.pdf.
TEST(Manuals, EachManualIsAnA4PdfWithPagesTitledAndReadableInItsLanguage) {
  const QString names[] = {"Documentation_en", "Documentation_fr", "QuickStart_en", "QuickStart_fr"};
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    const QString pdf = kResources + "/doc/" + name + ".pdf";
    ASSERT_TRUE(QFileInfo(pdf).isFile()) << "not built: " << qPrintable(pdf);

    const ProgramRun info = runProgram("pdfinfo", {pdf});
    ASSERT_TRUE(info.finished && info.exitCode == 0) << "pdfinfo cannot open it: " << qPrintable(info.errors);
    bool counted = false;
    const int pages = infoField(info.output, "Pages").toInt(&counted);
    EXPECT_TRUE(counted && pages > 0) << qPrintable(info.output);
    EXPECT_TRUE(infoField(info.output, "Page size").contains("(A4)")) << qPrintable(info.output);

    const QString heading = firstHeading(kManuals + "/" + name + ".md");
    ASSERT_FALSE(heading.isEmpty()) << "the manual has no heading";
    EXPECT_EQ(infoField(info.output, "Title"), heading);
    // Text comes back only from glyphs the PDF really holds: a font without
    // the accented letters, or a manual read in the wrong encoding, loses it.
    EXPECT_TRUE(simplified(pageText(pdf, 1)).contains(heading)) << "first page:\n" << qPrintable(pageText(pdf, 1));

    const QString picture = kvr::test::screenshotPath("manual_" + name);
    QDir().mkpath(QFileInfo(picture).path());
    const QString stem = picture.chopped(4);
    const ProgramRun render = runProgram("pdftoppm", {"-f", "1", "-l", "1", "-r", "60", "-png", "-singlefile", pdf, stem});
    ASSERT_TRUE(render.finished && render.exitCode == 0) << qPrintable(render.errors);
    const QImage page(picture);
    ASSERT_FALSE(page.isNull()) << "no picture of the first page in " << qPrintable(picture);
    EXPECT_FALSE(kvr::test::isUniform(page)) << "the first page is blank";
  }
}

TEST(Manuals, EveryMarkdownSourceIsPrinted) {
  const QStringList sources = QDir(kManuals).entryList({"*.md"}, QDir::Files);
  EXPECT_FALSE(sources.isEmpty());
  for (const QString& source : sources)
    EXPECT_TRUE(QFileInfo::exists(kResources + "/doc/" + QFileInfo(source).completeBaseName() + ".pdf")) << qPrintable(source);
}

// Headings, lists, tables and code, with accented letters everywhere, laid
// out where they belong: a table's cells side by side on their row.
TEST(Manuals, ToolLaysOutListsTablesAndCode) {
  kvr::test::TempDir folder;
  const QString markdown = QString::fromStdString(folder.file("Essai_fr.md"));
  const QString pdf = QString::fromStdString(folder.file("Essai_fr.pdf"));
  kvr::test::writeFile(markdown.toStdString(),
                       "# Résumé de l’essai\n\n"
                       "Un paragraphe où l’on règle la tension à 80 kV.\n\n"
                       "1. Première étape\n2. Deuxième étape\n   - détail à cocher\n\n"
                       "| Élément | Densité |\n|---|---|\n| Al | 2,70 g/cm³ |\n| Cu | 8,96 g/cm³ |\n\n"
                       "```\nprojections/proj_0000.tif\n```\n");
  const ProgramRun run = runProgram(kRenderTool, {markdown, pdf, "--fonts", kFonts});
  ASSERT_TRUE(run.finished && run.exitCode == 0) << qPrintable(run.errors);
  EXPECT_FALSE(QFileInfo::exists(pdf + ".part"));

  const QString text = pageText(pdf, 1, true);
  const QString expected[] = {"Résumé de l’essai", "où l’on règle la tension à 80 kV", "1. Première étape",
                              "2. Deuxième étape", "détail à cocher", "projections/proj_0000.tif"};
  for (const QString& piece : expected) EXPECT_TRUE(text.contains(piece)) << qPrintable(piece) << "\nin:\n" << qPrintable(text);
  const QString rows[] = {"Élément\\s+Densité", "Al\\s+2,70 g/cm³", "Cu\\s+8,96 g/cm³"};
  for (const QString& row : rows)
    EXPECT_TRUE(text.contains(QRegularExpression("^\\s*" + row + "\\s*$", QRegularExpression::MultilineOption)))
        << qPrintable(row) << "\nin:\n" << qPrintable(text);
}

int pageCount(const QString& pdf) {
  return infoField(runProgram("pdfinfo", {pdf}).output, "Pages").toInt();
}

// The page that shows a text, 0 for none.
int pageShowing(const QString& pdf, const QString& text) {
  for (int page = 1, pages = pageCount(pdf); page <= pages; ++page)
    if (pageText(pdf, page).contains(text)) return page;
  return 0;
}

// A heading never ends a page apart from its text. The preamble grows one
// line at a time, so the page's end passes every line of the section once.
TEST(Manuals, ToolKeepsEachHeadingOnThePageOfItsText) {
  kvr::test::TempDir folder;
  const QString markdown = QString::fromStdString(folder.file("Headings.md"));
  const QString pdf = QString::fromStdString(folder.file("Headings.pdf"));
  for (int lines = 30; lines <= 44; ++lines) {
    SCOPED_TRACE("preamble of " + std::to_string(lines) + " lines");
    std::string text = "# Headings\n\n";
    for (int line = 0; line < lines; ++line) text += "Line " + std::to_string(line) + " of the preamble.\n\n";
    text += "## The heading\n\nThe text under the heading.\n";
    kvr::test::writeFile(markdown.toStdString(), text);
    const ProgramRun run = runProgram(kRenderTool, {markdown, pdf, "--fonts", kFonts});
    ASSERT_TRUE(run.finished && run.exitCode == 0) << qPrintable(run.errors);
    const int heading = pageShowing(pdf, "The heading");
    EXPECT_GT(heading, 0);
    EXPECT_EQ(heading, pageShowing(pdf, "The text under the heading."));
  }
}

// Each refusal names what is wrong and leaves no PDF behind, so that the
// build step fails instead of installing a broken manual.
TEST(Manuals, ToolRefusesWhatWouldPrintWrongly) {
  kvr::test::TempDir folder;
  const std::string latin1 = "# R\xe9sum\xe9\n";  // é in Latin-1
  kvr::test::writeFile(folder.file("latin1.md"), latin1);
  kvr::test::writeFile(folder.file("blank.md"), " \n\n");
  kvr::test::writeFile(folder.file("picture.md"), "# Manual\n\n![Window](pictures/absent.png)\n");
  kvr::test::writeFile(folder.file("good.md"), "# Manual\n");
  const QString in = QString::fromStdString(folder.path().string()) + "/";
  struct Refusal {
    QStringList arguments;
    QString message;
  };
  const Refusal refusals[] = {
      {{in + "latin1.md", in + "out.pdf", "--fonts", kFonts}, "latin1.md is not UTF-8 text"},
      {{in + "blank.md", in + "out.pdf", "--fonts", kFonts}, "blank.md is empty"},
      {{in + "absent.md", in + "out.pdf", "--fonts", kFonts}, "cannot read the manual " + in + "absent.md"},
      {{in + "picture.md", in + "out.pdf", "--fonts", kFonts}, "cannot read the picture pictures/absent.png"},
      {{in + "good.md", in + "out.pdf", "--fonts", in + "no-fonts"}, "cannot load the font " + in + "no-fonts/"},
      {{in + "good.md", in + "absent-folder/out.pdf", "--fonts", kFonts}, "cannot write " + in + "absent-folder/out.pdf"},
      {{in + "good.md", in + "out.pdf"}, "usage: pelorix_render_manual"},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.message.toStdString());
    const ProgramRun run = runProgram(kRenderTool, refusal.arguments);
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains(refusal.message)) << qPrintable(run.errors);
    EXPECT_FALSE(QFileInfo::exists(in + "out.pdf"));
    EXPECT_FALSE(QFileInfo::exists(in + "out.pdf.part"));
  }
}

}  // namespace
