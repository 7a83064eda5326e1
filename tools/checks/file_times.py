#!/usr/bin/env python3
"""Checks that no file's times decide whose a file is or what it holds.

A time proves nothing: a copy made with cp -p, tar or rsync -t carries the
times of the file it copies, a file written by another program at the same
moment has times like a run's own, and a clock may step. Whose a file is
goes by proof: a record that lists it (its identity, with a digest of its
content), or a mark inside it (kvr::ImageMark) that names the run, the file
and its pixels. So program code (sources.py: tests and their support left
out) reads a file's times only where EXCEPTIONS says, each
with its reason and the number of lines it covers: a line more is a new use
to justify, a line fewer an exception gone stale, and either fails.

Usage: file_times.py <source root>. Exits 1 and lists each place when the
rule is broken, 0 when it holds."""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import include_rules  # noqa: E402  (its run of a check)
import sources  # noqa: E402

# A file's times as the system, Boost or Qt give them (a file's birth, a
# folder's listing sorted by time), and the identity's fields that keep them.
FILE_TIME = re.compile(
    r'\bst_(?:[mca]|birth)tim(e|espec)?\b|\bstatx\b|\bstx_[abcm]time\b|\b(modifiedNs|changedNs)\b|'
    r'\b(?:last_write_time|creation_time)\b|'
    r'\b(lastModified|birthTime|lastRead|metadataChangeTime|fileTime)\s*\(|(?:\.|->|::)created\s*\(|'
    r'\bQDir::Time\b|\bCLOCK_REALTIME_COARSE\b')

# file (relative to the root) -> (lines that read a file's times, why they decide nothing of whose it is)
EXCEPTIONS = {
    'common/image/MadeFrom.h':
        (2, "a file's identity keeps its times, compared only for equality with the same file's later"),
    'common/image/MadeFrom.cpp':
        (8, 'the identity taken from the system, written in a record and read back, compared for equality (a '
            'file unchanged since it was recorded) and keying the memo of digests; never set against a moment'),
    'sources/src/interface/tabs/projection/ProjectionWidget.cpp':
        (1, 'the image on show is read again when its file changed; nothing is taken or removed for it'),
    'sources/src/interface/logs/LogViewerDialog.cpp':
        (1, 'the log files are listed newest first'),
    'sources/src/interface/widgets/RecentProjectWidget.cpp':
        (3, 'the start page shows when a project was made and last saved'),
}


def uses(root):
    """file -> [(line number, line)] of every line of program code that reads a file's times."""
    found = {}
    for relative, full in sources.program_code(root):
        text = sources.read(full)
        for number, (code, line) in enumerate(zip(sources.code_only(text).split('\n'), text.split('\n')), 1):
            if FILE_TIME.search(code):
                found.setdefault(relative, []).append((number, line.strip()))
    return found


def violations(root, exceptions=None):
    exceptions = EXCEPTIONS if exceptions is None else exceptions
    found = []
    lines = uses(root)
    for relative in sorted(lines):
        allowed = exceptions.get(relative, (0, ''))[0]
        if len(lines[relative]) > allowed:
            for number, line in lines[relative]:
                found.append(f"{relative}:{number}: a file's time read where proof must decide "
                             f'({len(lines[relative])} line(s), {allowed} allowed): {line}')
    for relative, (allowed, _) in sorted(exceptions.items()):
        if len(lines.get(relative, [])) < allowed:
            found.append(f'{relative}: the exception covers {allowed} line(s), the file has '
                         f'{len(lines.get(relative, []))}: bring it down to what is there')
    return found


def main(argv):
    return include_rules.run_check(argv, violations, "use(s) of a file's times outside the exceptions",
                                   "File times decide nothing")


if __name__ == '__main__':
    sys.exit(main(sys.argv))
