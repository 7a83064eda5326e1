#!/usr/bin/env python3
"""Checks that the figures the desktop program shows never read "inf" or
"nan": in the code of the tabs and the viewers (tests left out), a number
made text in a floating format (QString::number(x, 'g'), .arg(x, 0, 'f', 2),
...), by QString::number without a format unless it is shown to be an
integer, or by .arg(x) of a fraction (a name declared double, float or qreal,
a fraction's literal, a conversion to one), goes through statusfields::figureNumber or statusfields::figureText,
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

# QString::number without a format takes a double in the format 'g' too: it
# passes only for a number the file shows to be an integer (a literal, a name
# it declares with an integer type, a cast to one, a count), with or without
# a base.
NUMBER_CALL = re.compile(r'\bQString::number\s*\(')
INTEGER_TYPE = (r'(?:unsigned|signed|short|long|int|char|bool|(?:std::)?size_t|qsizetype|(?:std::)?u?int(?:8|16|32|64)_t'
                r'|qu?int(?:8|16|32|64)|uint|ulong|ushort|qu?longlong)')
DECLARED_INTEGER = re.compile(r'\b%s(?:\s+%s)*\s*(?:const\s*)?[&*]?\s*(\w+)\s*[=,;)\[{(:]' % (INTEGER_TYPE, INTEGER_TYPE))
INTEGER_EXPRESSION = re.compile(
    r'(?:static_cast\s*<\s*%s(?:\s+%s)*\s*>|%s|qRound(?:64)?|std::l?lround|l?lround)\s*\(.*\)'
    r'|.*(?:\.|->)(?:size|count|length|rowCount|columnCount|row|column)\s*\(\s*\)' % ((INTEGER_TYPE,) * 3))
WORD = re.compile(r'[A-Za-z_]\w*')
# A name declared so somewhere in the file may hold a fraction there.
DECLARED_OTHERWISE = re.compile(r'\b(?:double|float|qreal|auto)\s*(?:const\s*)?[&*]?\s*(\w+)\s*[=,;)\[{(:]')


def is_integer(argument, integers):
    """Whether the argument is shown to be an integer: a literal, a cast or a
    count, or names of `integers` joined by arithmetic."""
    if INTEGER_EXPRESSION.fullmatch(argument):
        return True
    if re.search(r'[.\'"]|->|\(|\[', re.sub(r'\b\d+[uUlL]*\b', '', argument)):
        return False
    return all(word in integers for word in WORD.findall(re.sub(r'\b\d+[uUlL]*\b', '', argument)))


# QString::arg of a double without a format takes 'g' as well: .arg(x) of a
# name the file declares as a fraction, of a fraction's literal or of a
# conversion to one.
ARG_CALL = re.compile(r'\.arg\s*\(')
DECLARED_FRACTION = re.compile(r'\b(?:double|float|qreal|long\s+double)\s*(?:const\s*)?[&*]?\s*(\w+)\s*[=,;)\[{(:]')
FRACTION = re.compile(r'(?<![\w.])(?:\d+\.\d*|\.\d+|\d+[eE][-+]?\d+)[fFlL]?(?![\w.])'
                      r'|\b(?:static_cast\s*<\s*(?:double|float|qreal)\s*>|double|float|qreal)\s*\('
                      r'|(?:\.|->)(?:toDouble|toFloat)\s*\(\s*\)'
                      r'|\bstd::(?:sqrt|pow|exp|log|log10|abs|fabs|hypot|round|floor|ceil)\s*\(')


RULE_CALL = re.compile(r'\b(?:statusfields::)?(?:figureNumber|figureText)\s*\(')
CHAIN = re.compile(r'[A-Za-z_][\w:]*(?:\s*(?:\.|->)\s*[A-Za-z_]\w*)*')


def is_fraction(argument, fractions):
    """Whether the argument may be a fraction: a name of `fractions` (a
    member's by its own name), a fraction's literal, a conversion to one, or
    arithmetic of such; what goes through the figure rule is none."""
    if RULE_CALL.match(argument.strip()):
        return False
    if FRACTION.search(argument) is not None:
        return True
    flat = argument
    while re.search(r'\([^()]*\)', flat):
        flat = re.sub(r'\([^()]*\)', '', flat)
    return any(re.split(r'\.|->', chain)[-1].strip() in fractions for chain in CHAIN.findall(flat))


def fractions_put_into_texts(code):
    """Where the code puts a fraction into a text with QString::arg and no
    floating format (FLOATING takes those with one)."""
    fractions = set(DECLARED_FRACTION.findall(code))
    for m in ARG_CALL.finditer(code):
        args = sources.arguments(sources.call_at(code, m.start()))
        if not args or (len(args) >= 3 and FORMAT_LETTER.fullmatch(args[2])):
            continue
        if is_fraction(args[0], fractions):
            yield m.start()


def unformatted_numbers(code):
    """Where the code makes text of a number with QString::number and no
    format, the number not shown to be an integer, or with a format the check
    cannot read."""
    integers = set(DECLARED_INTEGER.findall(code)) - set(DECLARED_OTHERWISE.findall(code))
    for m in NUMBER_CALL.finditer(code):
        args = sources.arguments(sources.call_at(code, m.start()))
        if not args or (len(args) >= 2 and FORMAT_LETTER.fullmatch(args[1])):
            continue  # a floating format written out: FLOATING's
        if len(args) > 2 or not is_integer(args[0], integers):
            yield m.start()


def violations(root, exceptions=None):
    exceptions = EXCEPTIONS if exceptions is None else exceptions
    findings = []
    for relative, full in sources.program_code(root, FOLDERS):
        text = sources.read(full)
        code = sources.code_only(text, keep=FORMAT_LETTER)
        lines = text.split('\n')
        for at in sorted(set([m.start() for m in FLOATING.finditer(code)] + list(unformatted_numbers(code))
                             + list(fractions_put_into_texts(code)))):
            number = sources.line_of(code, at)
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
