#!/usr/bin/env python3
"""Checks that log lines and exception texts quote a project's values briefly.

A text that a project file holds (a name, a formula, a file or folder name)
may be megabytes long: a file pasted into a field, a script gone wrong. Every
statement that logs (KVR_LOG, Boost.Log's own macros, Qt's qDebug, qInfo, qWarning,
qCritical, qFatal), writes to the console (std::cerr, std::cout, std::clog,
printf and fprintf, whose values count as each streamed) or throws (KVR_THROW..., throw of any type, the project's own as the
standard library's) and
puts such a text into its message passes it through kvr::excerpt, which keeps
about 100 characters. The check knows those texts by the members and accessors that
hold them (PROJECT_TEXTS) and flags a statement of the program's sources (not
its tests; what is program code: sources.py) that names one outside an
excerpt(...) call. A statement that names such a member for another reason is
listed in ALLOWED with how many statements the entry covers and the reason:
one more such statement fails the check, and so does one fewer.

Paths are such texts too, whatever holds them: a project's folder may lie
4,000 characters deep. A statement that streams (<<) or joins (+) a path
whole into its message is flagged: an operand whose last name says it holds
a path (path, file, folder, dir, directory, prefix, fileName: `outputFolder`,
`record.path`, `dir.string()`, `temporaryDirectory()`), and every quoted(...)
of one (Boost's quoting of a path object), one put into a Qt text (.arg,
qPrintable, QString::fromStdString), and a name the file declares as
a path object (`const fs::path& source`), whatever it is called. A part that
is short by nature (`path.filename()`, `.extension()`, `.size()`) passes.
Each such operand is a finding of its own, held to ALLOWED as the members are.

The test ProjectValueQuotes (sources/src/runs) makes every value of the
bundled example long and reads what both programs say: it finds the doors this
list does not name; this check finds the ones no run of that test passes.

Usage: quoted_values.py [repository root]. Prints one line per violation and
exits with 1 when there is any, 0 otherwise.
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import include_rules  # noqa: E402  (its report of a check)
import sources  # noqa: E402

SCANNED_FOLDERS = ('common/', 'sources/src/')

# Members of the World and its records whose text comes from the project
# file (or from a catalogue entry the user wrote), reached as `x.member` or
# `x->member`; accessors returning such a text; and the members under which
# the editor pages keep a component's name. `file` is the path a record or a
# removal's list names, built from the project's folders.
PROJECT_MEMBERS = ('name', 'friendlyName', 'formula', 'anodeCompound', 'componentsStrategy', 'detectorName',
                   'projectionsDirectory', 'reconstructionDirectory', 'filename', 'filenames',
                   'scintillatorName', 'lensName', 'screenName', 'file')
PROJECT_ACCESSORS = ('getMaterialName', 'getFriendlyName', 'getMeshPaths')
PAGE_MEMBERS = ('name_',)

PROJECT_TEXT = re.compile(
    r'(?:(?:\.|->)(?:%s)\b(?!\s*\())|(?:(?:\.|->)(?:%s)\s*\()|(?:(?<![\w.>])(?:%s)\b)' %
    ('|'.join(PROJECT_MEMBERS), '|'.join(PROJECT_ACCESSORS), '|'.join(PAGE_MEMBERS)))

# Names that hold a path: a variable, member or parameter (`path`, `folder_`,
# `outputFolder`, `dataDir`, `fileName`, a `record`'s or a `cache`'s path), or an accessor or function returning
# one (`getPath(i)`, `temporaryDirectory()`). Calls named for a file
# (`readFile(...)`, `isRegularFile(...)`) return its content or a verdict.
PATH_NAME = re.compile(r'^(?:\w*?(?:[Pp]ath|[Ff]ile|[Ff]older|[Dd]ir|[Dd]irectory|[Pp]refix|[Ff]ile[Nn]ame|[Rr]ecord|'
                       r'[Pp]athText)s?|cache|destination|[DOP])_?$')
PATH_CALL = re.compile(r'^\w*?(?:[Pp]ath|[Ff]older|[Dd]irectory|[Dd]ir)$')
# A path object declared under any name (`const fs::path& source`,
# `fs::path data = ...`): within its file, that name holds a path.
DECLARED_PATH = re.compile(r'\b(?:fs|boost::filesystem|std::filesystem)::path\s*&?\s+(\w+)\b(?!\s*\()')
# Calls after a path that give it whole, as text or as a path.
WHOLE_PATH_CALLS = ('string', 'c_str', 'native', 'generic_string', 'u8string', 'toStdString', 'parent_path',
                    'lexically_normal', 'absolutePath', 'absoluteFilePath', 'filePath', 'path', 'data')
# Calls that give a path object's text: whatever the object's name, its
# text is a path.
PATH_TEXT_CALLS = ('string', 'native', 'generic_string', 'u8string')
# Parts of a path that are short by nature.
SHORT_PARTS = ('filename', 'stem', 'extension', 'fileName', 'baseName', 'completeBaseName', 'suffix')
# One operand of << or +: a chain of names, calls and members.
OPERAND = r'(?:[A-Za-z_][\w:]*(?:\s*\([^()]*\))?(?:\s*(?:\.|->)\s*[A-Za-z_]\w*(?:\s*\([^()]*\))?)*)'
STREAMED = re.compile(r'(?:<<|\+)\s*(%s)|(%s)\s*\+(?!\+)' % (OPERAND, OPERAND))
# A path handed whole to what quotes it (Boost's quoted), converts it to
# another text type, or puts it into a Qt text (.arg, qPrintable).
QUOTED_CALL = re.compile(r'(?:\b(?:quoted|qPrintable|qUtf8Printable|fromStdString|fromUtf8|fromLocal8Bit|QString)'
                         r'\s*\(|\.arg\s*\()\s*(%s)\s*[,)]' % OPERAND)

STATEMENT_START = re.compile(r'\b(?:KVR_LOG|KVR_THROW\w*|BOOST_LOG_TRIVIAL|BOOST_LOG_SEV)\s*\(|\bstd::(?:cerr|cout|clog)\s*<<'
                             r'|\bqC?(?:Debug|Info|Warning|Critical|Fatal)\s*\(|\bthrow\s+(?:::)?[A-Za-z_][\w:]*\s*(?:<[^;()]*>\s*)?[({]'
                             r'|\b(?:std::)?(?:printf\s*\(|fprintf\s*\(\s*(?:stderr|stdout)\b)')
# A statement that takes a format and its values: qWarning("... %s", ...),
# std::fprintf(stderr, "... %s", ...). Each value is an operand of its own.
FORMATTED = re.compile(r'^(?:qC?(?:Debug|Info|Warning|Critical|Fatal)|(?:std::)?f?printf)\s*\((?:\s*[\w:]+\s*,)?\s*"')

# (file, text of the statement that may stand) -> (how many statements it
# covers, why it is no project value).
ALLOWED = {
    ('sources/src/MCS/global/GpuServices.cpp', 'prop.name'): (1, 'the GPU\'s name, from its driver'),
    ('sources/src/world/WorldChainRecords.cpp', 'keys.name'): (1, 'a key of the project file, a constant'),
    ('sources/src/interface/worldWidget/EditorPage.cpp', 'name_'): (2, 'the page\'s own name, a constant'),
    ('sources/src/interface/app/LoggingProbe.cpp', 'currentLogFile()'): (2, 'tells its test which file to open'),
}


# The calls that quote a value by its ends.
EXCERPT_CALLS = re.compile(r'\b(?:excerpt|quotedPath)\(')


def without_excerpts(text):
    """The text with every excerpt(...) or quotedPath(...) call taken out,
    nested brackets included."""
    out = []
    i = 0
    while True:
        found = EXCERPT_CALLS.search(text, i)
        if not found:
            out.append(text[i:])
            return ''.join(out)
        j = found.start()
        out.append(text[i:j])
        depth = 0
        k = found.end() - 1
        while k < len(text):
            if text[k] == '(':
                depth += 1
            elif text[k] == ')':
                depth -= 1
                if depth == 0:
                    break
            k += 1
        i = k + 1


def statement_at(text, start):
    """The statement beginning at start: up to the first ';' outside brackets."""
    depth = 0
    k = start
    while k < len(text):
        c = text[k]
        if c in '([{':
            depth += 1
        elif c in ')]}':
            depth -= 1
        elif c == ';' and depth <= 0:
            return text[start:k]
        k += 1
    return text[start:]


def is_whole_path(operand, declared=frozenset()):
    """Whether the operand (a chain such as `record.path.string()`) gives a
    path whole: its last link holds one, after the calls that convert it.
    `declared` holds the names the file declares as path objects."""
    links = [re.sub(r'\s+', '', link) for link in re.split(r'\.|->', operand)]
    converted = False
    while len(links) > 1 and '(' in links[-1] and re.sub(r'\(.*$', '', links[-1]) in WHOLE_PATH_CALLS:
        converted = converted or re.sub(r'\(.*$', '', links[-1]) in PATH_TEXT_CALLS
        links.pop()
    last = links[-1]
    name = re.sub(r'\(.*$', '', last).split('::')[-1]
    if re.match(r'^k[A-Z]', name):
        return False  # a constant text
    if converted and name not in SHORT_PARTS:
        return True  # a path object's text, whatever its name
    if '(' in last:
        return bool(PATH_CALL.match(name))
    return bool(PATH_NAME.match(name)) or (len(links) == 1 and name in declared)


def whole_paths_in(bare, declared=frozenset()):
    """The operands of a statement (without its excerpts) that stream or join
    a path whole, and the paths it quotes whole."""
    found = [m.group(1) or m.group(2) for m in STREAMED.finditer(bare)
             if is_whole_path(m.group(1) or m.group(2), declared)]
    found += [m.group(1) for m in QUOTED_CALL.finditer(bare) if is_whole_path(m.group(1), declared)]
    if FORMATTED.match(bare):
        found += [value for value in sources.arguments(bare)[1:]
                  if re.fullmatch(OPERAND, value) and is_whole_path(value, declared)]
    return found


def findings_in(relative, text):
    """Each statement of the text that quotes a project's text whole."""
    code = sources.code_only(text)
    declared = frozenset(DECLARED_PATH.findall(code))
    found = []
    for start in STATEMENT_START.finditer(code):
        statement = statement_at(code, start.start())
        bare = without_excerpts(statement)
        for match in PROJECT_TEXT.finditer(bare):
            line = sources.line_of(code, start.start())
            shown = ' '.join(text[start.start():start.start() + len(statement)].split())
            member = match.group(0).strip('.->( ')
            finding = sources.Finding(relative, line, '%s quoted without kvr::excerpt' % member,
                                      re.sub(r'\s+', '', bare[max(0, match.start() - 40):match.end()]))
            finding.shown = shown[:160]
            found.append(finding)
            break
        else:
            for path in whole_paths_in(bare, declared):
                line = sources.line_of(code, start.start())
                shown = ' '.join(text[start.start():start.start() + len(statement)].split())
                finding = sources.Finding(relative, line, 'path %s quoted whole, not by kvr::excerpt' %
                                          ' '.join(path.split()), re.sub(r'\s+', '', path))
                finding.shown = shown[:160]
                found.append(finding)
    return found


def held(findings, allowed):
    table = [(file, part.replace(' ', ''), count, reason) for (file, part), (count, reason) in allowed.items()]
    return sources.held_to_exceptions(findings, table, lambda f: '%s:%d: %s: %s' % (f.path, f.line, f.what, f.shown))


def violations_in(relative, text, allowed=None):
    """The violations of one file, held to the exceptions of that file."""
    allowed = ALLOWED if allowed is None else allowed
    return held(findings_in(relative, text), {key: value for key, value in allowed.items() if key[0] == relative})


def check(root, allowed=None):
    findings = []
    for relative, full in sources.program_code(root, SCANNED_FOLDERS):
        findings += findings_in(relative, sources.read(full))
    return held(findings, ALLOWED if allowed is None else allowed)


def main(argv):
    return include_rules.run_check(argv, check, 'quote(s) of a project value outside kvr::excerpt',
                                   "a project's values are quoted through kvr::excerpt")


if __name__ == '__main__':
    sys.exit(main(sys.argv))
