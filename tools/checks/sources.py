"""What the checks of the source tree read, said once for all of them.

  - The tree's sources: files ending in SOURCE_EXTENSIONS (every ending a
    C++ or CUDA compiler takes for a source or a header: .cc as .cpp) below
    common/, sources/, bench/ and tools/, hidden folders left out. The build folders
    (/build*/ at the repository's root) lie outside those four; a folder of
    sources named build-something (tabs/buildsteps/) is read like any other.
  - Test code: tests ("*_test.*"), their support (common/testsupport,
    interface/testing, files named "*TestSupport*" or "Fake*", built into test
    programs only) and the benchmarks (bench/).
  - Build tools: the programs that make the resources at build time
    (interface/resources/tools), part of neither program.
  - Program code: the sources below common/ and sources/ that are neither.

And what every check needs to read a source: its code without comments and
strings, a call's arguments, the names under which a file's code reaches
the file-system library, and one way to hold findings to a table of
exceptions that counts what each exception covers.
"""

import functools
import os
import re

SOURCE_EXTENSIONS = ('.h', '.hh', '.hpp', '.hxx', '.h++', '.cpp', '.cc', '.cxx', '.c++', '.c', '.cu', '.cuh', '.inc',
                     '.inl', '.ipp', '.tcc', '.tpp')
TREE_FOLDERS = ('common', 'sources', 'bench', 'tools')
PROGRAM_FOLDERS = ('common/', 'sources/')

TEST_SUPPORT_FOLDERS = ('common/testsupport/', 'sources/src/interface/testing/', 'bench/')
BUILD_TOOL_FOLDERS = ('sources/src/interface/resources/tools/',)


def walk(root, folders=TREE_FOLDERS):
    """Each source file below the folders: (repository path, full path), in a stable order."""
    for top in folders:
        for folder, dirs, files in os.walk(os.path.join(root, top.rstrip('/'))):
            dirs[:] = sorted(d for d in dirs if not d.startswith('.') and d != '__pycache__')
            for name in sorted(files):
                if name.endswith(SOURCE_EXTENSIONS):
                    full = os.path.join(folder, name)
                    yield os.path.relpath(full, root).replace(os.sep, '/'), full


def is_test_code(path):
    """A test, test support built into test programs only, or a benchmark."""
    name = os.path.basename(path)
    return (re.search(r'_test\.\w+$', name) is not None or 'TestSupport' in name or name.startswith('Fake')
            or path.startswith(TEST_SUPPORT_FOLDERS))


def is_build_tool(path):
    return path.startswith(BUILD_TOOL_FOLDERS)


def is_program_code(path):
    """Code of the two programs: below common/ or sources/, no test code, no build tool."""
    return path.startswith(PROGRAM_FOLDERS) and not is_test_code(path) and not is_build_tool(path)


def program_code(root, under=PROGRAM_FOLDERS):
    """The program code below the given folders: (repository path, full path)."""
    for path, full in walk(root, TREE_FOLDERS):
        if path.startswith(tuple(under)) and is_program_code(path):
            yield path, full


def read(full):
    with open(full, encoding='utf-8', errors='replace') as f:
        return f.read()


@functools.lru_cache(maxsize=None)  # the checks strip each source once, for every use of it
def code_only(text, keep=None):
    """The code alone: comments and the contents of string and character
    literals blanked, line breaks and columns kept. A string literal that
    `keep` (a compiled pattern) matches whole stays as written."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith('//', i):
            j = text.find('\n', i)
            j = n if j < 0 else j
            out.append(' ' * (j - i))
            i = j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r'[^\n]', ' ', text[i:j]))
            i = j
        elif c == 'R' and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == '_')):
            open_paren = text.find('(', i + 2)
            delimiter = text[i + 2:open_paren]
            j = text.find(')' + delimiter + '"', open_paren)
            j = n if j < 0 else j + len(delimiter) + 2
            out.append('""' + re.sub(r'[^\n]', ' ', text[i + 2:j]))
            i = j
        elif c == "'" and i > 0 and text[i - 1].isalnum() and i + 1 < n and text[i + 1].isalnum():
            out.append(c)  # a digit separator: 1'000'000
            i += 1
        elif c in '"\'':
            j = i + 1
            while j < n and text[j] != c and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            j = min(j + 1, n)
            literal = text[i:j]
            if keep is not None and keep.fullmatch(literal):
                out.append(literal)
            else:
                out.append(c + ' ' * max(0, j - i - 2) + (c if j - i >= 2 else ''))
            i = j
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def without_preprocessor_lines(code):
    """The code with its #include, #pragma, #if and other directive lines
    blanked, but for a #define's: a macro's body is code its callers run."""
    return re.sub(r'(?m)^[ \t]*#(?![ \t]*define\b)[^\n]*', lambda m: ' ' * len(m.group(0)), code)


def call_at(code, start, longest=600):
    """The call from `start` to its closing bracket (or the end of its
    statement, or `longest` characters), spaces folded."""
    depth, i, end = 0, start, min(len(code), start + longest)
    while i < end:
        if code[i] in '([{':
            depth += 1
        elif code[i] in ')]}':
            depth -= 1
            if depth <= 0:
                i += depth == 0
                break
        elif code[i] == ';' and depth == 0:
            break
        i += 1
    return ' '.join(code[start:i].split())


def arguments(call):
    """The arguments of the call's first parenthesis (or brace), each stripped."""
    at = min((i for i in (call.find('('), call.find('{')) if i >= 0), default=-1)
    if at < 0:
        return []
    depth, parts, current = 0, [], []
    for ch in call[at + 1:]:
        if ch in ')]}':
            if depth == 0:
                break
            depth -= 1
        elif ch in '([{':
            depth += 1
        elif ch == ',' and depth == 0:
            parts.append(''.join(current).strip())
            current = []
            continue
        current.append(ch)
    last = ''.join(current).strip()
    if last or parts:
        parts.append(last)
    return parts


PARAMETER = re.compile(r'(?:const\s+)?[\w:]+(?:\s*<[^()]*>)?(?:\s*[&*]+\s*|\s+)\w+')


def construction(code, end):
    """What follows a type name ending at `end`: None when nothing is made
    there (a reference, a pointer, a template argument, a cast), [] for an
    object made without arguments (opened later), else the arguments."""
    if re.search(r'\b(?:typedef|using)\b[^;{}()]*$', code[max(0, end - 200):end]):
        return None  # a type's alias: typedef std::ofstream Out; using Out = std::ofstream;
    made_by = re.match(r'\s*>\s*\(', code[end:end + 200])  # std::make_unique<std::ofstream>(path)
    if made_by:
        made = arguments(call_at(code, end + made_by.end() - 1))
        return made if made and made[0] else []
    after = re.match(r'\s*(?:<[^<>;()]*>)?\s*(\w+)?\s*([({;,=])?', code[end:end + 200])
    name, opener = after.group(1), after.group(2)
    if opener is None or (name is None and opener in ';,='):
        return None
    if opener in ';,=':
        return []
    made = arguments(call_at(code, end + after.start(2)))
    if any(PARAMETER.fullmatch(argument) for argument in made):
        return None  # a function's declaration: std::ifstream openSized(const std::string& path)
    return made if made and made[0] else []


KEYWORDS_BEFORE_A_CALL = ('return', 'else', 'do', 'throw', 'case', 'co_return', 'co_await', 'not', 'and', 'or')


def declared_at(code, at):
    """True where a function of the name at `at` is declared or defined (a
    type stands before the name), not called; never for a member's call."""
    if not (code[at].isalnum() or code[at] in '_:'):
        return False
    before = re.search(r'(\w+)\s*$', code[max(0, at - 80):at])
    return before is not None and before.group(1) not in KEYWORDS_BEFORE_A_CALL


def line_of(code, at):
    return code.count('\n', 0, at) + 1


# The file-system library's namespaces, and the aliases a file gives them.
FILESYSTEM_NAMESPACES = ('boost::filesystem', 'std::filesystem', 'std::experimental::filesystem')
_ALIAS = re.compile(r'\bnamespace\s+(\w+)\s*=\s*(?:::)?([\w:]+?)\s*;')


def filesystem_aliases(texts):
    """Every name the texts alias the file-system library to (namespace fs =
    boost::filesystem; namespace bfs = fs;), wherever it is declared: a
    header's alias serves every file that includes it."""
    declared = []
    for text in texts:
        declared += _ALIAS.findall(code_only(text))
    names = set()
    grew = True
    while grew:
        grew = False
        for alias, target in declared:
            if alias not in names and (target in FILESYSTEM_NAMESPACES or target in names):
                names.add(alias)
                grew = True
    return names


def filesystem_names(aliases):
    return sorted(set(FILESYSTEM_NAMESPACES) | {'filesystem', 'fs'} | set(aliases), key=len, reverse=True)


def filesystem_prefix(aliases, bare=False, brought=()):
    """A pattern for `<the file-system library>::`, under any of its names
    (fs, the name the tree gives it, whether or not the alias is seen); with
    `bare`, for a source that brings the library in by a using-directive,
    nothing at all before a name counts too; `brought` are the names a source
    brings in one by one (using boost::filesystem::remove;), which count
    bare."""
    named = r'(?<![\w:])(?:::)?(?:%s)::' % '|'.join(re.escape(s) for s in filesystem_names(aliases))
    if bare:
        return r'(?:%s|(?<![\w.>:]))' % named
    if brought:
        return r'(?:%s|(?<![\w.>:])(?=(?:%s)\b))' % (named, '|'.join(re.escape(s) for s in sorted(brought)))
    return named


def filesystem_declared_names(code, aliases):
    """The names a source brings in from the file-system library by a
    using-declaration: using boost::filesystem::remove; using fs::copy_file;"""
    names = '|'.join(re.escape(s) for s in filesystem_names(aliases))
    return set(re.findall(r'\busing\s+(?:::)?(?:%s)::(\w+)\s*;' % names, code))


def filesystem_prefix_of(code, aliases):
    """The pattern for the file-system library's `::` in this source: under
    its names, bare after a using-directive, and the names it declares."""
    return filesystem_prefix(aliases, bare=uses_filesystem(code, aliases),
                             brought=filesystem_declared_names(code, aliases))


_STREAM_TYPE = r'(?:typename\s+)?(?:::)?(?:[\w]+::)*(?:basic_)?w?(ofstream|ifstream|fstream)\b(?:\s*<[^<>;]*>)?'
_STREAM_ALIASES = (re.compile(r'\busing\s+(\w+)\s*=\s*%s\s*;' % _STREAM_TYPE),
                   re.compile(r'\btypedef\s+%s\s+(\w+)\s*;' % _STREAM_TYPE))
_TYPE_ALIAS = re.compile(r'\busing\s+(\w+)\s*=\s*(?:::)?([\w:]+?)\s*;|\btypedef\s+(?:::)?([\w:]+)\s+(\w+)\s*;')


def stream_aliases(texts):
    """Each name the texts give a file stream type (using Out = std::ofstream;
    typedef fs::ifstream In;, an alias of such an alias), wherever it is
    declared, with the stream's kind: 'ofstream', 'ifstream' or 'fstream'."""
    kinds, others = {}, []
    for text in texts:
        code = code_only(text)
        for m in _STREAM_ALIASES[0].finditer(code):
            kinds[m.group(1)] = m.group(2)
        for m in _STREAM_ALIASES[1].finditer(code):
            kinds[m.group(2)] = m.group(1)
        for m in _TYPE_ALIAS.finditer(code):
            others.append((m.group(1), m.group(2)) if m.group(1) else (m.group(4), m.group(3)))
    grew = True
    while grew:
        grew = False
        for alias, target in others:
            target = target.split('::')[-1]
            if alias not in kinds and target in kinds:
                kinds[alias] = kinds[target]
                grew = True
    return kinds


def uses_filesystem(code, aliases):
    """True when the code brings the file-system library in: using namespace fs;"""
    names = '|'.join(re.escape(s) for s in filesystem_names(aliases))
    return re.search(r'\busing\s+namespace\s+(?:::)?(?:%s)\s*;' % names, code) is not None


def file_streams(code, kinds, aliases=None):
    """Each place the code names a file stream type of one of the kinds
    ('ofstream', 'ifstream', 'fstream'), wide (wofstream) or not, by its name
    or by an alias of `aliases` (stream_aliases): (the match, the stream's
    kind)."""
    aliases = aliases or {}
    pattern = r'\b(?:basic_)?w?(%s)\b' % '|'.join(kinds)
    named = sorted(name for name, kind in aliases.items() if kind in kinds)
    if named:
        pattern += r'|(?<![\w.>])(%s)\b' % '|'.join(re.escape(name) for name in named)
    for m in re.finditer(pattern, code):
        yield m, m.group(1) or aliases[m.group(2)]


class Finding:
    """One place a check found: what it is, at which line, the line itself."""

    def __init__(self, path, line, what, text):
        self.path, self.line, self.what, self.text = path, line, what, text


def held_to_exceptions(findings, exceptions, outside):
    """The messages for `findings` held to `exceptions`, a list of (file, part
    of the line, count, reason), and how the messages name it when not "the
    exception for ..."; an empty part takes any finding of the file.
    A finding goes to the first exception of its file whose part its line
    holds. Each exception covers exactly its count: the findings beyond it
    fail, and so does an exception that covers fewer (it names a call no
    longer there). `outside(finding)` words a finding no exception takes."""
    taken = [[] for _ in exceptions]
    result = []
    for finding in findings:
        for index, (file, part, *_) in enumerate(exceptions):
            if file == finding.path and part in finding.text:
                taken[index].append(finding)
                break
        else:
            result.append(outside(finding))
    for (file, part, count, *said), found in zip(exceptions, taken):
        named = said[1] if len(said) > 1 else (
            ('the exception for "%s"' % part) if part else 'the exception for the file')
        for extra in found[count:]:
            result.append('%s:%d: %s beyond the %d %s covers: %s'
                          % (extra.path, extra.line, extra.what, count, named, extra.text))
        if len(found) < count:
            result.append('%s: %s covers %d, and %d %s left: lower its count, or take it off when none is'
                          % (file, named, count, len(found), 'is' if len(found) == 1 else 'are'))
    return result
