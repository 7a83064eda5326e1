/*
 * Joins the path as text only: the disk is neither read nor changed.
 */
#include "world/DataFolder.h"

#include <boost/filesystem/path.hpp>

std::string projectDataFolder(const std::string& projectDirectory) {
  if (projectDirectory.empty()) return std::string();
  return (boost::filesystem::path(projectDirectory) / "data").string();
}
