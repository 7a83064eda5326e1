/*
 * Turns the user's name, as the environment gives it, into one plain ASCII folder name. The name
 * is looked up first, then its blanks, its accented letters and finally all other unwanted
 * characters are replaced, in that order. The table of accents is built at the first call and
 * shared by later ones.
 */
#include "UserName.h"

#include <QDir>
#include <QHash>
#include <QtGlobal>

namespace {

const QString kAnonymous = QStringLiteral("AnonymousUser");

// qgetenv gives an empty array for a variable that is not set, so unset and empty look the same to
// the caller.
QString environmentValue(const char* name) { return QString::fromUtf8(qgetenv(name)); }

// Letters of Latin-1 and Windows-1252 and their plain forms.
const QHash<QChar, QString>& accentTable() {
  // A local static is initialised once, even when several threads make the first call together;
  // after that the table is only read.
  static const QHash<QChar, QString> table = [] {
    struct Entry {
      char16_t letter;
      // A string and not a character, since a ligature becomes two letters.
      const char* plain;
    };
    static const Entry entries[] = {
        {u'\u0160', "S"},  {u'\u0152', "OE"}, {u'\u017D', "Z"},  {u'\u0161', "s"},  {u'\u0153', "oe"},
        {u'\u017E', "z"},  {u'\u0178', "Y"},  {u'\u00A5', "Y"},  {u'\u00B5', "u"},  {u'\u00C0', "A"},
        {u'\u00C1', "A"},  {u'\u00C2', "A"},  {u'\u00C3', "A"},  {u'\u00C4', "A"},  {u'\u00C5', "A"},
        {u'\u00C6', "AE"}, {u'\u00C7', "C"},  {u'\u00C8', "E"},  {u'\u00C9', "E"},  {u'\u00CA', "E"},
        {u'\u00CB', "E"},  {u'\u00CC', "I"},  {u'\u00CD', "I"},  {u'\u00CE', "I"},  {u'\u00CF', "I"},
        {u'\u00D0', "D"},  {u'\u00D1', "N"},  {u'\u00D2', "O"},  {u'\u00D3', "O"},  {u'\u00D4', "O"},
        {u'\u00D5', "O"},  {u'\u00D6', "O"},  {u'\u00D8', "O"},  {u'\u00D9', "U"},  {u'\u00DA', "U"},
        {u'\u00DB', "U"},  {u'\u00DC', "U"},  {u'\u00DD', "Y"},  {u'\u00DF', "s"},  {u'\u00E0', "a"},
        {u'\u00E1', "a"},  {u'\u00E2', "a"},  {u'\u00E3', "a"},  {u'\u00E4', "a"},  {u'\u00E5', "a"},
        {u'\u00E6', "ae"}, {u'\u00E7', "c"},  {u'\u00E8', "e"},  {u'\u00E9', "e"},  {u'\u00EA', "e"},
        {u'\u00EB', "e"},  {u'\u00EC', "i"},  {u'\u00ED', "i"},  {u'\u00EE', "i"},  {u'\u00EF', "i"},
        {u'\u00F0', "o"},  {u'\u00F1', "n"},  {u'\u00F2', "o"},  {u'\u00F3', "o"},  {u'\u00F4', "o"},
        {u'\u00F5', "o"},  {u'\u00F6', "o"},  {u'\u00F8', "o"},  {u'\u00F9', "u"},  {u'\u00FA', "u"},
        {u'\u00FB', "u"},  {u'\u00FC', "u"},  {u'\u00FD', "y"},  {u'\u00FF', "y"},
    };
    static_assert(sizeof(entries) / sizeof(entries[0]) == 69, "the table has 69 letters");
    QHash<QChar, QString> built;
    for (const Entry& entry : entries) built.insert(QChar(entry.letter), QString::fromLatin1(entry.plain));
    return built;
  }();
  return table;
}

bool isPlainNameCharacter(QChar c) {
  // Compares ASCII ranges because QChar::isLetter would also accept letters of other scripts.
  const ushort u = c.unicode();
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-';
}

}  // namespace

QString getCurrentUserName() {
  for (const char* variable : {"USER", "USERNAME"}) {
    const QString value = environmentValue(variable);
    if (!value.isEmpty()) return value;
  }
  // The root folder has no name of its own: for "/" dirName is empty and the anonymous name is
  // used.
  const QString home = QDir(QDir::homePath()).dirName();
  return home.isEmpty() ? kAnonymous : home;
}

QString replaceAccentedCharacters(const QString& text) {
  const QHash<QChar, QString>& table = accentTable();
  QString plain;
  // Only a first estimate; each ligature makes the result one character longer.
  plain.reserve(text.size());
  for (const QChar c : text) {
    const auto found = table.constFind(c);
    if (found != table.constEnd())
      plain += *found;
    else
      plain += c;
  }
  return plain;
}

QString logServerUserFolder() {
  // Accents have to go before the loop below, which would turn "é" into "_" instead of leaving an
  // "e".
  QString folder = replaceAccentedCharacters(getCurrentUserName().replace(' ', '_'));
  // Works on UTF-16 units, so a character outside the Basic Multilingual Plane becomes two
  // underscores.
  for (QChar& c : folder)
    if (!isPlainNameCharacter(c)) c = '_';
  return folder.isEmpty() ? kAnonymous : folder;
}
