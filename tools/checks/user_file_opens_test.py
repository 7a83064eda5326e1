#!/usr/bin/env python3
"""The check of file opens fails on each planted open outside the files the
reader table's rows name (a file the table only includes is no reader), under
any name the file-system library goes by and whatever the flags' spelling;
passes a tree that keeps to the table; and holds each file the rows name, and
each exception, to its count of opens.
Run: python3 user_file_opens_test.py."""

import contextlib
import io
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import planted_tree  # noqa: E402
import user_file_opens  # noqa: E402

# The table as it is written: includes, comments, a lambda in a row.
TABLE = '''#include "UserFileReaders.h"

#include "common/image/ImageFileUtils.h"
#include "common/mesh/Mesh.h"

namespace userfiles {
namespace {

// Reads like "common/core/Log.cpp" would, but is a comment.
void readMesh(const fs::path& file, const fs::path&) { Mesh mesh; mesh.read(file); }

std::vector<Reader> rows() {
  using namespace kvr::bounds;
  return {
      {"STL mesh", stlMesh, "mesh file", "part.stl", {"common/mesh/MeshStl.cpp"}, readMesh},
      // The image viewer's.
      {"TIFF image", kTiff, "tiff image file", "image.tif", {"common/image/TiffOpen.cpp"},
       [](const fs::path& file, const fs::path&) { readFromTiffFile(file, {"sources/src/no/Reader.cpp"}); }},
      {"project file", projectFile, "project file", "a.vexa",
       {"sources/src/world/WorldFile.cpp", "sources/src/interface/shell/ProjectFiles.cpp"}, readProject},
  };
}

}  // namespace
}  // namespace userfiles
'''

# A small tree whose files open files only where the table or the exceptions say.
CLEAN_TREE = {
    user_file_opens.TABLE: TABLE,
    'common/mesh/MeshStl.cpp': 'int fd = kvr::openRegularFile(path, &why);\n',
    'common/image/TiffOpen.cpp': 'TIFF* t = TIFFOpen(path.c_str(), mode);\n',
    'common/image/ImageFileUtils.h': '#pragma once\n#include <fstream>\nvoid read(std::ifstream& in);\n',
    'common/mesh/Mesh.h': '#pragma once\nclass Mesh { bool open(const std::string& path); };\n',
    'sources/src/world/WorldFile.cpp': 'return kvr::readRegularFile(path, kProjectFile);\n',
    'sources/src/interface/shell/ProjectFiles.cpp': 'int fd = ::open(name, access | O_NONBLOCK);\n',
    'common/core/Log.cpp': '// std::ifstream in(path) would block on a pipe.\nstd::ofstream out(path);\n'
                           'FILE* f = std::fopen(path.c_str(), "w");\n'
                           'int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);\n'
                           'int at = openat(dir, name, O_WRONLY | O_CREAT | O_EXCL, 0644);\n'
                           'file.open(QIODevice::WriteOnly);\nconst char* t = "std::ifstream";\n'
                           'std::copy(a.begin(), a.end(), out);\nstd::function<void(std::ifstream&)> reader;\n'
                           'bool Vrml::open(std::string path) { return true; }\n'
                           '#define LOG_FILE "log.txt"\nusing Out = std::ofstream; Out log(path);\n'
                           'using In = std::ifstream;\nvoid parse(In& in);\n',
    'common/core/Log_test.cpp': 'std::ifstream in(path);\n',
    'common/testsupport/TempDir.cpp': 'std::ifstream in(path);\n',
    'sources/src/interface/logs/LogsTestSupport.cpp': 'QFile f(p); f.open(QIODevice::ReadOnly);\n',
    'common/core/Own.cpp': 'std::ifstream in("/proc/self/status");\nstd::ifstream limit("/sys/fs/cgroup/memory.max");\n',
}

# The opens each file the table names holds.
READER_OPENS = {'common/mesh/MeshStl.cpp': 1, 'common/image/TiffOpen.cpp': 1, 'sources/src/world/WorldFile.cpp': 1,
                'sources/src/interface/shell/ProjectFiles.cpp': 1}

# (name, file, its text, the words the report must hold at its line 2)
OPENS = [
    ('a std input stream', 'common/core/Bad.cpp', 'std::ifstream in(path);\n', 'an input file stream'),
    ('a Boost input stream', 'sources/src/runs/Bad.cpp', 'fs::ifstream in(file, std::ios::binary);\n',
     'an input file stream'),
    ('an input stream through an alias', 'sources/src/runs/Bad.cpp',
     'namespace bfs = boost::filesystem; bfs::ifstream in(file);\n', 'an input file stream'),
    ('a bare input stream', 'sources/src/runs/Bad.cpp', 'using namespace std; ifstream in(file);\n',
     'an input file stream'),
    ('an input stream made by a factory', 'sources/src/runs/Bad.cpp',
     'auto in = std::make_shared<std::ifstream>(file);\n', 'an input file stream'),
    ('a QFile behind a pointer', 'sources/src/runs/Bad.cpp', 'file->open(QIODevice::ReadOnly);\n',
     'a QFile opened to read'),
    ('a read-write stream', 'sources/src/runs/Bad.cpp', 'std::fstream io(path, std::ios::in | std::ios::out);\n',
     'an input file stream'),
    ('an input stream in a header the table includes', 'common/image/ImageFileUtils.h',
     'inline std::string all(const std::string& p) { std::ifstream in(p); return {}; }\n', 'an input file stream'),
    ('fopen to read', 'common/core/Bad.cpp', 'FILE* f = fopen(name.c_str(), "rb");\n', 'fopen to read'),
    ('fopen to update', 'common/core/Bad.cpp', 'FILE* f = std::fopen(name(a).c_str(), "a+");\n', 'fopen to read'),
    ('fopen with a mode in a variable', 'common/core/Bad.cpp', 'FILE* f = fopen(name, mode);\n', 'fopen to read'),
    ('open(2) to read', 'common/core/Bad.cpp', 'int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);\n',
     'open(2) to read'),
    ('open(2) to read and write', 'common/core/Bad.cpp',
     'int fd = open(path.c_str(),\n              O_RDWR | O_CREAT, 0644);\n', 'open(2) to read'),
    ('open(2) with its flags in a variable', 'common/core/Bad.cpp', 'int fd = ::open(path.c_str(), flags);\n',
     'open(2) to read'),
    ('open(2) with its flags from a choice', 'common/core/Bad.cpp',
     'int fd = ::open(path.c_str(), write ? O_WRONLY : O_RDONLY);\n', 'open(2) to read'),
    ('openat', 'common/core/Bad.cpp', 'int fd = openat(folder, name, O_RDONLY);\n', 'open(2) to read'),
    ('openat with its flags in a variable', 'common/core/Bad.cpp', 'int fd = ::openat(folder, name, how);\n',
     'open(2) to read'),
    ("libtiff's open", 'common/image/Bad.cpp', 'TIFF* t = TIFFOpen(path.c_str(), "r");\n', "libtiff's open"),
    ('a QFile to read', 'sources/src/interface/shell/Bad.cpp',
     'QFile file(path); if (!file.open(QIODevice::ReadOnly)) return;\n', 'a QFile opened to read'),
    ('the regular-file helper', 'sources/src/world/Bad.cpp', 'text = kvr::readRegularFile(p, limits);\n',
     'a regular file opened or read'),
    ('a copy', 'sources/src/interface/shell/Bad.cpp', 'fs::copy_file(from, to, error);\n', 'a file copied'),
    ('a copy of any kind', 'sources/src/interface/shell/Bad.cpp', 'fs::copy(from, to, error);\n', 'a file copied'),
    ('a copy through an alias', 'sources/src/interface/shell/Bad.cpp',
     'namespace sfs = std::filesystem; sfs::copy(from, to);\n', 'a file copied'),
    ('a copy after a using-directive', 'sources/src/interface/shell/Bad.cpp',
     'namespace bfs = boost::filesystem; using namespace bfs; copy(from, to);\n', 'a file copied'),
    ('a Qt copy', 'sources/src/interface/shell/Bad.cpp', 'QFile::copy(from, to);\n', 'a file copied'),
    ('a copy brought in by name', 'sources/src/interface/shell/Bad.cpp',
     'using boost::filesystem::copy; copy(from, to);\n', 'a file copied'),
    ('an open in a macro', 'common/core/Bad.cpp', '#define SLURP(p) std::ifstream in(p)\n', 'an input file stream'),
    ('an input stream under a type alias', 'sources/src/runs/Bad.cpp', 'using In = std::ifstream; In in(path);\n',
     'an input file stream'),
    ('an input stream under a typedef', 'sources/src/runs/Bad.cpp', 'typedef fs::ifstream In; In in(path);\n',
     'an input file stream'),
    ('an input stream under an alias of an alias', 'sources/src/runs/Bad.cpp',
     'using In = std::ifstream; using Text = In; Text in(path);\n', 'an input file stream'),
    ('a wide input stream', 'sources/src/runs/Bad.cpp', 'std::wifstream in(path);\n', 'an input file stream'),
    ('a wide input stream under an alias', 'sources/src/runs/Bad.cpp', 'using In = std::wifstream; In in(path);\n',
     'an input file stream'),
    ('an input stream in a .cc source', 'sources/src/runs/Bad.cc', 'std::ifstream in(path);\n', 'an input file stream'),
    # A file the table names holds the opens it counts, no more.
    ("a second open in a reader's file", 'common/mesh/MeshStl.cpp', 'std::ifstream again(path);\n',
     'an input file stream beyond the 1 the count of the reader (READER_OPENS) covers'),
]


class UserFileOpens(planted_tree.PlantedTree):
    tree = CLEAN_TREE

    def setUp(self):
        super().setUp()
        self.exceptions = {'common/core/Own.cpp': (2, "the system's own files")}
        self.reader_opens = dict(READER_OPENS)

    def report(self):
        return user_file_opens.violations(self.root, self.exceptions, self.reader_opens)

    def test_a_tree_that_keeps_to_the_table_passes(self):
        self.assertEqual(self.report(), [])

    def test_the_readers_are_the_files_the_rows_name(self):
        named, missing = user_file_opens.readers(self.root)
        self.assertEqual(named, {'common/mesh/MeshStl.cpp', 'common/image/TiffOpen.cpp',
                                 'sources/src/world/WorldFile.cpp', 'sources/src/interface/shell/ProjectFiles.cpp'})
        self.assertEqual(missing, [])

    def test_each_planted_open_fails_naming_its_line_and_kind(self):
        for name, path, text, words in OPENS:
            with self.subTest(name):
                before = CLEAN_TREE.get(path)
                self.write(path, (before or '\n') + text if before else '\n' + text)
                line = (before or '\n').count('\n') + 1
                found = self.report()
                if before is None:
                    self.remove(path)
                else:
                    self.write(path, before)
                self.assertEqual(len(found), 1, found)
                self.assertTrue(found[0].startswith('%s:%d: %s' % (path, line, words)), found)

    def test_each_file_the_table_names_has_its_count_and_no_other_file_has_one(self):
        for name, change, said in [
                ('a reader without a count', lambda opens: opens.pop('common/image/TiffOpen.cpp'),
                 'common/image/TiffOpen.cpp: the table of readers names this file: say in READER_OPENS'),
                ('a count without a reader', lambda opens: opens.update({'common/core/Own.cpp': 2}),
                 'common/core/Own.cpp: READER_OPENS counts the opens of a file no row of the table names'),
                ("a reader's count above its opens", lambda opens: opens.update({'common/mesh/MeshStl.cpp': 2}),
                 'common/mesh/MeshStl.cpp: the count of the reader (READER_OPENS) covers 2, and 1 is left')]:
            with self.subTest(name):
                self.reader_opens = dict(READER_OPENS)
                change(self.reader_opens)
                found = self.report()
                self.assertEqual(len(found), 1, found)
                self.assertTrue(found[0].startswith(said), found)

    def test_an_alias_declared_in_a_header_serves_the_files_that_include_it(self):
        self.write('common/core/Streams.h', '#pragma once\nusing Input = std::basic_ifstream<char>;\n')
        self.write('common/core/Bad.cpp', '#include "common/core/Streams.h"\nInput in(path);\n')
        found = self.report()
        self.assertEqual(len(found), 1, found)
        self.assertTrue(found[0].startswith('common/core/Bad.cpp:2: an input file stream'), found)

    def test_the_counts_of_the_tree_are_those_of_its_table(self):
        root = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
        named, _ = user_file_opens.readers(root)
        self.assertEqual(set(user_file_opens.READER_OPENS), named)

    def test_a_file_the_table_names_must_be_there(self):
        self.remove('common/mesh/MeshStl.cpp')
        self.assertEqual(self.report(), ['common/mesh/MeshStl.cpp: the table of readers names this file, '
                                         'which is not there'])

    def test_an_exception_covers_its_count_and_no_more(self):
        for name, text, said in [
                ('one open more', CLEAN_TREE['common/core/Own.cpp'] + 'std::ifstream more(path);\n',
                 'common/core/Own.cpp:3: an input file stream beyond the 2 the exception for the file covers'),
                ('one open fewer', 'std::ifstream in("/proc/self/status");\n',
                 'common/core/Own.cpp: the exception for the file covers 2, and 1 is left'),
                ('no open left', 'int x;\n', 'common/core/Own.cpp: the exception for the file covers 2, and 0 are left')]:
            with self.subTest(name):
                self.write('common/core/Own.cpp', text)
                found = self.report()
                self.assertEqual(len(found), 1, found)
                self.assertTrue(found[0].startswith(said), found)

    def test_the_command_fails_with_a_count(self):
        self.write('common/core/Bad.cpp', 'std::ifstream in(path);\n')
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            status = user_file_opens.main(['user_file_opens.py', self.root])
        self.assertEqual(status, 1)
        self.assertIn('file open(s) outside the table of readers', out.getvalue())


if __name__ == '__main__':
    unittest.main()
