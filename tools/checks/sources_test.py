#!/usr/bin/env python3
"""Every check of the tree takes the same files for program code: a breach of
each check planted in tests, test support, benchmarks and the build tools is
seen by none, and the same breach in a source of the programs by every one.
Run: python3 sources_test.py (from this folder)."""

import contextlib
import io
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import planted_tree  # noqa: E402
import figure_texts  # noqa: E402
import file_times  # noqa: E402
import include_rules  # noqa: E402
import quoted_values  # noqa: E402
import removal_rules  # noqa: E402
import sources  # noqa: E402
import typed_numbers  # noqa: E402
import user_file_opens  # noqa: E402

TABS = 'sources/src/interface/tabs/projection/'
HELPER = 'common/core/Helper_test.h'

# One breach of each check; the include of a test helper only where the
# include check has a word on it (a build tool is no test code).
BREACHES = ('#include "common/core/Helper_test.h"\n'
            'void f(const World& w, double x) {\n'
            '  fs::remove(w.projectionsDirectory);\n'
            '  std::ifstream in(path);\n'
            '  KVR_LOG(info) << w.name;\n'
            '  label->setText(QString::number(x, \'g\', 3));\n'
            '  if (QFileInfo(path).lastModified() > started) x = edit->text().toDouble();\n'
            '}\n')

NOT_PROGRAM_CODE = [
    TABS + 'Status_test.cpp',
    TABS + 'StatusTestSupport.cpp',
    TABS + 'FakeStatus.cpp',
    'sources/src/interface/testing/Status.cpp',
    'common/testsupport/Status.cpp',
    'bench/status_bench.cpp',
    'sources/src/interface/resources/tools/Status.cpp',
]

CHECKS = {
    'removal_rules': lambda root: removal_rules.violations(root, []),
    'user_file_opens': lambda root: user_file_opens.violations(root, {}, {'common/mesh/MeshStl.cpp': 1}),
    'quoted_values': lambda root: quoted_values.check(root, {}),
    'figure_texts': lambda root: figure_texts.violations(root, {}),
    'include_rules': include_rules.violations,
    'file_times': lambda root: file_times.violations(root, {}),
    'typed_numbers': lambda root: typed_numbers.violations(root, []),
}

TABLE = ('std::vector<Reader> rows() {\n  return {\n'
         '      {"STL mesh", stlMesh, "mesh", "a.stl", {"common/mesh/MeshStl.cpp"}, readMesh},\n  };\n}\n')


class OneDefinitionOfProgramCode(planted_tree.PlantedTree):
    maxDiff = None
    tree = {HELPER: '#pragma once\n', user_file_opens.TABLE: TABLE,
            'common/mesh/MeshStl.cpp': 'int fd = kvr::openRegularFile(path, &why);\n'}

    def found(self):
        with contextlib.redirect_stdout(io.StringIO()):
            return {name: check(self.root) for name, check in CHECKS.items()}

    def test_no_check_reads_tests_test_support_benchmarks_or_build_tools(self):
        for path in NOT_PROGRAM_CODE:
            text = BREACHES if not sources.is_build_tool(path) else BREACHES.split('\n', 1)[1]
            self.write(path, text)
        self.assertEqual(self.found(), {name: [] for name in CHECKS})

    def test_every_check_reads_a_source_of_the_programs(self):
        # Only the build folders at the root are no sources: a folder of
        # sources may be named like one. A source is one by any ending the
        # compilers take.
        for folder, name in ((TABS, 'Status.cpp'), ('sources/src/interface/tabs/buildsteps/', 'Status.cpp'),
                             ('sources/src/interface/tabs/build/', 'Status.cpp'), (TABS, 'Status.cc'),
                             (TABS, 'Status.cxx'), (TABS, 'Status.hh')):
            self.write(folder + name, BREACHES)
            for check, found in self.found().items():
                with self.subTest(check, folder=folder, name=name):
                    self.assertTrue(found and all(line.startswith(folder + name + ':') for line in found), found)
            self.remove(folder + name)


if __name__ == '__main__':
    unittest.main()
