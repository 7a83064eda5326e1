#pragma once
// The program's settings store (organisation Kelvara, application Pelorix),
// named explicitly so that it is the same before the application object has
// its names, as during the update check at start-up.

#include <QSettings>

QSettings productSettings();
