#!/usr/bin/env python3
"""The check of file opens fails on each planted open outside the table of
readers and passes a tree that keeps to it. Run: python3 user_file_opens_test.py."""

import contextlib
import io
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import user_file_opens  # noqa: E402

TABLE = '''
const std::vector<Reader> rows = {
    {"STL mesh", stlMesh, "mesh file", "part.stl", {"common/mesh/MeshStl.cpp"}, readMesh},
    {"project file", projectFile, "project file", "a.vexa", {"sources/src/world/WorldFile.cpp"}, readProject},
};
'''

# A small tree whose files open files only where the table or the exceptions say.
CLEAN_TREE = {
    user_file_opens.TABLE: TABLE,
    'common/mesh/MeshStl.cpp': 'int fd = kvr::openRegularFile(path, &why);\n',
    'sources/src/world/WorldFile.cpp': 'return kvr::readRegularFile(path, kProjectFile);\n',
    'common/core/Log.cpp': '// std::ifstream in(path) would block on a pipe.\nstd::ofstream out(path);\n'
                           'FILE* f = std::fopen(path.c_str(), "w");\n'
                           'int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);\n'
                           'file.open(QIODevice::WriteOnly);\nconst char* t = "std::ifstream";\n',
    'common/core/Log_test.cpp': 'std::ifstream in(path);\n',
    'common/testsupport/TempDir.cpp': 'std::ifstream in(path);\n',
    'common/core/Own.cpp': 'std::ifstream in("/proc/self/status");\n',
}

# (name, file, its text, the words the report must hold)
OPENS = [
    ('a std input stream', 'common/core/Bad.cpp', 'std::ifstream in(path);\n', 'an input file stream'),
    ('a Boost input stream', 'sources/src/runs/Bad.cpp', 'fs::ifstream in(file, std::ios::binary);\n',
     'an input file stream'),
    ('a read-write stream', 'sources/src/runs/Bad.cpp', 'std::fstream io(path, std::ios::in | std::ios::out);\n',
     'an input file stream'),
    ('fopen to read', 'common/core/Bad.cpp', 'FILE* f = fopen(name.c_str(), "rb");\n', 'fopen to read'),
    ('fopen to update', 'common/core/Bad.cpp', 'FILE* f = std::fopen(name(a).c_str(), "a+");\n', 'fopen to read'),
    ('open(2) to read', 'common/core/Bad.cpp', 'int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);\n',
     'open(2) to read'),
    ('open(2) to read and write', 'common/core/Bad.cpp',
     'int fd = open(path.c_str(),\n              O_RDWR | O_CREAT, 0644);\n', 'open(2) to read'),
    ("libtiff's open", 'common/image/Bad.cpp', 'TIFF* t = TIFFOpen(path.c_str(), "r");\n', "libtiff's open"),
    ('a QFile to read', 'sources/src/interface/shell/Bad.cpp',
     'QFile file(path); if (!file.open(QIODevice::ReadOnly)) return;\n', 'a QFile opened to read'),
    ('the regular-file helper', 'sources/src/world/Bad.cpp', 'text = kvr::readRegularFile(p, limits);\n',
     'a regular file opened or read'),
    ('a copy', 'sources/src/interface/shell/Bad.cpp', 'fs::copy_file(from, to, error);\n', 'a file copied'),
    ('a Qt copy', 'sources/src/interface/shell/Bad.cpp', 'QFile::copy(from, to);\n', 'a file copied'),
]


class UserFileOpens(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        for path, text in CLEAN_TREE.items():
            self.write(path, text)
        self.exceptions = {'common/core/Own.cpp': "the system's own files"}

    def tearDown(self):
        shutil.rmtree(self.root)

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w') as f:
            f.write(text)

    def report(self):
        return user_file_opens.violations(self.root, self.exceptions)

    def test_a_tree_that_keeps_to_the_table_passes(self):
        self.assertEqual(self.report(), [])

    def test_each_planted_open_fails_naming_its_line_and_kind(self):
        for name, path, text, words in OPENS:
            with self.subTest(name):
                self.write(path, '\n' + text)
                found = self.report()
                os.remove(os.path.join(self.root, path))
                self.assertEqual(len(found), 1, found)
                self.assertTrue(found[0].startswith(path + ':2: ' + words), found)

    def test_a_file_the_table_names_must_be_there(self):
        os.remove(os.path.join(self.root, 'common/mesh/MeshStl.cpp'))
        self.assertEqual(self.report(), ['common/mesh/MeshStl.cpp: the table of readers names this file, '
                                         'which is not there'])

    def test_an_exception_that_opens_nothing_is_taken_off(self):
        self.write('common/core/Own.cpp', 'int x;\n')
        self.assertEqual(self.report(), ['common/core/Own.cpp: an exception that opens no file (any more): '
                                         'take it off the list'])

    def test_the_command_fails_with_a_count(self):
        self.write('common/core/Bad.cpp', 'std::ifstream in(path);\n')
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            status = user_file_opens.main(['user_file_opens.py', self.root])
        self.assertEqual(status, 1)
        self.assertIn('file open(s) outside the table of readers', out.getvalue())


if __name__ == '__main__':
    unittest.main()
