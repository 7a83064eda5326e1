#!/usr/bin/env python3
"""The catalogue check fails on each planted fault (a translation that lost
what the program relies on, an unfinished, obsolete or vanished entry, a text
added to the sources) and passes a complete catalogue, which it leaves as it
was. lupdate and cmake come from PELORIX_LUPDATE and PELORIX_CMAKE.
Run: python3 check_catalogues_test.py"""

import os
import shutil
import sys
import tempfile
import textwrap
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_catalogues as cc  # noqa: E402

LUPDATE = os.environ.get('PELORIX_LUPDATE', '/usr/lib/qt5/bin/lupdate')
CMAKE = os.environ.get('PELORIX_CMAKE', 'cmake')
NBSP = '\u00a0'


def finished(*texts, numerus=False):
    return cc.Entry('finished', numerus, list(texts))


# (what is wrong, source, translation, words the report holds)
LOST = [
    ('placeholder dropped', 'The name %1 is used.', 'Le nom est utilisé.', "['%1'] became []"),
    ('placeholder renumbered', '%1 x %2 pixels', '%1 x %3 pixels', "became ['%1', '%3']"),
    ('trailing blank dropped', 'Name: ', 'Nom' + NBSP + ':', 'trailing blanks'),
    ('leading blank dropped', ' to ', 'en ', 'leading blanks'),
    ('line break dropped', 'Error while reading:\n', 'Erreur de lecture' + NBSP + ':', 'trailing blanks'),
    ('trailing colon dropped', 'Voltage:', 'Tension', 'colon'),
    ('HTML tag lost', '<html><head/><body><p>Seed</p></body></html>', '<html><head/><body>Graine</body></html>',
     'HTML tags'),
    ('accelerator lost', '&Open', 'Ouvrir', 'accelerator'),
    ('empty translation', 'Save', '', 'empty translation'),
]

# (why it is right, source, translation)
KEPT = [
    ('no-break space before the colon', 'Name: ', 'Nom' + NBSP + ': '),
    ('colon leading a sentence tail', ': no extension found.', NBSP + ': aucune extension trouvée.'),
    ('placeholders in another order', '%1 in %2', 'dans %2, %1'),
    ('same tags, French words', '<html><head/><body><p>Seed</p></body></html>',
     '<html><head/><body><p>Graine</p></body></html>'),
    ('an entity is no accelerator', '<html><body><p>A&nbsp;B</p></body></html>', '<html><body><p>A&nbsp;B</p></body></html>'),
    ('a shown ampersand is no accelerator', 'Drag && drop', 'Glisser-déposer'),
    ('accelerator kept', '&Open', '&Ouvrir'),
]


class FormTest(unittest.TestCase):
    def test_each_loss_is_reported(self):
        for name, source, translation, words in LOST:
            with self.subTest(name):
                problems = cc.form_problems(cc.Key('Page', source, None), finished(translation))
                self.assertTrue(any(words in p for p in problems), problems)

    def test_correct_translations_pass(self):
        for name, source, translation in KEPT:
            with self.subTest(name):
                self.assertEqual(cc.form_problems(cc.Key('Page', source, None), finished(translation)), [])

    def test_each_plural_form_is_checked(self):
        key = cc.Key('Page', '%n file(s)', None)
        self.assertEqual(cc.form_problems(key, finished('%n fichier', '%n fichiers', numerus=True)), [])
        self.assertTrue(cc.form_problems(key, finished('%n fichier', 'des fichiers', numerus=True)))
        self.assertTrue(cc.form_problems(key, finished(numerus=True)))


class CompareTest(unittest.TestCase):
    KEY = cc.Key('Page', 'Save', None)

    def test_unfinished_obsolete_and_vanished_entries_fail(self):
        for state in ('unfinished', 'obsolete', 'vanished'):
            with self.subTest(state):
                entry = cc.Entry(state, False, ['Enregistrer'])
                problems = cc.compare({self.KEY: entry}, {self.KEY: entry})
                self.assertEqual(problems, ["Page / 'Save': " + state])

    def test_texts_that_differ_fail_both_ways(self):
        other = cc.Key('Page', 'Open', None)
        self.assertIn("Page / 'Open': in the sources, not in the catalogue",
                      cc.compare({self.KEY: finished('Enregistrer')},
                                 {self.KEY: finished('Enregistrer'), other: cc.Entry('unfinished', False, [''])}))
        self.assertIn("Page / 'Open': in the catalogue, no longer in the sources",
                      cc.compare({self.KEY: finished('Enregistrer'), other: finished('Ouvrir')},
                                 {self.KEY: finished('Enregistrer')}))

    def test_the_same_text_in_another_context_is_another_entry(self):
        moved = cc.Key('OtherPage', 'Save', None)
        problems = cc.compare({self.KEY: finished('Enregistrer')}, {moved: cc.Entry('unfinished', False, [''])})
        self.assertIn("OtherPage / 'Save': in the sources, not in the catalogue", problems)
        self.assertIn("Page / 'Save': in the catalogue, no longer in the sources", problems)


# A desktop-program folder whose class is declared in a header that its two
# source files include by folder, as the program's sources do.
HEADER = '''\
#pragma once
#include <QObject>
class Greeter : public QObject {
  Q_OBJECT
public:
  QString hello() const;
  QString bye() const;
};
'''
SOURCES = {
    'sources/src/interface/greet/Greeter.h': HEADER,
    'sources/src/interface/greet/Greeter.cpp':
        '#include "interface/greet/Greeter.h"\nQString Greeter::hello() const { return tr("Hello: "); }\n',
    'sources/src/interface/greet/GreeterBye.cpp':
        '#include "interface/greet/Greeter.h"\nstruct Greeter::Detail {};\n'
        'QString Greeter::bye() const { return tr("Goodbye %1"); }\n',
    'sources/src/interface/greet/Greeter_test.cpp':
        '#include "interface/greet/Greeter.h"\nQString t() { return Greeter::tr("Only in a test"); }\n',
}

CATALOGUE = '''\
<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr" sourcelanguage="en">
<context>
    <name>Greeter</name>
    <message>
        <source>Hello: </source>
        <translation>Bonjour{nbsp}: </translation>
    </message>
    <message>
        <source>Goodbye %1</source>
        <translation>Au revoir %1</translation>
    </message>
</context>
</TS>
'''.replace('{nbsp}', NBSP)


@unittest.skipUnless(shutil.which(LUPDATE), 'no lupdate at ' + LUPDATE)
class WithLupdateTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.root)
        for path, text in SOURCES.items():
            self.write(path, text)
        self.catalogues = os.path.join(self.root, 'translations')
        self.write('translations/fr.ts', CATALOGUE)

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w', encoding='utf-8') as f:
            f.write(text)

    def catalogue_bytes(self):
        with open(os.path.join(self.catalogues, 'fr.ts'), 'rb') as f:
            return f.read()

    def check(self):
        before = self.catalogue_bytes()
        problems = cc.check(cc.parse_arguments([
            '--cmake', CMAKE, '--lupdate', LUPDATE, '--source-root', self.root,
            '--catalogues', self.catalogues, '--update-script', os.path.join(HERE, 'update_translations.cmake')]))
        self.assertEqual(self.catalogue_bytes(), before,
                         'the check changed the catalogue')
        return problems

    def test_a_complete_catalogue_passes_without_lupdate_warnings(self):
        self.assertEqual(self.check(), [])

    def test_a_text_added_to_the_sources_fails(self):
        self.write('sources/src/interface/greet/Greeter.cpp', SOURCES['sources/src/interface/greet/Greeter.cpp'] +
                   'QString welcome() { return Greeter::tr("Welcome"); }\n')
        self.assertIn("fr.ts: Greeter / 'Welcome': unfinished", self.check())

    def test_a_text_taken_out_of_the_sources_fails(self):
        self.write('sources/src/interface/greet/GreeterBye.cpp', '#include "interface/greet/Greeter.h"\n')
        self.assertIn("fr.ts: Greeter / 'Goodbye %1': vanished", self.check())

    def test_a_malformed_catalogue_is_reported(self):
        self.write('translations/fr.ts', CATALOGUE.replace('</TS>', ''))
        with self.assertRaises(ValueError):
            self.check()


if __name__ == '__main__':
    unittest.main()
