#pragma once
// The main window's rules for project files apart from the window: which
// names are project files, the autosave copy's name and the pruning of old
// copies, whether a file can be replaced, and the list of recent projects in
// the settings.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

#include "common/core/ScopedReplacement.h"

namespace projectfiles {

// The local time an autosave name is taken from: the current time unless a
// test put another clock in its place. GUI thread only.
using Clock = std::function<QDateTime()>;
Clock& clock();

// Puts a clock in place for its lifetime, then the previous one back.
using ScopedClock = kvr::ScopedReplacement<Clock, clock>;

// ".autosave_2024_3_7_9_5_0.vexa" for 7 March 2024 09:05:00: the numbers
// without leading zeros.
QString autosaveFileName(const QDateTime& localTime);

// Empty when the file name (not the folder part) ends in ".vexa", exactly;
// else the text of the "File error" box: the file name followed by ": no
// extension found." or ": invalid extension " and the extension.
QString projectFileNameError(const QString& path);

// Why the file at `path` cannot be a project file, in the user's language,
// when it is a folder, a named pipe, a device or a socket ("It is a named
// pipe (FIFO), not a regular file."): empty for a regular file (a link to one
// counts) or nothing. Opening a pipe would wait for a writer for ever, and
// reading a device never end.
QString notAProjectFile(const QString& path);
// Opens the file for reading, or for reading and writing (creating it empty
// when it is missing), and closes it, never waiting: a pipe put at the name
// is refused as notAProjectFile says. Empty when it could be opened, else
// why not (the system's reason: "Permission denied").
QString openWithoutWaiting(const QString& path, bool forWriting);

// Removes the oldest ".autosave_*.vexa" files of the folder (names beginning
// with a dot included) until `keep` remain, by the date in their names; logs
// each removal and each failure. The file named `spare` (a path, when it is
// one of them) is never removed and counts among those kept.
void pruneAutosaveFiles(const QString& folder, int keep = 3, const QString& spare = {});

// Why the project cannot be saved at `path` although it is its file: what
// stands there is no regular file (a named pipe, a device, a socket, a
// folder, or a link to one of them), which a save must neither write into (a
// pipe would hold the window until someone reads it, a device would keep
// nothing) nor replace, or a link that leads to no file (its disk gone, a
// loop), which a save would replace by a file of its own: "<path> is a named
// pipe (FIFO), not a regular file: the project was not saved", a link named
// with where it leads. Empty for a regular file, a link to one (written
// through) or nothing (made). Never opens it.
QString saveRefusal(const QString& path);

// Whether the file can be written through a temporary file renamed over it:
// the file, when it exists, is writable, and its folder takes new files.
bool canReplaceFile(const QString& path);
// Why it cannot, as the system says it ("Permission denied", "No such file
// or directory"...); empty when it can.
QString replaceFailure(const QString& path);
// Why a project that opens cannot be saved in place (an installed example, a
// colleague's project): its folder takes no new file (a save writes a
// temporary file there and renames it over the project file), or the file
// itself is there, readable and not writable (its mode, an immutable flag).
enum class ReadOnly { No, Folder, File };
ReadOnly readOnlyProject(const QString& projectFile);

// The array "RecentlyOpened" of the settings (key "FileName" of each element), in order.
QStringList recentProjects();
void setRecentProjects(const QStringList& files);

}  // namespace projectfiles
