#include "UserMessage.h"

#include <regex>

namespace kvr {

std::string messageForUser(const std::string& what) {
  // Class names begin with a capital, methods with a small letter: a file
  // name such as "scan.vexa: " stays. A free function is known by its inner
  // capitals ("writeToTiffFile: "); a plain word ("ratio: ") stays. Rethrown
  // errors may carry the origins of several levels.
  static const std::regex origin(
      R"(^([A-Z][A-Za-z0-9_]*(\.|::)[a-z][A-Za-z0-9_]*|[a-z][a-z0-9]*[A-Z][A-Za-z0-9_]*)(\(\))?: )");
  std::string text = what;
  for (std::smatch found; std::regex_search(text, found, origin);) text.erase(0, found.length());
  return text;
}

}  // namespace kvr
