#pragma once
// Command line of the console program.

#include "common/core/Log.h"

#include <boost/program_options.hpp>

#include <optional>
#include <string>
#include <vector>

struct CmdOptions {
  bool help = false;
  std::optional<std::string> vexaPath;
  std::optional<std::string> projectionDirectory;
  bool info = false;
  std::optional<std::string> projectionMatrices;
  std::optional<std::string> transformationMatrices;
  std::optional<std::string> spectrumPrefix;
  std::optional<int> Nthreads;
  std::optional<std::vector<int>> GPUids;
  // What the console shows: info and above unless told otherwise; debug adds
  // the stack traces of errors, for a developer.
  kvr::log::Severity logLevel = kvr::log::Severity::info;
};

// "Allowed command line options", in the order listed by help.
boost::program_options::options_description cmdOptionsDescription();

// Parses the command line; throws boost::program_options::error for an
// unknown option, a bad value, a thread count this machine cannot run, a
// severity name the log does not know or a second positional argument.
CmdOptions parseCmdOptions(int argc, const char* const* argv);
