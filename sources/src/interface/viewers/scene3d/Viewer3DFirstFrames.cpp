// The first frames of a large scene: the software renderer compiles the
// shaders of every kind of thing it draws at its first draw, a tenth to a
// third of a second each, and the first frame of the view would compile them
// all (a second and more). While a scene too large for one frame comes into
// the view, its first frames draw the objects alone, then let in what is
// drawn beside them a kind at a time, one kind a frame, each frame with a
// pause for the window's events before the next. A kind is held back only
// for the frame: its props stay in the renderer, their visibility as the
// view set it. The last kind is the glow of a selection: the frame after the
// others are in draws the overlay once over nothing, so that the first part
// the user selects (or adds, which selects it) glows without the wait.
//
// Before all of these, the view's first paint: Qt sets up the composition of
// the window's GL widgets the first time one shows (a context, its shaders,
// the window's whole picture as a texture), a fifth of a second and more in
// software, and the paint that comes with a tab turned to the view follows the
// work that turned it (an open's last steps) without a pause. Until a large
// scene's first frame, a paint draws the background alone, cleared in bands
// (nothing to compile), and asks for the frame after a pause for the window's
// events.

#include <vtkProp.h>

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QTimer>

#include <cmath>
#include <utility>

#include "interface/viewers/scene3d/Viewer3D_V2.h"

namespace {

// Bands of the background's gradient in the paint before the first frame:
// steps of at most a few levels of grey between the default colours.
constexpr int kBackgroundBands = 64;

}  // namespace

void Viewer3D_V2::paintGL() {
  if (framesEnded_ > 0 || firstFrameDue_ || objectsToBuild() == 0) {
    QVTKOpenGLNativeWidget::paintGL();
    return;
  }
  paintBackgroundBands();
  if (std::exchange(firstFrameAsked_, true)) return;
  QTimer::singleShot(kPauseAfterFrameMs, this, [this] {
    firstFrameDue_ = true;
    update();
  });
}

// The window composes its GL widgets the first time one of them is in its
// paint: a large scene's view comes into the window a pause after the page
// that holds it, so that the work that turned the page (an open's last steps)
// and the paint that follows it are one stretch, Qt's first composition
// another. A view that is a window of its own shows at once.
bool Viewer3D_V2::joinsWindowLater() {
  if (joinedWindow_) return false;
  joinedWindow_ = true;
  if (isWindow() || framesEnded_ > 0 || objectsToBuild() == 0) return false;
  hide();
  QTimer::singleShot(kPauseAfterFrameMs, this, [this] { show(); });
  return true;
}

// The gradient from the bottom colour at the lower edge to the top colour at
// the upper one, as the renderer draws it, in the framebuffer bound for the paint.
void Viewer3D_V2::paintBackgroundBands() {
  QOpenGLContext* current = QOpenGLContext::currentContext();
  if (!current) return;
  QOpenGLFunctions* gl = current->functions();
  const double ratio = devicePixelRatioF();
  const int pixelsWide = static_cast<int>(std::lround(width() * ratio));
  const int pixelsHigh = static_cast<int>(std::lround(height() * ratio));
  gl->glEnable(GL_SCISSOR_TEST);
  for (int band = 0; band < kBackgroundBands; ++band) {
    const int low = pixelsHigh * band / kBackgroundBands;
    const int high = pixelsHigh * (band + 1) / kBackgroundBands;
    if (high <= low) continue;
    const double t = (band + 0.5) / kBackgroundBands;
    const auto mix = [t](double bottom, double top) { return static_cast<GLfloat>(bottom + t * (top - bottom)); };
    gl->glScissor(0, low, pixelsWide, high - low);
    gl->glClearColor(mix(backgroundBottom_.redF(), backgroundTop_.redF()),
                     mix(backgroundBottom_.greenF(), backgroundTop_.greenF()),
                     mix(backgroundBottom_.blueF(), backgroundTop_.blueF()), 1.0f);
    gl->glClear(GL_COLOR_BUFFER_BIT);
  }
  gl->glDisable(GL_SCISSOR_TEST);
}

std::array<std::vector<vtkProp*>, Viewer3D_V2::kLaterKinds> Viewer3D_V2::laterKinds() const {
  return {{{arrowActors_[0], arrowActors_[1], arrowActors_[2], fieldOfViewEdges_},
           {cubeAxes_, simplifiedNote_},
           {screenActor_, fieldOfViewFaces_},
           {axisTitles_[0], axisTitles_[1], axisTitles_[2]},
           {}}};
}

// The view's first frame lets every kind in at once but while a large scene
// comes into it; the kinds not let in yet are hidden for this frame.
void Viewer3D_V2::holdBackLaterKinds() {
  letInHeldBack();
  if (kindsLetIn_ >= kLaterKinds || batches_.inFrame) return;
  if (framesEnded_ == 0 && objectsToBuild() == 0) {
    kindsLetIn_ = kLaterKinds;
    return;
  }
  const auto kinds = laterKinds();
  for (std::size_t k = static_cast<std::size_t>(kindsLetIn_); k < kinds.size(); ++k)
    for (vtkProp* prop : kinds[k])
      if (prop && prop->GetVisibility()) {
        prop->VisibilityOff();
        heldBack_.emplace_back(prop);
      }
  holdingBack_ = true;
}

void Viewer3D_V2::letInHeldBack() {
  for (const auto& prop : heldBack_)
    if (prop) prop->VisibilityOn();
  heldBack_.clear();
}

// After a frame that held kinds back, the next kind comes with the next frame,
// which follows after a pause (the next part of the scene's frame, if any).
void Viewer3D_V2::letInNextKind() {
  glowOnce_ = false;
  if (!holdingBack_) return;
  holdingBack_ = false;
  letInHeldBack();
  ++kindsLetIn_;
  glowOnce_ = kindsLetIn_ == kLaterKinds;
  requestRefresh();
}
