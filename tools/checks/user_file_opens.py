#!/usr/bin/env python3
"""Checks that files are opened for reading only by the readers the table lists.

The table of the readers of files a user names (sources/src/cmd/UserFileReaders.cpp)
names, for each reader, the source files that open such a file; one test gives
every reader of it hostile files. A production source that opens a file for
reading anywhere else is a reader no test attacks: it fails this check until
its reader is a row of the table, or the file is one of the few EXCEPTIONS
below, each with its reason.

Opens looked for, outside comments: std and Boost input file streams (and
read-write ones), fopen with a mode that reads, open(2) without O_WRONLY,
libtiff's opens, a QFile opened to read, the helpers openRegularFile and
readRegularFile, and file copies (boost copy_file, QFile::copy), which read
their source. Tests and test support are not production code.

Usage: user_file_opens.py [repository root]. Prints one line per open outside
the readers and exits with 1 when there is any, 0 otherwise.
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import include_rules  # noqa: E402  (its walk of the tree and its word on test files)

PRODUCTION_FOLDERS = ('common/', 'sources/src/')
TABLE = 'sources/src/cmd/UserFileReaders.cpp'

# Files that open files of their own, or of the system, not of a user.
EXCEPTIONS = {
    'common/core/RegularFile.cpp': 'the open every reader passes through (status, no waiting, a bound)',
    'common/core/RegularFile.h': 'declares the open every reader passes through',
    'common/core/MemoryRoom.cpp': "the system's own files: /proc and the control group's limits",
    'common/core/FolderLock.cpp': "the lock's own name file, /proc/locks and a holder's /proc entry",
    'sources/src/MCS/processes/RayleighData.cpp':
        "the Monte Carlo engine's data of the resources folder, refused at any size other than its tables'",
    'sources/src/reconstruction/RawFloatFile.cpp':
        "the reconstruction's own intermediate files, read at the sizes it wrote them",
    'sources/src/interface/app/CrashDumpProcessing.cpp': "the program's own crash dump, merged into its log",
    'sources/src/interface/app/ModuleMap.cpp': "the program's own map of loaded libraries, beside its crash dump",
    'sources/src/interface/app/ProgramStartup.cpp': "the style sheet compiled into the program",
    'sources/src/interface/resources/ResourceNames.cpp': 'the list of resources compiled into the program',
    'sources/src/interface/resources/tools/RenderManual.cpp': 'a build tool that renders the manuals',
    'sources/src/interface/shell/MainWindowHelp.cpp': "the version history of the program's resources folder",
    'sources/src/interface/shell/MeshCopies.cpp':
        "copies a project's meshes at Save as, regular files only, each already read by the mesh reader",
    'sources/src/interface/tabs/projection/ProjectionWidget.cpp':
        'copies the preview and its record, regular files only, as they are',
    'sources/src/interface/logs/LogListing.cpp': "the program's own log files",
    'sources/src/interface/logs/LogTail.cpp': "the program's own log files",
    'sources/src/interface/logs/LogSendingDialog.cpp': "copies the program's own log files",
    'sources/src/interface/logs/UploadFileOverTcp.cpp': "sends the program's own log files",
    'sources/src/interface/logs/LogsTestSupport.cpp': "test support of the log viewer, built into the tests only",
    'sources/src/interface/shell/MainWindowTestSupport.cpp':
        'test support of the main window, built into the tests only',
    'sources/src/interface/app/FakeMaintenanceTool.cpp': "the maintenance tool's stand-in, built into the tests only",
}

OPENS = [
    ('an input file stream', re.compile(r'\b(?:std|boost::filesystem|fs)::(?:basic_)?i?fstream\b')),
    ('fopen to read', re.compile(r'\bfopen\s*\((?:[^,()]|\([^()]*\))*,\s*(?:"[^"]*[r+][^"]*"|[^"\s)][^)]*)\)')),
    ('open(2) to read', re.compile(r'(?<![\w.>])(?:::)?open\s*\((?=[^;]*\bO_(?:RDONLY|RDWR)\b)(?![^;]*\bO_WRONLY\b)')),
    ("libtiff's open", re.compile(r'\bTIFF(?:Open|OpenExt|FdOpen|ClientOpen)\s*\(')),
    ('a QFile opened to read', re.compile(r'\.open\s*\([^;]*\b(?:ReadOnly|ReadWrite)\b')),
    ('a regular file opened or read', re.compile(r'\b(?:openRegularFile|readRegularFile)\s*\(')),
    ('a file copied', re.compile(r'\b(?:copy_file|QFile::copy)\s*\(')),
]



FOPEN_MODE = re.compile(r'"[rwaxbte+]{1,5}"')


def without_comments(text):
    """The code alone: comments and the text of strings blanked, line breaks
    kept; a string that may be fopen's mode stays."""
    out, at = [], 0
    for m in re.finditer(r'"(?:\\.|[^"\\\n])*"|//[^\n]*|/\*.*?\*/', text, re.S):
        out.append(text[at:m.start()])
        piece = m.group(0)
        if FOPEN_MODE.fullmatch(piece):
            out.append(piece)
        elif piece.startswith('"'):
            out.append('"' + ' ' * (len(piece) - 2) + '"')
        else:
            out.append(re.sub(r'[^\n]', ' ', piece))
        at = m.end()
    out.append(text[at:])
    return ''.join(out)


def readers(root):
    """The files the table names, and the names that are no file of the tree."""
    with open(os.path.join(root, TABLE), encoding='utf-8') as f:
        named = set(re.findall(r'"((?:common|sources)/[\w./-]+\.(?:cpp|h|cu|cuh))"', f.read()))
    missing = sorted(p for p in named if not os.path.isfile(os.path.join(root, p)))
    return named, missing


def production_sources(root):
    """The production sources of the engines and both programs."""
    for path, _ in include_rules.scan(root):
        if path.startswith(PRODUCTION_FOLDERS) and not include_rules.is_test_file(path):
            yield path


def opens_in(text):
    """(line number, what) of each open of the text."""
    code = without_comments(text)
    found = []
    for what, pattern in OPENS:
        for m in pattern.finditer(code):
            found.append((code.count('\n', 0, m.start()) + 1, what))
    return sorted(found)


def violations(root, exceptions=None):
    exceptions = EXCEPTIONS if exceptions is None else exceptions
    named, missing = readers(root)
    result = ['%s: the table of readers names this file, which is not there' % p for p in missing]
    opening = set()
    for path in production_sources(root):
        with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
            found = opens_in(f.read())
        if found:
            opening.add(path)
        if path in named or path in exceptions:
            continue
        for number, what in found:
            result.append('%s:%d: %s outside the readers of %s: add its reader to the table, or read '
                          'through one of them' % (path, number, what, TABLE))
    # The list of exceptions stays short and true.
    result += ['%s: an exception that opens no file (any more): take it off the list' % p
               for p in sorted(set(exceptions) - opening)]
    return result


def main(argv):
    return include_rules.run_check(argv, violations, 'file open(s) outside the table of readers',
                                   'files are opened by the readers of the table only')


if __name__ == '__main__':
    sys.exit(main(sys.argv))
