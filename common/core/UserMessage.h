#pragma once
// The message of an exception as the user reads it, in a box or in the log.

#include <string>
#include <string_view>

namespace kvr {

// Without the leading "Class.method: " or "Class::method: " that tells the
// log where the error arose. The rest stays as it is: callers often put it
// after a text of their own ("The spectrum cannot be computed: %1"). A file
// system library's own report ("boost::filesystem::status: Too many levels of
// symbolic links: "/p/a.tif"") becomes the file and the cause
// ("/p/a.tif: too many levels of symbolic links ..."), wherever it stands.
std::string messageForUser(const std::string& what);

// What a message quotes of a file's content (a line, a word, a name): its
// first 100 characters, then "..." when there is more, so that a file picked
// by mistake (one line of 50 MB) never floods a box or the log. Ends of line
// become spaces, control characters but the tab '?': a binary file's bytes
// must not move a terminal's cursor or split a log line.
std::string excerpt(std::string_view content);

}  // namespace kvr
