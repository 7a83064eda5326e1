#!/usr/bin/env python3
"""Checks that the figures the desktop program shows never read "inf" or
"nan": in the code of the tabs and the viewers (tests left out), a number
made text in a floating format (QString::number(x, 'g'), .arg(x, 0, 'f', 2),
...) goes through statusfields::figureNumber or statusfields::figureText,
which show a dash for a value that is no finite number. The few places that
may format a number otherwise stand in EXCEPTIONS with their reason.

Usage: figure_texts.py <source root>. Exits 1 and lists each place when the
rule is broken, 0 when it holds."""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import include_rules  # noqa: E402  (its run of a check)

FOLDERS = ('sources/src/interface/tabs', 'sources/src/interface/viewers')

# A floating format given to QString::number or to QString::arg.
FLOATING = re.compile(r"QString::number\([^;]*?,\s*'[gfeGE]'|\.arg\((?:[^;()]|\([^;()]*\))*?,\s*\d+\s*,\s*'[gfeGE]'")

# file (relative to the root) -> why its numbers need no dash.
EXCEPTIONS = {
    'sources/src/interface/viewers/image/HistogramConfigDialog.cpp':
        'the edges fill fields the user edits and are read back: finite edges of a finite histogram',
    'sources/src/interface/viewers/image/HistogramDrawing.cpp':
        'tick labels of a drawable histogram, whose edges are finite',
    'sources/src/interface/viewers/scene3d/Viewer3dSettingsWidget.cpp':
        'the value of a field the user edits, read back by its validator',
    'sources/src/interface/tabs/reconstruction/ResultLook.cpp':
        'numbers of a record, JSON, which holds no NaN nor infinity',
}


def is_test(name):
    return re.search(r'_test\.\w+$', name) is not None


def violations(root):
    found = []
    for folder in FOLDERS:
        for directory, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if not name.endswith(('.cpp', '.h')) or is_test(name):
                    continue
                path = os.path.join(directory, name)
                relative = os.path.relpath(path, root).replace(os.sep, '/')
                if relative in EXCEPTIONS:
                    continue
                with open(path, encoding='utf-8', errors='replace') as source:
                    for number, line in enumerate(source, 1):
                        if FLOATING.search(line):
                            found.append(f'{relative}:{number}: a number made text without the figure rule '
                                         f'(statusfields::figureNumber / figureText): {line.strip()}')
    return found


def main(argv):
    return include_rules.run_check(argv, violations, 'figure text(s) outside the helpers', 'Figure texts hold')


if __name__ == '__main__':
    sys.exit(main(sys.argv))
