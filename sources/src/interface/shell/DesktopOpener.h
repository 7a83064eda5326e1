#pragma once
// What hands a file or an address to the desktop (QDesktopServices::openUrl).
// Tests put an opener of their own in its place: one that fails stands for a
// desktop with no program for that kind of file. GUI thread only.

#include <QUrl>

#include <functional>

#include "common/core/ScopedReplacement.h"

namespace desktop {

// True when the desktop took the address.
using Opener = std::function<bool(const QUrl&)>;
Opener& opener();

using ScopedOpener = kvr::ScopedReplacement<Opener, opener>;

}  // namespace desktop
