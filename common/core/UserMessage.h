#pragma once
// The message of an exception as the user reads it, in a box or in the log.

#include <string>

namespace kvr {

// Without the leading "Class.method: " or "Class::method: " that tells the
// log where the error arose. The rest stays as it is: callers often put it
// after a text of their own ("The spectrum cannot be computed: %1"). A file
// system library's own report ("boost::filesystem::status: Too many levels of
// symbolic links: "/p/a.tif"") becomes the file and the cause
// ("/p/a.tif: too many levels of symbolic links ..."), wherever it stands.
std::string messageForUser(const std::string& what);

}  // namespace kvr
