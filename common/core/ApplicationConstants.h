#pragma once
// Names and versions that identify the system. Every source file that includes
// this header holds its own copy (internal linkage); nothing compares addresses.

#include <string>

namespace {

const std::string ORGANIZATION_NAME = "Kelvara";
const std::string APPLICATION_NAME = "Pelorix";
const std::string APPLICATION_VERSION = "1.4.12";

constexpr unsigned COMMON_LIBRARY_VERSION_MAJOR = 1;
constexpr unsigned COMMON_LIBRARY_VERSION_MINOR = 1;
constexpr unsigned COMMON_LIBRARY_VERSION_PATCH = 0;

const std::string COMMON_LIBRARY_VERSION = std::to_string(COMMON_LIBRARY_VERSION_MAJOR) + "." +
                                           std::to_string(COMMON_LIBRARY_VERSION_MINOR) + "." +
                                           std::to_string(COMMON_LIBRARY_VERSION_PATCH);

const std::string COMMON_LIBRARY_PATH = KVR_COMMON_LIBRARY_PATH;

}  // namespace
