#!/usr/bin/env python3
"""The typed-number check fails on each planted conversion of text to a
number outside the one reading, and on an exception that covers fewer calls
than it says; it passes a tree that keeps the rule. Run:
python3 typed_numbers_test.py (from this folder)."""

import os
import sys
import tempfile
import unittest
from unittest import mock

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import typed_numbers  # noqa: E402
from figure_texts_test import write_tree  # noqa: E402

WORLD = 'sources/src/interface/worldWidget/'
SETTING = 'sources/src/interface/viewers/image/ImageViewer.cpp'

# A tree that keeps the rule: the reading itself, a listed exception, tests,
# comments and texts that name a conversion.
CLEAN_TREE = {
    'sources/src/interface/widgets/DecimalNumbers.cpp': 'return c.toDouble(shifted, ok);\n',
    SETTING: 'const int preset = settings.value("colormap").toInt(&ok);\n',
    WORLD + 'Page.cpp': '// the old page read text.toDouble(&ok) here\n'
                        'log("strtod(...) is not used");\n'
                        'const spinbox::ParsedText read = spinbox::readText(text, field);\n',
    WORLD + 'Page_test.cpp': 'EXPECT_EQ(cell.text().toDouble(), 2.5);\n',
    # Streams that read lines, not numbers, and shifts that are no streams.
    WORLD + 'Lines.cpp': 'std::vector<std::vector<int>> rows;\nconst int half = size >> 1;\n'
                         'std::istringstream lines(text);\nwhile (std::getline(lines, line)) rows.push_back({});\n'
                         'std::ostringstream out;\nout << half;\nconst QImage image = qvariant_cast<QImage>(v);\n',
    'common/math/widgets/Curves_test.cpp': 'EXPECT_EQ(edit.text().toDouble(), 2.5);\n',
}

EXCEPTIONS = [(SETTING, 'settings.value("colormap").toInt(', 1, 'a setting')]

# (name, file, its text)
VIOLATIONS = [
    ('a cell read with QString::toDouble', WORLD + 'Table.cpp', 'const double v = item->text().toDouble(&ok);\n'),
    ('a float of a line edit', WORLD + 'Dialog.cpp', 'edge = ui->edge->text().toFloat();\n'),
    ('a count of a line edit', WORLD + 'Dialog.h', 'return bins->text().toInt(nullptr, 10);\n'),
    ('the C library', WORLD + 'Legacy.cpp', 'const double v = std::strtod(text.c_str(), nullptr);\n'),
    ('the standard library', WORLD + 'Legacy.cpp', 'const double v = std::stod(text);\n'),
    ('a widget of common/', 'common/math/widgets/Curves.cpp', 'const double x = edit->text().toDouble();\n'),
    ('the standard library without a locale', WORLD + 'Legacy.cpp',
     'std::from_chars(text.data(), text.data() + text.size(), value);\n'),
    ("a cell's variant", WORLD + 'Table.cpp', 'const double v = item->data(Qt::EditRole).value<double>();\n'),
    ("a variant cast", WORLD + 'Table.cpp', 'const int n = qvariant_cast<int>(index.data());\n'),
    ("Boost's cast", WORLD + 'Legacy.cpp', 'const double v = boost::lexical_cast<double>(text);\n'),
    ('a number taken from a text stream', WORLD + 'Legacy.cpp',
     'std::istringstream in(text.toStdString());\nin >> value;\n'),
    ('a number taken from a stream handed in', WORLD + 'Legacy.cpp',
     'void read(std::istream& in, double& v) { in >> v; }\n'),
    ('a number taken from a stream made in place', WORLD + 'Legacy.cpp', 'std::istringstream(text) >> value;\n'),
    ("a number taken from Qt's text stream", WORLD + 'Legacy.cpp', 'QTextStream in(&text);\nin >> value;\n'),
    ('a second call beside an exception', SETTING,
     'const int preset = settings.value("colormap").toInt(&ok);\nconst double v = edit->text().toDouble();\n'),
]


class TypedNumbers(unittest.TestCase):
    def test_a_tree_that_keeps_the_rule_passes(self):
        with tempfile.TemporaryDirectory() as root, mock.patch.object(typed_numbers, 'EXCEPTIONS', EXCEPTIONS):
            write_tree(root, CLEAN_TREE)
            self.assertEqual(typed_numbers.violations(root), [])

    def test_each_planted_conversion_is_found_with_its_place(self):
        for name, relative, text in VIOLATIONS:
            with self.subTest(name), tempfile.TemporaryDirectory() as root, \
                    mock.patch.object(typed_numbers, 'EXCEPTIONS', EXCEPTIONS):
                write_tree(root, dict(CLEAN_TREE, **{relative: text}))
                found = typed_numbers.violations(root)
                self.assertEqual(len(found), 1, found)
                self.assertTrue(found[0].startswith(relative + ':'), found[0])

    def test_an_exception_covering_fewer_calls_fails(self):
        with tempfile.TemporaryDirectory() as root, mock.patch.object(typed_numbers, 'EXCEPTIONS', EXCEPTIONS):
            write_tree(root, dict(CLEAN_TREE, **{SETTING: 'const int preset = 0;\n'}))
            found = typed_numbers.violations(root)
            self.assertEqual(len(found), 1, found)
            self.assertIn('covers 1, and 0 are left', found[0])

    def test_the_listed_exceptions_and_the_reading_are_files_of_the_tree(self):
        root = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
        for relative in [entry[0] for entry in typed_numbers.EXCEPTIONS] + sorted(typed_numbers.READING):
            self.assertTrue(os.path.isfile(os.path.join(root, relative)), relative)


if __name__ == '__main__':
    unittest.main()
