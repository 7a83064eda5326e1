#!/usr/bin/env python3
"""Checks that log lines and exception texts quote a project's values briefly.

A text that a project file holds (a name, a formula, a file or folder name)
may be megabytes long: a file pasted into a field, a script gone wrong. Every
statement that logs (KVR_LOG) or throws (KVR_THROW..., throw std::...) and puts
such a text into its message passes it through kvr::excerpt, which keeps about
100 characters. The check knows those texts by the members and accessors that
hold them (PROJECT_TEXTS) and flags a statement of the program's sources (not
its tests; what is program code: sources.py) that names one outside an
excerpt(...) call. A statement that names such a member for another reason is
listed in ALLOWED with how many statements the entry covers and the reason:
one more such statement fails the check, and so does one fewer.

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

STATEMENT_START = re.compile(r'\b(?:KVR_LOG|KVR_THROW\w*)\s*\(|\bthrow\s+std::\w+\s*\(')

# (file, text of the statement that may stand) -> (how many statements it
# covers, why it is no project value).
ALLOWED = {
    ('sources/src/MCS/global/GpuServices.cpp', 'prop.name'): (1, 'the GPU\'s name, from its driver'),
    ('sources/src/world/WorldChainRecords.cpp', 'keys.name'): (1, 'a key of the project file, a constant'),
    ('sources/src/interface/worldWidget/EditorPage.cpp', 'name_'): (2, 'the page\'s own name, a constant'),
}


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


def findings_in(relative, text):
    """Each statement of the text that quotes a project's text whole."""
    code = sources.code_only(text)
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
