#!/usr/bin/env python3
"""The quoted-values check flags each planted statement that quotes a
project's text whole and passes those that quote it through kvr::excerpt.
Run: python3 quoted_values_test.py (from this folder)."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import quoted_values  # noqa: E402

FILE = 'sources/src/world/Some.cpp'

# Statements that quote a project's text whole, each in a file of its own.
VIOLATIONS = {
    'member streamed into a log line': 'void f(const World& w) {\n  KVR_LOG(info) << "Folder " << w.projectionsDirectory;\n}\n',
    'member concatenated into a throw': 'void f(const Filter& r) {\n  KVR_THROW(std::invalid_argument, "Filter " + r.name + " bad");\n}\n',
    'pointer member': 'void f(const World* w) {\n  KVR_LOG(warning) << w->detectorName << " unknown";\n}\n',
    'accessor': 'void f(const ObjectSample& o) {\n  throw std::runtime_error("material " + o.getMaterialName());\n}\n',
    'page member': 'void Page::f() {\n  KVR_LOG(debug) << "Object : " << name_ << " destroyed.";\n}\n',
    'statement over lines': ('void f(const Source& s) {\n  KVR_LOG(error) << "a"\n                 << "b"\n'
                             '                 << s.anodeCompound;\n}\n'),
    'excerpt of another value beside': ('void f(const C& c) {\n  KVR_LOG(info) << kvr::excerpt(c.formula) << " and "'
                                        ' << c.friendlyName;\n}\n'),
    # A path, however deep the project lies, streamed or joined whole.
    'path streamed into a log line': 'void f(const fs::path& folder) {\n  KVR_LOG(info) << "Wrote to " << folder;\n}\n',
    'path joined into a throw': 'void f(const std::string& outputPath) {\n  throw std::runtime_error(outputPath + " is gone");\n}\n',
    'text of a path object': 'void f(const fs::path& made) {\n  KVR_THROW(E, "Cannot remove " + made.string());\n}\n',
    'path of a member': 'void f(const Record& r) {\n  KVR_LOG(warning) << r.path << " stays";\n}\n',
    'folder a call returns': 'void f(const World& w) {\n  KVR_LOG(info) << "In " << w.temporaryDirectory();\n}\n',
    'path quoted whole': 'void f(const fs::path& file) {\n  KVR_LOG(error) << "Skipping " << quoted(file);\n}\n',
    "path in the logging library's own macro": ('void f(const fs::path& dumpFile) {\n  BOOST_LOG_TRIVIAL(info) << "Found "'
                                                ' << dumpFile;\n}\n'),
    'path object of any name': ('void f(const fs::path& source) {\n  KVR_LOG(error) << "Cannot copy " << source'
                                ' << ": gone";\n}\n'),
    'path written to the console': 'void f(const std::string& path) {\n  std::cerr << "Invalid file : " << path << "\\n";\n}\n',
    # Qt's own logging, and the exceptions of the project's own types.
    "path in Qt's warning": 'void f(const QString& path) {\n  qWarning() << "Cannot read" << path;\n}\n',
    "member in Qt's debug line": 'void f(const World& w) {\n  qDebug() << "Loaded" << w.name;\n}\n',
    "path in Qt's critical line of a category": ('void f(const QString& folder) {\n  qCCritical(logs) << "No room in"'
                                                 ' << folder;\n}\n'),
    'path put into a Qt text': 'void f(const QString& path) {\n  qWarning() << tr("Cannot open %1").arg(path);\n}\n',
    'path handed to a format': 'void f(const QString& folder) {\n  qCritical("Cannot open %s", qPrintable(folder));\n}\n',
    "path among a Qt warning's values": ('void f(const char* name, const char* folder) {\n  qWarning("%s: cannot open %s",'
                                          ' name, folder);\n}\n'),
    'path among the values of a format': ('void f(const std::string& dumpFile) {\n  std::fprintf(stderr, "Found %s\\n",'
                                          ' dumpFile.c_str());\n}\n'),
    'path converted to a Qt text': ('void f(const std::string& outputPath) {\n  KVR_LOG(info) << QString::fromStdString('
                                    'outputPath).toStdString();\n}\n'),
    "path joined into a project's exception": ('void f(const std::string& folder) {\n  throw ReconstructionSetupError('
                                               '"The projections in " + folder + " are gone");\n}\n'),
    "path joined into an exception of a template": ('void f(const std::string& path) {\n  throw Refused<Mesh>('
                                                    '"no mesh at " + path);\n}\n'),
    "member in a project's exception made with braces": ('void f(const Material& m) {\n  throw kvr::ReadFailure{true, '
                                                        '"no " + m.formula};\n}\n'),
    # A path known by what holds it, whatever its name: a path a call gives,
    # a text made from a path, a function that returns a path object.
    "a QFileInfo's path": ('void f(const QFileInfo& log) {\n  KVR_LOG(warning) << "Cannot open " << '
                           'log.filePath().toStdString();\n}\n'),
    "a directory entry's path": 'void f(const fs::directory_entry& e) {\n  KVR_LOG(info) << "Found " << e.path();\n}\n',
    'a text made from a path': ('void W::f() {\n  const std::string stem = path_.toStdString();\n'
                                '  KVR_LOG(warning) << stem << " can\'t be opened";\n}\n'),
    'a Qt text made from a path by a choice': ('void W::f(bool merged) {\n  const QString shown = merged ? path_ : path_ + '
                                               '".tif";\n  KVR_LOG(info) << shown.toStdString() << " is gone";\n}\n'),
    'a Qt text converted from a path object': ('void f(const fs::path& source) {\n  const QString where = '
                                               'QString::fromStdString(source.string());\n  qWarning() << where;\n}\n'),
    'a path joined onto a path': ('void f(const fs::path& folder, const std::string& n) {\n  auto target = folder / n;\n'
                                  '  KVR_LOG(info) << "Wrote " << target;\n}\n'),
    'a text made from a text made from a path': ('void f(const fs::path& p) {\n  const std::string a = p.string();\n'
                                                 '  const std::string b = a + ".part";\n  throw std::runtime_error(b);\n}\n'),
    'a function that returns a path object': ('fs::path resultsOf(const World& w);\nvoid f(const World& w) {\n'
                                              '  const std::string input = resultsOf(w).native();\n  KVR_LOG(info) << input;\n}\n'),
    # A message built before it is logged or thrown.
    'a message joined before it is logged': ('void f(const fs::path& file) {\n  const std::string message = "Cannot read " '
                                             '+ file.string();\n  KVR_LOG(error) << message;\n}\n'),
    'a message streamed before it is thrown': ('void f(const std::string& folder) {\n  std::ostringstream text;\n'
                                               '  text << "no " << folder;\n  throw std::runtime_error(text.str());\n}\n'),
    "a message appended a project's text": ('void f(const World& w) {\n  std::string said;\n  said += w.name;\n'
                                            '  KVR_LOG(info) << said;\n}\n'),
    'a Qt message built before it is logged': ('void f(const QString& path) {\n  const QString text = tr("Cannot open %1")'
                                               '.arg(path);\n  qWarning() << text;\n}\n'),
    'a message handed to its exception': ('void f(const std::string& folder) {\n  const std::string why = "No room in " + '
                                          'folder;\n  KVR_THROW(std::runtime_error, why);\n}\n'),
}

# Statements that keep the rule, or name such members for another reason.
CLEAN = {
    'quoted through excerpt': 'void f(const World& w) {\n  KVR_LOG(info) << kvr::excerpt(w.projectionsDirectory);\n}\n',
    'excerpt of a call': 'void f(const O& o) {\n  KVR_THROW(E, "m " + kvr::excerpt(o.getMaterialName()) + ".");\n}\n',
    'member in a string': 'void f() {\n  KVR_LOG(info) << "the record.name and w.formula keys";\n}\n',
    'member in a comment': 'void f(const R& r) {\n  // KVR_LOG(info) << r.name;\n  use(r.name);\n}\n',
    'member outside a log line': 'void f(const R& r) {\n  const std::string n = r.name;\n  KVR_LOG(info) << "done";\n}\n',
    'a method named like a member': 'void f(const P& p) {\n  KVR_LOG(info) << p.filename().string().size();\n}\n',
    'path through excerpt': 'void f(const fs::path& folder) {\n  KVR_LOG(info) << kvr::excerpt(folder.string());\n}\n',
    'path quoted by its ends': 'void f(const fs::path& file) {\n  KVR_LOG(error) << kvr::quotedPath(file) << " bad";\n}\n',
    'a file name alone': 'void f(const fs::path& path) {\n  KVR_LOG(info) << path.filename().string() << " made";\n}\n',
    'a constant named like a file': 'void f() {\n  KVR_LOG(warning) << kInProjectFile << "x = 1";\n}\n',
    "a path object's part": 'void f(const fs::path& source) {\n  KVR_LOG(info) << source.filename() << " made";\n}\n',
    'a path handed to an exception that quotes it': ('void f(const fs::path& path) {\n  throw kvr::FileRefused(path, '
                                                      '"is gone");\n}\n'),
    "excerpt in Qt's warning": 'void f(const World& w) {\n  qWarning() << kvr::excerpt(w.name);\n}\n',
    'a count put into a Qt text': 'void f(int count) {\n  qWarning() << tr("%1 images").arg(count);\n}\n',
    "numbers among a format's values": ('void f(int m, double e) {\n  std::printf("## Material %i %e\\n", m, e);\n}\n'),
    'a path written into a file': ('void f(FILE* out, const char* path) {\n  std::fprintf(out, "url \\"%s\\"\\n",'
                                   ' path);\n}\n'),
    'a rethrow': 'void f(const fs::path& path) {\n  try { g(path); } catch (...) { throw; }\n}\n',
    'a path tested, not quoted': 'void f(const std::string& path) {\n  KVR_LOG(info) << (path.empty() ? "none" : "one");\n}\n',
    'a message built of excerpts': ('void f(const fs::path& file) {\n  const std::string message = "Cannot read " + '
                                    'kvr::excerpt(file.string());\n  KVR_LOG(error) << message;\n}\n'),
    'a count built before it is logged': ('void f(int n) {\n  const std::string said = std::to_string(n) + " images";\n'
                                          '  KVR_LOG(info) << said;\n}\n'),
    "a path's name built before it is logged": ('void f(const fs::path& path) {\n  const std::string name = '
                                                'path.filename().string();\n  KVR_LOG(info) << name << " made";\n}\n'),
    "a call's result built from a path": ('void f(const fs::path& path) {\n  const std::string reason = describe(path);\n'
                                          '  KVR_LOG(info) << reason;\n}\n'),
    'a text of another function': ('void f(const fs::path& file) {\n  const std::string message = "x " + file.string();\n'
                                   '  write(message);\n}\nvoid g(const std::string& message) {\n'
                                   '  KVR_LOG(info) << message;\n}\n'),
    'names handed to what quotes them': ('void f(const std::vector<Vouched>& files) {\n  std::vector<std::string> names;\n'
                                         '  for (const Vouched& v : files) names.push_back(v.file);\n'
                                         '  KVR_LOG(info) << names.size() << " (" << someNames(names) << ")";\n}\n'),
}


class QuotedValuesCheck(unittest.TestCase):
    def test_each_planted_violation_is_reported(self):
        for what, text in VIOLATIONS.items():
            with self.subTest(what):
                found = quoted_values.violations_in(FILE, text)
                self.assertEqual(len(found), 1, found)
                self.assertTrue(found[0].startswith(FILE + ':'), found[0])

    def test_statements_that_keep_the_rule_pass(self):
        for what, text in CLEAN.items():
            with self.subTest(what):
                self.assertEqual(quoted_values.violations_in(FILE, text), [])

    def test_an_allowed_statement_passes_in_its_own_file_only(self):
        text = 'void f(const cudaDeviceProp& prop) {\n  KVR_LOG(info) << "CUDA device used: " << prop.name;\n}\n'
        self.assertEqual(quoted_values.violations_in('sources/src/MCS/global/GpuServices.cpp', text), [])
        self.assertEqual(len(quoted_values.violations_in(FILE, text)), 1)

    def test_an_allowed_statement_is_held_to_its_count(self):
        gpu = 'sources/src/MCS/global/GpuServices.cpp'
        once = '  KVR_LOG(info) << "CUDA device used: " << prop.name;\n'
        for name, body, said in [('one more', once + '  KVR_THROW(E, "no " + prop.name);\n', gpu + ':3: name quoted'),
                                 ('none left', '  KVR_LOG(info) << "no device";\n', gpu + ': the exception for')]:
            with self.subTest(name):
                found = quoted_values.violations_in(gpu, 'void f(const cudaDeviceProp& prop) {\n' + body + '}\n')
                self.assertEqual(len(found), 1, found)
                self.assertTrue(found[0].startswith(said), found)


if __name__ == '__main__':
    unittest.main()
