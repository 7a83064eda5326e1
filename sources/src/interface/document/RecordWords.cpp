/*
 * Turns the English sentences of the records into the user's language by trying a table of
 * whole-text patterns and putting the captured pieces into a translated sentence. The first form
 * that fits decides, so the order of a table matters where two forms fit one text. Phrases nest:
 * series() passes the reason inside its text to reason(), which passes a kind of input to
 * inputKind() and what is wrong with a record to unread(). Each table is built at the first call
 * of its function and kept, while tr() runs at each match, so a catalogue installed later still
 * takes effect.
 */
#include "interface/document/RecordWords.h"

#include <QRegularExpression>

#include <functional>
#include <vector>

// The source texts are the English forms the records' code writes (the
// console's words): a program without a catalogue says what the console says.

namespace {

using Captured = QRegularExpressionMatch;

// One form of an English text: the whole text matches, and the captured
// pieces (file names, numbers, nested phrases) go into its translation.
struct Form {
  // Matched against the English text, so a change to the wording where a record's text is written
  // needs the same change here, or the text falls through untranslated.
  QRegularExpression pattern;
  std::function<QString(const Captured&)> words;
};

// The anchors make a form fit the whole text, not a part: "Projections without scatter" does not
// take a longer sentence that merely begins so. Brackets that belong to the text must be escaped
// in the pattern.
Form form(const char* pattern, std::function<QString(const Captured&)> words) {
  return {QRegularExpression(QString("^") + pattern + "$"), std::move(words)};
}

QString inWords(const std::vector<Form>& forms, const std::string& english) {
  const QString text = QString::fromStdString(english);
  // Stops at the first fit; later forms are not tried, even if they would fit more closely.
  for (const Form& f : forms)
    if (const Captured found = f.pattern.match(text); found.hasMatch()) return f.words(found);
  return text;
}

}  // namespace

// Plain words without captures. reason() calls this for the kind inside its sentence; a kind not
// in the table stays English within the translated sentence.
QString RecordWords::inputKind(const std::string& english) {
  // The kinds' own words (kvr::inputs), which records on disk keep.
  static const std::vector<Form> forms = {
      form("radiographs", [](const Captured&) { return tr("radiographs"); }),
      form("reference images", [](const Captured&) { return tr("reference images"); }),
      form("dark images", [](const Captured&) { return tr("dark images"); }),
      form("scatter images", [](const Captured&) { return tr("scatter images"); }),
      form("meshes", [](const Captured&) { return tr("meshes"); }),
  };
  return inWords(forms, english);
}

QString RecordWords::unread(const std::string& english) {
  // The system's own reasons (strerror) stay as the system gives them.
  static const std::vector<Form> forms = {
      form("cannot be read", [](const Captured&) { return tr("cannot be read"); }),
      form("is too large to be a record \\((\\d+) MB, more than any run's record takes\\)",
           [](const Captured& c) {
             // The number goes in as the digits captured, so 12 stays "12" in any language,
             // without a locale's grouping.
             return tr("is too large to be a record (%1 MB, more than any run's record takes)").arg(c.captured(1));
           }),
      form("is a folder, not a file", [](const Captured&) { return tr("is a folder, not a file"); }),
      form("is a named pipe \\(FIFO\\), not a regular file",
           [](const Captured&) { return tr("is a named pipe (FIFO), not a regular file"); }),
      form("is a device, not a regular file", [](const Captured&) { return tr("is a device, not a regular file"); }),
      form("is a socket, not a regular file", [](const Captured&) { return tr("is a socket, not a regular file"); }),
      form("is not a regular file", [](const Captured&) { return tr("is not a regular file"); }),
      form("is a link that leads round in a loop of links",
           [](const Captured&) { return tr("is a link that leads round in a loop of links"); }),
      form("is a link to (.+), which does not exist",
           [](const Captured& c) { return tr("is a link to %1, which does not exist").arg(c.captured(1)); }),
      form("is a link to (.+), which leads to no file",
           [](const Captured& c) { return tr("is a link to %1, which leads to no file").arg(c.captured(1)); }),
      form("cannot be opened: (.+)", [](const Captured& c) { return tr("cannot be opened: %1").arg(c.captured(1)); }),
  };
  return inWords(forms, english);
}

QString RecordWords::reason(const std::string& english) {
  static const std::vector<Form> forms = {
      form("no record of what it was made from",
           [](const Captured&) { return tr("no record of what it was made from"); }),
      form("its record (\\S+) (.+)",
           [](const Captured& c) {
             return tr("its record %1 %2").arg(c.captured(1), unread(c.captured(2).toStdString()));
           }),
      form("made without the setting (.+)",
           [](const Captured& c) { return tr("made without the setting %1").arg(c.captured(1)); }),
      form("made with other settings: (\\S+) changed",
           [](const Captured& c) { return tr("made with other settings: %1 changed").arg(c.captured(1)); }),
      form("made with other settings: (\\S+) (.*), now (.*)",
           [](const Captured& c) {
             // "made with other settings: apodization 1, now 2" gives "apodization", "1" and "2".
             // Both values may be empty, hence (.*) and not (.+). Giving arg() all pieces in one
             // call keeps a "%2" inside a value as text; chained calls would fill it with the next
             // piece.
             return tr("made with other settings: %1 %2, now %3").arg(c.captured(1), c.captured(2), c.captured(3));
           }),
      form("made from other (.+?): (\\d+) then, (\\d+) now",
           [](const Captured& c) {
             // "made from other radiographs: 2 then, 1 now" gives the kind "radiographs" and the
             // counts 2 and 1. Only the kind is translated again.
             return tr("made from other %1: %2 then, %3 now")
                 .arg(inputKind(c.captured(1).toStdString()), c.captured(2), c.captured(3));
           }),
      form("made from other (.+?): (.+) was not among them",
           [](const Captured& c) {
             return tr("made from other %1: %2 was not among them")
                 .arg(inputKind(c.captured(1).toStdString()), c.captured(2));
           }),
      form("made from other (.+?): (.+) has changed",
           [](const Captured& c) {
             // The kind is captured by the shortest match, so a file name may itself hold a colon:
             // in "radiographs: a: b has changed" the file is "a: b". A greedy capture would take
             // "radiographs: a" as the kind, which inputKind() does not know.
             return tr("made from other %1: %2 has changed").arg(inputKind(c.captured(1).toStdString()), c.captured(2));
           }),
      form("made from other (.+?): (.+) is gone",
           [](const Captured& c) {
             // Must stay above the bare "(.+) is gone" form, which fits this text too and would
             // keep "made from other radiographs: " in English as part of the name.
             return tr("made from other %1: %2 is gone").arg(inputKind(c.captured(1).toStdString()), c.captured(2));
           }),
      form("its record does not list (.+)",
           [](const Captured& c) { return tr("its record does not list %1").arg(c.captured(1)); }),
      form("(.+) has changed since it was made",
           [](const Captured& c) { return tr("%1 has changed since it was made").arg(c.captured(1)); }),
      form("(.+) is gone", [](const Captured& c) { return tr("%1 is gone").arg(c.captured(1)); }),
      form("the projections folder (.+) cannot be read: (.+)",
           [](const Captured& c) {
             return tr("the projections folder %1 cannot be read: %2").arg(c.captured(1), c.captured(2));
           }),
      form("the projections cannot be listed: (.+)",
           [](const Captured& c) { return tr("the projections cannot be listed: %1").arg(c.captured(1)); }),
  };
  return inWords(forms, english);
}

QString RecordWords::series(const std::string& english) {
  // The "not taken" form must come before the general "scatter merge (.+)", which fits its text as
  // well and would pass "not taken, ..." to reason(), where no form fits it.
  static const std::vector<Form> forms = {
      form("Projections with scatter \\((\\d+) merged images\\)",
           [](const Captured& c) { return tr("Projections with scatter (%1 merged images)").arg(c.captured(1)); }),
      form("Projections without scatter: scatter merge not taken, (.+)",
           [](const Captured& c) {
             return tr("Projections without scatter: scatter merge not taken, %1")
                 .arg(reason(c.captured(1).toStdString()));
           }),
      form("Projections without scatter: the scatter merge is incomplete \\((\\d+) of (\\d+) merged images\\)",
           [](const Captured& c) {
             return tr("Projections without scatter: the scatter merge is incomplete (%1 of %2 merged images)")
                 .arg(c.captured(1), c.captured(2));
           }),
      form("Projections without scatter: scatter merge (.+)",
           [](const Captured& c) {
             // Two levels deep: "... scatter merge made from other radiographs: proj_0003.tif has
             // changed" leaves "made from other radiographs: proj_0003.tif has changed" for
             // reason(), which in turn has "radiographs" translated and keeps the file name.
             return tr("Projections without scatter: scatter merge %1").arg(reason(c.captured(1).toStdString()));
           }),
      form("Projections without scatter", [](const Captured&) { return tr("Projections without scatter"); }),
  };
  return inWords(forms, english);
}
