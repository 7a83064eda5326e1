#include "UserMessage.h"

#include <cctype>
#include <regex>

namespace kvr {

namespace {

// The library names its function and quotes the paths; the user needs the
// paths first, then the cause in the system's words, and for a loop of links,
// which the system's words do not explain, what to do.
std::string filesystemReport(const std::smatch& found) {
  std::string cause = found.str(1);
  if (!cause.empty()) cause[0] = char(std::tolower(static_cast<unsigned char>(cause[0])));
  if (cause == "too many levels of symbolic links")
    cause += " (a link there leads back to itself): replace the link with the file or folder it should name, or "
             "remove it";
  std::string paths = found.str(2);
  if (found[3].matched) paths += ", " + found.str(3);
  return paths.empty() ? cause : paths + ": " + cause;
}

std::string withoutLibraryNames(const std::string& what) {
  static const std::regex report(
      R"re(boost::filesystem::[A-Za-z_]+: (.*?)(?:: "([^"\n]*)"(?:, "([^"\n]*)")?)?(?=\n|$))re");
  std::string text;
  auto from = what.cbegin();
  for (std::smatch found; std::regex_search(from, what.cend(), found, report); from = found.suffix().first)
    text += found.prefix().str() + filesystemReport(found);
  return text + std::string(from, what.cend());
}

}  // namespace

std::string messageForUser(const std::string& what) {
  // Class names begin with a capital, methods with a small letter: a file
  // name such as "scan.vexa: " stays. A free function is known by its inner
  // capitals ("writeToTiffFile: "); a plain word ("ratio: ") stays. Rethrown
  // errors may carry the origins of several levels.
  static const std::regex origin(
      R"(^([A-Z][A-Za-z0-9_]*(\.|::)[a-z][A-Za-z0-9_]*|[a-z][a-z0-9]*[A-Z][A-Za-z0-9_]*)(\(\))?: )");
  std::string text = what;
  for (std::smatch found; std::regex_search(text, found, origin);) text.erase(0, found.length());
  return withoutLibraryNames(text);
}

}  // namespace kvr
