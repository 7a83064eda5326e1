#pragma once
// The program's settings (organisation Kelvara, application Pelorix), named
// explicitly so that they do not depend on the application object's names.

#include <QSettings>

QSettings shellSettings();
