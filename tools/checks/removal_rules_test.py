#!/usr/bin/env python3
"""The removal check finds every form of a call that removes a file or loses
what it held (a truncating or in-place write, under any name the file-system
library goes by), or writes into whatever stands at a name (an append, another
library's writer, another program), takes none of the look-alikes (the
erase-remove idiom, a QString's remove, a comment), lets through only the calls its
table names and only as many as each entry counts, and names an exception
that covers fewer calls than it says. Run: python3 -m unittest
removal_rules_test (from this folder) or python3 removal_rules_test.py."""

import contextlib
import io
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import planted_tree  # noqa: E402
import removal_rules  # noqa: E402

RULE = 'sources/src/runs/Removal.cpp'
ALLOWED = [
    (RULE, 'fs::remove(file.file', 1, 'the rule itself'),
    ('common/core/FolderLock.cpp', '::unlink(path_.c_str())', 1, 'the lock file, by the lock that made it'),
    ('sources/src/world/WorldResults.cpp', 'fs::remove(file', 2, "a run's own unfinished writes"),
]
CLEAN_TREE = {
    RULE: 'void removeVouched() {\n  boost::system::error_code error;\n  fs::remove(file.file, error);\n}\n',
    'common/core/FolderLock.cpp': 'Lock::~Lock() { ::unlink(path_.c_str()); }\n',
    'sources/src/world/WorldResults.cpp': 'void sweep() {\n  fs::remove(file, error);\n  fs::remove(file.part, error);\n}\n',
    # Tests and test support remove what they planted.
    'sources/src/runs/Removal_test.cpp': 'TEST(A, B) { fs::remove_all(folder); }\n',
    'common/testsupport/TempDir.cpp': 'TempDir::~TempDir() { fs::remove_all(path_, ec); }\n',
    'sources/src/interface/testing/FolderCopy.cpp': 'void clear(const QString& f) { QDir(f).removeRecursively(); }\n',
    'sources/src/interface/shell/MainWindowTestSupport.cpp': 'void gone(const QString& p) { QFile::remove(p); }\n',
    'sources/src/interface/app/FakeMaintenanceTool.cpp': 'void Fake::remove() { QFile::remove(path_); }\n',
    'sources/src/interface/resources/tools/RenderManual.cpp': 'int main() { QFile::remove(out); }\n',
    'bench/mesh_bench.cpp': 'void tearDown() { fs::remove_all(folder_); }\n',
    # Look-alikes that remove no file and lose nothing a file held.
    'sources/src/interface/widgets/Text.cpp':
        'void tidy(QString& digits, QJsonObject& o, QSettings& s, std::vector<int>& v) {\n'
        '  QDir logs(folder);\n'
        '  digits.remove(QRegularExpression("^0+"));\n'
        '  o.remove(key);\n'
        '  s.remove("RecentlyOpened");\n'
        '  v.erase(std::remove(v.begin(), v.end(), 3), v.end());\n'
        '  v.erase(std::remove_if(v.begin(), v.end(), odd), v.end());\n'
        '  digits.truncate(3);\n'
        '  // fs::remove(path) would go here, and QFile::remove(path) too\n'
        '  /* std::rename(a, b); std::ofstream out(path); */\n'
        '  const char* said = "fs::remove(path) ::unlink(path) fopen(p, \\"w\\")";\n'
        '  const char* raw = R"x(QFile::remove(path) "quoted")x";\n'
        '}\n',
    'sources/src/interface/document/RunState.cpp':
        'bool RunState::remove(ResultKind kind, const std::string& folder) { return startRemoval(kind, folder); }\n',
    'sources/src/interface/document/RunState.h': 'class RunState {\n  void remove();\n};\n',
    # Writes that lose nothing: reads, files made new, streams handed over,
    # a picture written into memory, another library under an alias, a
    # reader given a file name, a stream opened by its path, a process's
    # end status and a dialog's loop.
    'common/core/Writes.cpp':
        '#include <fstream>\n'
        '#include <QProcess>\n'
        'namespace al = boost::algorithm;\n'
        'void log(const std::string& path, std::ofstream& handed, QImage& image, QBuffer& buffer) {\n'
        '  std::ifstream in(path, std::ios::binary);\n'
        '  std::wifstream wide(path);\n'
        '  FILE* r = fopen(path.c_str(), "rb");\n'
        '  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);\n'
        '  int made = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);\n'
        '  int fresh = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL, 0600);\n'
        '  TIFF* t = TIFFOpen(path.c_str(), "r");\n'
        '  file.open(QIODevice::ReadOnly);\n'
        '  QFile data(path);\n'
        '  data.open(QIODevice::WriteOnly | QIODevice::NewOnly);\n'
        '  image.save(&buffer, "PNG");\n'
        '  QImageWriter writer(&buffer, "PNG");\n'
        '  vtkNew<vtkSTLReader> reader;\n'
        '  reader->SetFileName(path.c_str());\n'
        '  in.open(path);\n'
        '  al::erase_all(text, "x");\n'
        '  std::function<void(std::ofstream&)> body;\n'
        '  samples.resize(3);\n'
        '  const std::string name = file + ".partial";\n'
        '  dialog.exec();\n'
        '  boost::system::error_code error;\n'
        '  const QString here = QLocale::system().name();\n'
        '}\n'
        'bool crashed(const QProcess& process) { return process.exitStatus() == QProcess::CrashExit; }\n'
        '#define LOG_NAME "run.log"\n'
        'using Out = std::ofstream;\n'
        'typedef std::fstream Both;\n'
        'void put(Out& out, Both* both);\n'
        'bool Vrml::open(std::string path);\n'
        'TiffHandle openTiff(const fs::path& path, const char* mode);\n',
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
    ('a QDir of the source removing', 'QDir folder(path); folder.remove(name);'),
    ('a QDir handed in removing', 'void drop(const QDir& folder) { folder.remove(name); }'),
    ('a file moved to the trash', 'QFile::moveToTrash(path);'),
    ('removeRecursively', 'dir.removeRecursively();'),
    ('rmpath', 'QDir().rmpath(folder);'),
    ('fs::rename over a file', 'fs::rename(from, to);'),
    ('QFile::rename over a file', 'QFile::rename(from, to);'),
    ('std::rename over a file', 'std::rename(from, to);'),
    ('renameat over a file', 'renameat(a, from, b, to);'),
    ('a QFile renamed over a file', 'file.rename(to);'),
    ('a copy over a file', 'fs::copy_file(a, b, fs::copy_options::overwrite_existing);'),
    ('a copy over an older file', 'std::filesystem::copy(a, b, std::filesystem::copy_options::update_existing);'),
    ('a QSaveFile', 'QSaveFile out(path);'),
    ('a QSaveFile made by a factory', 'auto out = std::make_unique<QSaveFile>(path);'),
    # The file-system library under a name of the source's own.
    ('a removal through an alias', 'namespace bfs = boost::filesystem; bfs::remove(path);'),
    ('a rename through an alias of std', 'namespace sfs = std::filesystem; sfs::rename(from, to);'),
    ('a removal through an alias of an alias', 'namespace a = boost::filesystem; namespace b = a; b::remove_all(x);'),
    ('a removal after a using-directive', 'using namespace boost::filesystem; remove_all(folder);'),
    ('a removal brought in by a using-declaration', 'using boost::filesystem::remove; remove(path, error);'),
    ('a removal brought in through an alias', 'using fs::remove_all; remove_all(folder);'),
    ('a removal in a macro', '#define DROP(p) fs::remove(p)'),
    ('an output stream in a macro', '#define WRITE(p, text) std::ofstream(p) << text'),
    # Writes that empty the file they open.
    ('an output stream', 'std::ofstream out(path);'),
    ('a binary output stream', 'std::ofstream out(path, std::ios::binary);'),
    ('a truncating Boost stream through an alias', 'namespace bfs = boost::filesystem; bfs::ofstream out(p, std::ios::trunc);'),
    ('an output stream made bare', 'ofstream out(path.c_str());'),
    ('a static output stream', 'static std::ofstream log(path);'),
    ('a temporary output stream', 'std::ofstream(path) << text;'),
    ('an output stream made by a factory', 'auto out = std::make_unique<std::ofstream>(path);'),
    ('an fstream for output', 'std::fstream io(path, std::ios::out);'),
    ('an output stream opened later', 'std::ofstream out;'),
    ('an output stream under a type alias', 'using Out = std::ofstream; Out out(path);'),
    ('an output stream under a typedef', 'typedef boost::filesystem::ofstream Out; Out out(path);'),
    ('an output stream under an alias of an alias', 'using Out = std::ofstream; using Log = Out; Log log(path);'),
    ('an output stream under an alias, made by a factory',
     'using Out = std::basic_ofstream<char>; auto out = std::make_unique<Out>(path);'),
    ('a stream reopened emptied', 'out.open(name, std::ios::binary | std::ios::trunc);'),
    ('fopen "w"', 'FILE* f = std::fopen(path.c_str(), "wb");'),
    ('a QFile opened to write', 'file.open(QIODevice::WriteOnly);'),
    ('a QFile opened emptied', 'if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;'),
    ('open(2) with O_TRUNC', 'int fd = ::open(p, O_WRONLY | O_CREAT | O_TRUNC, 0644);'),
    ('creat', 'int fd = creat(p, 0644);'),
    ('libtiff writing', 'TIFF* t = TIFFOpen(p.c_str(), "w");'),
    ('libtiff writing in either form', 'auto t = openTiff(p, big ? "w8" : "w");'),
    ('a picture saved over a file', 'picture.save(QString::fromStdString(path), "PNG");'),
    ('a file cut to a length', 'fs::resize_file(p, 0, error);'),
    ('a file truncated by its name', '::truncate(p.c_str(), 0);'),
    ('a file made new, then emptied', 'int fd = ::open(p, O_WRONLY | O_CREAT | O_EXCL, 0600); ::ftruncate(fd, 0);'),
    ('a file cut through a descriptor', 'ftruncate64(fd, 0);'),
    ('a file cut by Qt', 'QFile::resize(path, 0);'),
    # Writes over what a file held, in place.
    ('a stream in and out', 'std::fstream io(path, std::ios::binary | std::ios::in | std::ios::out);'),
    ('an output stream in place', 'std::ofstream out(name, std::ios::in | std::ios::out);'),
    ('fopen "r+"', 'FILE* f = fopen(p, "r+b");'),
    ('open(2) for writing', 'int fd = open(p, O_RDWR | O_CREAT, 0644);'),
    ('a QFile opened read-write', 'file.open(QIODevice::ReadWrite);'),
    # What the check cannot read counts.
    ('open(2) with flags in a variable', 'int fd = ::open(p.c_str(), flags, 0644);'),
    ('open(2) with flags partly in a variable', 'int fd = ::open(p.c_str(), access | O_CLOEXEC);'),
    ('openat with flags in a variable', 'int fd = openat(dir, name, flags);'),
    ('fopen with a mode in a variable', 'FILE* f = fopen(p, mode);'),
    ('libtiff with a mode in a variable', 'TIFF* t = TIFFOpen(p, mode);'),
    ('a stream with a mode in a variable', 'std::ofstream out(path, mode);'),
    # A temporary file opened again by its name, or its name handed on, or
    # a temporary name made by hand.
    ('a temporary name opened to read', 'int fd = ::open(file.temporary().c_str(), O_RDONLY);'),
    ('a temporary name handed on', 'Run run(engine, processed->temporary().string());'),
    ('a hand-built temporary name opened again', 'int fd = ::open((name + ".part").c_str(), O_RDONLY);'),
    ('a hand-built temporary name of a counter', 'const auto part = file.string() + "." + std::to_string(n) + ".part";'),
    # Appends by a name, which write into whatever stands there.
    ('an output stream appending', 'std::ofstream out(path, std::ios::app);'),
    ('a Boost stream appending', 'fs::ofstream(folder / name, std::ios_base::out | std::ios_base::app);'),
    ('fopen "a"', 'FILE* a = std::fopen(path.c_str(), "a");'),
    ('open(2) appending', 'int end = open(path.c_str(), O_WRONLY | O_APPEND);'),
    ('a QFile opened to append', 'log.open(QIODevice::WriteOnly | QIODevice::Append);'),
    ('a stream reopened to append', 'out.open(name, std::ios::app);'),
    # Wide streams, as the others.
    ('a wide output stream', 'std::wofstream out(path);'),
    ('a wide stream in and out', 'std::wfstream io(path, std::ios::in | std::ios::out);'),
    ('a wide output stream under an alias', 'using Out = std::wofstream; Out out(path);'),
    # Other libraries' writers by a name.
    ('a QImageWriter of a file name', 'QImageWriter writer(path, "png"); writer.write(image);'),
    ('a QImageWriter given a file name', 'QImageWriter writer; writer.setFileName(path);'),
    ('a QFile with its mode in a variable', 'QFile file(path); file.open(mode);'),
    ('a QFile pointer with its mode made by a call', 'QFile* file = new QFile(path); file->open(modeFor(kind));'),
    ('a VTK writer given a file name', 'vtkNew<vtkPNGWriter> writer; writer->SetFileName(path.c_str());'),
    ('a VTK writer of a smart pointer', 'auto stl = vtkSTLWriter::New(); stl->SetFileName(name);'),
    ('a VTK image writer given a prefix', 'vtkSmartPointer<vtkTIFFWriter> tiff; tiff->SetFilePrefix(prefix);'),
    ('a whole text saved by the file-system library', 'boost::filesystem::save_string_file(p, text);'),
    ("a log's file sink", 'auto sink = make_sink(keywords::file_name = folder / "run.log");'),
    # Another program, which may remove or write any file.
    ('a shell command', 'std::system(("rm -rf " + folder).c_str());'),
    ('a shell command bare', 'system(command);'),
    ('a pipe to a command', 'FILE* p = popen(command, "r");'),
    ('a program executed', 'execvp(args[0], args.data());'),
    ('a program executed by its path', 'execl("/bin/rm", "rm", path, nullptr);'),
    ('a program spawned', 'posix_spawn(&child, "/bin/rm", &actions, nullptr, args, environ);'),
    ('a QProcess made', 'QProcess process; process.start("rm", {path});'),
    ('a QProcess made on the heap', 'auto* process = new QProcess(this);'),
    ('a program started by Qt', 'QProcess::startDetached("rm", {path});'),
    ('a program run by Qt', 'QProcess::execute("rm", {path});'),
]

PLANTED_FILE = 'sources/src/interface/shell/Planted.cpp'


class RemovalRules(planted_tree.PlantedTree):
    tree = CLEAN_TREE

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
                self.assertIn('outside the rules', found[0])
                self.assertEqual(self.run_main(), 1)

    def test_the_rules_own_file_is_held_to_the_table_too(self):
        self.write(RULE, CLEAN_TREE[RULE] + 'void sweepAll() { fs::remove_all(folder); }\n')
        found = removal_rules.violations(self.root, ALLOWED)
        self.assertEqual(len(found), 1, found)
        self.assertTrue(found[0].startswith(RULE + ':5: '), found)

    def test_a_second_call_an_exception_names_fails(self):
        self.write(RULE, CLEAN_TREE[RULE] + 'void again() {\n  fs::remove(file.file, error);\n}\n')
        found = removal_rules.violations(self.root, ALLOWED)
        self.assertEqual(len(found), 1, found)
        self.assertTrue(found[0].startswith(RULE + ':6: removes a file beyond the 1 the exception for '
                                            '"fs::remove(file.file" covers'), found)

    def test_an_exception_that_covers_fewer_calls_than_it_says_fails(self):
        for name, path, text, said in [
                ('none left', 'common/core/FolderLock.cpp', 'Lock::~Lock() {}\n', 'covers 1, and 0 are left'),
                ('one of two left', 'sources/src/world/WorldResults.cpp', 'void sweep() { fs::remove(file, e); }\n',
                 'covers 2, and 1 is left')]:
            with self.subTest(name):
                self.write(path, text)
                found = removal_rules.violations(self.root, ALLOWED)
                self.write(path, CLEAN_TREE[path])
                self.assertEqual(len(found), 1, found)
                self.assertTrue(found[0].startswith(path + ': the exception for '), found)
                self.assertIn(said, found[0])

    def test_an_exception_holds_only_in_its_own_file(self):
        self.write('common/core/OtherLock.cpp', 'Other::~Other() { ::unlink(path_.c_str()); }\n')
        found = removal_rules.violations(self.root, ALLOWED)
        self.assertEqual(len(found), 1, found)
        self.assertTrue(found[0].startswith('common/core/OtherLock.cpp:1: '), found)

    def test_an_alias_declared_in_a_header_serves_the_files_that_include_it(self):
        for name, alias, use, said in [
                ('of the file-system library', 'namespace bfs = boost::filesystem;', 'bfs::remove(p);', 'removes a file'),
                ('of an output stream', 'using Output = std::ofstream;', 'Output out(p);', 'empties a file')]:
            with self.subTest(name):
                self.write('common/core/Names.h', '#pragma once\n%s\n' % alias)
                self.write(PLANTED_FILE, '#include "common/core/Names.h"\nvoid f() { %s }\n' % use)
                found = removal_rules.violations(self.root, ALLOWED)
                self.assertEqual(len(found), 1, found)
                self.assertTrue(found[0].startswith(PLANTED_FILE + ':2: ' + said), found)

    def test_a_member_declared_in_a_header_is_known_in_its_source(self):
        for name, member, use, said in [
                ('a QFile opened with a mode in a variable', 'QFile log_;', 'log_.open(mode_);', 'opens a file'),
                ('a VTK writer given a file name', 'vtkSmartPointer<vtkPNGWriter> png_;',
                 'png_->SetFileName(path.c_str());', "writes a file by its name"),
                ("a picture's writer given a file name", 'QImageWriter shot_;', 'shot_.setFileName(path);',
                 'writes a file by its name')]:
            with self.subTest(name):
                self.write('sources/src/interface/shell/Planted.h', '#pragma once\nclass P {\n  %s\n};\n' % member)
                self.write(PLANTED_FILE, '#include "Planted.h"\nvoid P::f() { %s }\n' % use)
                found = removal_rules.violations(self.root, ALLOWED)
                self.remove('sources/src/interface/shell/Planted.h')
                self.assertEqual(len(found), 1, found)
                self.assertTrue(found[0].startswith(PLANTED_FILE + ':2: ' + said), found)

    def test_the_exceptions_of_the_tree_each_give_a_count_and_a_reason(self):
        for file, part, count, reason in removal_rules.ALLOWED:
            self.assertTrue(part and isinstance(count, int) and count >= 1 and reason, (file, part))


if __name__ == '__main__':
    unittest.main()
