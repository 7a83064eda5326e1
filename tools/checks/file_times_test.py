#!/usr/bin/env python3
"""The file-times check fails on each planted reading of a file's times in
program code, and on an exception that covers more lines than its file has;
it passes a tree that keeps the rule. Run: python3 file_times_test.py (from
this folder)."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import file_times  # noqa: E402
from figure_texts_test import write_tree  # noqa: E402

RUNS = 'sources/src/runs/'

# The exceptions' files with the lines they cover, and code that proves by content.
CLEAN_TREE = {
    relative: 'x = st.st_mtim;\n' * count for relative, (count, _) in file_times.EXCEPTIONS.items()
}
CLEAN_TREE.update({
    RUNS + 'SeriesFolder.cpp': 'if (kvr::isImageWrittenBy(path, run)) images.push_back(found);\n',
    RUNS + 'SeriesRecord_test.cpp': 'const timespec times[2] = {status.st_atim, status.st_mtim};\n',
    'common/testsupport/TempDir.cpp': 'fs::last_write_time(path, now);\n',
    # Look-alikes: a listing by name, a signal named for what was made.
    'sources/src/interface/logs/LogList.cpp': 'list = QDir(folder).entryInfoList(QDir::Files, QDir::Name);\n'
                                              'emit projectCreated(path);\nconst bool made = created;\n',
})

# (name, file, its text)
VIOLATIONS = [
    ('a window of times after a record', RUNS + 'Bad.cpp',
     'if (image.modifiedNs <= record.modifiedNs + kWindow) images.push_back(image);\n'),
    ('a modification time from stat', RUNS + 'Bad.cpp', 'if (status.st_mtime > started) take(path);\n'),
    ('Boost', 'sources/src/cmd/Bad.cpp', 'const auto when = fs::last_write_time(path);\n'),
    ('Qt', 'sources/src/interface/document/Bad.cpp', 'if (QFileInfo(file).lastModified() > start) remove(file);\n'),
    ('a folder listed newest first', 'sources/src/interface/logs/Bad.cpp',
     'const QFileInfoList logs = QDir(folder).entryInfoList(QDir::Files, QDir::Time);\n'),
    ("Qt's time of a file's making", 'sources/src/interface/document/Bad.cpp',
     'if (info.created() < started) skip(info);\n'),
    ("Boost's time of a file's making", RUNS + 'Bad.cpp', 'const std::time_t made = fs::creation_time(path);\n'),
    ("the system's time of a file's making", RUNS + 'Bad.cpp', 'if (status.stx_btime.tv_sec > started) take(p);\n'),
    ('the coarse clock files are stamped with', 'common/core/Bad.cpp',
     '::clock_gettime(CLOCK_REALTIME_COARSE, &now);\n'),
    ('one more line in an exception', 'common/image/MadeFrom.h',
     'x = st.st_mtim;\n' * (file_times.EXCEPTIONS['common/image/MadeFrom.h'][0] + 1)),
]


class FileTimes(unittest.TestCase):
    def test_a_tree_that_keeps_the_rule_passes(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, CLEAN_TREE)
            self.assertEqual(file_times.violations(root), [])

    def test_each_planted_reading_is_found_with_its_place(self):
        for name, relative, text in VIOLATIONS:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                write_tree(root, dict(CLEAN_TREE, **{relative: text}))
                found = file_times.violations(root)
                self.assertTrue(found, name)
                self.assertTrue(all(line.startswith(relative + ':') for line in found), found)

    def test_an_exception_gone_stale_fails(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, dict(CLEAN_TREE, **{'common/image/MadeFrom.h': 'x = 1;\n'}))
            found = file_times.violations(root)
            self.assertEqual(len(found), 1, found)
            self.assertIn('the exception covers', found[0])


if __name__ == '__main__':
    unittest.main()
