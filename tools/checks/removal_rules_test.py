#!/usr/bin/env python3
"""The removal check finds every form of a call that removes or replaces a
file, takes none of the look-alikes (the erase-remove idiom, a QString's
remove, a comment), lets through only the calls its table names, and names an
exception that no call matches any more. Run: python3 -m unittest
removal_rules_test (from this folder) or python3 removal_rules_test.py."""

import contextlib
import io
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import removal_rules  # noqa: E402

RULE = 'sources/src/runs/Removal.cpp'
ALLOWED = [
    (RULE, 'fs::remove(file.file', 'the rule itself'),
    ('common/core/FolderLock.cpp', '::unlink(path_.c_str())', 'the lock file, by the lock that made it'),
]
CLEAN_TREE = {
    RULE: 'void removeVouched() {\n  boost::system::error_code error;\n  fs::remove(file.file, error);\n}\n',
    'common/core/FolderLock.cpp': 'Lock::~Lock() { ::unlink(path_.c_str()); }\n',
    # Tests and test support remove what they planted.
    'sources/src/runs/Removal_test.cpp': 'TEST(A, B) { fs::remove_all(folder); }\n',
    'common/testsupport/TempDir.cpp': 'TempDir::~TempDir() { fs::remove_all(path_, ec); }\n',
    'sources/src/interface/testing/FolderCopy.cpp': 'void clear(const QString& f) { QDir(f).removeRecursively(); }\n',
    'sources/src/interface/shell/MainWindowTestSupport.cpp': 'void gone(const QString& p) { QFile::remove(p); }\n',
    'sources/src/interface/app/FakeMaintenanceTool.cpp': 'void Fake::remove() { QFile::remove(path_); }\n',
    'sources/src/interface/resources/tools/RenderManual.cpp': 'int main() { QFile::remove(out); }\n',
    'bench/mesh_bench.cpp': 'void tearDown() { fs::remove_all(folder_); }\n',
    # Look-alikes that remove no file.
    'sources/src/interface/widgets/Text.cpp':
        'void tidy(QString& digits, QJsonObject& o, QSettings& s, std::vector<int>& v) {\n'
        '  digits.remove(QRegularExpression("^0+"));\n'
        '  o.remove(key);\n'
        '  s.remove("RecentlyOpened");\n'
        '  v.erase(std::remove(v.begin(), v.end(), 3), v.end());\n'
        '  v.erase(std::remove_if(v.begin(), v.end(), odd), v.end());\n'
        '  // fs::remove(path) would go here, and QFile::remove(path) too\n'
        '  /* std::rename(a, b); */\n'
        '  const char* said = "fs::remove(path) ::unlink(path)";\n'
        '  const char* raw = R"x(QFile::remove(path) "quoted")x";\n'
        '}\n',
    'sources/src/interface/document/RunState.cpp':
        'bool RunState::remove(ResultKind kind, const std::string& folder) { return startRemoval(kind, folder); }\n',
    'sources/src/interface/document/RunState.h': 'class RunState {\n  void remove();\n};\n',
}

# (name, the planted statement) in a function of a new file of the desktop program.
PLANTED = [
    ('fs::remove', 'fs::remove(path, error);'),
    ('boost remove_all', 'boost::filesystem::remove_all(folder);'),
    ('std::filesystem::remove', 'std::filesystem::remove(p);'),
    ('a remove over several lines', 'fs::remove(\n      mesh.file,\n      error);'),
    ('unlink', '::unlink(path.c_str());'),
    ('unlinkat', 'unlinkat(fd, name, 0);'),
    ('rmdir', '::rmdir(folder.c_str());'),
    ('std::remove of a path', 'std::remove(path.c_str());'),
    ('::remove of a path', '::remove(path);'),
    ('QFile::remove', 'QFile::remove(path);'),
    ('a QFile removing itself', 'file.remove();'),
    ('QDir remove', 'QDir(folder).remove(name);'),
    ('removeRecursively', 'dir.removeRecursively();'),
    ('rmpath', 'QDir().rmpath(folder);'),
    ('fs::rename over a file', 'fs::rename(from, to);'),
    ('QFile::rename over a file', 'QFile::rename(from, to);'),
    ('std::rename over a file', 'std::rename(from, to);'),
    ('renameat over a file', 'renameat(a, from, b, to);'),
    ('a QFile renamed over a file', 'file.rename(to);'),
    ('a copy over a file', 'fs::copy_file(a, b, fs::copy_options::overwrite_existing);'),
    ('a QSaveFile', 'QSaveFile out(path);'),
]

PLANTED_FILE = 'sources/src/interface/shell/Planted.cpp'


class RemovalRules(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix='removal_rules_')
        self.addCleanup(shutil.rmtree, self.root)
        for path, text in CLEAN_TREE.items():
            self.write(path, text)

    def write(self, path, text):
        os.makedirs(os.path.dirname(os.path.join(self.root, path)), exist_ok=True)
        with open(os.path.join(self.root, path), 'w') as f:
            f.write(text)

    def run_main(self):
        saved = removal_rules.ALLOWED
        removal_rules.ALLOWED = ALLOWED
        try:
            with contextlib.redirect_stdout(io.StringIO()):
                return removal_rules.main(['removal_rules.py', self.root])
        finally:
            removal_rules.ALLOWED = saved

    def test_a_tree_whose_removals_take_the_rule_passes(self):
        self.assertEqual(removal_rules.violations(self.root, ALLOWED), [])
        self.assertEqual(self.run_main(), 0)

    def test_each_form_of_removal_outside_the_rule_fails(self):
        for name, statement in PLANTED:
            with self.subTest(name):
                self.write(PLANTED_FILE, 'void sweep() {\n  %s\n}\n' % statement)
                found = removal_rules.violations(self.root, ALLOWED)
                self.assertEqual(len(found), 1, found)
                self.assertTrue(found[0].startswith(PLANTED_FILE + ':2: '), found)
                self.assertIn('outside the removal rule', found[0])
                self.assertEqual(self.run_main(), 1)

    def test_the_rules_own_file_is_held_to_the_table_too(self):
        self.write(RULE, CLEAN_TREE[RULE] + 'void sweepAll() { fs::remove_all(folder); }\n')
        found = removal_rules.violations(self.root, ALLOWED)
        self.assertEqual(len(found), 1, found)
        self.assertTrue(found[0].startswith(RULE + ':5: '), found)

    def test_an_exception_that_names_no_call_fails(self):
        self.write('common/core/FolderLock.cpp', 'Lock::~Lock() {}\n')
        found = removal_rules.violations(self.root, ALLOWED)
        self.assertEqual(len(found), 1, found)
        self.assertIn('common/core/FolderLock.cpp: the exception for "::unlink(path_.c_str())" names no call', found[0])

    def test_an_exception_holds_only_in_its_own_file(self):
        self.write('common/core/OtherLock.cpp', 'Other::~Other() { ::unlink(path_.c_str()); }\n')
        found = removal_rules.violations(self.root, ALLOWED)
        self.assertEqual(len(found), 1, found)
        self.assertTrue(found[0].startswith('common/core/OtherLock.cpp:1: '), found)


if __name__ == '__main__':
    unittest.main()
