#!/usr/bin/env python3
"""The figure check fails on each planted number made text in a floating
format outside the figure rule, holds each exception to its count, and passes
a tree that keeps the rule. Run: python3 figure_texts_test.py (from this folder)."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import figure_texts  # noqa: E402

TABS = 'sources/src/interface/tabs/projection/'
VIEWERS = 'sources/src/interface/viewers/image/'

EXCEPTIONS = {VIEWERS + 'HistogramDrawing.cpp': (1, 'tick labels of a drawable histogram')}

# A tree that keeps the rule: figures through the helpers, integers as they
# are, tests, comments and strings, and the listed exception with its one number.
CLEAN_TREE = {
    TABS + 'StatusBar.cpp': 'field->setText(statusfields::figureText(noise, \'g\', 3, " %"));\n'
                            'void show(int xid, const std::vector<int>& rows, double x) {\n'
                            '  cell->setText(QString::number(xid));\n'
                            '  for (int i = 0; i < 3; ++i) cell->setText(QString::number(i + 1));\n'
                            '  const qint64 count = 7;\n  cell->setText(QString::number(count, 16));\n'
                            '  cell->setText(QString::number(rows.size()) + QString::number(42));\n'
                            '  cell->setText(QString::number(static_cast<int>(x)));\n}\n'
                            'label->setText(tr("%1 of %2").arg(done).arg(total));\n'
                            'void name(double scale, const Unit& unit) {\n'
                            '  label->setText(tr("%1 in %2").arg(unit.name).arg(scale.unitText));\n'
                            '  label->setText(tr("%1 mm").arg(statusfields::figureNumber(scale * 2.5)));\n}\n'
                            '// was: QString::number(noise, \'g\', 3)\n'
                            'const char* said = "QString::number(x, \'f\', 2)";\n',
    TABS + 'StatusBar_test.cpp': 'EXPECT_EQ(text, QString::number(0.5, \'g\', 3));\n',
    TABS + 'StatusTestSupport.cpp': 'return QString::number(0.5, \'g\', 3);\n',
    VIEWERS + 'HistogramDrawing.cpp': 'return QString::number(x, \'g\', 5);\n',
    'sources/src/interface/widgets/SpinBoxText.cpp': 'return QString::number(x, \'f\', 100);\n',
}

# (name, file, its text, the words the report must hold)
VIOLATIONS = [
    ('a general-format number', TABS + 'Bad.cpp', 'return QString::number(noise, \'g\', 3) + " %";\n',
     'without the figure rule'),
    ('a fixed-format number', VIEWERS + 'Bad.cpp', 'cell->setText(QString::number(pos * factor, \'f\', 2));\n',
     'without the figure rule'),
    ('an argument in a floating format', TABS + 'Bad.h',
     'tip(tr("Angle = %1").arg(static_cast<double>(angle), 0, \'g\', 6));\n', 'without the figure rule'),
    ('a number without a format', TABS + 'Bad.cpp', 'field->setText(QString::number(noise));\n',
     'without the figure rule'),
    ('a member without a format', VIEWERS + 'Bad.cpp', 'label->setText(QString::number(status.dose) + " Gy");\n',
     'without the figure rule'),
    ('a double the file declares', TABS + 'Bad.cpp', 'double mean = 0.5; field->setText(QString::number(mean));\n',
     'without the figure rule'),
    ('a name the file declares both ways', TABS + 'Bad.cpp',
     'void f(int x) { g(x); } void h(double x) { cell->setText(QString::number(x)); }\n', 'without the figure rule'),
    ('a format held in a variable', TABS + 'Bad.cpp', 'cell->setText(QString::number(x, format, 3));\n',
     'without the figure rule'),
    ('a double put into a text', TABS + 'Bad.cpp', 'void f(double dose) { label->setText(tr("%1 Gy").arg(dose)); }\n',
     'without the figure rule'),
    ('a double put into a text with a width', VIEWERS + 'Bad.cpp',
     'void f(const float level) { label->setText(tr("%1").arg(level, 8)); }\n', 'without the figure rule'),
    ('arithmetic of a double put into a text', TABS + 'Bad.cpp',
     'void f(int n, qreal step) { label->setText(tr("%1 s").arg(n * step)); }\n', 'without the figure rule'),
    ('a fraction literal put into a text', TABS + 'Bad.cpp', 'label->setText(tr("%1").arg(0.5 * total));\n',
     'without the figure rule'),
    ('a conversion to a fraction put into a text', VIEWERS + 'Bad.cpp',
     'label->setText(tr("%1 %").arg(static_cast<double>(count) / total));\n', 'without the figure rule'),
    ('a typed number put into a text', TABS + 'Bad.cpp', 'label->setText(tr("%1").arg(edit->text().toDouble()));\n',
     'without the figure rule'),
    ('a second number in an exception\'s file', VIEWERS + 'HistogramDrawing.cpp',
     'return QString::number(x, \'g\', 5) + QString::number(y, \'f\', 1);\n', 'beyond the 1'),
]


def write_tree(root, files):
    for relative, text in files.items():
        path = os.path.join(root, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'w', encoding='utf-8') as out:
            out.write(text)


class FigureTexts(unittest.TestCase):
    def test_a_tree_that_keeps_the_rule_passes(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, CLEAN_TREE)
            self.assertEqual(figure_texts.violations(root, EXCEPTIONS), [])

    def test_each_planted_number_is_found_with_its_place(self):
        for name, relative, text, words in VIOLATIONS:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                write_tree(root, dict(CLEAN_TREE, **{relative: text}))
                found = figure_texts.violations(root, EXCEPTIONS)
                self.assertEqual(len(found), 1, found)
                self.assertTrue(found[0].startswith(relative + ':1: '), found[0])
                self.assertIn(words, found[0])

    def test_an_exception_whose_numbers_are_gone_fails(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, dict(CLEAN_TREE, **{VIEWERS + 'HistogramDrawing.cpp': 'return figureText(x);\n'}))
            found = figure_texts.violations(root, EXCEPTIONS)
            self.assertEqual(len(found), 1, found)
            self.assertIn('covers 1, and 0 are left', found[0])


if __name__ == '__main__':
    unittest.main()
