#!/usr/bin/env python3
"""The include-rule check fails on each planted violation and passes a tree
that keeps the rules. Run: python3 -m unittest include_rules_test (from this
folder) or python3 include_rules_test.py."""

import contextlib
import io
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import planted_tree  # noqa: E402
import include_rules  # noqa: E402

# A small tree that keeps every rule.
CLEAN_TREE = {
    'common/core/Log.h': '#pragma once\n',
    'common/image/MemoryImage.h': '#pragma once\n#include "common/core/Log.h"\n',
    'common/testsupport/TempDir.h': '#pragma once\n',
    'sources/src/world/World.h': '#pragma once\n#include "world/records/Detector.h"\n#include "common/core/Log.h"\n',
    'sources/src/world/World.cpp': '#include "World.h"\n#include <QJsonObject>\n',
    'sources/src/world/records/Detector.h': '#pragma once\n',
    'sources/src/world/records/Records_test.h': '#pragma once\n#include "common/testsupport/TempDir.h"\n',
    'sources/src/world/records/Records_test.cpp': '#include "Records_test.h"\n#include "Detector.h"\n',
    'sources/src/renderer/Renderer.h': '#pragma once\n#include "renderer/wave/Wave.h"\n#include "world/World.h"\n',
    'sources/src/renderer/wave/Wave.h': '#pragma once\n',
    'sources/src/runs/RenderRun.cpp': '#include "renderer/Renderer.h"\n',
    'sources/src/interface/widgets/SpinBox.h': '#pragma once\n#include <QWidget>\n',
    'sources/src/interface/viewers/scene3d/SceneViewer.cpp':
        '#include <vtkRenderer.h>\n#include <QVTKOpenGLNativeWidget.h>\n#include "interface/widgets/SpinBox.h"\n',
    'sources/src/interface/workers/RenderWorker.cpp': '#include "runs/RenderRun.h"\n',
    'sources/src/interface/tabs/projection/ProjectionTab.h': '#pragma once\n',
    'sources/src/runs/RenderRun.h': '#pragma once\n',
    'sources/src/interface/shell/MainWindow.cpp': '#include "ui_MainWindow.h"\n#include "MainWindow.moc"\n',
    'sources/src/interface/testing/DisplayTest.h': '#pragma once\n',
    'sources/src/interface/bus/Bus.h': '#pragma once\n',
    'sources/src/interface/document/Document.h':
        '#pragma once\n#include "interface/bus/Bus.h"\n#include "runs/RenderRun.h"\n#include "world/World.h"\n'
        '#include "common/core/Log.h"\n#include <QObject>\n',
    'sources/src/interface/document/Document_test.cpp':
        '#include "Document.h"\n#include "interface/testing/DisplayTest.h"\n',
    # The common library's widgets are tested with the desktop program's test support.
    'common/math/widgets/CurvePlot_test.cpp': '#include "interface/testing/DisplayTest.h"\n',
    'bench/scene3d_bench.cpp': '#include <vtkOpenGLRenderWindow.h>\n',
}

# (name, file, its text, the words the report must hold)
VIOLATIONS = [
    ('engine includes the desktop program', 'sources/src/world/Bad.cpp',
     '#include "interface/widgets/SpinBox.h"\n', 'desktop program'),
    ('common includes the desktop program', 'common/core/Bad.cpp',
     '#include "interface/widgets/SpinBox.h"\n', 'desktop program'),
    ('production code of common includes test support', 'common/math/widgets/CurvePlot.cpp',
     '#include "interface/testing/DisplayTest.h"\n', 'desktop program'),
    ('run includes the desktop program', 'sources/src/runs/Bad.cpp',
     '#include "interface/workers/RenderWorker.h"\n', 'desktop program'),
    ('world includes an engine above it', 'sources/src/world/Bad.cpp',
     '#include "renderer/Renderer.h"\n', 'must not see'),
    ('common includes the world', 'common/image/Bad.cpp', '#include "world/World.h"\n', 'must not see'),
    ('widget includes a tab', 'sources/src/interface/widgets/Bad.cpp',
     '#include "interface/tabs/projection/ProjectionTab.h"\n', 'tab, a worker or a run'),
    ('widget includes a worker', 'sources/src/interface/widgets/Bad.h',
     '#include "interface/workers/RenderWorker.h"\n', 'tab, a worker or a run'),
    ('viewer includes a run', 'sources/src/interface/viewers/image/Bad.cpp',
     '#include "runs/RenderRun.h"\n', 'tab, a worker or a run'),
    ('VTK renderer outside scene3d', 'sources/src/interface/viewers/image/Bad.cpp',
     '#include <vtkRenderer.h>\n', 'VTK rendering'),
    ('QVTK widget in a tab', 'sources/src/interface/tabs/projection/Bad.cpp',
     '#include <QVTKOpenGLNativeWidget.h>\n', 'VTK rendering'),
    ('VTK actor in the mesh library', 'common/mesh/Bad.cpp', '#include <vtkActor.h>\n', 'VTK rendering'),
    ('render window in a widget', 'sources/src/interface/widgets/Bad.cpp',
     '#include <vtkRenderWindow.h>\n', 'VTK rendering'),
    ('document includes a widget', 'sources/src/interface/document/Bad.cpp',
     '#include "interface/widgets/SpinBox.h"\n', 'project document'),
    ('document includes a tab', 'sources/src/interface/document/Bad.h',
     '#include "interface/tabs/projection/ProjectionTab.h"\n', 'project document'),
    ('document includes an engine directly', 'sources/src/interface/document/Bad.cpp',
     '#include "renderer/Renderer.h"\n', 'project document'),
    ('production code includes a test helper', 'sources/src/world/records/Bad.cpp',
     '#include "Records_test.h"\n', 'test helper'),
    ('upward include out of a room', 'sources/src/world/records/Bad.cpp',
     '#include "world/World.h"\n', 'upward'),
    ('unqualified include of another folder', 'sources/src/renderer/Bad.cpp',
     '#include "Detector.h"\n', 'qualify'),
    ('relative include', 'sources/src/renderer/Bad.cpp', '#include "../world/World.h"\n', 'climbs'),
]


class IncludeRules(planted_tree.PlantedTree):
    tree = CLEAN_TREE

    def run_main(self):
        with contextlib.redirect_stdout(io.StringIO()):
            return include_rules.main(['include_rules.py', self.root])

    def test_a_tree_that_keeps_the_rules_passes(self):
        self.assertEqual(include_rules.violations(self.root), [])
        self.assertEqual(self.run_main(), 0)

    def test_each_planted_violation_fails(self):
        for name, path, text, words in VIOLATIONS:
            with self.subTest(name):
                self.write(path, text)
                try:
                    found = include_rules.violations(self.root)
                    self.assertEqual(len(found), 1, found)
                    self.assertTrue(found[0].startswith(path + ':1: '), found)
                    self.assertIn(words, found[0])
                    self.assertEqual(self.run_main(), 1)
                finally:
                    self.remove(path)

    def test_the_build_folders_at_the_root_are_not_scanned_and_sources_named_so_are(self):
        self.write('build-asan/sources/src/world/Bad.cpp', '#include "interface/widgets/SpinBox.h"\n')
        self.write('build/sources/src/world/Bad.cpp', '#include "interface/widgets/SpinBox.h"\n')
        self.assertEqual(include_rules.violations(self.root), [])
        self.write('sources/src/world/buildup/Bad.cpp', '#include "interface/widgets/SpinBox.h"\n')
        found = include_rules.violations(self.root)
        self.assertEqual(len(found), 1, found)
        self.assertTrue(found[0].startswith('sources/src/world/buildup/Bad.cpp:1: '), found)


if __name__ == '__main__':
    unittest.main()
