#pragma once
// What the reconstruction tab's run control and its results display share:
// the pages of its stack and the names of the results on disk and in the list.

#include <boost/filesystem/operations.hpp>
#include <string>

namespace recontab {

constexpr int kBlankPage = 0;
constexpr int kProgressPage = 1;
constexpr int kViewerPage = 2;
constexpr const char* kVolume = "Volume";
constexpr const char* kSlicePrefix = "Slice ";

inline std::string volumeStem(int x, int y, int z) {
  return "rec_" + std::to_string(x) + "x" + std::to_string(y) + "x" + std::to_string(z);
}

inline std::string sliceSuffix(int x, int y) { return "_" + std::to_string(x) + "x" + std::to_string(y) + "x1"; }

// Status other than file-not-found and status-error.
inline bool present(const boost::filesystem::path& path) {
  boost::system::error_code error;
  const boost::filesystem::file_status status = boost::filesystem::status(path, error);
  return status.type() != boost::filesystem::file_not_found && status.type() != boost::filesystem::status_error;
}

}  // namespace recontab
