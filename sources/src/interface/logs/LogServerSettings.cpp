/*
 * Reads the settings store anew on each call and checks only the port; the host is passed on as
 * written, trimmed.
 */
#include "LogServerSettings.h"

#include "common/core/ApplicationConstants.h"

#include <QSettings>

namespace logfiles {

LogServerAddress logServerAddress() {
  const QSettings settings(QString::fromStdString(ORGANIZATION_NAME), QString::fromStdString(APPLICATION_NAME));
  LogServerAddress address;
  address.host = settings.value(kLogServerHostKey).toString().trimmed();
  address.portText = settings.value(kLogServerPortKey, kDefaultLogServerPort).toString().trimmed();
  bool isNumber = false;
  const int port = address.portText.toInt(&isNumber);
  // "0", "65536" and "abc" all give 0, while portText keeps them.
  address.port = isNumber && port > 0 && port <= 65535 ? port : 0;
  return address;
}

}  // namespace logfiles
