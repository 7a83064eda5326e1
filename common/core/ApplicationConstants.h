#pragma once
// Names and versions that identify the system. Every source file that includes
// this header holds its own copy (internal linkage); nothing compares addresses.

#include <string>

namespace {

// "major.minor.patch", every number written (a zero patch is not dropped).
inline std::string versionText(unsigned majorNumber, unsigned minorNumber, unsigned patchNumber) {
  return std::to_string(majorNumber) + "." + std::to_string(minorNumber) + "." + std::to_string(patchNumber);
}

const std::string ORGANIZATION_NAME = "Kelvara";
const std::string APPLICATION_NAME = "Pelorix";
constexpr unsigned APPLICATION_VERSION_MAJOR = 1;
constexpr unsigned APPLICATION_VERSION_MINOR = 4;
constexpr unsigned APPLICATION_VERSION_PATCH = 12;

const std::string APPLICATION_VERSION =
    versionText(APPLICATION_VERSION_MAJOR, APPLICATION_VERSION_MINOR, APPLICATION_VERSION_PATCH);

constexpr unsigned COMMON_LIBRARY_VERSION_MAJOR = 1;
constexpr unsigned COMMON_LIBRARY_VERSION_MINOR = 1;
constexpr unsigned COMMON_LIBRARY_VERSION_PATCH = 0;

const std::string COMMON_LIBRARY_VERSION =
    versionText(COMMON_LIBRARY_VERSION_MAJOR, COMMON_LIBRARY_VERSION_MINOR, COMMON_LIBRARY_VERSION_PATCH);

const std::string COMMON_LIBRARY_PATH = KVR_COMMON_LIBRARY_PATH;

}  // namespace
