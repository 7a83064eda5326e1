"""What the checks' own tests share: a small tree of sources in a fresh
folder, into which a test plants files and takes them out again."""

import os
import shutil
import tempfile
import unittest


class PlantedTree(unittest.TestCase):
    """A test case with `self.root`, a fresh folder removed after the test,
    holding the files of `tree` (repository path -> text) at its start."""

    tree = {}

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix='checks_')
        self.addCleanup(shutil.rmtree, self.root)
        for path, text in self.tree.items():
            self.write(path, text)

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w', encoding='utf-8') as f:
            f.write(text)

    def remove(self, path):
        os.remove(os.path.join(self.root, path))
