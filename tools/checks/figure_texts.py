#!/usr/bin/env python3
"""Checks that the figures the desktop program shows never read "inf" or
"nan": in the code of the tabs and the viewers (tests left out), a number
made text in a floating format (QString::number(x, 'g'), .arg(x, 0, 'f', 2),
...) goes through statusfields::figureNumber or statusfields::figureText,
which show a dash for a value that is no finite number. The few places that
may format a number otherwise stand in EXCEPTIONS with how many numbers they
format so and their reason: one more fails the check, and so does one fewer.
Comments and strings are not read; what is program code: sources.py.

Usage: figure_texts.py <source root>. Exits 1 and lists each place when the
rule is broken, 0 when it holds."""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import include_rules  # noqa: E402  (its report of a check)
import sources  # noqa: E402

FOLDERS = ('sources/src/interface/tabs/', 'sources/src/interface/viewers/')

# A floating format given to QString::number or to QString::arg.
FLOATING = re.compile(r"QString::number\([^;]*?,\s*'[gfeGE]'|\.arg\((?:[^;()]|\([^;()]*\))*?,\s*\d+\s*,\s*'[gfeGE]'")

# file (relative to the root) -> (how many such numbers it holds, why they need no dash).
EXCEPTIONS = {
    'sources/src/interface/viewers/image/HistogramConfigDialog.cpp':
        (1, 'the edges fill fields the user edits and are read back: finite edges of a finite histogram'),
    'sources/src/interface/viewers/image/HistogramDrawing.cpp':
        (1, 'tick labels of a drawable histogram, whose edges are finite'),
    'sources/src/interface/viewers/scene3d/Viewer3dSettingsWidget.cpp':
        (1, 'the value of a field the user edits, read back by its validator'),
    'sources/src/interface/tabs/reconstruction/ResultLook.cpp':
        (1, 'numbers of a record, JSON, which holds no NaN nor infinity'),
}

FORMAT_LETTER = re.compile(r"'[gfeGE]'")


def violations(root, exceptions=None):
    exceptions = EXCEPTIONS if exceptions is None else exceptions
    findings = []
    for relative, full in sources.program_code(root, FOLDERS):
        text = sources.read(full)
        code = sources.code_only(text, keep=FORMAT_LETTER)
        lines = text.split('\n')
        for m in FLOATING.finditer(code):
            number = sources.line_of(code, m.start())
            findings.append(sources.Finding(relative, number, 'a number made text', lines[number - 1].strip()))
    table = [(path, '', count, reason) for path, (count, reason) in exceptions.items()]
    return sources.held_to_exceptions(
        findings, table,
        lambda f: f'{f.path}:{f.line}: a number made text without the figure rule '
                  f'(statusfields::figureNumber / figureText): {f.text}')


def main(argv):
    return include_rules.run_check(argv, violations, 'figure text(s) outside the helpers', 'Figure texts hold')


if __name__ == '__main__':
    sys.exit(main(sys.argv))
