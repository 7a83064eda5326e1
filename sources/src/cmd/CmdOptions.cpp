/*
 * Turns the console program's command line into a CmdOptions. One table of options serves both the
 * help text and the parser, so an option added there is listed and accepted at once, but reaches
 * the program only when parseCmdOptions also copies it into a field. Options left out stay empty,
 * or keep the default of CmdOptions. Values the library accepts but a run cannot use are refused
 * here with the library's own error type, which main catches to print the text and exit with -1.
 */
#include "CmdOptions.h"

#include "common/core/ThreadCount.h"

#include <string>

namespace po = boost::program_options;

po::options_description cmdOptionsDescription() {
  po::options_description d("Allowed command line options");
  // GPUids takes every value up to the next option, so a project path placed right after the
  // numbers would be read as a GPU index and rejected.
  d.add_options()("help", "Produce help message")(
      "vexaPath", po::value<std::string>(), "Set input vexa simulation configuration file.")(
      "projectionDirectory", po::value<std::string>(),
      "Set output projection directory (default: use directory specified in the vexa file).")(
      "info", "Print usefull information about the simulation without running the simulation.")(
      "projectionMatrices", po::value<std::string>(), "File containing a list of projection matrices for each radio.")(
      "transformationMatrices", po::value<std::string>(),
      "File containing a list of scene transformation matrices for each radio.")(
      "spectrumPrefix", po::value<std::string>(), "Save the spectrums with the given prefix.")(
      "Nthreads", po::value<int>(), "Number of threads used to run the simulation.")(
      "GPUids", po::value<std::vector<int>>()->multitoken(), "Index of the GPUs to use.")(
      "loggerSeverityLevel", po::value<std::string>(),
      "Lowest severity shown: trace, debug, info (the default), warning, error or fatal; debug adds the stack "
      "traces of errors.");
  return d;
}

namespace {

// T must be the exact type the option was declared with: as<T>() converts nothing and throws a bad
// cast for another type.
template <class T>
std::optional<T> optionalValue(const po::variables_map& vm, const char* name) {
  if (!vm.count(name)) return std::nullopt;
  return vm[name].as<T>();
}

}  // namespace

CmdOptions parseCmdOptions(int argc, const char* const* argv) {
  const po::options_description description = cmdOptionsDescription();
  po::positional_options_description positional;
  // One positional value at most, so a second bare path is an error.
  positional.add("vexaPath", 1);
  po::variables_map vm;
  // Unknown options and unreadable values throw here, before help is looked at: "--help --bogus"
  // is an error.
  po::store(po::command_line_parser(argc, argv).options(description).positional(positional).run(), vm);
  po::notify(vm);

  CmdOptions o;
  o.help = vm.count("help") > 0;
  o.info = vm.count("info") > 0;
  o.vexaPath = optionalValue<std::string>(vm, "vexaPath");
  o.projectionDirectory = optionalValue<std::string>(vm, "projectionDirectory");
  // An empty text names no folder; the file system would only say "Invalid argument".
  if (o.projectionDirectory && o.projectionDirectory->empty())
    throw po::error("the argument ('') for option '--projectionDirectory' is invalid: it names no folder; "
                    "give the folder the images are written to");
  o.projectionMatrices = optionalValue<std::string>(vm, "projectionMatrices");
  o.transformationMatrices = optionalValue<std::string>(vm, "transformationMatrices");
  o.spectrumPrefix = optionalValue<std::string>(vm, "spectrumPrefix");
  o.Nthreads = optionalValue<int>(vm, "Nthreads");
  // Far too many threads crash the OpenMP runtime before the run can say why.
  if (o.Nthreads && !isThreadCountAllowed(*o.Nthreads))
    throw po::error("the argument ('" + std::to_string(*o.Nthreads) +
                    "') for option '--Nthreads' is invalid: this machine runs 1 to " +
                    std::to_string(maxThreadCount()) + " threads (-1 for all of them)");
  // Only the number format is checked here; runProject compares the indices with the machine's
  // GPUs.
  o.GPUids = optionalValue<std::vector<int>>(vm, "GPUids");
  if (const auto level = optionalValue<std::string>(vm, "loggerSeverityLevel");
      level && !kvr::log::parseSeverity(*level, o.logLevel))
    throw po::error("the argument ('" + *level +
                    "') for option '--loggerSeverityLevel' is invalid: give trace, debug, info, warning, error or "
                    "fatal");
  return o;
}
