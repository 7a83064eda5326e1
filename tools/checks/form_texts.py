#!/usr/bin/env python3
"""Checks that a Designer form hands to the translator only texts a reader
reads: uic puts every string property without notr="true" into the form's
retranslateUi, which sets it again at each language switch. A style sheet,
an input mask or an object's name put there comes back as the translator
left it (a source text without a translation: the form's own default),
undoing what the page set since (a colour swatch turned white again).

Usage: form_texts.py <source root>. Exits 1 and lists each string property
that is neither a text shown to the user nor marked notr="true", 0 when the
forms hold the rule."""

import os
import sys
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import include_rules  # noqa: E402  (its run of a check)
import sources  # noqa: E402

# The properties and attributes whose strings a user reads, and so translates.
SHOWN = frozenset({
    'text', 'toolTip', 'statusTip', 'whatsThis', 'windowTitle', 'title', 'placeholderText',
    'accessibleName', 'accessibleDescription', 'prefix', 'suffix', 'specialValueText', 'label',
    'tabToolTip', 'tabWhatsThis', 'windowIconText', 'plainText', 'html', 'informativeText',
})


def translated_strings(form):
    """(line, property name) of each non-empty string uic will translate."""
    found = []
    for owner in form.iter():
        if owner.tag not in ('property', 'attribute'):
            continue
        string = owner.find('string')
        if string is None or string.get('notr') == 'true' or not (string.text or '').strip():
            continue
        found.append(owner.get('name'))
    return found


def violations(root):
    found = []
    for folder in sources.PROGRAM_FOLDERS:
        for directory, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if not name.endswith('.ui'):
                    continue
                path = os.path.join(directory, name)
                relative = os.path.relpath(path, root).replace(os.sep, '/')
                try:
                    form = ElementTree.parse(path)
                except ElementTree.ParseError as error:
                    found.append(f'{relative}: not a form that can be read: {error}')
                    continue
                for prop in translated_strings(form):
                    if prop not in SHOWN:
                        found.append(f'{relative}: the property "{prop}" is translated, and set again at each '
                                     f'language switch: mark its string notr="true"')
    return found


def main(argv):
    return include_rules.run_check(argv, violations, 'form string(s) translated that no reader reads',
                                   'Form texts hold')


if __name__ == '__main__':
    sys.exit(main(sys.argv))
