// What the user manuals quote is what the program shows. Every text of the
// English manual in double quotes, and of the French one in guillemets or
// double quotes, must stand in a text of the program: a string of its code or
// of its forms, or (French) a French translation. A quote may leave out a
// variable part with an ellipsis ("…" or "..."), and the program's
// placeholders (%1) stand for any text, so that "A new version of Pelorix is
// available" is the form's "A new version of %1 is available". A manual that
// quotes a text the program no longer shows (or never showed) fails here.

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "interface/testing/QtPrinters.h"

namespace {

const QString kSources = PELORIX_SOURCE_DIR;
const QString kManuals = kSources + "/sources/src/interface/resources/manuals";

// Quoted names the program builds at run time rather than holding as a text.
const QStringList kBuiltNames = {
    "français",                              // the language's own name, from the locale
    "PelorixImageViewer_radioViewer",        // a viewer's settings store: prefix + viewer name
    "PelorixImageViewer_sliceViewerWidget",
};

QString readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// One space between words, no-break spaces and line breaks included, and no
// markup: the manual writes texts as they read on screen.
QString plain(QString text) {
  text.replace(QChar(0x00A0), ' ');
  text.remove(QRegularExpression("<[^<>]*>"));
  return text.simplified();
}

// The string literals of a C++ file, adjacent ones joined, escapes read.
void addLiterals(const QString& code, QStringList& texts) {
  const QString joined = QString(code).remove(QRegularExpression("\"\\s*\\n\\s*\""));
  static const QRegularExpression literal(R"re("((?:[^"\\\n]|\\.)*)")re");
  for (auto it = literal.globalMatch(joined); it.hasNext();) {
    QString text = it.next().captured(1);
    text.replace("\\n", "\n").replace("\\\"", "\"").replace("\\\\", "\\");
    texts << plain(text);
  }
}

// The elements of an XML file with that name (forms: "string"; catalogues: "translation", "numerusform").
void addElements(const QString& xml, const QStringList& names, QStringList& texts) {
  QXmlStreamReader reader(xml);
  while (!reader.atEnd()) {
    if (reader.readNext() == QXmlStreamReader::StartElement && names.contains(reader.name().toString()))
      texts << plain(reader.readElementText(QXmlStreamReader::IncludeChildElements));
  }
}

// The texts of the program's code and forms (tests left out).
QStringList programTexts() {
  QStringList texts;
  for (const QString& top : {kSources + "/sources/src", kSources + "/common"}) {
    QDirIterator it(top, {"*.cpp", "*.h", "*.ui"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      if (path.contains("_test.") || path.contains("/testing/")) continue;
      if (path.endsWith(".ui"))
        addElements(readAll(path), {"string"}, texts);
      else
        addLiterals(readAll(path), texts);
    }
  }
  return texts;
}

QStringList frenchTexts() {
  QStringList texts;
  addElements(readAll(kSources + "/sources/src/interface/resources/translations/fr.ts"),
              {"translation", "numerusform"}, texts);
  return texts;
}

// Whether `piece` can be read inside the text once its placeholders are
// filled in, with at least a few of its characters the text's own: a piece
// that a placeholder alone would cover says nothing of the text.
bool readsIn(const QString& piece, const QString& text) {
  static const QRegularExpression placeholder("%L?(?:\\d{1,2}|n)");
  if (!text.contains(placeholder)) return text.contains(piece);
  // The text as literal characters and wildcards (-1).
  std::vector<int> tokens;
  int at = 0;
  for (auto it = placeholder.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch found = it.next();
    for (int i = at; i < found.capturedStart(); ++i) tokens.push_back(text[i].unicode());
    tokens.push_back(-1);
    at = found.capturedEnd();
  }
  for (int i = at; i < text.size(); ++i) tokens.push_back(text[i].unicode());
  const int need = std::min(int(piece.size()), 6);
  const int m = int(piece.size()), n = int(tokens.size());
  // own[i][j]: most characters of the text matched so far with piece[0, i)
  // read and the text at token j; -1 where that cannot be.
  std::vector<std::vector<int>> own(std::size_t(m + 1), std::vector<int>(std::size_t(n + 1), -1));
  for (int j = 0; j <= n; ++j) own[0][std::size_t(j)] = 0;
  for (int i = 0; i <= m; ++i) {
    for (int j = 0; j <= n; ++j) {
      const int k = own[std::size_t(i)][std::size_t(j)];
      if (k < 0) continue;
      if (i == m) {
        if (k >= need) return true;
        continue;
      }
      if (j == n) continue;
      int& next = own[std::size_t(i + 1)][std::size_t(j + (tokens[std::size_t(j)] < 0 ? 0 : 1))];
      if (tokens[std::size_t(j)] < 0) {
        next = std::max(next, k);
        int& skip = own[std::size_t(i)][std::size_t(j + 1)];
        skip = std::max(skip, k);
      } else if (tokens[std::size_t(j)] == piece[i].unicode()) {
        next = std::max(next, k + 1);
      }
    }
  }
  return false;
}

// The pieces of the manual's quotes that the program does not show.
QStringList unknownQuotes(const QString& manual, const QRegularExpression& quote, const QStringList& texts) {
  QStringList unknown;
  for (auto it = quote.globalMatch(readAll(manual)); it.hasNext();) {
    const QRegularExpressionMatch found = it.next();
    const QString quoted = found.captured(1).isEmpty() ? found.captured(2) : found.captured(1);
    for (QString piece : quoted.split(QRegularExpression("…|\\.\\.\\."))) {
      piece = plain(piece).remove(QRegularExpression("^[ .,:]+|[ .,:]+$"));
      if (piece.size() < 4 || kBuiltNames.contains(piece)) continue;
      if (std::none_of(texts.begin(), texts.end(), [&](const QString& text) { return readsIn(piece, text); }))
        unknown << piece;
    }
  }
  unknown.removeDuplicates();
  return unknown;
}

TEST(ManualQuotes, PlaceholdersStandForAnyTextButNotForTheWholeQuote) {
  EXPECT_TRUE(readsIn("Reconstructed from: Projections with scatter", "Reconstructed from: %1"));
  EXPECT_TRUE(readsIn("Thank you for installing Pelorix version 1.4.12",
                      "# Thank you for installing %1 version %2 &nbsp;"));
  EXPECT_TRUE(readsIn("already exists", "A project named %1 in %2 already exists."));
  EXPECT_FALSE(readsIn("Projections with scatter", "Reconstructed from: %1")) << "the placeholder alone";
  EXPECT_FALSE(readsIn("is a back up file", " is a backup file. Do you want to load this autosave?"));
}

TEST(ManualQuotes, TheEnglishManualQuotesTextsTheProgramShows) {
  const QStringList unknown = unknownQuotes(kManuals + "/Documentation_en.md",
                                            QRegularExpression("\"([^\"\\n]+)\""), programTexts());
  EXPECT_TRUE(unknown.isEmpty()) << "quoted, but not shown by the program:\n" << qPrintable(unknown.join("\n"));
}

TEST(ManualQuotes, TheFrenchManualQuotesTextsTheProgramShows) {
  const QStringList unknown = unknownQuotes(kManuals + "/Documentation_fr.md",
                                            QRegularExpression("«\\s*([^»\\n]+?)\\s*»|\"([^\"\\n]+)\""),
                                            frenchTexts() + programTexts());
  EXPECT_TRUE(unknown.isEmpty()) << "quoted, but not shown by the program:\n" << qPrintable(unknown.join("\n"));
}

}  // namespace
