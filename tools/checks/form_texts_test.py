#!/usr/bin/env python3
"""The form check fails on each planted string property that a language
switch would set again and that no reader reads, and passes forms whose
translated strings are texts. Run: python3 form_texts_test.py (from this
folder)."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import form_texts  # noqa: E402
from planted_tree import PlantedTree  # noqa: E402

PAGES = 'sources/src/interface/worldWidget/'


def form(properties):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<ui version="4.0"><class>Page</class>'
            '<widget class="QWidget" name="Page"><widget class="QPushButton" name="button">'
            + properties + '</widget></widget></ui>\n')


CLEAN = form('<property name="text"><string>Color:</string></property>'
             '<property name="toolTip"><string>Color of the part</string></property>'
             '<property name="styleSheet"><string notr="true">background: white;</string></property>'
             '<property name="inputMask"><string/></property>'
             '<attribute name="title"><string>Tab</string></attribute>')

# (name, properties of the planted form)
VIOLATIONS = [
    ('a style sheet', '<property name="styleSheet"><string>background-color: rgb(255, 255, 255);</string></property>'),
    ('an input mask', '<property name="inputMask"><string>000.000</string></property>'),
    ('a tab attribute that is not a text', '<attribute name="icon"><string>:/a.svg</string></attribute>'),
]


class FormTexts(PlantedTree):
    tree = {PAGES + 'Clean.ui': CLEAN}

    def test_forms_whose_translated_strings_are_texts_pass(self):
        self.assertEqual(form_texts.violations(self.root), [])

    def test_each_planted_string_fails_naming_its_form_and_property(self):
        for name, properties in VIOLATIONS:
            with self.subTest(name):
                self.write(PAGES + 'Bad.ui', form(properties))
                found = form_texts.violations(self.root)
                self.assertEqual(len(found), 1, found)
                self.assertIn('Bad.ui', found[0])
                self.remove(PAGES + 'Bad.ui')

    def test_a_form_that_cannot_be_read_fails(self):
        self.write(PAGES + 'Broken.ui', '<ui><widget>')
        self.assertEqual(len(form_texts.violations(self.root)), 1)


if __name__ == '__main__':
    unittest.main()
