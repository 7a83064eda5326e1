#!/usr/bin/env python3
"""Checks that files are opened for reading only by the readers the table lists.

The table of the readers of files a user names (sources/src/cmd/UserFileReaders.cpp)
names, in each row's `opens` list, the source files that open such a file;
one test gives every reader of it hostile files. Only those lists name
readers: a file the table merely includes is none. A reader's file is no
licence for every open it may hold: READER_OPENS below says how many opens
each file the rows name holds, the ones that test attacks, so a second
reader written into such a file is seen. A program source that opens a file
for reading anywhere else is a reader no test attacks: it fails this check
until its reader is a row of the table, or the file is one of the few
EXCEPTIONS below, each with how many opens it covers and its reason. An open
beyond a count fails, and so does a count that covers fewer than it says.

Opens looked for, outside comments (a macro's body is read as code): input
file streams and read-write ones under any name (std::ifstream,
boost::filesystem::ifstream, an alias's, a bare one after a using-directive,
a type's alias: using In = std::ifstream;), fopen with a mode that reads or
a mode in a variable, every open(2), open64 and openat except those whose
flags are written out and open for writing only (O_WRONLY), libtiff's opens,
a QFile opened to read, the helpers openRegularFile and readRegularFile, and
file copies (copy_file, the file-system library's copy under any of its
names, QFile::copy, a copy brought in by a using-declaration), which read
their source. What is program code: tools/checks/sources.py.

Usage: user_file_opens.py [repository root]. Prints one line per open outside
the readers and per exception whose count is off, and exits with 1 when there
is any, 0 otherwise.
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import include_rules  # noqa: E402  (its report of a check)
import sources  # noqa: E402

TABLE = 'sources/src/cmd/UserFileReaders.cpp'
OPENS_FIELD = 4  # {kind, limits, refusalNames, fileName, opens, read}

# The files the table's rows name -> how many opens each holds, all of them
# the table's readers (a file named by no row, or a row's file missing
# here, fails the check).
READER_OPENS = {
    'common/image/EdfFiles.cpp': 2,  # the header, and the header again before the pixels
    'common/image/EdfImage.cpp': 2,  # the header, then the values
    'common/image/ImageFileList.cpp': 1,
    'common/image/MadeFrom.cpp': 2,  # a record, and a file's content for its digest
    'common/image/RawFiles.cpp': 1,
    # by name (two ways), the writer's on the descriptor of its own new file, and the file's directories
    # weighed before libtiff opens it by name
    'common/image/TiffOpen.cpp': 4,
    'common/mesh/Mesh.cpp': 1,
    'common/mesh/MeshStl.cpp': 1,
    'sources/src/cmd/MatrixList.cpp': 1,
    'sources/src/interface/shell/ProjectFiles.cpp': 1,
    'sources/src/interface/workers/LoadWorldWorker.cpp': 1,
    'sources/src/interface/worldWidget/PSFWidget.cpp': 1,
    # two meshes compared, and a mesh copied once read
    'sources/src/interface/worldWidget/ProjectMeshFiles.cpp': 3,
    'sources/src/renderer/source/SourceData.cpp': 1,
    'sources/src/renderer/source/TubeSpectrum.cpp': 1,
    'sources/src/runs/RunChecks.cpp': 1,
    'sources/src/world/WorldChainRecords.cpp': 1,
    'sources/src/world/WorldFile.cpp': 1,
    'sources/src/world/elements/CompositeFile.cpp': 1,
    'sources/src/world/elements/FormulaCache.cpp': 1,
    'sources/src/world/elements/PeriodicTableLoad.cpp': 1,
    'sources/src/world/records/CatalogueFiles.cpp': 1,
    'sources/src/world/records/MTFFile.cpp': 2,  # the table read whole, then its text read from memory (QBuffer)
}

# Files that open files of their own, or of the system, not of a user:
# file -> (how many opens it holds, why).
EXCEPTIONS = {
    'common/core/RegularFile.cpp':
        (3, 'the opens every reader and every writer in place passes through (status, no waiting, a bound)'),
    'common/core/MemoryRoom.cpp': (3, "the system's own files: /proc and the control group's limits"),
    'common/image/AtomicFile.cpp':
        (1, "a writer's own temporary file, made new beside its target; libtiff reads back the directories it wrote"),
    'common/image/RecordTurn.cpp': (1, "a record opened to be locked for its writers' turn; nothing is read from it"),
    'common/core/FolderLock.cpp': (8, "the lock's own name file, its folder, /proc/locks and a holder's /proc entry"),
    'sources/src/MCS/processes/RayleighData.cpp':
        (2, "the Monte Carlo engine's data of the resources folder, refused at any size other than its tables'"),
    'sources/src/reconstruction/RawFloatFile.cpp':
        (2, "the reconstruction's own intermediate files, read at the sizes it wrote them"),
    'sources/src/interface/app/CrashDumpProcessing.cpp': (2, "the program's own crash dump, merged into its log"),
    'sources/src/interface/app/ModuleMap.cpp': (1, "the program's own map of loaded libraries, beside its crash dump"),
    'sources/src/interface/app/ProgramStartup.cpp': (1, 'the style sheet compiled into the program'),
    'sources/src/interface/resources/ResourceNames.cpp': (1, 'the list of resources compiled into the program'),
    'sources/src/interface/shell/MainWindowHelp.cpp': (1, "the version history of the program's resources folder"),
    'sources/src/interface/shell/MeshCopies.cpp':
        (1, "copies a project's meshes at Save as, regular files only, each already read by the mesh reader"),
    'sources/src/interface/tabs/projection/ProjectionWidget.cpp':
        (1, 'copies the preview and its record, regular files only, as they are, together or not at all'),
    'sources/src/interface/logs/LogListing.cpp': (1, "the program's own log files"),
    'sources/src/interface/logs/LogTail.cpp': (2, "the program's own log files"),
    'sources/src/interface/logs/LogSendingDialog.cpp': (1, "copies the program's own log files"),
    'sources/src/interface/logs/UploadFileOverTcp.cpp': (1, "sends the program's own log files"),
    'sources/src/cmd/CmdMain.cpp': (1, 'the null device, put where the standard streams are closed'),
}

MODE_STRING = re.compile(r'"[rwaxbte+]{1,5}"')
WORD = re.compile(r'[A-Za-z_]\w*')


def reads_by_mode(call):
    """fopen to read: a mode that reads or updates, or one the check cannot read."""
    args = sources.arguments(call)
    if len(args) < 2:
        return False
    strings = MODE_STRING.findall(args[1])
    if not strings or WORD.findall(re.sub(r'"[^"]*"', ' ', args[1])):
        return True
    return any('r' in s or '+' in s for s in strings)


def reads_by_flags(at):
    """open(2) and its kin to read: every call, but one whose flags, written out, open for writing only."""
    def judge(call):
        args = sources.arguments(call)
        if len(args) <= at:
            return False  # a declaration, or a function of another name's
        flags = args[at]
        written_out = re.fullmatch(r'[\sA-Z0-9_|()]*', flags) and 'O_' in flags
        return not (written_out and 'O_WRONLY' in flags)
    return judge


def opens(fs):
    """(what, pattern, None or a judge of the call's text that says whether it reads)."""
    return [
        ('fopen to read', re.compile(r'(?<![\w.>])(?:std::)?(?:fopen|fopen64|freopen)\s*\('), reads_by_mode),
        ('open(2) to read', re.compile(r'(?<![\w.>:])(?:::)?(?:open|open64)\s*\('), reads_by_flags(1)),
        ('open(2) to read', re.compile(r'(?<![\w.>:])(?:::)?openat\s*\('), reads_by_flags(2)),
        ("libtiff's open", re.compile(r'\bTIFF(?:Open|OpenExt|FdOpen|ClientOpen)\s*\('), None),
        ('a QFile opened to read', re.compile(r'(?:\.|->)open\s*\([^;]*\b(?:ReadOnly|ReadWrite)\b'), None),
        ('a regular file opened or read', re.compile(r'\b(?:openRegularFile|readRegularFile)\s*\('), None),
        ('a file copied', re.compile(r'\b(?:copy_file|QFile::copy)\s*\(|' + fs + r'copy\s*\('), None),
    ]


def opens_in(text, aliases=(), streams=None):
    """(line number, what) of each open of the text; `aliases` are the names
    the tree gives the file-system library, `streams` those it gives a file
    stream type (sources.stream_aliases), the text's own when not given."""
    code = sources.without_preprocessor_lines(sources.code_only(text, keep=MODE_STRING))
    fs = sources.filesystem_prefix_of(code, aliases)
    streams = sources.stream_aliases([text]) if streams is None else streams
    found = []
    for what, pattern, reads in opens(fs):
        for m in pattern.finditer(code):
            if sources.declared_at(code, m.start()):
                continue
            if reads is None or reads(sources.call_at(code, m.start())):
                found.append((sources.line_of(code, m.start()), what))
    for m, _ in sources.file_streams(code, ('ifstream', 'fstream'), streams):
        if sources.construction(code, m.end()) is not None:
            found.append((sources.line_of(code, m.start()), 'an input file stream'))
    return sorted(found)


def table_rows(text):
    """The rows of the table: each a list of its fields as code, strings kept whole."""
    code = sources.code_only(text, keep=re.compile(r'".*"'))
    start = code.find('std::vector<Reader> rows()')
    body = code.find('return {', start)
    if start < 0 or body < 0:
        return []
    listed = sources.arguments(sources.call_at(code, body + len('return '), len(code)))
    return [sources.arguments(row) for row in listed if row.startswith('{')]


def readers(root):
    """The files the rows' `opens` lists name, and the names that are no file of the tree."""
    named = set()
    for fields in table_rows(sources.read(os.path.join(root, TABLE))):
        if len(fields) > OPENS_FIELD:
            named |= set(re.findall(r'"([^"]+)"', fields[OPENS_FIELD]))
    missing = sorted(p for p in named if not os.path.isfile(os.path.join(root, p)))
    return named, missing


def violations(root, exceptions=None, reader_opens=None):
    exceptions = EXCEPTIONS if exceptions is None else exceptions
    reader_opens = READER_OPENS if reader_opens is None else reader_opens
    named, missing = readers(root)
    result = ['%s: the table of readers names this file, which is not there' % p for p in missing]
    if not named:
        result.append('%s: no row of the table names a file that opens: is the table still read right?' % TABLE)
    result += ['%s: the table of readers names this file: say in READER_OPENS (tools/checks/user_file_opens.py) '
               'how many opens it holds' % p for p in sorted(named - set(reader_opens) - set(missing))]
    result += ['%s: READER_OPENS counts the opens of a file no row of the table names: take it off' % p
               for p in sorted(set(reader_opens) - named)]
    files = [(path, sources.read(full)) for path, full in sources.program_code(root)]
    aliases = sources.filesystem_aliases(text for _, text in files)
    streams = sources.stream_aliases(text for _, text in files)
    uncounted = named - set(reader_opens)
    findings = [sources.Finding(path, number, what, what)
                for path, text in files if path not in uncounted for number, what in opens_in(text, aliases, streams)]
    table = [(path, '', count, 'a reader of the table', 'the count of the reader (READER_OPENS)')
             for path, count in reader_opens.items() if path in named and path not in missing]
    table += [(path, '', count, reason) for path, (count, reason) in exceptions.items()]
    return result + sources.held_to_exceptions(
        findings, table,
        lambda f: '%s:%d: %s outside the readers of %s: add its reader to the table, or read through one of them'
                  % (f.path, f.line, f.what, TABLE))


def main(argv):
    return include_rules.run_check(argv, violations, 'file open(s) outside the table of readers',
                                   'files are opened by the readers of the table only')


if __name__ == '__main__':
    sys.exit(main(sys.argv))
