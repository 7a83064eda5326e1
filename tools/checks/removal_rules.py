#!/usr/bin/env python3
"""Checks that every removal of a file in the two programs takes the one rule.

The rule lives in sources/src/runs/Removal.cpp (runs::removeVouched): a file
is removed only when a record of this project vouches for it, it is still the
file recorded, and it lies directly in one of the project's folders, no link
followed inside. Every other call in the programs' sources that removes a
file, or puts another file in its place, is listed here: either it is the
rule's own, or it is one of the few exceptions named below with the reason it
may remove what it removes. A call found anywhere else fails the check, so a
new door through which files could go is seen the day it is written; an
exception that names no call any more fails it too.

What counts as removing a file: fs::remove, remove_all, unlink, unlinkat,
rmdir, std::remove or ::remove of a path (one argument, not the algorithm),
QFile::remove, an object's remove() without arguments (a QFile's own),
QDir(...).remove, removeRecursively, rmpath; a rename (fs::rename,
QFile::rename, std::rename, renameat, an object's rename), which replaces a
file at the new name; a copy that overwrites (overwrite_if_exists,
overwrite_existing); a QSaveFile, whose commit renames over its file.
Comments and string literals are not read. A QDir object's remove(name)
reads like a QString's remove(text) and is not told apart: remove files with
QFile::remove.

Read: common/ and sources/, the code of both programs. Not read: tests
("*_test.*"), test support (common/testsupport, interface/testing, files named
"*TestSupport*" or "Fake*", built into test programs only) and the tools that
build the resources (interface/resources/tools).

Usage: removal_rules.py [repository root]. Prints one line per call outside
the rule and per stale exception, and exits with 1 when there is any.
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import include_rules  # noqa: E402

SCANNED_FOLDERS = ('common/', 'sources/')
NOT_PROGRAM_CODE = ('common/testsupport/', 'sources/src/interface/testing/', 'sources/src/interface/resources/tools/')

# The calls that remove or replace a file, by what they do.
_FS = r'\b(?:boost::filesystem|std::filesystem|filesystem|fs)::'
_FREE = r'(?<![\w.>:])(?:std)?(?:::)?'
CALLS = [
    ('removes a file', re.compile(_FS + r'remove(?:_all)?\s*\(')),
    ('removes a file', re.compile(r'(?<![\w.>:])(?:::)?(?:unlink|unlinkat|rmdir)\s*\(')),
    ('removes a file', re.compile(_FREE + r'remove\s*\('), 1),
    ('removes a file', re.compile(r'\bQFile::remove\s*\(')),
    ('removes a file', re.compile(r'\.remove\s*\(\s*\)')),
    ('removes a file', re.compile(r'\bQDir\s*\([^;{}]*\)\s*\.remove\s*\(')),
    ('removes a folder', re.compile(r'\.(?:removeRecursively|rmpath|rmdir)\s*\(')),
    ('renames over a file', re.compile(_FS + r'rename\s*\(')),
    ('renames over a file', re.compile(r'\bQ(?:File|Dir)::rename\s*\(')),
    ('renames over a file', re.compile(_FREE + r'(?:rename|renameat2?)\s*\(')),
    ('renames over a file', re.compile(r'\.rename\s*\(')),
    ('copies over a file', re.compile(r'\bcopy_options?::overwrite_(?:if_exists|existing)\b')),
    ('replaces a file when committed', re.compile(r'\bQSaveFile\s+\w+')),
]

# (file, a part of the call's line as written, why it may remove what it removes).
# The rule's own calls come first.
ALLOWED = [
    ('sources/src/runs/Removal.cpp', 'fs::remove(file.file',
     'the rule itself: removeVouched deletes what a record of this project vouches for, still the file listed'),
    ('sources/src/world/WorldResults.cpp', 'fs::remove(file',
     "a run's own unfinished writes (.part files), removed under the folder's lock before the run writes there"),
    ('common/core/AbruptEnd.cpp', '::unlink(path.c_str())',
     "a run's own temporary files (.part), registered by their writers, removed when the process is ended"),
    ('sources/src/interface/shell/ProjectFiles.cpp', 'QFile::remove(path)',
     'autosave copies of the project past the kept number, oldest first'),
    ('common/image/MadeFrom.cpp', 'fs::remove(record',
     'a record removed by its writer before the file it describes is written again, or with that file '
     'when the new record cannot be written'),
    ('common/image/MadeFrom.cpp', 'if (FileIdentity::of(file.path) == file) fs::remove(file.path',
     'a made file its writer has just renamed into place, whose record cannot be written: only while it is '
     'still the very file written (its identity taken after the rename), never a file put there since'),
    ('common/image/AtomicFile.cpp', 'fs::rename(temporary_, target_',
     "a file written whole: the writer's own temporary copy renamed over the file its writer replaces, "
     "whose own rule (a run's question, a save) decided that it may"),
    ('common/image/AtomicFile.cpp', 'fs::remove(temporary_',
     "the writer's own temporary copy, of a write abandoned"),
    ('common/core/FolderLock.cpp', '::unlink(path_.c_str())',
     'the lock file, removed by the lock that made it'),
    ('sources/src/interface/app/CrashDump.cpp', 'fs::remove(c->moduleMapPath',
     "this program run's own crash-dump files, in the program's log folder"),
    ('sources/src/interface/app/CrashDump.cpp', 'fs::remove(c->dumpPath',
     "this program run's own crash-dump file, never written"),
    ('sources/src/interface/app/CrashDumpProcessing.cpp', 'fs::rename(dump, tmp',
     "an earlier run's crash dump, taken aside in the program's log folder to be merged into the log"),
    ('sources/src/interface/app/CrashDumpProcessing.cpp', 'fs::remove(moduleMap',
     "an earlier run's crash-dump files, once merged into the log"),
    ('sources/src/interface/app/CrashDumpProcessing.cpp', 'fs::remove(tmp',
     "an earlier run's crash-dump file, once merged into the log"),
    ('sources/src/interface/logs/LogSendingDialog.cpp', 'boost::filesystem::rename(source.toStdString()',
     "the program's own log files, moved into its folder of logs sent once uploaded"),
    ('sources/src/world/records/DataBase.cpp', 'fs::remove(fileOf(name))',
     "a user's own catalogue entry, in the user's catalogue folder, deleted at the user's request"),
    ('sources/src/interface/shell/MainWindowProjectFiles.cpp', 'QFile::remove(absolute)',
     'the empty project file this check created a moment before for a name it then refused'),
    ('sources/src/interface/shell/MainWindowProject.cpp', 'fs::remove(data, unreadable)',
     'the data folder the open made a moment before, when the project file is refused: '
     'fs::remove takes only an empty folder'),
    ('sources/src/interface/shell/ProjectFiles.cpp', 'QSaveFile probe(path)',
     'a probe whether the project file can be replaced: it is never committed'),
    ('sources/src/interface/worldWidget/ScintillatorWidget.cpp', 'choice_.remove()',
     "the catalogue entry the user deletes, through DataBase's own removal listed above"),
    ('sources/src/interface/worldWidget/LensWidget.cpp', 'choice_.remove()',
     "the catalogue entry the user deletes, through DataBase's own removal listed above"),
    ('sources/src/interface/worldWidget/CameraWidget.cpp', 'choice_.remove()',
     "the catalogue entry the user deletes, through DataBase's own removal listed above"),
    ('sources/src/interface/shell/MeshCopies.cpp', 'fs::copy_option::overwrite_if_exists',
     "Save as: the project's meshes copied into the new project's data folder; into a project folder that "
     "exists only once the user agreed to overwrite the files of that project (NewProjectWindow)"),
]


def strip_comments_and_strings(text):
    """The code alone: comments and the contents of string and character literals blanked."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith('//', i):
            j = text.find('\n', i)
            j = n if j < 0 else j
            out.append(' ' * (j - i))
            i = j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r'[^\n]', ' ', text[i:j]))
            i = j
        elif c == 'R' and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == '_')):
            open_paren = text.find('(', i + 2)
            delimiter = text[i + 2:open_paren]
            j = text.find(')' + delimiter + '"', open_paren)
            j = n if j < 0 else j + len(delimiter) + 2
            out.append('""' + re.sub(r'[^\n]', ' ', text[i + 2:j]))
            i = j
        elif c in '"\'':
            j = i + 1
            while j < n and text[j] != c and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            j = min(j + 1, n)
            out.append(c + ' ' * max(0, j - i - 2) + (c if j - i >= 2 else ''))
            i = j
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def call_text(code, start):
    """The call from `start` to its closing parenthesis (or the end of its statement), spaces folded."""
    depth, i, end = 0, start, min(len(code), start + 400)
    while i < end:
        if code[i] == '(':
            depth += 1
        elif code[i] == ')':
            depth -= 1
            if depth == 0:
                i += 1
                break
        elif code[i] in ';{' and depth == 0 and i > start:
            break
        i += 1
    return ' '.join(code[start:i].split())


def argument_count(call):
    """How many arguments the call's first parenthesis holds."""
    depth, count, seen = 0, 1, False
    for ch in call[call.index('(') + 1:]:
        if ch in ')]}':
            if depth == 0:
                break
            depth -= 1
        elif ch in '([{':
            depth += 1
        elif ch == ',' and depth == 0:
            count += 1
        seen = seen or not ch.isspace()
    return count if seen else 0


def is_program_code(path):
    name = os.path.basename(path)
    if re.search(r'_test\.\w+$', name) or 'TestSupport' in name or name.startswith('Fake'):
        return False
    return not path.startswith(NOT_PROGRAM_CODE)


def scan(root):
    """The program code of the tree: (repository path, file path), as the include check walks it."""
    for path, full in include_rules.scan(root):
        if path.startswith(SCANNED_FOLDERS) and is_program_code(path):
            yield path, full


def removals(text):
    """Each call of a source text that removes or replaces a file: (line number, what it does, the line)."""
    code = strip_comments_and_strings(text)
    lines = code.split('\n')
    found = {}
    for entry in CALLS:
        what, pattern = entry[0], entry[1]
        arguments = entry[2] if len(entry) > 2 else None
        for m in pattern.finditer(code):
            if arguments is not None and argument_count(call_text(code, m.start())) != arguments:
                continue
            number = code.count('\n', 0, m.start()) + 1
            found.setdefault(m.start(), (number, what, ' '.join(lines[number - 1].split())))
    return [found[start] for start in sorted(found)]


def _allowed_entry(path, line, allowed):
    for index, (file, call, _) in enumerate(allowed):
        if file == path and call in line:
            return index
    return None


def violations(root, allowed=None):
    """Every call outside the rule and its exceptions, and every exception that names no call, as messages."""
    allowed = ALLOWED if allowed is None else allowed
    used = set()
    result = []
    for path, full in scan(root):
        with open(full, encoding='utf-8', errors='replace') as f:
            text = f.read()
        for number, what, line in removals(text):
            index = _allowed_entry(path, line, allowed)
            if index is None:
                result.append('%s:%d: %s outside the removal rule (runs/Removal.h): %s' % (path, number, what, line))
            else:
                used.add(index)
    for index, (file, call, _) in enumerate(allowed):
        if index not in used:
            result.append('%s: the exception for "%s" names no call any more: remove it from removal_rules.py'
                          % (file, call))
    return result


def main(argv):
    return include_rules.run_check(argv, violations, 'removal(s) outside the rule',
                                   'every removal takes the rule or is a named exception')


if __name__ == '__main__':
    sys.exit(main(sys.argv))
