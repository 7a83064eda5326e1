#pragma once
// The message of an exception as the user reads it in a box.

#include <string>

namespace kvr {

// Without the leading "Class.method: " or "Class::method: " that tells the
// log where the error arose. The rest stays as it is: callers often put it
// after a text of their own ("The spectrum cannot be computed: %1").
std::string messageForUser(const std::string& what);

}  // namespace kvr
