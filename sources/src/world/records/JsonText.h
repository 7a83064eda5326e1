#pragma once
// The JSON text of the program's own documents (the project file, catalogue
// records) and the reading of such a text within what its kind may cost.
//
// Writing: Qt's indented form, one member a line, but for arrays of numbers,
// which go a line of numbers at a time. One number a line, a curve of
// millions of samples took some 32 bytes a sample, twice what its own table
// takes: an MTF table of 16 MB became a project that no open would read.
// Numbers are written as Qt writes them, but those of arrays read back in
// single precision (an MTF curve), which take the fewest digits that read
// back to the same float: "0.3" where Qt writes 0.30000001192092896. Either
// form reads back bit for bit; the text differs from Qt's only in where its
// lines break and in those digits, so files of earlier versions and of this
// one read alike.
//
// Reading: Qt holds every object or array that holds anything in a container
// of about a hundred bytes, and every key and value in some forty: a file of
// many small objects takes thirty times its bytes. The text is measured
// before it is parsed, and a document that would take more than its kind
// allows (TextLimits::maxParsed) is refused unparsed, naming what it holds.

#include "common/core/RegularFile.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace jsontext {

// A member's path from the document's root: {"mtf", "data"}.
using KeyPath = std::vector<std::string>;

struct Text {
  std::string bytes;
  std::uint64_t longestLine = 0;  // its end of line not counted
  // Where each member of the root object stands in `bytes`, in the order written.
  struct Member {
    std::string key;
    std::size_t begin = 0, end = 0;
  };
  std::vector<Member> members;
};

// `singlePrecision`: the arrays of numbers whose reader keeps each as a float.
Text write(const QJsonObject& object, const std::vector<KeyPath>& singlePrecision = {});

// Why a reader held to `limits` would refuse the text (for its size, a
// line, or the memory its document takes parsed), after "it" in a message:
// "would be 83 MB long, and a project file is at most 64 MB (\"mtf\" takes 80
// MB of it)", and the member of the root that takes most of what is beyond;
// both empty when it would read it.
struct Beyond {
  std::string why;
  std::string member;
  explicit operator bool() const { return !why.empty(); }
};
Beyond beyondReader(const Text& text, const kvr::TextLimits& limits);

// What a JSON text holds, counted without parsing it (any text: a broken one
// is counted as far as it goes).
struct Shape {
  std::uint64_t containers = 0;   // objects and arrays that hold anything
  std::uint64_t elements = 0;     // keys and values
  std::uint64_t stringBytes = 0;  // of keys and texts
  // What Qt takes to hold the document, at the most.
  double memory() const;
};
Shape shapeOf(std::string_view text);

// The document of `text`, read from `path`. A document that would take more
// memory than limits.maxParsed, or more than is left, is refused unparsed
// with kvr::FileRefused (of another kind): "is not a project file: it holds
// 500,000 objects and arrays with 2,000,000 keys and values, which take 410 MB
// of memory to read, and one takes at most 192 MB". `madePerContainer`: what
// the reader makes of each object or array that holds anything, beyond Qt's
// own, counted with it. A text that is no JSON gives a null document with
// `error` set.
QJsonDocument parse(const boost::filesystem::path& path, std::string_view text, const kvr::TextLimits& limits,
                    QJsonParseError& error, double madePerContainer = 0);

}  // namespace jsontext
