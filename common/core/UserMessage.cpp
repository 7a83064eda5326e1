#include "UserMessage.h"

#include <boost/filesystem/path.hpp>
#include <boost/io/quoted.hpp>

#include <cctype>
#include <regex>
#include <sstream>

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
  std::string paths = excerpt(found.str(2));
  if (found[3].matched) paths += ", " + excerpt(found.str(3));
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

bool startsACharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

// The length in bytes of the first `characters` UTF-8 characters of `text`
// (a character is never cut); the whole length when it holds fewer.
std::size_t firstCharacters(std::string_view text, std::size_t characters) {
  std::size_t at = 0;
  for (std::size_t count = 0; at < text.size(); ++at)
    if (startsACharacter(text[at]) && count++ == characters) break;
  return at;
}

// Where the last `characters` UTF-8 characters of `text` begin.
std::size_t lastCharacters(std::string_view text, std::size_t characters) {
  std::size_t at = text.size();
  for (std::size_t count = 0; at > 0 && count < characters;)
    if (startsACharacter(text[--at])) ++count;
  return at;
}

char shown(char c) {
  if (c == '\n' || c == '\r') return ' ';
  const auto u = static_cast<unsigned char>(c);
  return (u < 0x20 && c != '\t') || u == 0x7f ? '?' : c;
}

std::string shownText(std::string_view part) {
  std::string text;
  text.reserve(part.size());
  for (const char c : part) text += shown(c);
  return text;
}

}  // namespace

std::string excerpt(std::string_view content) {
  constexpr std::size_t kHead = 60, kTail = 40;
  if (firstCharacters(content, kHead + kTail) == content.size()) return shownText(content);
  return shownText(content.substr(0, firstCharacters(content, kHead))) + "..." +
         shownText(content.substr(lastCharacters(content, kTail)));
}

std::string quotedPath(const boost::filesystem::path& path) {
  std::ostringstream out;
  out << boost::io::quoted(excerpt(path.string()), '&');
  return out.str();
}

std::string messageForUser(const std::string& what) {
  // A name qualified with "::" is the code's ("kvr::Image::getData: ",
  // "noise::gpu::createStates: "). Class names begin with a capital, methods
  // with a small letter, and the file extensions the program uses are no
  // methods: "scan.vexa: " and "Water.json: " stay. A free function is known
  // by its inner capitals ("writeToTiffFile: "); a plain word ("ratio: ")
  // stays. Rethrown errors may carry the origins of several levels. The
  // library's reports are rewritten first: one that leads the message begins
  // with a qualified name of its own.
  static const std::regex origin(
      R"(^((?:[A-Za-z_][A-Za-z0-9_]*::)+(?:operator[^\s:(]+|~?[A-Za-z_][A-Za-z0-9_]*)|)"
      R"([A-Z][A-Za-z0-9_]*\.(?!(?:txt|json|tiff?|dat|csv|vexa|stl|edf|raw|vol|log|key)\b)[a-z][A-Za-z0-9_]*|)"
      R"([a-z][a-z0-9]*[A-Z][A-Za-z0-9_]*)(\(\))?: )");
  std::string text = withoutLibraryNames(what);
  for (std::smatch found; std::regex_search(text, found, origin);) text.erase(0, found.length());
  return text;
}

}  // namespace kvr
