#!/usr/bin/env python3
"""Checks the translation catalogues against the sources, without touching them.

Each catalogue <catalogues>/*.ts is copied into a temporary folder and refreshed
there by the project's own lupdate script (update_translations.cmake). The
check fails when the refreshed copy holds an unfinished, obsolete or vanished
entry, when its texts differ from the catalogue's (a text added to or taken out
of the sources since the catalogue was refreshed), or when a translation loses
what the program relies on: its placeholders (%1, %n), its leading or trailing
blanks and line breaks, a trailing colon, its HTML tags, an accelerator (&),
or a plural form.

  check_catalogues.py --cmake <cmake> --lupdate <lupdate> --source-root <repository>
                      --catalogues <folder> --update-script <update_translations.cmake>
"""

import argparse
import collections
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

# A text and where it belongs: context, source, comment (disambiguation).
Key = collections.namedtuple('Key', 'context source comment')
Entry = collections.namedtuple('Entry', 'state numerus translations')

PLACEHOLDER = re.compile(r'%L?(?:\d{1,2}|n)')
TAG = re.compile(r'</?[A-Za-z][^<>]*>')


def read_catalogue(path):
    """The entries of a .ts file by key; raises ValueError on a malformed one."""
    try:
        root = ET.parse(path).getroot()
    except ET.ParseError as error:
        raise ValueError('%s: %s' % (path, error))
    entries = {}
    for context in root.findall('context'):
        name = context.findtext('name', '')
        for message in context.findall('message'):
            key = Key(name, message.findtext('source', ''), message.findtext('comment'))
            translation = message.find('translation')
            state = translation.get('type', 'finished') if translation is not None else 'unfinished'
            numerus = message.get('numerus') == 'yes'
            if translation is None:
                texts = []
            elif numerus:
                texts = [form.text or '' for form in translation.findall('numerusform')]
            else:
                texts = [translation.text or '']
            entries[key] = Entry(state, numerus, texts)
    return entries


def _edge(text, at_end):
    # Blanks and line breaks only: a no-break space before a colon is French
    # typography, part of the punctuation (": no extension" -> "\u00a0: aucune").
    pattern = r'[ \t\r\n]*$' if at_end else r'^[ \t\r\n]*'
    return re.search(pattern, text).group(0)


def _tags(text):
    return sorted(TAG.findall(text)) if '<html>' in text or '</' in text else []


def _accelerators(text):
    # "&&" is a shown ampersand, "&nbsp;" an entity of rich text.
    return len(re.findall(r'&(?!\w+;)\S', text.replace('&&', '')))


def form_problems(key, entry):
    """What a finished translation lost of its source."""
    if entry.state != 'finished':
        return []
    where = '%s / %r' % (key.context, key.source)
    problems = []
    if entry.numerus and not entry.translations:
        problems.append('%s: plural text without plural forms' % where)
    for text in entry.translations:
        if not text:
            problems.append('%s: empty translation' % where)
            continue
        if sorted(PLACEHOLDER.findall(text)) != sorted(PLACEHOLDER.findall(key.source)):
            problems.append('%s: placeholders %s became %s' % (
                where, sorted(PLACEHOLDER.findall(key.source)), sorted(PLACEHOLDER.findall(text))))
        for at_end, side in ((False, 'leading'), (True, 'trailing')):
            if _edge(text, at_end) != _edge(key.source, at_end):
                problems.append('%s: %s blanks %r became %r' % (
                    where, side, _edge(key.source, at_end), _edge(text, at_end)))
        if key.source.rstrip().endswith(':') and not text.rstrip().endswith(':'):
            problems.append('%s: the trailing colon was lost: %r' % (where, text))
        if _tags(text) != _tags(key.source):
            problems.append('%s: HTML tags differ: %r' % (where, text))
        if bool(_accelerators(text)) != bool(_accelerators(key.source)):
            problems.append('%s: the accelerator (&) was lost or added: %r' % (where, text))
    return problems


def compare(catalogue, refreshed):
    """Problems of a catalogue (entries by key) against its refreshed copy."""
    problems = []
    for key, entry in refreshed.items():
        if entry.state in ('unfinished', 'obsolete', 'vanished'):
            problems.append('%s / %r: %s' % (key.context, key.source, entry.state))
    for key in sorted(set(refreshed) - set(catalogue)):
        problems.append('%s / %r: in the sources, not in the catalogue' % (key.context, key.source))
    for key in sorted(set(catalogue) - set(refreshed)):
        problems.append('%s / %r: in the catalogue, no longer in the sources' % (key.context, key.source))
    for key, entry in sorted(catalogue.items()):
        problems.extend(form_problems(key, entry))
    return problems


def refresh_copy(args, catalogue, work):
    """Refreshes a copy of the catalogue in `work` and returns its path."""
    copies = os.path.join(work, 'catalogues')
    os.makedirs(copies)
    copy = os.path.join(copies, os.path.basename(catalogue))
    shutil.copyfile(catalogue, copy)
    # The script writes its list of sources into the folder it runs in.
    run = subprocess.run(
        [args.cmake, '-DLUPDATE=' + args.lupdate, '-DSOURCE_ROOT=' + args.source_root,
         '-DCATALOGUES=' + copies, '-P', args.update_script],
        cwd=work, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, universal_newlines=True)
    if run.returncode != 0:
        raise RuntimeError('refreshing %s failed:\n%s' % (catalogue, run.stdout))
    # lupdate's warnings (a class it cannot see, a tr() outside a class) point at
    # texts it may have put in the wrong context.
    warnings = [line for line in run.stdout.splitlines()
                if re.search(r'\.(cpp|h|ui):\d+: ', line)]
    return copy, warnings


def check(args):
    catalogues = sorted(glob.glob(os.path.join(args.catalogues, '*.ts')))
    if not catalogues:
        return ['no catalogue (*.ts) in %s' % args.catalogues]
    problems = []
    for catalogue in catalogues:
        entries = read_catalogue(catalogue)
        with tempfile.TemporaryDirectory() as work:
            copy, warnings = refresh_copy(args, catalogue, work)
            found = compare(entries, read_catalogue(copy))
            found += ['lupdate: ' + line for line in warnings]
        problems += ['%s: %s' % (os.path.basename(catalogue), p) for p in found]
    return problems


def parse_arguments(argv):
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    for name in ('cmake', 'lupdate', 'source-root', 'catalogues', 'update-script'):
        parser.add_argument('--' + name, required=True)
    args = parser.parse_args(argv)
    # lupdate runs in a temporary folder: the paths must not depend on ours.
    for name in ('source_root', 'catalogues', 'update_script'):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    return args


def main(argv):
    problems = check(parse_arguments(argv))
    for problem in problems:
        print(problem)
    if problems:
        print('%d problem(s); refresh with `cmake --build <build> --target lupdate`, '
              'then translate what is unfinished' % len(problems))
        return 1
    print('catalogues complete')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
