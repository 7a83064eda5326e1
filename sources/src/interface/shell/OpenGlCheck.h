#pragma once
// Whether this machine can draw the 3-D view at all: the main window tries to
// create an OpenGL context with the format the view needs (24-bit depth, 16
// samples). A remote desktop without acceleration or a missing driver gives an
// invalid context; the window then leaves the 3-D view alone.

#include <QSurfaceFormat>

#include <functional>

#include "common/core/ScopedReplacement.h"

class QOpenGLContext;

namespace openglcheck {

// The format the check asks for: the application's default format with a
// 24-bit depth buffer and 16 samples.
QSurfaceFormat checkFormat();

// Creates the context with the application's default format and tells
// whether it is valid, unless a test put another check in its place. GUI
// thread only.
using ContextCheck = std::function<bool(QOpenGLContext&)>;
ContextCheck& contextCheck();

// Puts a check in place for its lifetime, then the previous one back.
using ScopedContextCheck = kvr::ScopedReplacement<ContextCheck, contextCheck>;

}  // namespace openglcheck
