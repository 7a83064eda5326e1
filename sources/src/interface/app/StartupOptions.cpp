/*
 * Turns the command line into a StartupOptions value. The parser checks the words against the
 * declared options, then copies over only those that were given, so the others keep the struct's
 * defaults. Boost's exceptions are not caught here and reach the caller.
 */
#include "interface/app/StartupOptions.h"

#include <boost/program_options/parsers.hpp>
#include <boost/program_options/variables_map.hpp>

namespace po = boost::program_options;

po::options_description startupOptionsDescription() {
  po::options_description description("Allowed options");
  // "console" is declared without a value, so --console=yes is an error; the other two require
  // one.
  description.add_options()
      ("console", "add a console to application")
      ("loggerSeverityLevel", po::value<std::string>(), "set log level severity")
      ("projectFilePath", po::value<std::string>(), "open project given associated vexa file path");
  return description;
}

StartupOptions parseStartupOptions(int argc, const char* const argv[]) {
  po::variables_map values;
  po::store(po::parse_command_line(argc, argv, startupOptionsDescription()), values);
  po::notify(values);

  StartupOptions options;
  options.console = values.count("console") != 0;
  // The result is not looked at: an unknown name leaves the default level.
  if (values.count("loggerSeverityLevel"))
    kvr::log::parseSeverity(values["loggerSeverityLevel"].as<std::string>(), options.level);
  if (values.count("projectFilePath")) options.projectFilePath = values["projectFilePath"].as<std::string>();
  return options;
}
