#!/usr/bin/env python3
"""Checks the include rules of the source tree.

  - The engines (common, world, renderer, MCS, reconstruction, runs, cmd) never
    include the desktop program (sources/src/interface); only the tests of the
    common library's widgets use its test support (interface/testing). An engine includes
    another engine only below it: common < world < renderer, MCS < runs < cmd;
    the reconstruction needs only common.
  - Widgets and viewers never include tabs, workers or runs.
  - The project document (interface/document) sees only the world, the runs,
    the bus and common: never a widget, viewer, tab, worker or the shell.
  - Only interface/viewers/scene3d includes VTK's rendering headers (and the
    benchmarks, which time it from outside).
  - No include runs upward: a file in a sub-folder of a library never includes
    a file of the folder above it.
  - Includes that leave the including file's folder are qualified: by folder
    from sources/src ("world/World.h") or from the repository root
    ("common/core/Log.h").
  - Test helpers ("*_test.h") are included by tests and benchmarks only.

Usage: include_rules.py [repository root]. Prints one line per violation and
exits with 1 when there is any, 0 otherwise.
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sources  # noqa: E402  (what the tree's sources and its test code are)

SOURCES = 'sources/src/'

# Which engines each engine may include; a folder missing here is not an engine.
ENGINE_MAY_INCLUDE = {
    'common': {'common'},
    'world': {'common', 'world'},
    'renderer': {'common', 'world', 'renderer'},
    'MCS': {'common', 'world', 'MCS'},
    'reconstruction': {'common', 'reconstruction'},
    'runs': {'common', 'world', 'renderer', 'MCS', 'reconstruction', 'runs'},
    'cmd': {'common', 'world', 'renderer', 'MCS', 'reconstruction', 'runs', 'cmd'},
}

# VTK's rendering side: the renderers, windows, actors, mappers, cameras and
# lights, interaction, and the Qt widgets that show them.
VTK_RENDERING = re.compile(
    r'^(QVTK\w*|vtk(Render\w*|Actor\w*|OpenGL\w*|GenericOpenGL\w*|Interactor\w*|\w*Mapper\w*|Camera\w*|'
    r'Light\w*|Prop\w*|Texture\w*|Glyph3D\w*|CubeAxesActor\w*|Picker\w*|\w*Picker|Outline\w*Pass|\w*Pass))\.h$')

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')

# The one owner of the open project, and what it may see.
DOCUMENT = SOURCES + 'interface/document/'
DOCUMENT_MAY_INCLUDE = ('interface/document/', 'interface/bus/', 'world/', 'runs/', 'common/')

def engine_of(path):
    """The engine a repository path belongs to, or None."""
    if path.startswith('common/'):
        return 'common'
    if path.startswith(SOURCES):
        top = path[len(SOURCES):].split('/', 1)[0]
        if top in ENGINE_MAY_INCLUDE:
            return top
    return None


def library_tree(path):
    """Top folder of the library tree a path lies in (sources/src/<lib>/ or common/<lib>/)."""
    parts = path.split('/')
    if path.startswith(SOURCES) and len(parts) > 3:
        return '/'.join(parts[:3]) + '/'
    if path.startswith('common/') and len(parts) > 2:
        return '/'.join(parts[:2]) + '/'
    return None


def resolve(root, path, text):
    """Repository path of a quoted include, or None for a header outside the tree."""
    here = os.path.dirname(path)
    for candidate in (os.path.join(here, text), os.path.join('sources/src', text), text):
        candidate = os.path.normpath(candidate)
        if not candidate.startswith('..') and os.path.isfile(os.path.join(root, candidate)):
            return candidate.replace(os.sep, '/')
    return None


def generated(text):
    return text.startswith(('ui_', 'moc_')) or text.endswith('.moc')


def check_include(root, path, quoted, text):
    """Violations of one include line, as messages."""
    found = []
    target = resolve(root, path, text) if quoted else None
    engine = engine_of(path)
    in_interface = path.startswith(SOURCES + 'interface/')

    reached = target[len(SOURCES):] if (target or '').startswith(SOURCES) else text
    test_support = sources.is_test_code(path) and reached.startswith('interface/testing/')
    if engine and reached.startswith('interface/') and not test_support:
        found.append('an engine includes the desktop program')
    elif engine and target and engine_of(target) and engine_of(target) not in ENGINE_MAY_INCLUDE[engine]:
        found.append('%s includes %s, which it must not see' % (engine, engine_of(target)))

    if path.startswith((SOURCES + 'interface/widgets/', SOURCES + 'interface/viewers/')):
        if reached.startswith(('interface/tabs/', 'interface/workers/', 'runs/')):
            found.append('a widget or viewer includes a tab, a worker or a run')

    if path.startswith(DOCUMENT) and target and not test_support and not reached.startswith(DOCUMENT_MAY_INCLUDE):
        found.append('the project document sees only world, runs, bus and common')

    if VTK_RENDERING.match(os.path.basename(text)) and not path.startswith((SOURCES + 'interface/viewers/scene3d/',
                                                                            'bench/')):
        found.append('VTK rendering header outside interface/viewers/scene3d')

    if target and not sources.is_test_code(path) and re.search(r'_test\.h$', target):
        found.append('production code includes a test helper')

    if target:
        tree = library_tree(path)
        here = os.path.dirname(path) + '/'
        there = os.path.dirname(target) + '/'
        if tree and there.startswith(tree) and here != there and here.startswith(there):
            found.append('the include runs upward, out of a sub-folder into the folder above')
        if '/' not in text and there != here and not generated(text):
            found.append('an include from another folder is not qualified')
        if text.startswith('sources/'):
            found.append('qualify from sources/src, without "sources/src/"')
        if '..' in text.split('/'):
            found.append('a relative include climbs out of its folder; qualify it instead')
    elif quoted and '/' not in text and not generated(text) and (engine or in_interface):
        found.append('the included file is not in this folder; qualify it')
    return found


def violations(root):
    result = []
    for path, full in sources.walk(root):
        with open(full, encoding='utf-8', errors='replace') as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                for message in check_include(root, path, m.group(1) == '"', m.group(2)):
                    result.append('%s:%d: %s: %s' % (path, number, message, m.group(2)))
    return result


def run_check(argv, violations, failed, holds):
    """Runs a check of the tree: prints each violation found below the root
    (argv[1], else the repository's) and a closing line; 1 when any, else 0."""
    root = os.path.abspath(argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), '..', '..'))
    found = violations(root)
    for line in found:
        print(line)
    if found:
        print('%d %s' % (len(found), failed))
        return 1
    print(holds)
    return 0


def main(argv):
    return run_check(argv, violations, 'include rule violation(s)', 'include rules hold')


if __name__ == '__main__':
    sys.exit(main(sys.argv))
