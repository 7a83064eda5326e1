#!/usr/bin/env python3
"""Checks that the desktop program reads a typed number one way only.

Every numeric field - a spin box, a table cell, a dialog's line edit - reads
what the user typed through the reading of the spin box's texts
(spinbox::readText and the functions beside it, in interface/widgets): a
prefix moves the decimal point, a number alone is in the field's base unit,
a refusal quotes what was typed. A conversion of text to a number anywhere
else in the program's interface code (tests left out) is a second reading,
unless it stands in EXCEPTIONS: a file, a fragment of the call, how many
calls the fragment covers in that file, and why it reads no typed number.
A call the list does not cover fails, and so does an exception that covers
fewer calls than it says (a stale one).

The sweep of every numeric field of every page (MainWindowTypedBackSweep)
finds the fields that read typed text another way by what they do; this
check finds the conversions no run of it reaches.

Usage: typed_numbers.py [repository root]. Prints one line per violation and
exits with 1 when there is any, 0 otherwise.
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import include_rules  # noqa: E402  (its run of a check)

FOLDER = 'sources/src/interface'
SOURCE_EXTENSIONS = ('.h', '.cpp')

# The one reading: the spin box, its texts and the exact decimal numbers.
READING = {
    'sources/src/interface/widgets/DecimalNumbers.cpp',
    'sources/src/interface/widgets/NumberCell.cpp',
    'sources/src/interface/widgets/SpinBox.cpp',
    'sources/src/interface/widgets/SpinBoxText.cpp',
}

CONVERSION = re.compile(
    r'\.(?:toDouble|toFloat|toInt|toUInt|toLong|toULong|toLongLong|toULongLong|toShort|toUShort)\s*\('
    r'|\b(?:std::)?(?:stod|stof|stold|stoi|stol|stoll|stoul|stoull|strtod|strtof|strtold|strtol|strtoll|strtoul'
    r'|strtoull|atof|atoi|atol|atoll|sscanf)\s*\(')

STRING_LITERAL = re.compile(r'"(?:\\.|[^"\\\n])*"')
COMMENT = re.compile(r'//[^\n]*|/\*.*?\*/', re.S)

# (file, fragment of the calls' line) -> (calls, why no typed number is read there)
EXCEPTIONS = {
    ('sources/src/interface/viewers/image/ImageViewer.cpp', 'settings.value("colormap").toInt('):
        (1, 'the colour map the viewer wrote to its settings'),
    ('sources/src/interface/shell/MainWindowViewer3D.cpp', '.toUInt('):
        (2, 'the background colours the window wrote to its settings'),
    ('sources/src/interface/shell/MainWindowHelp.cpp', '.toInt('):
        (3, "the parts of a version number in the program's history file"),
    ('sources/src/interface/tabs/reconstruction/ResultLook.cpp', '.toDouble('):
        (4, "numbers of a volume's record, JSON values"),
    ('sources/src/interface/logs/LogServerSettings.cpp', 'portText.toInt('):
        (1, "the log server's port, from the settings"),
    ('sources/src/interface/logs/ScriptedLogServer.cpp', '.toLongLong('):
        (2, "the test log server's reading of the upload protocol's headers"),
    ('sources/src/interface/resources/ResourceNames.cpp', '.toInt('):
        (3, 'sizes and frame counts of the resource-name list, a file of the build'),
    ('sources/src/interface/resources/tools/RenderSvg.cpp', '.to'):
        (4, "the command line of the build's drawing tool"),
    ('sources/src/interface/app/LoggingProbe.cpp', '(argv[++i]'):
        (2, "the command line of the logging probe, a test program"),
    ('sources/src/interface/app/ModuleMap.cpp', 'std::sscanf(line.c_str()'):
        (1, "the process's map of loaded modules, written by the system"),
    ('sources/src/interface/worldWidget/RenderSection.cpp', 'itemData(index).toInt('):
        (1, "the data of a list's entry, which the page set"),
}


def is_test_file(relative):
    base = os.path.basename(relative)
    return '_test.' in base or base.endswith('_test.h') or '/testing/' in relative


def blanked(text):
    """The text with comments and string contents blanked, lines kept."""
    code = COMMENT.sub(lambda m: re.sub(r'[^\n]', ' ', m.group(0)), text)
    return STRING_LITERAL.sub(lambda m: '"' + ' ' * (len(m.group(0)) - 2) + '"', code)


def conversions_in(relative, text):
    """(line number, line) of each conversion call in the file's code."""
    code = blanked(text).split('\n')
    lines = text.split('\n')
    found = []
    for number, line in enumerate(code, 1):
        for _ in CONVERSION.finditer(line):
            found.append((number, lines[number - 1].strip()))
    return found


def violations(root):
    problems = []
    covered = {key: 0 for key in EXCEPTIONS}
    for directory, _, files in os.walk(os.path.join(root, FOLDER)):
        for name in sorted(files):
            path = os.path.join(directory, name)
            relative = os.path.relpath(path, root).replace(os.sep, '/')
            if not name.endswith(SOURCE_EXTENSIONS) or is_test_file(relative) or relative in READING:
                continue
            with open(path, encoding='utf-8', errors='replace') as f:
                text = f.read()
            for number, line in conversions_in(relative, text):
                key = next((k for k in EXCEPTIONS if k[0] == relative and k[1] in line), None)
                if key is None:
                    problems.append('%s:%d: a number read from text outside the spin box\'s reading '
                                    '(spinbox::readText): %s' % (relative, number, line[:160]))
                    continue
                covered[key] += 1
    for key, (calls, _) in EXCEPTIONS.items():
        if covered[key] != calls:
            problems.append('%s: the exception "%s" covers %d call(s), not %d: mend the list'
                            % (key[0], key[1], covered[key], calls))
    return problems


def main(argv):
    return include_rules.run_check(argv, violations, 'number(s) read from text outside the one reading',
                                   'typed numbers are read one way')


if __name__ == '__main__':
    sys.exit(main(sys.argv))
