#include "MadeFrom.h"

#include "AtomicFile.h"

#include <boost/filesystem/operations.hpp>

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <map>

namespace fs = boost::filesystem;

namespace kvr {

namespace {

const char kHeader[] = "Pelorix made-from 1";

std::int64_t nanoseconds(const timespec& t) { return std::int64_t(t.tv_sec) * 1000000000 + std::int64_t(t.tv_nsec); }

// Names and paths go on one line between tabs.
std::string escaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

std::optional<std::string> unescaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case '\\': out += '\\'; break;
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      default: return std::nullopt;
    }
  }
  return out;
}

std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
    out.push_back(line.substr(start, tab - start));
  out.push_back(line.substr(start));
  return out;
}

std::string identityText(const FileIdentity& f) {
  if (!f.present) return "-\t-\t-\t-\t" + escaped(f.path);
  return std::to_string(f.size) + '\t' + std::to_string(f.modifiedNs) + '\t' + std::to_string(f.changedNs) + '\t' +
         std::to_string(f.inode) + '\t' + escaped(f.path);
}

template <class Integer>
bool readInteger(const std::string& text, Integer& out) {
  if (text.empty()) return false;
  std::size_t used = 0;
  try {
    if constexpr (std::is_signed<Integer>::value)
      out = Integer(std::stoll(text, &used));
    else
      out = Integer(std::stoull(text, &used));
  } catch (const std::exception&) {
    return false;
  }
  return used == text.size();
}

// Five fields from `first` on: size, times, inode, path.
std::optional<FileIdentity> identityFrom(const std::vector<std::string>& f, std::size_t first) {
  if (f.size() != first + 5) return std::nullopt;
  FileIdentity id;
  const std::optional<std::string> path = unescaped(f[first + 4]);
  if (!path) return std::nullopt;
  id.path = *path;
  if (f[first] == "-") return (f[first + 1] == "-" && f[first + 2] == "-" && f[first + 3] == "-") ? std::optional(id)
                                                                                                    : std::nullopt;
  id.present = true;
  if (!readInteger(f[first], id.size) || !readInteger(f[first + 1], id.modifiedNs) ||
      !readInteger(f[first + 2], id.changedNs) || !readInteger(f[first + 3], id.inode))
    return std::nullopt;
  return id;
}

std::string fileName(const std::string& path) { return fs::path(path).filename().string(); }

// What changed between the recorded and the present inputs of one kind.
std::string inputChange(const std::string& kind, const std::vector<const FileIdentity*>& then,
                        const std::vector<const FileIdentity*>& now) {
  const std::string head = "made from other " + kind + ": ";
  if (then.size() != now.size())
    return head + std::to_string(then.size()) + " then, " + std::to_string(now.size()) + " now";
  for (std::size_t i = 0; i < then.size(); ++i) {
    if (then[i]->path != now[i]->path) return head + fileName(now[i]->path) + " was not among them";
    if (*then[i] == *now[i]) continue;
    return head + fileName(now[i]->path) + (now[i]->present ? " has changed" : " is gone");
  }
  return {};
}

}  // namespace

// One file named two ways ("a//b", "./a/b", relative) is one input. Most
// names are absolute and plain already: those are taken as they are.
static std::string normalPath(const fs::path& file) {
  const std::string& text = file.string();
  const bool plain = !text.empty() && text[0] == '/' && text.find("//") == std::string::npos &&
                     text.find("/./") == std::string::npos && text.find("/../") == std::string::npos &&
                     text.back() != '/' && text.back() != '.';
  if (plain) return text;
  boost::system::error_code error;
  const fs::path base = fs::current_path(error);
  return error ? text : fs::absolute(file, base).lexically_normal().string();
}

FileIdentity FileIdentity::of(const fs::path& file) {
  FileIdentity id;
  id.path = normalPath(file);
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) return id;
  id.present = true;
  id.size = std::uint64_t(status.st_size);
  id.modifiedNs = nanoseconds(status.st_mtim);
  id.changedNs = nanoseconds(status.st_ctim);
  id.inode = std::uint64_t(status.st_ino);
  return id;
}

bool FileIdentity::operator==(const FileIdentity& o) const {
  if (path != o.path || present != o.present) return false;
  return !present ||
         (size == o.size && modifiedNs == o.modifiedNs && changedNs == o.changedNs && inode == o.inode);
}

MadeFrom& MadeFrom::setting(const std::string& name, const std::string& value) {
  settings_.emplace_back(name, value);
  return *this;
}

MadeFrom& MadeFrom::inputs(const std::string& kind, const std::vector<fs::path>& files) {
  inputs_.reserve(inputs_.size() + files.size());
  for (const fs::path& file : files) inputs_.push_back({kind, FileIdentity::of(file)});
  return *this;
}

MadeFrom& MadeFrom::input(const std::string& kind, const fs::path& file) {
  inputs_.push_back({kind, FileIdentity::of(file)});
  return *this;
}

MadeFrom& MadeFrom::output(const fs::path& file) {
  outputs_.push_back(FileIdentity::of(file));
  return *this;
}

std::optional<std::string> MadeFrom::settingValue(const std::string& name) const {
  for (const auto& [key, value] : settings_)
    if (key == name) return value;
  return std::nullopt;
}

std::string MadeFrom::text() const {
  std::string out = std::string(kHeader) + '\n';
  for (const auto& [name, value] : settings_) out += "setting\t" + escaped(name) + '\t' + escaped(value) + '\n';
  for (const Input& in : inputs_) out += "input\t" + escaped(in.kind) + '\t' + identityText(in.file) + '\n';
  for (const FileIdentity& file : outputs_) out += "output\t" + identityText(file) + '\n';
  out += "end\n";
  return out;
}

std::optional<MadeFrom> MadeFrom::parse(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kHeader) return std::nullopt;
  MadeFrom made;
  // A record cut short (a full disk) lacks its last line.
  bool ended = false;
  while (std::getline(in, line)) {
    if (ended) return std::nullopt;
    const std::vector<std::string> f = fields(line);
    if (f[0] == "end" && f.size() == 1) {
      ended = true;
    } else if (f[0] == "setting" && f.size() == 3) {
      const auto name = unescaped(f[1]), value = unescaped(f[2]);
      if (!name || !value) return std::nullopt;
      made.settings_.emplace_back(*name, *value);
    } else if (f[0] == "input" && f.size() == 7) {
      const auto kind = unescaped(f[1]);
      const auto file = identityFrom(f, 2);
      if (!kind || !file) return std::nullopt;
      made.inputs_.push_back({*kind, *file});
    } else if (f[0] == "output") {
      const auto file = identityFrom(f, 1);
      if (!file) return std::nullopt;
      made.outputs_.push_back(*file);
    } else {
      return std::nullopt;
    }
  }
  if (!ended) return std::nullopt;
  return made;
}

fs::path recordPathOf(const fs::path& made) { return made.string() + ".key"; }

std::optional<MadeFrom> readRecord(const fs::path& record) {
  boost::system::error_code error;
  if (!fs::is_regular_file(record, error)) return std::nullopt;
  try {
    std::ifstream in(record.string(), std::ios::binary);
    if (!in) return std::nullopt;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return MadeFrom::parse(text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

RecordCheck checkRecord(const fs::path& record, const MadeFrom& now) {
  boost::system::error_code error;
  if (!fs::exists(record, error)) return {false, "no record of what it was made from"};
  const std::optional<MadeFrom> then = readRecord(record);
  if (!then) return {false, "its record " + record.filename().string() + " cannot be read"};
  for (const auto& [name, value] : now.settings()) {
    const std::optional<std::string> recorded = then->settingValue(name);
    if (!recorded) return {false, "made without the setting " + name};
    if (*recorded != value) return {false, "made with other settings: " + name + " " + *recorded + ", now " + value};
  }

  // Inputs by kind, in their order; the kinds the caller does not name are
  // looked at again on disk.
  std::map<std::string, std::pair<std::vector<const FileIdentity*>, std::vector<const FileIdentity*>>> kinds;
  std::vector<std::string> order;  // the kinds named now, told in their order
  for (const MadeFrom::Input& in : now.inputList()) {
    auto& lists = kinds[in.kind];
    if (lists.second.empty()) order.push_back(in.kind);
    lists.second.push_back(&in.file);
  }
  std::vector<FileIdentity> others;
  others.reserve(then->inputList().size());
  for (const MadeFrom::Input& in : then->inputList()) {
    const auto known = kinds.find(in.kind);
    if (known != kinds.end()) {
      known->second.first.push_back(&in.file);
      continue;
    }
    others.push_back(FileIdentity::of(in.file.path));
    const std::string change = inputChange(in.kind, {&in.file}, {&others.back()});
    if (!change.empty()) return {false, change};
  }
  for (const std::string& kind : order) {
    const std::string change = inputChange(kind, kinds[kind].first, kinds[kind].second);
    if (!change.empty()) return {false, change};
  }
  for (const FileIdentity& made : then->outputs()) {
    const FileIdentity present = FileIdentity::of(made.path);
    if (!present.present) return {false, fileName(made.path) + " is gone"};
    if (present != made) return {false, fileName(made.path) + " has changed since it was made"};
  }
  return {true, {}};
}

void writeRecord(const fs::path& record, const MadeFrom& made) {
  const std::string text = made.text();
  writeBytesAtomically(record, "Record of a made file", text.data(), text.size(), LinkAtTarget::replace);
}

bool removeRecord(const fs::path& record) {
  boost::system::error_code error;
  fs::remove(record, error);
  return !error || !fs::exists(record, error);
}

}  // namespace kvr
