#pragma once
// The message of an exception as the user reads it, in a box or in the log.

#include <string>
#include <string_view>

namespace boost::filesystem {
class path;
}

namespace kvr {

// Without the leading "Class.method: " or "Class::method: " that tells the
// log where the error arose. The rest stays as it is: callers often put it
// after a text of their own ("The spectrum cannot be computed: %1"). A file
// system library's own report ("boost::filesystem::status: Too many levels of
// symbolic links: "/p/a.tif"") becomes the file and the cause
// ("/p/a.tif: too many levels of symbolic links ..."), wherever it stands.
std::string messageForUser(const std::string& what);

// What a message or a log line quotes of a value of a project or of a file's
// content (a name, a formula, a line, a path built from them): the value
// itself up to 100 characters; a longer one by its first 60 and its last 40
// characters around "...", so that a value of megabytes (a file pasted into a
// field, one line of 50 MB) never floods a box or the log, and a long path
// still shows its file's name. Ends of line become spaces, control characters
// but the tab '?': a binary file's bytes must not move a terminal's cursor or
// split a log line. It reads only what it keeps.
std::string excerpt(std::string_view content);

// A path object as a log line shows it: its excerpt in double quotes, a '"'
// or '&' inside it preceded by '&', as the file system library writes a path
// to a stream.
std::string quotedPath(const boost::filesystem::path& path);

}  // namespace kvr
