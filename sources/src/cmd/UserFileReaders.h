#pragma once
// Every reader of a file a user names, with its bounds (common/core/UserFiles.h)
// and the source files that open such a file. Both programs read through
// these readers: the desktop program's workers and pages call the same
// functions as the console program.
//
// One test runs a family of hostile files against every row, each in a child
// process under an address-space limit and a time limit: a sparse gigabyte,
// one 50 MB line, a well-formed file at the row's bound, TIFF claims at each
// codec's bound, a file of another size than the one expected. A source check
// (tools/checks/user_file_opens.py) fails where a file is opened outside the
// files the rows name, so that a new reader is a new row of this table.

#include "common/core/RegularFile.h"

#include <boost/filesystem/path.hpp>

#include <functional>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace userfiles {

struct Reader {
  std::string_view kind;  // the row's name: "project file", "STL mesh"
  kvr::TextLimits limits;
  // Words every refusal of this reader holds to say what the file should
  // have been, besides the file's path (compared without letter case).
  std::string_view refusalNames;
  // The file's name as the reader looks for it, below a folder of its own.
  std::string_view fileName;
  // The source files, from the repository's root, that open such a file.
  std::vector<std::string_view> opens;
  // Reads the file as the programs do: throws when it refuses the file. A
  // reader that reports a refusal in the log (and returns) throws
  // RefusedInLog, the reason being its last warning or error line.
  // `resources` is the program's resources folder, for what reading needs
  // besides the file (the element data of a material).
  std::function<void(const boost::filesystem::path& file, const boost::filesystem::path& resources)> read;
};

struct RefusedInLog : std::runtime_error {
  RefusedInLog() : std::runtime_error("refused; the reason is in the log") {}
};

const std::vector<Reader>& userFileReaders();

// The row of that kind; null when none.
const Reader* userFileReader(std::string_view kind);

}  // namespace userfiles
