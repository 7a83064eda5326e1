#include "MadeFrom.h"

#include "AtomicFile.h"
#include "RecordTurn.h"

#include "common/core/Errors.h"
#include "common/core/ForbiddenReads.h"
#include "common/core/MemoryRoom.h"
#include "common/core/RegularFile.h"
#include "common/core/UserMessage.h"

#include <boost/filesystem/operations.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include <fstream>
#include <iterator>
#include <map>

namespace fs = boost::filesystem;

namespace kvr {

namespace {

// Version 1 had absolute paths and no digests; it is still read.
const char kHeader[] = "Pelorix made-from 2";
const char kHeaderV1[] = "Pelorix made-from 1";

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

std::vector<std::string> fields(std::string_view line) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t tab; (tab = line.find('\t', start)) != std::string_view::npos; start = tab + 1)
    out.emplace_back(line.substr(start, tab - start));
  out.emplace_back(line.substr(start));
  return out;
}

// Hands each line of `text` to `take`, without its line break, as
// std::getline would give them; stops when `take` says no more.
template <class Take>
void eachLine(std::string_view text, const Take& take) {
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    if (!take(text.substr(start, end - start))) return;
    start = end + 1;
  }
}

// Where a record lies: its folder as the reader (or writer) names it, and
// the folder it really is, every link on the way followed. A name relative
// to the record means what it means from the real folder: read through a
// link into a folder another project shares, "../projections" is that
// project's projections folder, never the reader's own. Where both ways
// lead to the same folder (no link at the record's folder, or one whose
// neighbours are the reader's too), the reader's name for the file is kept,
// so that it compares with the reader's own paths.
class RecordPlace {
public:
  explicit RecordPlace(const fs::path& named) : named_(named) {
    if (named_.empty()) return;
    boost::system::error_code error;
    const fs::path real = fs::canonical(named_, error);
    real_ = error ? named_.lexically_normal() : real;
    linked_ = real_ != named_.lexically_normal();
  }

  // The file a name without a root means, seen from the record.
  std::string resolve(const fs::path& relative) const {
    const fs::path named = (named_ / relative).lexically_normal();
    if (!linked_ || relative.parent_path().empty()) return named.string();
    const fs::path real = (real_ / relative).lexically_normal();
    const std::string key = relative.parent_path().string();
    auto same = sameFolder_.find(key);
    if (same == sameFolder_.end())
      same = sameFolder_.emplace(key, sameFolder(named.parent_path(), real.parent_path())).first;
    return (same->second ? named : real).string();
  }

  // A file within two levels of the record's folder (the project's folders
  // seen from one another) is named relative to it and travels with it,
  // when the name leads back to it from where the record really is; any
  // other keeps its absolute path.
  std::string name(const std::string& path) const {
    if (named_.empty()) return path;
    const fs::path relative = fs::path(path).lexically_relative(named_);
    if (relative.empty()) return path;
    int climbs = 0;
    for (const fs::path& part : relative)
      if (part == "..") ++climbs;
    if (climbs > 2 || resolve(relative) != fs::path(path).lexically_normal().string()) return path;
    return relative.string();
  }

  bool empty() const { return named_.empty(); }
  // The longest name of the folder a relative name is resolved against;
  // whether a relative name with folders of its own is looked at both ways
  // (and kept in the memo below).
  std::size_t folderLength() const { return std::max(named_.native().size(), real_.native().size()); }
  bool linked() const { return linked_; }

private:
  static bool sameFolder(const fs::path& a, const fs::path& b) {
    struct stat first {}, second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && S_ISDIR(first.st_mode) &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
  }

  fs::path named_, real_;
  bool linked_ = false;
  // Per folder a name leads to: whether both ways reach the same one.
  mutable std::map<std::string, bool> sameFolder_;
};

// What a string of `length` characters takes beyond its object: nothing
// within its own short buffer, else its characters and a terminator in a
// chunk of the allocator (8 bytes of its own, in steps of 16).
double stringHeap(std::size_t length) { return length <= 15 ? 0.0 : double((length + 1 + 8 + 15) / 16 * 16); }

// The lines of a record by kind, and what the record takes in memory once
// parsed, its lists reserved whole, counted without parsing it: each line
// its entry, each field its string (an escaped field is no shorter than its
// text), a relative name the record's folder before it. A record of many
// short lines takes ten times its bytes: the bound of its size alone would
// let one take gigabytes.
struct RecordShape {
  std::size_t lines = 0, settings = 0, inputs = 0, outputs = 0;
  double memory = 0;
};

RecordShape shapeOf(std::string_view text, const RecordPlace& place) {
  RecordShape shape;
  const auto pathHeap = [&place](std::string_view path) {
    if (path.empty() || path.front() == '/' || place.empty()) return stringHeap(path.size());
    double heap = stringHeap(place.folderLength() + 1 + path.size());
    // A folder of its own, looked at both ways once: a node of the memo.
    if (place.linked() && path.find('/') != std::string_view::npos)
      heap += 64 + sizeof(std::pair<const std::string, bool>) + stringHeap(path.size());
    return heap;
  };
  eachLine(text, [&](std::string_view line) {
    ++shape.lines;
    std::string_view field[8];
    std::size_t count = 0;
    for (std::size_t start = 0; count < 8;) {
      const std::size_t tab = std::min(line.find('\t', start), line.size());
      field[count++] = line.substr(start, tab - start);
      if (tab == line.size()) break;
      start = tab + 1;
    }
    const std::string_view digest = count > 2 ? field[count - 2] : std::string_view();
    if (field[0] == "setting") {
      ++shape.settings;
      shape.memory += sizeof(std::pair<std::string, std::string>) + stringHeap(field[1].size()) +
                      (count > 2 ? stringHeap(field[2].size()) : 0.0);
    } else if (field[0] == "input") {
      ++shape.inputs;
      shape.memory += sizeof(MadeFrom::Input) + stringHeap(field[1].size()) + stringHeap(digest.size()) +
                      pathHeap(field[count - 1]);
    } else if (field[0] == "output") {
      ++shape.outputs;
      shape.memory += sizeof(FileIdentity) + stringHeap(digest.size()) + pathHeap(field[count - 1]);
    }
    return true;
  });
  return shape;
}

std::string megabytes(double bytes) { return std::to_string(std::uint64_t(bytes + 999999) / 1000000) + " MB"; }

// Why a record of `text` in `folder` would take more memory than a record
// may, after "it" in a message; empty when it would not.
std::string recordMemoryBeyondBound(const RecordShape& shape) {
  if (shape.memory <= double(bounds::record.maxParsed)) return {};
  return "its " + std::to_string(shape.lines) + " lines take " + megabytes(shape.memory) +
         " of memory to read, and a record takes at most " + megabytes(double(bounds::record.maxParsed));
}

std::string recordMemoryBeyondBound(std::string_view text, const fs::path& folder) {
  return recordMemoryBeyondBound(shapeOf(text, RecordPlace(folder)));
}

std::string identityText(const FileIdentity& f, const RecordPlace& place) {
  const std::string path = escaped(place.name(f.path));
  if (!f.present) return "-\t-\t-\t-\t-\t" + path;
  return std::to_string(f.size) + '\t' + std::to_string(f.modifiedNs) + '\t' + std::to_string(f.changedNs) + '\t' +
         std::to_string(f.inode) + '\t' + (f.digest.empty() ? std::string("-") : f.digest) + '\t' + path;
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

bool isDigest(const std::string& text) {
  return text.size() == 32 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The fields from `first` on: size, times, inode, the digest (from version 2
// on), the path, relative to the record's place unless absolute.
std::optional<FileIdentity> identityFrom(const std::vector<std::string>& f, std::size_t first, bool withDigest,
                                         const RecordPlace& place) {
  const std::size_t count = withDigest ? 6 : 5;
  if (f.size() != first + count) return std::nullopt;
  FileIdentity id;
  const std::optional<std::string> path = unescaped(f[first + count - 1]);
  if (!path || path->empty()) return std::nullopt;
  const fs::path named(*path);
  id.path = named.is_absolute() || place.empty() ? *path : place.resolve(named);
  bool absent = true;
  for (std::size_t i = first; i + 1 < first + count; ++i) absent = absent && f[i] == "-";
  if (absent) return id;
  id.present = true;
  if (!readInteger(f[first], id.size) || !readInteger(f[first + 1], id.modifiedNs) ||
      !readInteger(f[first + 2], id.changedNs) || !readInteger(f[first + 3], id.inode))
    return std::nullopt;
  if (withDigest && f[first + 4] != "-") {
    if (!isDigest(f[first + 4])) return std::nullopt;
    id.digest = f[first + 4];
  }
  return id;
}

std::string fileName(const std::string& path) { return fs::path(path).filename().string(); }

std::string hexOf(const XXH128_hash_t& hash) {
  char text[33];
  std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(hash.high64),
                static_cast<unsigned long long>(hash.low64));
  return text;
}

// Hands the bytes of `fd` to `take` a chunk at a time, until the end or until
// `take` says no more; false when a read fails.
bool readChunks(int fd, std::size_t chunk, const std::function<bool(const char*, std::size_t)>& take) {
  std::vector<char> buffer(chunk);
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (!take(buffer.data(), std::size_t(got))) return true;
  }
}

// What changed between the recorded and the present inputs of one kind.
std::string inputChange(const std::string& kind, const std::vector<const FileIdentity*>& then,
                        const std::vector<const FileIdentity*>& now) {
  const std::string head = "made from other " + kind + ": ";
  if (then.size() != now.size())
    return head + std::to_string(then.size()) + " then, " + std::to_string(now.size()) + " now";
  for (std::size_t i = 0; i < then.size(); ++i) {
    if (then[i]->path != now[i]->path) return head + fileName(now[i]->path) + " was not among them";
    if (sameFile(*then[i], *now[i])) continue;
    return head + fileName(now[i]->path) + (now[i]->present ? " has changed" : " is gone");
  }
  return {};
}

}  // namespace

// One file named two ways ("a//b", "./a/b", relative) is one input. Most
// names are absolute and plain already: those are taken as they are.
std::string normalPath(const fs::path& file) {
  const std::string& text = file.string();
  const bool plain = !text.empty() && text[0] == '/' && text.find("//") == std::string::npos &&
                     text.find("/./") == std::string::npos && text.find("/../") == std::string::npos &&
                     text.back() != '/' && text.back() != '.';
  if (plain) return text;
  boost::system::error_code error;
  const fs::path base = fs::current_path(error);
  if (error) return text;
  fs::path normal = fs::absolute(file, base).lexically_normal();
  // A folder named with a trailing separator ("projections/") is that folder.
  if (normal.filename() == "." && normal.has_parent_path()) normal = normal.parent_path();
  return normal.string();
}

namespace {

void takeStatus(FileIdentity& id, const struct stat& status) {
  id.present = true;
  id.size = std::uint64_t(status.st_size);
  id.modifiedNs = nanoseconds(status.st_mtim);
  id.changedNs = nanoseconds(status.st_ctim);
  id.inode = std::uint64_t(status.st_ino);
}

// The digest of the bytes of `fd` from its start; empty when a read fails.
std::string descriptorDigest(int fd) {
  if (::lseek(fd, 0, SEEK_SET) != 0) return {};
  XXH3_state_t* state = XXH3_createState();
  XXH3_128bits_reset(state);
  const bool read = readChunks(fd, std::size_t(1) << 20, [state](const char* bytes, std::size_t count) {
    XXH3_128bits_update(state, bytes, count);
    return true;
  });
  const std::string digest = read ? hexOf(XXH3_128bits_digest(state)) : std::string();
  XXH3_freeState(state);
  return digest;
}

}  // namespace

FileIdentity FileIdentity::of(const fs::path& file) {
  FileIdentity id;
  id.path = normalPath(file);
  struct stat status {};
  if (::stat(file.c_str(), &status) == 0) takeStatus(id, status);
  return id;
}

FileIdentity FileIdentity::comingTo(const fs::path& target, int descriptor) {
  FileIdentity id;
  id.path = normalPath(target);
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) return id;
  id.digest = descriptorDigest(descriptor);
  // Taken after the read: a file that grew meanwhile is told by its size.
  if (!id.digest.empty() && ::fstat(descriptor, &status) == 0) takeStatus(id, status);
  return id;
}

FileIdentity FileIdentity::withDigestOf(const fs::path& file) {
  FileIdentity id = of(file);
  if (id.present) id.digest = contentDigest(id);
  return id;
}

FileIdentity FileIdentity::renamed(const FileIdentity& coming) {
  FileIdentity now = of(coming.path);
  // The very file, with the content read before: a rename changes its
  // status-change time alone, and its times tell nothing of who wrote into it since.
  if (!now.present || !coming.present || now.inode != coming.inode || now.size != coming.size ||
      contentDigest(now) != coming.digest)
    return coming;
  now.digest = coming.digest;
  return now;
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

MadeFrom& MadeFrom::input(const std::string& kind, FileIdentity file) {
  inputs_.push_back({kind, std::move(file)});
  return *this;
}

MadeFrom& MadeFrom::output(FileIdentity file) {
  outputs_.push_back(std::move(file));
  return *this;
}

void MadeFrom::takeDigests() {
  const auto take = [](FileIdentity& file) {
    if (!file.present || !file.digest.empty() || file.digestLeft) return;
    // A file changed since it was looked at is not the one recorded: it gets
    // no digest, and the record's next check sees the change.
    if (FileIdentity::of(file.path) == file) file.digest = contentDigest(file);
  };
  for (Input& in : inputs_) take(in.file);
  for (FileIdentity& file : outputs_) take(file);
}

std::optional<std::string> MadeFrom::settingValue(const std::string& name) const {
  for (const auto& [key, value] : settings_)
    if (key == name) return value;
  return std::nullopt;
}

std::string MadeFrom::text(const fs::path& folder) const {
  const RecordPlace place(folder);
  std::string out = std::string(kHeader) + '\n';
  for (const auto& [name, value] : settings_) out += "setting\t" + escaped(name) + '\t' + escaped(value) + '\n';
  for (const Input& in : inputs_)
    out += "input\t" + escaped(in.kind) + '\t' + identityText(in.file, place) + '\n';
  for (const FileIdentity& file : outputs_) out += "output\t" + identityText(file, place) + '\n';
  out += "end\n";
  return out;
}

std::optional<MadeFrom> MadeFrom::parse(const std::string& text, const fs::path& folder) {
  const std::size_t firstEnd = std::min(text.find('\n'), text.size());
  const std::string_view header(text.data(), firstEnd);
  if (header != kHeader && header != kHeaderV1) return std::nullopt;
  const bool withDigest = header == kHeader;
  const std::size_t inputFields = withDigest ? 8 : 7;
  const RecordPlace place(folder);
  const std::string_view body = std::string_view(text).substr(std::min(firstEnd + 1, text.size()));
  MadeFrom made;
  const RecordShape shape = shapeOf(body, place);
  made.settings_.reserve(shape.settings);
  made.inputs_.reserve(shape.inputs);
  made.outputs_.reserve(shape.outputs);
  // A record cut short (a full disk) lacks its last line.
  bool ended = false, wellFormed = true;
  eachLine(body, [&](std::string_view line) {
    const std::vector<std::string> f = fields(line);
    wellFormed = !ended;
    if (!wellFormed) return false;
    if (f[0] == "end" && f.size() == 1) {
      ended = true;
    } else if (f[0] == "setting" && f.size() == 3) {
      const auto name = unescaped(f[1]), value = unescaped(f[2]);
      wellFormed = name && value;
      if (wellFormed) made.settings_.emplace_back(*name, *value);
    } else if (f[0] == "input" && f.size() == inputFields) {
      const auto kind = unescaped(f[1]);
      auto file = identityFrom(f, 2, withDigest, place);
      wellFormed = kind && file;
      if (wellFormed) made.inputs_.push_back({*kind, std::move(*file)});
    } else if (f[0] == "output") {
      auto file = identityFrom(f, 1, withDigest, place);
      wellFormed = bool(file);
      if (wellFormed) made.outputs_.push_back(std::move(*file));
    } else {
      wellFormed = false;
    }
    return wellFormed;
  });
  if (!wellFormed || !ended) return std::nullopt;
  return made;
}

fs::path recordPathOf(const fs::path& made) { return made.string() + ".key"; }

namespace {

// The folder a record's relative paths start from.
fs::path recordFolder(const fs::path& record) { return fs::path(normalPath(record)).parent_path(); }

// Digests of files as they were when read, by their whole identity: a folder
// event asks for the same files' check again and again, and after a copy
// every one of those checks would read every file anew.
class DigestMemo {
public:
  std::optional<std::string> find(const FileIdentity& file) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = digests_.find(key(file));
    if (found == digests_.end()) return std::nullopt;
    return found->second;
  }
  void keep(const FileIdentity& file, const std::string& digest) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Bounded: a long session forgets, it never grows without end.
    if (digests_.size() >= kMostKept) digests_.clear();
    digests_[key(file)] = digest;
  }

private:
  static constexpr std::size_t kMostKept = 200000;
  static std::string key(const FileIdentity& f) {
    return f.path + '\t' + std::to_string(f.size) + '\t' + std::to_string(f.modifiedNs) + '\t' +
           std::to_string(f.changedNs) + '\t' + std::to_string(f.inode);
  }
  std::mutex mutex_;
  std::unordered_map<std::string, std::string> digests_;
};

DigestMemo& digestMemo() {
  static DigestMemo memo;
  return memo;
}

// The user's own record, a regular file: another user's record is read,
// never taken over (a record written again would be the user's).
bool isOwnRecord(const fs::path& record) {
  struct stat status {};
  return ::lstat(record.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid();
}

// The record's text written whole during the turn.
void writeRecordText(const fs::path& record, const std::string& text, RecordTurn& turn) {
  const std::string operation = "Record of a made file";
  AtomicFile file(record, LinkAtTarget::replace);
  turn.holdMade(file.descriptor(operation));
  writeBytesAtomically(file, operation, text.data(), text.size());
}

// The text of a record, and why it is not written when readRecord would not
// read it back (a record refused there would vouch for nothing); empty when
// it may be.
struct RecordText {
  std::string text;
  std::string refusal;
};

RecordText recordText(const fs::path& record, const MadeFrom& made) {
  MadeFrom complete = made;
  complete.takeDigests();
  RecordText text{complete.text(recordFolder(record)), {}};
  if (text.text.size() > kMostRecordBytes)
    text.refusal = "it would be " + std::to_string((text.text.size() + 999999) / 1000000) +
                   " MB long, and a record is at most " + std::to_string(kMostRecordBytes / 1000000) + " MB";
  else
    text.refusal = recordMemoryBeyondBound(text.text, recordFolder(record));
  return text;
}

}  // namespace

void refreshCopiedRecord(const fs::path& record, const FileIdentity& asRead, const MadeFrom& then,
                         const std::vector<FileIdentity>& found) {
  std::map<std::string, const FileIdentity*> byPath;
  for (const FileIdentity& file : found) byPath[file.path] = &file;
  bool moved = false;
  const auto present = [&](const FileIdentity& file) {
    const auto seen = byPath.find(file.path);
    if (!file.present || seen == byPath.end() || !seen->second->present || *seen->second == file) return file;
    FileIdentity now = *seen->second;
    now.digest = file.digest;
    moved = true;
    return now;
  };
  MadeFrom updated;
  for (const auto& [name, value] : then.settings()) updated.setting(name, value);
  for (const MadeFrom::Input& in : then.inputList()) updated.input(in.kind, present(in.file));
  for (const FileIdentity& file : then.outputs()) updated.output(present(file));
  if (!moved || !isOwnRecord(record) || FileIdentity::of(record) != asRead) return;
  try {
    const RecordText made = recordText(record, updated);
    if (!made.refusal.empty()) return;
    // Only in its own turn, and only while the record is still the one read
    // once the turn is taken: a record written meanwhile is newer than this
    // refresh.
    RecordTurn turn(record, RecordTurn::Wait::no);
    if (!turn.taken() || FileIdentity::of(record) != asRead) return;
    writeRecordText(record, made.text, turn);
  } catch (const std::exception&) {
  }
}

std::string contentDigest(const FileIdentity& file) {
  if (const std::optional<std::string> known = digestMemo().find(file)) return *known;
  guardRead("the content of", file.path);
  // A pipe or a device at the name (a link to /dev/zero) has no content to
  // digest: it would be read for ever.
  const int fd = openRegularFile(file.path);
  if (fd < 0) return {};
  const std::string digest = descriptorDigest(fd);
  ::close(fd);
  // Only a file that stayed as it was when looked at has this digest.
  if (digest.empty() || FileIdentity::of(file.path) != file) return {};
  digestMemo().keep(file, digest);
  return digest;
}

std::string bytesDigest(const void* bytes, std::size_t count) { return hexOf(XXH3_128bits(bytes, count)); }

bool sameFile(const FileIdentity& recorded, const FileIdentity& now) {
  if (recorded.path != now.path || recorded.present != now.present) return false;
  if (!recorded.present || recorded == now) return true;
  // A copy keeps the content, not always the times (cp -r, an archive of
  // whole seconds, zip): the content decides.
  if (recorded.size != now.size || recorded.digest.empty()) return false;
  return contentDigest(now) == recorded.digest;
}

std::optional<MadeFrom> readRecord(const fs::path& record, std::string* why, bool* forMemory) {
  guardRead("the record", record);
  const auto unreadable = [why](std::string reason) -> std::optional<MadeFrom> {
    if (why) *why = std::move(reason);
    return std::nullopt;
  };
  std::string refused;
  const int fd = openRegularFile(record, &refused);
  if (fd < 0) return unreadable(refused);
  struct stat status {};
  const bool measured = ::fstat(fd, &status) == 0;
  std::string text;
  bool large = measured && std::uint64_t(status.st_size) > kMostRecordBytes;
  bool read = measured && !large;
  // Up to its end, and never more than a record may hold: a file growing
  // while it is read is told from its bytes, not from its size before.
  if (read) {
    text.reserve(std::size_t(status.st_size));
    read = readChunks(fd, std::size_t(1) << 16, [&text, &large](const char* bytes, std::size_t count) {
      text.append(bytes, count);
      large = text.size() > kMostRecordBytes;
      return !large;
    });
  }
  ::close(fd);
  if (large) {
    const std::uint64_t bytes = std::max<std::uint64_t>(std::uint64_t(status.st_size), text.size());
    return unreadable("is too large to be a record (" + std::to_string((bytes + 999999) / 1000000) +
                      " MB, more than any run's record takes)");
  }
  if (!read) return unreadable("cannot be read");
  try {
    // What the lines take once parsed is asked for before it is taken.
    const RecordShape shape = shapeOf(text, RecordPlace(recordFolder(record)));
    if (const std::string beyond = recordMemoryBeyondBound(shape); !beyond.empty())
      return unreadable("is too large to be a record (" + beyond + ")");
    if (const std::string shortfall = roomShortfall(shape.memory); !shortfall.empty()) {
      if (forMemory) *forMemory = true;
      return unreadable("cannot be read: its " + std::to_string(shape.lines) + " lines need " + shortfall);
    }
    std::optional<MadeFrom> made = MadeFrom::parse(text, recordFolder(record));
    if (!made) return unreadable("cannot be read");
    return made;
  } catch (const std::exception&) {
    return unreadable("cannot be read");
  }
}

namespace {

// Whether a setting's value tells a user anything in a reason: a digest of 64
// hexadecimal digits tells nothing, and a long text makes the log line long.
bool saysSomething(const std::string& value) {
  const bool digest = value.size() >= 16 && value.find_first_not_of("0123456789abcdef") == std::string::npos;
  return value.size() <= 40 && !digest;
}

}  // namespace

RecordCheck checkRecord(const fs::path& record, const MadeFrom& now) {
  boost::system::error_code error;
  using Why = RecordCheck::Why;
  const auto stale = [](Why why, std::string reason, std::string kind = {}) {
    return RecordCheck{false, std::move(reason), why, std::move(kind)};
  };
  if (!fs::exists(record, error)) return stale(Why::NoRecord, "no record of what it was made from");
  const FileIdentity asRead = FileIdentity::of(record);
  std::string unread;
  const std::optional<MadeFrom> then = readRecord(record, &unread);
  if (!then) return stale(Why::Unreadable, "its record " + record.filename().string() + " " + unread);
  for (const auto& [name, value] : now.settings()) {
    const std::optional<std::string> recorded = then->settingValue(name);
    if (!recorded) return stale(Why::Settings, "made without the setting " + name);
    if (*recorded != value)
      return stale(Why::Settings, "made with other settings: " + name +
                                      (saysSomething(*recorded) && saysSomething(value)
                                           ? " " + *recorded + ", now " + value
                                           : " changed"));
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
  // Every file as it was found the same, for the refresh of a copy's record.
  std::vector<FileIdentity> found;
  for (const MadeFrom::Input& in : then->inputList()) {
    const auto known = kinds.find(in.kind);
    if (known != kinds.end()) {
      known->second.first.push_back(&in.file);
      continue;
    }
    const FileIdentity file = FileIdentity::of(in.file.path);
    const std::string change = inputChange(in.kind, {&in.file}, {&file});
    if (!change.empty()) return stale(Why::Inputs, change, in.kind);
    found.push_back(file);
  }
  for (const std::string& kind : order) {
    const std::string change = inputChange(kind, kinds[kind].first, kinds[kind].second);
    if (!change.empty()) return stale(Why::Inputs, change, kind);
    for (const FileIdentity* file : kinds[kind].second) found.push_back(*file);
  }
  for (const FileIdentity& made : now.outputs()) {
    const bool listed = std::any_of(then->outputs().begin(), then->outputs().end(),
                                    [&made](const FileIdentity& file) { return file.path == made.path; });
    if (!listed) return stale(Why::MadeFiles, "its record does not list " + fileName(made.path));
  }
  for (const FileIdentity& made : then->outputs()) {
    const FileIdentity file = FileIdentity::of(made.path);
    if (!file.present) return stale(Why::MadeFiles, fileName(made.path) + " is gone");
    if (!sameFile(made, file)) return stale(Why::MadeFiles, fileName(made.path) + " has changed since it was made");
    found.push_back(file);
  }
  refreshCopiedRecord(record, asRead, *then, found);
  return {true, {}, Why::Current, {}};
}

void writeRecord(const fs::path& record, const MadeFrom& made) {
  const RecordText text = recordText(record, made);
  if (!text.refusal.empty())
    KVR_THROW(std::runtime_error,
              "Record of a made file: cannot write " + kvr::excerpt(record.string()) + ": " + text.refusal);
  RecordTurn turn(record, RecordTurn::Wait::yes);
  writeRecordText(record, text.text, turn);
}

void replaceRecord(const fs::path& record, const MadeFrom& made) {
  try {
    writeRecord(record, made);
  } catch (const std::exception& e) {
    for (const FileIdentity& file : made.outputs()) {
      boost::system::error_code error;
      if (FileIdentity::of(file.path) == file) fs::remove(file.path, error);
    }
    // A file another program put at the record's name during the run is
    // its own, and stays; the made file it would stand beside went.
    const auto* changed = dynamic_cast<const NameChangedError*>(&e);
    if (!changed || changed->name() != record) removeRecord(record);
    throw;
  }
}

bool overwriteRecord(const fs::path& record, const MadeFrom& made) {
  const RecordText content = recordText(record, made);
  if (!content.refusal.empty()) return false;
  const std::string& text = content.text;
  const RecordTurn turn(record, RecordTurn::Wait::yes);
  const int fd = ::open(record.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat status {};
  const bool fits = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
                    text.size() <= std::max<std::uint64_t>(std::uint64_t(status.st_size),
                                                           std::uint64_t(status.st_blocks) * 512u);
  // The first byte last: until it is written the file is no record, so that a
  // write cut midway never reads as a mix of the two.
  const bool written = fits && !text.empty() && writeAllAt(fd, "#", 1, 0) &&
                       writeAllAt(fd, text.data() + 1, text.size() - 1, 1) &&
                       ::ftruncate(fd, off_t(text.size())) == 0 && writeAllAt(fd, text.data(), 1, 0);
  ::close(fd);
  return written;
}

bool removeRecord(const fs::path& record) {
  const RecordTurn turn(record, RecordTurn::Wait::yes);
  boost::system::error_code error;
  fs::remove(record, error);
  return !error || !fs::exists(record, error);
}

}  // namespace kvr
