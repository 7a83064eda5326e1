#!/usr/bin/env python3
"""Checks that every call of the two programs that removes a file, or loses
what a file held, takes one of the rules.

Removal: sources/src/runs/Removal.cpp (runs::removeVouched) removes a file
only when a record of this project vouches for it, it is still the file
recorded, and it lies directly in one of the project's folders, no link
followed inside. Writing: common/image/AtomicFile.h writes a file whole under
a temporary name and renames it onto its name, refusing a pipe, a socket or
a device there; common/core/RegularFile.h (openRegularFileForWriting) writes
into a regular file in place, never through a link. Every other call in the
programs' code that removes a file, puts another file in its place, empties
it or writes over it is listed below: either it is a rule's own, or it is one
of the few exceptions with the reason it may do what it does. Each exception
says how many calls it covers: a call beyond them fails the check, so a new
door through which files could go is seen the day it is written, and an
exception that covers fewer calls than it says fails it too.

What counts:
  - removing: fs::remove, remove_all, unlink, unlinkat, rmdir, std::remove or
    ::remove of a path (one argument, not the algorithm), QFile::remove, an
    object's remove() without arguments (a QFile's own), QDir(...).remove
    and the remove of a QDir the source declares, moveToTrash,
    removeRecursively, rmpath;
  - replacing: a rename (fs::rename, QFile::rename, std::rename, renameat, an
    object's rename); a copy that overwrites (overwrite_if_exists,
    overwrite_existing, update_existing); a QSaveFile, whose commit renames over its file;
  - emptying or writing over: an output stream that truncates (std::ofstream
    without std::ios::app, an fstream with trunc, a stream opened later),
    fopen with "w", a QFile opened WriteOnly without Append or with Truncate,
    open(2) with O_TRUNC, creat, libtiff's open with "w", a picture saved
    over a path (QImage::save), resize_file, QFile::resize and truncate of a
    path, ftruncate of a descriptor (whatever the open's flags: a file opened
    to append, then emptied, loses what it held); a stream
    opened in and out, fopen with "r+", open(2) for writing without O_APPEND
    or O_EXCL, a QFile opened ReadWrite: these write over what the file
    held, in place; an open(2), fopen or libtiff open whose flags or mode are
    not written out in the call: the check cannot tell what it does;
  - writing by a temporary name: an AtomicFile's temporary() taken for
    anything (opened, handed on), when what stands at that name may be
    another's since it was made: its writer writes through descriptor();
    and a temporary name made by hand (a literal ending ".part");
  - appending by a name: an output stream with std::ios::app, fopen with
    "a", open(2) with O_APPEND (without O_EXCL), a QFile opened Append:
    whatever stands at the name, a link or another's file, is written into;
  - other libraries' writers by a name: a QImageWriter made with a file name
    or given one (setFileName), a VTK writer's SetFileName (SetFilePrefix,
    SetFilePattern), save_string_file of the file-system library, Boost.Log's
    file sink (keywords::file_name, add_file_log); a QFile opened with a
    mode the check cannot read (held in a variable, made by a call); such
    an object declared in the source, or a data member (name_) declared so
    in any file of the tree;
  - another program, which may remove or write anything: system, popen,
    the exec family, posix_spawn, a QProcess made or QProcess::startDetached
    and execute.
The file-system library counts under any name a source gives it (namespace
bfs = boost::filesystem) and for any name it brings in (using
boost::filesystem::remove;), a stream under any alias of its type (using Out
= std::ofstream;), wide streams (std::wofstream) as the others, and a macro's body as any code.
Creating a file that must not exist (O_EXCL, QIODevice::NewOnly) loses nothing and is not looked at.

Comments and string literals are not read (a short mode string, "w", "r+b",
is). What is program code: tools/checks/sources.py.

Usage: removal_rules.py [repository root]. Prints one line per call outside
the rules and per exception whose count is off, and exits with 1 when there
is any.
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import include_rules  # noqa: E402  (its report of a check)
import sources  # noqa: E402

REMOVES = 'removes a file'
REPLACES = 'replaces a file'
EMPTIES = 'empties a file when opened'
OVERWRITES = 'writes over a file in place'
UNREAD = 'opens a file with flags or a mode the check cannot read'
APPENDS = 'appends to a file by its name, writing into whatever stands there'
RUNS = 'runs another program, which may remove or write over any file'
WRITES_BY_NAME = "writes a file by its name through another library's writer"
HAND_MADE = 'makes a temporary name by hand, which another writer or a link may already hold'
LATER = 'makes an output stream opened later, which empties its file unless it appends'

# (file, a part of the call's line as written, how many calls it covers, why
# they may do what they do). The rules' own calls come first.
ALLOWED = [
    ('sources/src/runs/Removal.cpp', 'fs::remove(file.file', 1,
     'the rule itself: removeVouched deletes what a record of this project vouches for, still the file listed'),
    ('common/image/AtomicFile.cpp', 'fs::rename(temporary_, target_', 1,
     "a file written whole: the writer's own temporary copy renamed over the file its writer replaces, "
     "whose own rule (a run's question, a save) decided that it may"),
    ('common/image/AtomicFile.cpp', 'fs::remove(temporary_', 1,
     "the writer's own temporary copy, of a write abandoned"),
    ('common/image/AtomicFile.cpp', 'return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags)', 1,
     "a file written whole, renamed onto its name only while the name holds what its writer found there: "
     "taken only while free (RENAME_NOREPLACE), or exchanged with the file vouched for and put back otherwise "
     "(RENAME_EXCHANGE); the system call itself where the C library lacks the function"),
    ('common/image/AtomicFile.cpp', '::unlink(temporary_.c_str())', 1,
     "the file the exchange took off the name, once seen to be the very file its writer vouched for "
     "(its device and inode) and so replaced"),
    ('common/core/RegularFile.cpp', 'const int fd = ::open(path.c_str(), flags, 0666)', 1,
     'the writer in place (openRegularFileForWriting): a regular file at the name, never through a link'),
    ('common/core/AbruptEnd.cpp', '::unlink(path.c_str())', 1,
     "a run's own temporary files (.part), registered by their writers, removed when the process is ended"),
    ('sources/src/interface/shell/ProjectFiles.cpp', 'QFile::remove(path)', 1,
     'autosave copies of the project past the kept number, oldest first'),
    ('common/image/MadeFrom.cpp', 'fs::remove(record', 1,
     'a record removed by its writer before the file it describes is written again, or with that file '
     'when the new record cannot be written'),
    ('common/image/MadeFrom.cpp', 'if (FileIdentity::of(file.path) == file) fs::remove(file.path', 1,
     'a made file its writer has just renamed into place, whose record cannot be written: only while it is '
     'still the very file written (its identity taken after the rename), never a file put there since'),
    ('common/image/MadeFrom.cpp', 'const int fd = ::open(record.c_str(), O_WRONLY | O_NOFOLLOW', 1,
     "a record of this program's own, rewritten in place when it is a regular file of this user's "
     "(never through a link) and holds room for the new text"),
    ('common/image/TiffOpen.cpp', 'TIFFOpen(path.c_str(), mode)', 1,
     "the one opener of TIFF files by name: readers pass \"r\"; the writer opens its AtomicFile's descriptor"),
    ('common/image/TiffOpen.cpp', 'TIFFOpenExt(path.c_str(), mode', 1,
     "the one opener of TIFF files by name: readers pass \"r\"; the writer opens its AtomicFile's descriptor"),
    ('common/core/RegularFile.cpp', "how == WriteAt::emptied && ::ftruncate(fd, 0)", 1,
     'the writer in place, emptying the regular file it opened when its caller asks for an emptied file'),
    ('common/core/FolderLock.cpp', 'const bool written = ::ftruncate(fd, 0)', 1,
     "the lock's own file, emptied before the holder's name is written into it"),
    ('common/image/MadeFrom.cpp', '::ftruncate(fd, off_t(text.size()))', 1,
     "a record of this program's own, cut to the new text it was rewritten with in place (listed above)"),
    ('sources/src/reconstruction/RawFloatFile.cpp', '::ftruncate(', 1,
     "the reconstruction's own intermediate file, given its size through the descriptor it was made with"),
    ('common/core/FolderLock.cpp', 'const int unlinked = ::unlink(path_.c_str())', 1,
     "whatever stands at the name of the lock's own file (a link, a pipe, another user's file): "
     "replaced by the lock's file, never written through"),
    ('common/core/FolderLock.cpp', 'nameIsFile(path_.c_str(), nameDevice_, nameInode_)) ::unlink(path_.c_str())', 1,
     'the lock file, removed by the lock that made it while the name still stands for the file it wrote'),
    ('common/core/FolderLock.cpp', 'const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW', 1,
     "the lock's own file, opened never through a link, its content the holder's name"),
    ('common/core/FolderLock.cpp', 'fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | exclusive', 1,
     "the lock's own file, made never through a link, exclusively unless taken over from a dead holder"),
    ('sources/src/interface/app/CrashDump.cpp', 'fs::remove(c->moduleMapPath', 1,
     "this program run's own crash-dump files, in the program's log folder"),
    ('sources/src/interface/app/CrashDump.cpp', 'fs::remove(c->dumpPath', 1,
     "this program run's own crash-dump file, never written"),
    ('sources/src/interface/app/CrashDumpProcessing.cpp', 'fs::rename(dump, tmp', 1,
     "an earlier run's crash dump, taken aside in the program's log folder to be merged into the log"),
    ('sources/src/interface/app/CrashDumpProcessing.cpp', 'fs::remove(moduleMap', 1,
     "an earlier run's crash-dump files, once merged into the log"),
    ('sources/src/interface/app/CrashDumpProcessing.cpp', 'fs::remove(tmp', 1,
     "an earlier run's crash-dump file, once merged into the log"),
    ('sources/src/interface/app/ModuleMap.cpp', 'boost::filesystem::ofstream out(file', 1,
     "this program run's own map of loaded libraries, written at start beside its crash dump in the log folder"),
    ('sources/src/interface/logs/LogSendingDialog.cpp', 'boost::filesystem::rename(source.toStdString()', 1,
     "the program's own log files, moved into its folder of logs sent once uploaded"),
    ('sources/src/world/records/DataBase.cpp', 'fs::remove(fileOf(name))', 1,
     "a user's own catalogue entry, in the user's catalogue folder, deleted at the user's request"),
    ('sources/src/interface/shell/MainWindowProjectFiles.cpp', 'QFile::remove(absolute)', 1,
     'the empty project file this check created a moment before for a name it then refused'),
    ('sources/src/interface/shell/MainWindowProject.cpp', 'fs::remove(data, unreadable)', 1,
     'the data folder the open made a moment before, when the project file is refused: '
     'fs::remove takes only an empty folder'),
    ('sources/src/interface/shell/ProjectFiles.cpp', 'QSaveFile probe(path)', 1,
     'a probe whether the project file can be replaced: it is never committed'),
    ('sources/src/interface/shell/ProjectFiles.cpp', 'probe.open(QIODevice::WriteOnly)', 1,
     'the probe opens its own temporary file, never the project file'),
    ('sources/src/interface/shell/ProjectFiles.cpp', 'const int fd = ::open(QFile::encodeName(path)', 1,
     'a project file opened to be checked: for writing it is created when missing, never emptied nor written'),
    ('sources/src/interface/worldWidget/ScintillatorWidget.cpp', 'choice_.remove()', 1,
     "the catalogue entry the user deletes, through DataBase's own removal listed above"),
    ('sources/src/interface/worldWidget/LensWidget.cpp', 'choice_.remove()', 1,
     "the catalogue entry the user deletes, through DataBase's own removal listed above"),
    ('sources/src/interface/worldWidget/CameraWidget.cpp', 'choice_.remove()', 1,
     "the catalogue entry the user deletes, through DataBase's own removal listed above"),
    ('sources/src/cmd/CmdMain.cpp', '::open("/dev/null"', 1,
     'the null device, put where the standard streams are closed'),
    ('common/sanitizer/SanitizedProgram.cpp', 'std::fopen(file, "w")', 1,
     'the file a test names for the end of a program of a sanitizer build, built there only'),
    ('common/image/AtomicFile.cpp', '".part"', 1,
     "the atomic writer's own temporary name (this process's mark and a counter), which its writer makes "
     "with O_EXCL and never through a link: a name already taken is passed over"),
    ('sources/src/interface/app/CrashDumpProcessing.cpp', 'fs::ofstream out(log, std::ios::binary | std::ios::app)', 1,
     "an earlier run's own log in the program's log folder, the trace of its crash appended to it"),
    ('sources/src/interface/app/LogSinks.cpp', 'fs::ofstream(logsFolder / (stem + ".log"), std::ios_base::app)', 1,
     "this run's log in the program's log folder, under a stem picked free at start, made before its sink"),
    ('sources/src/interface/app/LogSinks.cpp', 'keywords::file_name = logsFolder', 1,
     "this run's log, appended to by Boost.Log's file sink in the program's log folder"),
    ('sources/src/interface/app/MaintenanceTool.cpp', 'QProcess process', 1,
     "the installer's maintenance tool, run by its absolute path to look for an update"),
    ('sources/src/interface/app/MaintenanceTool.cpp', 'QProcess::startDetached(', 1,
     "the installer's maintenance tool, run by its absolute path to apply an update the user asked for"),
    ('sources/src/interface/app/StackNames.cpp', 'posix_spawnp(', 1,
     'addr2line, which reads the libraries of a crash trace and writes only to the pipe it is given'),
]

# A mode string of fopen or libtiff, kept when the rest of the strings go.
MODE_STRING = re.compile(r'"[rwa][a-zA-Z0-9+]{0,5}"')
IOS = re.compile(r'\b(?:std::)?ios(?:_base)?::(\w+)')
QT_MODE = re.compile(r'\b(?:QIODevice|QIODeviceBase|QFile)::(\w+)')
WORD = re.compile(r'[A-Za-z_]\w*')


def literal_flags(flags):
    """The O_ flags of an open(2) call when written out, else None."""
    if not re.fullmatch(r'[\sA-Z0-9_|()]*', flags) or 'O_' not in flags:
        return None
    return set(re.findall(r'\bO_\w+', flags))


def open2(call, at):
    """What an open(2), openat or creat call does to the file."""
    args = sources.arguments(call)
    if call.lstrip(':').startswith('creat'):
        return EMPTIES if len(args) == 2 else None
    if len(args) <= at:
        return None  # a declaration, or a function of another name's
    flags = literal_flags(args[at])
    if flags is None:
        return UNREAD
    if 'O_TRUNC' in flags:
        return EMPTIES
    if flags & {'O_EXCL', 'O_TMPFILE'}:
        return None
    if 'O_APPEND' in flags:
        return APPENDS
    return OVERWRITES if flags & {'O_WRONLY', 'O_RDWR'} else None


def mode_of_string(mode):
    """What an fopen or libtiff mode does, from the mode strings it holds; None for a read."""
    strings = MODE_STRING.findall(mode)
    rest = WORD.findall(re.sub(r'"[^"]*"', ' ', mode))
    if any('w' in s for s in strings):
        return EMPTIES
    if rest or not strings:
        return UNREAD
    if any(s.startswith('"a') for s in strings):
        return APPENDS
    return OVERWRITES if any('+' in s for s in strings) else None


def fopen(call):
    args = sources.arguments(call)
    return mode_of_string(args[1]) if len(args) >= 2 else None


def tiff_open(call):
    args = sources.arguments(call)
    if len(args) < 2:
        return None
    said = mode_of_string(args[1])
    return OVERWRITES if said == APPENDS else said  # libtiff's "a" writes a directory into the file


def stream_mode(kind, mode):
    """What a stream of that kind (ofstream, fstream, or None for a stream
    opened later) opened with that mode text does to its file."""
    tokens = set(IOS.findall(mode))
    unread = [w for w in WORD.findall(IOS.sub('', mode)) if w != 'std']
    if 'trunc' in tokens:
        return EMPTIES
    if 'app' in tokens:
        return APPENDS
    if unread:
        return UNREAD
    if kind == 'fstream':
        if not mode.strip() or {'in', 'out'} <= tokens:
            return OVERWRITES
        return EMPTIES if 'out' in tokens else None
    if 'in' in tokens:
        return OVERWRITES if ('out' in tokens or kind == 'ofstream') else None
    return EMPTIES


def stream(code, m, kind):
    """An output stream of that kind made at the match: what it does, or None when it is no stream made here."""
    made = sources.construction(code, m.end())
    if made is None:
        return None
    if not made:
        return LATER
    return stream_mode(kind, made[1] if len(made) > 1 else '')


def member_open(call, qfile=False):
    """A stream's or a QFile's open(...) with its mode written out; with
    `qfile` (the object is a QFile), also one whose mode the check cannot read."""
    args = sources.arguments(call)
    mode = ' '.join(args)
    if IOS.search(mode):
        return stream_mode(None, args[1] if len(args) > 1 else '')
    qt = set(QT_MODE.findall(mode))
    if qfile and args and [w for w in WORD.findall(QT_MODE.sub('', mode)) if w not in ('QIODevice', 'QFile')]:
        return UNREAD  # file.open(mode): a mode held in a variable, or made by a call
    if 'NewOnly' in qt:
        return None
    if 'Truncate' in qt:
        return EMPTIES
    if 'Append' in qt:
        return APPENDS
    if 'WriteOnly' in qt and not qt & {'ReadOnly', 'ReadWrite'}:
        return EMPTIES
    if 'ReadWrite' in qt:
        return OVERWRITES
    return None


def arguments_are(count):
    return lambda call: REMOVES if len(sources.arguments(call)) == count else None


def calls(fs):
    """(pattern, what the call does: a text, or a function of the call's text that says it or None)."""
    free = r'(?<![\w.>:])(?:std)?(?:::)?'
    return [
        (re.compile(fs + r'remove(?:_all)?\s*\('), REMOVES),
        (re.compile(r'(?<![\w.>:])(?:::)?(?:unlink|unlinkat|rmdir)\s*\('), REMOVES),
        (re.compile(free + r'remove\s*\('), arguments_are(1)),
        (re.compile(r'\bQFile::remove\s*\('), REMOVES),
        (re.compile(r'\.remove\s*\(\s*\)'), REMOVES),
        (re.compile(r'\bQDir\s*\([^;{}]*\)\s*\.remove\s*\('), REMOVES),
        (re.compile(r'\bmoveToTrash\s*\('), REMOVES),
        (re.compile(r'\.(?:removeRecursively|rmpath|rmdir)\s*\('), 'removes a folder'),
        (re.compile(fs + r'rename\s*\('), REPLACES),
        (re.compile(r'\bQ(?:File|Dir)::rename\s*\('), REPLACES),
        (re.compile(free + r'(?:rename|renameat2?)\s*\('), REPLACES),
        (re.compile(r'\.rename\s*\('), REPLACES),
        (re.compile(r'\bcopy_options?::(?:overwrite_(?:if_exists|existing)|update_existing)\b'), 'copies over a file'),
        (re.compile(r'\bQSaveFile\s*(?:\w+\s*)?[({]|\bQSaveFile\s+\w+\s*;|\bQSaveFile\s*>\s*\('),
         'replaces a file when committed'),
        (re.compile(r'(?<![\w.>:])(?:::)?(?:open|open64|creat)\s*\('), lambda call: open2(call, 1)),
        (re.compile(r'(?<![\w.>:])(?:::)?openat\s*\('), lambda call: open2(call, 2)),
        (re.compile(r'(?<![\w.>])(?:std::)?(?:fopen|fopen64|freopen)\s*\('), fopen),
        (re.compile(r'\b(?:TIFFOpen|TIFFOpenExt|openTiff)\s*\('), tiff_open),
        (re.compile(r'(?:\.|->)open\s*\('), member_open),
        (re.compile(r'(?:\.|->)save\s*\(\s*[^\s)&]'), 'writes a picture over a file'),  # not into a device: &buffer
        (re.compile(r'\bresize_file\s*\(|(?<![\w.>:])(?:::)?truncate\s*\(|\bQFile::resize\s*\('),
         "changes a file's length by its name"),
        (re.compile(r'(?<![\w.>:])(?:::)?ftruncate(?:64)?\s*\('),
         "changes a file's length through its descriptor (opened to append or not)"),
        (re.compile(r'(?:\.|->)temporary\s*\(\s*\)'),
         "takes an atomic file's temporary name, which only its descriptor may reach"),
        # Other libraries' writers by a name: a whole text, a log's file.
        (re.compile(fs + r'save_string_file\s*\('), EMPTIES),
        (re.compile(r'\bkeywords::(?:file_name|target_file_name)\s*='), WRITES_BY_NAME),
        (re.compile(r'\b(?:add_file_log)\s*\('), WRITES_BY_NAME),
        # Another program, which may do anything to any file: system("rm ..."), a QProcess, exec...
        (re.compile(r'(?<![\w.>:])(?:std)?(?:::)?(?:system|popen|exec(?:l|lp|le|v|vp|vpe|ve)|fexecve|execveat'
                    r'|posix_spawnp?)\s*\('), RUNS),
        (re.compile(r'\bQProcess::(?:startDetached|execute)\s*\('), RUNS),
        # A temporary name made by hand: "<name>.part" may be another writer's.
        (re.compile(r'"[^"\n]*\.part"'), HAND_MADE),
    ]


QDIR = re.compile(r'\bQDir\s*[&*]?\s*(\w+)\s*[({;=,)]')
# Objects the source declares of a type whose open() or file name decides a write.
QFILE = re.compile(r'\bQFile\s*(?:[&*]|>)?\s*(\w+)\s*[({;=,)]')
QIMAGEWRITER = re.compile(r'\bQImageWriter\s*(?:[&*]|>)?\s*(\w+)\s*[({;=,)]')
VTK_WRITER = re.compile(r'\bvtk\w*Writer\s*(?:[&*]|>)?\s*(\w+)\s*[({;=,)]'
                        r'|\b(\w+)\s*=\s*vtk\w*Writer::New\s*\(')
# A kept string literal: the mode strings, and a name ending ".part".
KEPT = re.compile(r'%s|"[^"\n]*\.part"' % MODE_STRING.pattern)


def members(texts):
    """The data members (names ending in '_') the texts declare as a QFile,
    and as a picture's or a VTK writer: a header's member is opened or
    given its file name in the class's source."""
    qfiles, writers = set(), set()
    for text in texts:
        code = sources.code_only(text)
        qfiles |= {name for name in QFILE.findall(code) if name.endswith('_')}
        writers |= {name for name in QIMAGEWRITER.findall(code) if name.endswith('_')}
        writers |= {a or b for a, b in VTK_WRITER.findall(code) if (a or b).endswith('_')}
    return qfiles, writers


def removals(text, aliases=(), streams=None, known=(set(), set())):
    """Each call of a source text that removes a file or loses what it held:
    (line number, what it does, the line). `aliases` are the names the tree
    gives the file-system library, `streams` those it gives a file stream
    type (sources.stream_aliases), the text's own when not given; `known`
    the members of the tree declared as QFiles and as writers (members())."""
    code = sources.without_preprocessor_lines(sources.code_only(text, keep=KEPT))
    fs = sources.filesystem_prefix_of(code, aliases)
    streams = sources.stream_aliases([text]) if streams is None else streams
    lines = text.split('\n')
    found = {}

    def add(at, what, call=True):
        if what and not (call and sources.declared_at(code, at)):
            number = sources.line_of(code, at)
            found.setdefault(at, (number, what, ' '.join(lines[number - 1].split())))

    qfiles = set(QFILE.findall(code)) | known[0]  # QFile file(path); file.open(mode);
    for pattern, what in calls(fs):
        for m in pattern.finditer(code):
            if what is member_open:
                owner = re.search(r'(\w+)\s*$', code[max(0, m.start() - 80):m.start()])
                add(m.start(), member_open(sources.call_at(code, m.start()), owner is not None and owner.group(1) in qfiles))
                continue
            add(m.start(), what(sources.call_at(code, m.start())) if callable(what) else what)
    for folder in set(QDIR.findall(code)):  # QDir dir(path); dir.remove(name);
        for m in re.finditer(r'(?<![\w.>:])%s\s*(?:\.|->)\s*remove\s*\(' % re.escape(folder), code):
            add(m.start(), REMOVES)
    for m in re.finditer(r'\bQImageWriter\b', code):  # QImageWriter writer(path); .write(image)
        made = sources.construction(code, m.end())
        if made and not made[0].startswith(('&', 'new ', 'nullptr')) and not re.search(r'[Dd]evice|[Bb]uffer', made[0]):
            add(m.start(), WRITES_BY_NAME, call=False)
    writers = set(QIMAGEWRITER.findall(code)) | {a or b for a, b in VTK_WRITER.findall(code)} | known[1]
    for writer in writers:  # writer.setFileName(path); writer->SetFileName(path);
        for m in re.finditer(r'(?<![\w.>:])%s\s*(?:\.|->)\s*(?:setFileName|SetFileName|SetFilePrefix|SetFilePattern)\s*\('
                             % re.escape(writer), code):
            add(m.start(), WRITES_BY_NAME)
    for m in re.finditer(r'\bvtk\w*Writer::New\s*\(\s*\)\s*->\s*SetFileName\s*\(', code):
        add(m.start(), WRITES_BY_NAME)
    for m in re.finditer(r'\bQProcess\b(?!\s*::)', code):  # QProcess process; new QProcess(this)
        if sources.construction(code, m.end()) is not None:
            add(m.start(), RUNS, call=False)
    for m, kind in sources.file_streams(code, ('ofstream', 'fstream'), streams):
        add(m.start(), stream(code, m, kind), call=False)
    return [found[at] for at in sorted(found)]


def violations(root, allowed=None):
    """Every call outside the rules and its exceptions, and every exception whose count is off, as messages."""
    allowed = ALLOWED if allowed is None else allowed
    files = [(path, sources.read(full)) for path, full in sources.program_code(root)]
    aliases = sources.filesystem_aliases(text for _, text in files)
    streams = sources.stream_aliases(text for _, text in files)
    known = members(text for _, text in files)
    findings = [sources.Finding(path, number, what, line)
                for path, text in files for number, what, line in removals(text, aliases, streams, known)]
    return sources.held_to_exceptions(
        findings, allowed,
        lambda f: '%s:%d: %s outside the rules (runs/Removal.h, common/image/AtomicFile.h): %s'
                  % (f.path, f.line, f.what, f.text))


def main(argv):
    return include_rules.run_check(argv, violations, 'call(s) outside the rules or exception(s) off their count',
                                   'every removal and every write over a file takes a rule or is a counted exception')


if __name__ == '__main__':
    sys.exit(main(sys.argv))
