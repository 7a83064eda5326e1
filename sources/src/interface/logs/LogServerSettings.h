#pragma once
// Where the log server listens: the settings "logServerHost" (no server while
// it is empty, as it is by default) and "logServerPort" (6506 by default), in
// the program's settings store.

#include <QString>

namespace logfiles {

inline constexpr const char* kLogServerHostKey = "logServerHost";
inline constexpr const char* kLogServerPortKey = "logServerPort";
inline constexpr int kDefaultLogServerPort = 6506;

struct LogServerAddress {
  QString host;  // empty: no log server configured
  int port = 0;  // 0 when the setting holds no TCP port
  QString portText;  // the setting as written, for the message about a bad one
};

LogServerAddress logServerAddress();

}  // namespace logfiles
