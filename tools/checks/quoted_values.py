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
qPrintable, QString::fromStdString). A path is known by what holds it as
well, whatever its name: a name the file declares as a path object (`const
fs::path& source`), what a call gives that returns a path whatever its
object (`info.filePath()`, `entry.path()`, `p.string()`), a function of any
file of the tree that returns a path object, and a text a function makes
from a path (`const std::string stem = path_.toStdString();`, `const QString
shown = merged ? path_ : path_ + ".tif";`, `auto file = folder / name;`,
a conversion of one), within that function. A part that is short by nature
(`path.filename()`, `.extension()`, `.size()`) passes.

A message built before it is logged or thrown counts as the statement's own:
a name the statement streams, joins or throws whole (`<< message`, `<<
text.str()`, `KVR_THROW(E, why)`) is followed to where the same function
builds it (its declaration with a value, =, +=, <<, append), and what those
builds join in (not what a call makes of its arguments) is held to the rule.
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
PATH_TYPE = r'(?:(?:::)?(?:fs|boost::filesystem|std::filesystem|bfs)::path)'
DECLARED_PATH = re.compile(r'\b%s\s*&?\s+(\w+)\b(?!\s*\()' % PATH_TYPE)
# A function that returns a path object: its call is a path, whatever its name.
DECLARED_PATH_FUNCTION = re.compile(r'\b%s\s+(?:\w+::)*(\w+)\s*\(' % PATH_TYPE)
# A text or a path declared with its value, whose value may be made from a
# path (`const std::string stem = path_.toStdString();`, `const QString shown
# = merged ? path_ : path_ + ".tif";`, `auto file = folder / name;`): that
# name holds a path too.
DECLARED_WITH_VALUE = re.compile(r'\b(?:auto|std::string|std::wstring|QString|QByteArray|%s)\s*&?\s+(\w+)\s*([=({])'
                                 % PATH_TYPE)
# Calls that turn a path into another text type, or a text into a path.
CONVERSIONS = re.compile(r'^(?:QString::(?:fromStdString|fromUtf8|fromLocal8Bit|fromStdWString)|QFile::(?:decodeName|'
                         r'encodeName)|QDir::(?:toNativeSeparators|fromNativeSeparators|cleanPath)|QString|std::string|'
                         r'%s|QByteArray)\s*\((.*)\)$' % PATH_TYPE, re.S)
# Calls after a path that give it whole, as text or as a path.
WHOLE_PATH_CALLS = ('string', 'c_str', 'native', 'generic_string', 'u8string', 'toStdString', 'parent_path',
                    'lexically_normal', 'absolutePath', 'absoluteFilePath', 'filePath', 'path', 'data',
                    'canonicalFilePath', 'canonicalPath', 'toLocal8Bit', 'toUtf8', 'constData')
# Calls that give a path, or a path object's text: whatever the object's
# name (a QFileInfo's filePath(), a directory entry's path()), it is a path.
PATH_TEXT_CALLS = ('string', 'native', 'generic_string', 'u8string', 'parent_path', 'lexically_normal',
                   'absolutePath', 'absoluteFilePath', 'filePath', 'path', 'canonicalFilePath', 'canonicalPath')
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


def with_depth(text, start=0):
    """Each position of the text from `start`, its character and the depth of
    brackets there (an opening bracket counts itself)."""
    depth = 0
    for k in range(start, len(text)):
        c = text[k]
        depth += (c in '([{') - (c in ')]}')
        yield k, c, depth


def statement_at(text, start):
    """The statement beginning at start: up to the first ';' outside brackets."""
    for k, c, depth in with_depth(text, start):
        if c == ';' and depth <= 0:
            return text[start:k]
    return text[start:]


def is_whole_path(operand, declared=frozenset(), functions=frozenset()):
    """Whether the operand (a chain such as `record.path.string()`) gives a
    path whole: its last link holds one, after the calls that convert it.
    `declared` holds the names the file declares as path objects or makes
    from paths, `functions` those of functions that return a path object."""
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
        return bool(PATH_CALL.match(name)) or name in functions
    return bool(PATH_NAME.match(name)) or (len(links) == 1 and name in declared)


def top_level_parts(expression, streams=False):
    """The parts of an expression joined at its top level by +, / or a
    choice (? :), and with `streams` by <<, brackets kept whole."""
    parts, start = [], 0
    for i, c, depth in with_depth(expression):
        if depth != 0 or i < start:
            continue
        if streams and expression.startswith('<<', i):
            parts.append(expression[start:i])
            start = i + 2
        elif c in '+/?' or (c == ':' and expression[i - 1:i] != ':' and expression[i + 1:i + 2] != ':'):
            parts.append(expression[start:i])
            start = i + 1
    parts.append(expression[start:])
    return [part.strip() for part in parts if part.strip()]


def holds_path(expression, declared, functions):
    """Whether a value made by the expression holds a path whole: a part of
    it (joined by +, / or a choice) is one, or converts one."""
    for part in top_level_parts(without_excerpts(expression)):
        part = re.sub(r'^\((.*)\)$', r'\1', part, flags=re.S).strip()
        converted = CONVERSIONS.match(part)
        if converted:
            if holds_path(converted.group(1), declared, functions):
                return True
        elif re.fullmatch(OPERAND, part) and is_whole_path(part, declared, functions):
            return True
    return False


def paths_made(code, declared, functions, bodies):
    """Per function body (outermost_body's span; (0, 1 << 62) for what no
    function holds), the names it declares with a value made from a path,
    found again until none is added (a name made from such a name);
    `declared` counts in every one."""
    values = {}
    for m in DECLARED_WITH_VALUE.finditer(code):
        if m.group(2) == '=':
            value = statement_at(code, m.end())
        else:
            value = ','.join(sources.arguments(sources.call_at(code, m.end() - 1)))
        values.setdefault(outermost_body(bodies, m.start()), []).append((m.group(1), value))
    made = {}
    outside = (0, 1 << 62)
    for body in sorted(values, key=lambda span: span != outside):  # what no function holds first
        names = set(declared) | made.get(outside, set())
        grew = True
        while grew:
            grew = False
            for name, value in values[body]:
                if name not in names and holds_path(value, names, functions):
                    names.add(name)
                    grew = True
        made[body] = names
    return made


def whole_paths_in(bare, declared=frozenset(), functions=frozenset()):
    """The operands of a statement (without its excerpts) that stream or join
    a path whole, and the paths it quotes whole."""
    found = [m.group(1) or m.group(2) for m in STREAMED.finditer(bare)
             if is_whole_path(m.group(1) or m.group(2), declared, functions)]
    found += [m.group(1) for m in QUOTED_CALL.finditer(bare) if is_whole_path(m.group(1), declared, functions)]
    values = sources.arguments(bare)[1:] if FORMATTED.match(bare) else thrown_messages(bare)
    found += [value for value in values if re.fullmatch(OPERAND, value) and is_whole_path(value, declared, functions)]
    return found


def thrown_messages(bare):
    """The message a statement throws as an argument of its own: KVR_THROW's
    second, a standard exception's first (the project's own exceptions take
    paths to quote them)."""
    if re.match(r'^KVR_THROW\w*\s*\(', bare):
        return sources.arguments(bare)[1:2]
    if re.match(r'^throw\s+(?:::)?std::\w+\s*[({]', bare):
        return sources.arguments(bare)[:1]
    return []


KEYWORDS = {'const', 'auto', 'return', 'new', 'this', 'true', 'false', 'nullptr', 'sizeof', 'static_cast', 'info',
            'debug', 'warning', 'error', 'fatal', 'trace', 'throw'}


def builds_of(code, name):
    """Where the code builds the value of `name` before it is used: its
    declaration with a value, an assignment, an append (+=, <<, append,
    prepend, arg): (position, the part that gives the value)."""
    n = re.escape(name)
    for m in re.finditer(r'\b[\w:<>]+\s*&?\s+%s\s*=(?!=)' % n, code):
        yield m.start(), statement_at(code, m.end())
    for m in re.finditer(r'(?<![\w.>:])%s\s*(?:\+=|=(?!=)|<<)' % n, code):
        if not re.search(r'[\w:<>]\s+$', code[max(0, m.start() - 2):m.start()]) or code[m.start() - 1:m.start()] in ';{}':
            yield m.start(), statement_at(code, m.start() + len(name)).lstrip().lstrip('+=').lstrip()
    for m in re.finditer(r'(?<![\w.>:])%s\s*(?:\.|->)\s*(?:append|prepend|push_back|insert)\s*\(' % n, code):
        yield m.start(), '+ ' + ' + '.join(sources.arguments(sources.call_at(code, m.end() - 1)))


def findings_in(relative, text, path_functions=frozenset()):
    """Each statement of the text that quotes a project's text whole, or
    builds such a text into a message it then quotes."""
    code = sources.code_only(text)
    functions = frozenset(path_functions) | frozenset(DECLARED_PATH_FUNCTION.findall(code))
    bodies = function_bodies(code)
    base = set(DECLARED_PATH.findall(code))
    made = paths_made(code, base, functions, bodies)
    found = []

    def find(at, part, shown_from, shown_length, built=''):
        """The project's texts and whole paths in `part`, a finding each."""
        declared = made.get(outermost_body(bodies, at)) or made.get((0, 1 << 62)) or base
        line = sources.line_of(code, at)
        shown = ' '.join(text[shown_from:shown_from + shown_length].split())[:160]
        bare = without_excerpts(part)
        for match in PROJECT_TEXT.finditer(bare):
            member = match.group(0).strip('.->( ')
            finding = sources.Finding(relative, line, '%s %s without kvr::excerpt' % (member, built or 'quoted'),
                                      re.sub(r'\s+', '', bare[max(0, match.start() - 40):match.end()]))
            finding.shown = shown
            found.append(finding)
            return
        for path in whole_paths_in(bare, declared, functions):
            finding = sources.Finding(relative, line, 'path %s %s, not by kvr::excerpt' %
                                      (' '.join(path.split()), built or 'quoted whole'), re.sub(r'\s+', '', path))
            finding.shown = shown
            found.append(finding)

    messages = set()  # (name, the function body it is quoted in)
    for start in STATEMENT_START.finditer(code):
        statement = statement_at(code, start.start())
        find(start.start(), statement, start.start(), len(statement))
        body = outermost_body(bodies, start.start())
        declared = made.get(body) or made.get((0, 1 << 62)) or base
        messages |= {(name, body) for name in message_names(without_excerpts(statement))
                     if not re.match(r'^k[A-Z]', name) and not is_whole_path(name, declared, functions)}
    # A message built before it is logged or thrown, in the same function:
    # what its builds put in, each part of the text it joins (a call's
    # result is no text of its arguments).
    for name, body in sorted(messages):
        for at, value in builds_of(code, name):
            if not body[0] <= at < body[1]:
                continue
            parts = [part for part in top_level_parts(re.sub(r'^\s*(?:<<|\+)', '', value), streams=True)
                     if not is_call(part)]
            if parts:
                find(at, ' '.join('+ ' + part for part in parts), at, len(statement_at(code, at)),
                     'built into the message %s' % name)
    return found


# Calls after a message that give its text as it is.
TEXT_OF = ('str', 'c_str', 'toStdString', 'data', 'toUtf8', 'constData', 'toLocal8Bit', 'string')


def message_names(bare):
    """The names a statement quotes whole (streamed, joined, formatted, or
    handed to the exception it throws), as they are or by their text
    (`message.str()`): a message perhaps built before."""
    operands = [m.group(1) or m.group(2) for m in STREAMED.finditer(bare)]
    operands += [m.group(1) for m in QUOTED_CALL.finditer(bare)]
    operands += sources.arguments(bare)[1:] if FORMATTED.match(bare) else thrown_messages(bare)
    names = set()
    for operand in operands:
        links = [re.sub(r'\s+', '', link) for link in re.split(r'\.|->', operand)]
        while len(links) > 1 and re.sub(r'\(.*$', '', links[-1]) in TEXT_OF and links[-1].endswith('()'):
            links.pop()
        if len(links) == 1 and re.fullmatch(r'[A-Za-z_]\w*', links[0]) and links[0] not in KEYWORDS:
            names.add(links[0])
    return names


def function_bodies(code):
    """The spans of the code's function bodies (a block after a parameter
    list, with what may stand between: const, noexcept, a return type, a
    constructor's initialisers)."""
    spans, stack = [], []
    for i, c in enumerate(code):
        if c == '{':
            before = code[max(0, i - 300):i]
            stack.append((i, re.search(r'\)\s*(?:const|noexcept|override|final|mutable|->\s*[\w:<>&*\s]+|'
                                       r':\s*[^;{}]*|\s)*$', before) is not None))
        elif c == '}' and stack:
            start, is_function = stack.pop()
            if is_function:
                spans.append((start, i + 1))
    return spans


def outermost_body(bodies, at):
    """The outermost function body that holds the position (a lambda's
    enclosing function's), or the whole code."""
    holding = [span for span in bodies if span[0] <= at < span[1]]
    return min(holding, key=lambda span: span[0]) if holding else (0, 1 << 62)


def is_call(part):
    """Whether the part is one call whose result is no conversion of its arguments."""
    call = re.fullmatch(r'(?:[\w:]+\s*(?:<[^<>]*>)?\s*)(\(.*\))', part.strip(), re.S)
    if call is None or CONVERSIONS.match(part.strip()):
        return False
    depth = 0
    for i, c in enumerate(call.group(1)):
        depth += c == '('
        depth -= c == ')'
        if depth == 0:
            return i == len(call.group(1)) - 1  # its first bracket closes at its end
    return False


def held(findings, allowed):
    table = [(file, part.replace(' ', ''), count, reason) for (file, part), (count, reason) in allowed.items()]
    return sources.held_to_exceptions(findings, table, lambda f: '%s:%d: %s: %s' % (f.path, f.line, f.what, f.shown))


def violations_in(relative, text, allowed=None):
    """The violations of one file, held to the exceptions of that file."""
    allowed = ALLOWED if allowed is None else allowed
    return held(findings_in(relative, text), {key: value for key, value in allowed.items() if key[0] == relative})


def check(root, allowed=None):
    files = [(relative, sources.read(full)) for relative, full in sources.program_code(root, SCANNED_FOLDERS)]
    # A function of any file that returns a path object gives a path wherever it is called.
    functions = frozenset(name for _, text in files for name in DECLARED_PATH_FUNCTION.findall(sources.code_only(text)))
    findings = []
    for relative, text in files:
        findings += findings_in(relative, text, functions)
    return held(findings, ALLOWED if allowed is None else allowed)


def main(argv):
    return include_rules.run_check(argv, check, 'quote(s) of a project value outside kvr::excerpt',
                                   "a project's values are quoted through kvr::excerpt")


if __name__ == '__main__':
    sys.exit(main(sys.argv))
