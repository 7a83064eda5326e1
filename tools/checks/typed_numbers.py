#!/usr/bin/env python3
"""Checks that the desktop program reads a typed number one way only.

Every numeric field - a spin box, a table cell, a dialog's line edit - reads
what the user typed through the reading of the spin box's texts
(spinbox::readText and the functions beside it, in interface/widgets): a
prefix moves the decimal point, a number alone is in the field's base unit,
a refusal quotes what was typed. A conversion of text to a number anywhere
else in the program's interface code and the widgets of common/math/widgets
(tests left out) is a second reading - Qt's and the C and C++ libraries'
conversions, std::from_chars, boost::lexical_cast, a variant's number (a
cell's text converted by value<double>()), a number taken with >> from a
stream of text -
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
import sources  # noqa: E402

# The desktop program's interface, and the widgets of common/ it is built with.
FOLDERS = ('sources/src/interface/', 'common/math/widgets/')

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
    r'|strtoull|atof|atoi|atol|atoll|sscanf|vsscanf|from_chars)\s*\('
    r'|\blexical_cast\s*<'
    r'|(?:\.value\s*|\bqvariant_cast\s*)<\s*(?:double|float|qreal|int|unsigned|long|short|qu?int\d*|u?int\d+_t)\b')

# A stream that reads text: a number taken from it with >> is read from text.
TEXT_STREAM = (r'(?:std::)?(?:basic_)?w?(?:i|io)?stringstream\b(?:\s*<[^<>;]*>)?|(?:std::)?(?:basic_)?w?istream\b'
               r'|QTextStream\b')
STREAM_NAME = re.compile(r'\b(?:%s)\s*[&*]?\s*(\w+)\s*[({;,=)]' % TEXT_STREAM)
STREAM_MADE = re.compile(r'\b(?:%s)\s*[({][^;]*?[)}]\s*>>' % TEXT_STREAM)


def extractions(code):
    """Where the code takes a value from a stream of text with >>: from a
    stream it declares (std::istringstream in(text); in >> value;), a
    parameter (std::istream& in), or one made in place."""
    names = set(STREAM_NAME.findall(code)) - {'const'}
    at = [m.start() for m in STREAM_MADE.finditer(code)]
    if names:
        at += [m.start() for m in re.finditer(r'(?<![\w.>])(?:%s)\s*>>(?!=)' % '|'.join(sorted(names)), code)]
    return sorted(at)


# (file, a part of the calls' line, how many calls it covers, why no typed number is read there)
EXCEPTIONS = [
    ('sources/src/interface/viewers/image/ImageViewer.cpp', 'settings.value("colormap").toInt(', 1,
     'the colour map the viewer wrote to its settings'),
    ('sources/src/interface/shell/MainWindowViewer3D.cpp', '.toUInt(', 2,
     'the background colours the window wrote to its settings'),
    ('sources/src/interface/shell/MainWindowHelp.cpp', '.toInt(', 3,
     "the parts of a version number in the program's history file"),
    ('sources/src/interface/tabs/reconstruction/ResultLook.cpp', '.toDouble(', 4,
     "numbers of a volume's record, JSON values"),
    ('sources/src/interface/logs/LogServerSettings.cpp', 'portText.toInt(', 1,
     "the log server's port, from the settings"),
    ('sources/src/interface/logs/ScriptedLogServer.cpp', '.toLongLong(', 2,
     "the test log server's reading of the upload protocol's headers"),
    ('sources/src/interface/resources/ResourceNames.cpp', '.toInt(', 3,
     'sizes and frame counts of the resource-name list, a file of the build'),
    ('sources/src/interface/app/LoggingProbe.cpp', '(argv[++i]', 2,
     "the command line of the logging probe, a test program"),
    ('sources/src/interface/app/ModuleMap.cpp', 'std::sscanf(line.c_str()', 1,
     "the process's map of loaded modules, written by the system"),
    ('sources/src/interface/worldWidget/RenderSection.cpp', 'itemData(index).toInt(', 1,
     "the data of a list's entry, which the page set"),
]


def conversions(root):
    """Each conversion call in the program code of the desktop program's folders."""
    for relative, full in sources.program_code(root, FOLDERS):
        if relative in READING:
            continue
        text = sources.read(full)
        lines = text.split('\n')
        code = sources.code_only(text)
        for at in sorted([m.start() for m in CONVERSION.finditer(code)] + extractions(code)):
            number = sources.line_of(code, at)
            yield sources.Finding(relative, number, 'reads a number from text', lines[number - 1].strip())


def violations(root, exceptions=None):
    return sources.held_to_exceptions(
        conversions(root), EXCEPTIONS if exceptions is None else exceptions,
        lambda f: "%s:%d: a number read from text outside the spin box's reading (spinbox::readText): %s"
        % (f.path, f.line, f.text[:160]))


def main(argv):
    return include_rules.run_check(argv, violations, 'number(s) read from text outside the one reading',
                                   'typed numbers are read one way')


if __name__ == '__main__':
    sys.exit(main(sys.argv))
