#pragma once
// The user's name as the log server files it: each user's logs go into a
// folder of that name on the server.

#include <QString>

// The first non-empty of: the variable USER, the variable USERNAME, the name
// of the home folder, "AnonymousUser".
QString getCurrentUserName();

// Replaces each accented letter and ligature of a fixed table of 69 by its
// plain ASCII form ("é" -> "e", "Œ" -> "OE"); other characters are copied.
QString replaceAccentedCharacters(const QString& text);

// The user's folder on the log server: getCurrentUserName with blanks turned
// into "_" and accents replaced; then every character but ASCII letters,
// digits, "_" and "-" becomes "_", so that the folder is one plain path
// component ("/" and "." included); "AnonymousUser" when nothing is left.
QString logServerUserFolder();
