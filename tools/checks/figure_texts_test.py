#!/usr/bin/env python3
"""The figure check fails on each planted number made text in a floating
format outside the figure rule, and passes a tree that keeps the rule. Run:
python3 figure_texts_test.py (from this folder)."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import figure_texts  # noqa: E402

TABS = 'sources/src/interface/tabs/projection/'
VIEWERS = 'sources/src/interface/viewers/image/'

# A tree that keeps the rule: figures through the helpers, integers as they
# are, tests and the listed exceptions free.
CLEAN_TREE = {
    TABS + 'StatusBar.cpp': 'field->setText(statusfields::figureText(noise, \'g\', 3, " %"));\n'
                            'cell->setText(QString::number(xid));\n'
                            'label->setText(tr("%1 of %2").arg(done).arg(total));\n',
    TABS + 'StatusBar_test.cpp': 'EXPECT_EQ(text, QString::number(0.5, \'g\', 3));\n',
    VIEWERS + 'HistogramDrawing.cpp': 'return QString::number(x, \'g\', 5);\n',
    'sources/src/interface/widgets/SpinBoxText.cpp': 'return QString::number(x, \'f\', 100);\n',
}

# (name, file, its text)
VIOLATIONS = [
    ('a general-format number', TABS + 'Bad.cpp', 'return QString::number(noise, \'g\', 3) + " %";\n'),
    ('a fixed-format number', VIEWERS + 'Bad.cpp', 'cell->setText(QString::number(pos * factor, \'f\', 2));\n'),
    ('an argument in a floating format', TABS + 'Bad.h',
     'tip(tr("Angle = %1").arg(static_cast<double>(angle), 0, \'g\', 6));\n'),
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
            self.assertEqual(figure_texts.violations(root), [])

    def test_each_planted_number_is_found_with_its_place(self):
        for name, relative, text in VIOLATIONS:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                write_tree(root, dict(CLEAN_TREE, **{relative: text}))
                found = figure_texts.violations(root)
                self.assertEqual(len(found), 1, found)
                self.assertTrue(found[0].startswith(relative + ':1: '), found[0])

    def test_the_listed_exceptions_are_files_of_the_tree(self):
        root = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
        for relative in figure_texts.EXCEPTIONS:
            self.assertTrue(os.path.isfile(os.path.join(root, relative)), relative)


if __name__ == '__main__':
    unittest.main()
