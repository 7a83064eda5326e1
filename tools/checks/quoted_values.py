#!/usr/bin/env python3
"""Checks that log lines and exception texts quote a project's values briefly.

A text that a project file holds (a name, a formula, a file or folder name)
may be megabytes long: a file pasted into a field, a script gone wrong. Every
statement that logs (KVR_LOG) or throws (KVR_THROW..., throw std::...) and puts
such a text into its message passes it through kvr::excerpt, which keeps about
100 characters. The check knows those texts by the members and accessors that
hold them (PROJECT_TEXTS) and flags a statement of the program's sources (not
its tests) that names one outside an excerpt(...) call. A statement that names
such a member for another reason is listed in ALLOWED with the reason.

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
import include_rules  # noqa: E402  (its run of a check)

SCANNED_FOLDERS = ('common', 'sources/src')
SOURCE_EXTENSIONS = ('.h', '.cpp', '.cu', '.cuh')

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

STATEMENT_START = re.compile(r'\b(?:KVR_LOG|KVR_THROW\w*)\s*\(|\bthrow\s+std::\w+\s*\(')
STRING_LITERAL = re.compile(r'"(?:\\.|[^"\\\n])*"')
COMMENT = re.compile(r'//[^\n]*|/\*.*?\*/', re.S)

# (file, text of the statement that may stand) -> why it is no project value.
ALLOWED = {
    ('sources/src/MCS/global/GpuServices.cpp', 'prop.name'): 'the GPU\'s name, from its driver',
    ('sources/src/world/WorldChainRecords.cpp', 'keys.name'): 'a key of the project file, a constant',
    ('sources/src/interface/worldWidget/EditorPage.cpp', 'name_'): 'the page\'s own name, a constant',
}


def is_test_file(path):
    base = os.path.basename(path)
    return '_test.' in base or base.endswith('_test.h') or '/testsupport/' in path or '/testing/' in path


def without_excerpts(text):
    """The text with every excerpt(...) call taken out, nested brackets included."""
    out = []
    i = 0
    while True:
        j = text.find('excerpt(', i)
        if j < 0:
            out.append(text[i:])
            return ''.join(out)
        out.append(text[i:j])
        depth = 0
        k = j + len('excerpt')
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


def violations_in(relative, text):
    code = COMMENT.sub(lambda m: re.sub(r'[^\n]', ' ', m.group(0)), text)
    code = STRING_LITERAL.sub(lambda m: '"' + ' ' * (len(m.group(0)) - 2) + '"', code)
    found = []
    for start in STATEMENT_START.finditer(code):
        statement = statement_at(code, start.start())
        bare = without_excerpts(statement)
        for match in PROJECT_TEXT.finditer(bare):
            name = re.sub(r'\s+', '', bare[max(0, match.start() - 40):match.end()])
            if any(f == relative and allowed.replace(' ', '') in name for (f, allowed) in ALLOWED):
                continue
            line = code.count('\n', 0, start.start()) + 1
            shown = ' '.join(text[start.start():start.start() + len(statement)].split())
            member = match.group(0).strip('.->( ')
            found.append('%s:%d: %s quoted without kvr::excerpt: %s' % (relative, line, member, shown[:160]))
            break
    return found


def check(root):
    problems = []
    for folder in SCANNED_FOLDERS:
        for directory, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                path = os.path.join(directory, name)
                relative = os.path.relpath(path, root).replace(os.sep, '/')
                if not name.endswith(SOURCE_EXTENSIONS) or is_test_file(relative):
                    continue
                with open(path, encoding='utf-8', errors='replace') as f:
                    problems.extend(violations_in(relative, f.read()))
    return problems


def main(argv):
    return include_rules.run_check(argv, check, 'quote(s) of a project value outside kvr::excerpt',
                                   "a project's values are quoted through kvr::excerpt")


if __name__ == '__main__':
    sys.exit(main(sys.argv))
