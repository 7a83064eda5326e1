#pragma once
// The 3-D view of the set-up in the main window. It draws every loaded mesh of
// every sample object in the object's colour, opacity and display mode, posed
// by the sample stage times the object's own pose; the glowing outline of the
// selected objects in an overlay renderer; a cube-axes box in metres that
// turns with the stage, its labels drawn flat at a fixed size in the unit
// that suits the sample's size, on the axes long enough on screen to hold
// them; an arrow triad at the origin with the axis titles at its tips; the
// detector screen, plain or textured with the preview radiograph; the
// field-of-view pyramid of the source; and the photon points and tracks of the Monte Carlo preview,
// which arrive over the event bus from worker threads.
//
// The viewer holds no project data: the host feeds it and calls refresh()
// after its changes. Only refresh(), setPredefinedView(),
// drawFullDetailOnce() and the batches of drawFullDetailInBatches() render
// at once; a wheel notch on the next turn of the event loop. Objects are addressed by their adding order
// (one per mesh). GUI thread only.

#include <QColor>
#include <QElapsedTimer>

#include <QVTKOpenGLNativeWidget.h>
#include <vtkActor.h>
#include <vtkBillboardTextActor3D.h>
#include <vtkCubeAxesActor.h>
#include <vtkPolyData.h>
#include <vtkRenderer.h>
#include <vtkSmartPointer.h>
#include <vtkTextActor.h>
#include <vtkTexture.h>
#include <vtkTransform.h>
#include <vtkWeakPointer.h>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "common/image/MemoryImage.h"
#include "interface/bus/MetaTypes.h"
#include "interface/viewers/scene3d/DrawableSizes.h"
#include "interface/viewers/scene3d/MyMouseInteractor.h"
#include "interface/viewers/scene3d/MyVtkObject.h"
#include "interface/viewers/scene3d/PhotonTracks.h"
#include "interface/viewers/scene3d/PredefinedView.h"
#include "interface/viewers/scene3d/ScreenGeometry.h"

class Mesh;
class QLabel;
class QTimer;
class ObjectSample;

class Viewer3D_V2 : public QVTKOpenGLNativeWidget {
  Q_OBJECT

public:
  // The outline colour of selected objects.
  static inline const QColor highlightColor{255, 128, 0};

  explicit Viewer3D_V2(QWidget* parent = nullptr);
  ~Viewer3D_V2() override;

  // Sample objects. addObjectSample adds one object per loaded mesh, in the
  // order of the sample's mesh map, posed by the sample's transform (narrowed
  // to float); meshes not loaded are skipped. addMesh draws the poly data
  // itself (shared, not copied) in the sample's colour.
  void addObjectSample(const ObjectSample& sample);
  // Whether addObjectSample makes an object of this mesh: hosts that address
  // objects by index count the meshes with it.
  static bool drawsMesh(const std::shared_ptr<Mesh>& mesh);
  void addMesh(vtkPolyData* polyData, const glm::mat4& pose, uint64_t uuid, const ObjectSample& sample,
               bool visible, int displayMode);
  // Objects added while a batch lives leave the upkeep of the scene (the
  // interaction style's list, the stand-ins of a large scene, the level of
  // detail) to the batch's end: a scene of thousands of objects is built in
  // one pass, its stand-ins chosen for the whole of it. Batches may nest.
  // The batch's end builds the actors of up to kObjectsAtOnce objects at
  // once. A larger scene starts with kFewestObjectsPerFrame of them; the
  // others come into the view a part at a time, one frame each, each part as
  // large as keeps a frame near kBuildFrameMs, with a pause for the window's
  // events between two frames, once the view shows (until then their actors
  // are null). The note in the lower left corner counts them.
  class Batch {
  public:
    explicit Batch(Viewer3D_V2& viewer);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

  private:
    Viewer3D_V2& viewer_;
  };
  static constexpr std::size_t kObjectsAtOnce = 250;
  static constexpr double kBuildFrameMs = 200.0;
  static constexpr std::size_t kFewestObjectsPerFrame = 100;
  static constexpr std::size_t kMostObjectsPerFrame = 4000;
  // What is drawn beside the objects comes into the view's first frames a
  // kind at a time while a large scene does (Viewer3DFirstFrames.cpp): the
  // arrows and the field of view's edges, the cube axes and the note, the
  // screen and the field of view's faces, the axis titles, and the glow of a
  // selection (the overlay drawn once, over nothing, in the frame after the
  // others are in). Each kind's shaders are compiled at its first draw. The
  // first frame of a scene drawn whole at once draws every kind.
  static constexpr int kLaterKinds = 5;
  // The kinds let into the frames since; kLaterKinds once all of them are.
  int laterKindsLetIn() const { return kindsLetIn_; }
  // The objects whose actors are still to be built.
  std::size_t objectsToBuild() const { return objects_.size() - built_; }
  // Removes every object and the glow of the selected ones; the interaction
  // style keeps its old list and selection until the next addMesh.
  void clearObjects();
  // Per-object setters; an index at or beyond the object count does nothing.
  void setObjectColor(unsigned index, const glm::vec4& rgba);
  void setObjectDisplayMode(unsigned index, bool visible, int mode);
  // Nothing happens when all 16 floats equal the stored pose.
  void setObjectTransformation(unsigned index, const glm::mat4& pose);
  // The objects [first, first + count) give way to those of the samples, in
  // their order, made as addObjectSample makes them and built at once; the
  // other objects keep their actors. False, and nothing changes, while
  // objects are still to be built, for more than kObjectsAtOnce new
  // objects, or for a range beyond the objects.
  bool replaceObjects(std::size_t first, std::size_t count, const std::vector<const ObjectSample*>& samples);
  // The stage turns every object: each is drawn at stage x pose.
  void setSampleStageTransformation(const glm::mat4& stage);
  const glm::mat4& sampleStageTransformation() const { return stage_; }

  // Line width of wireframe objects and point size of point-cloud objects,
  // each brought within what the view draws (drawableSizes), from its first
  // frame on.
  void setLineWidth(float width);
  float lineWidth() const { return lineWidth_; }
  void setPointSize(float size);
  float pointSize() const { return pointSize_; }
  // The line widths and point sizes the GL implementation draws, asked of
  // the view's context, or of one made for the question before the view has one.
  DrawableSizes drawableSizes();
  // The gradient background, from the top colour at the window's top edge to
  // the bottom colour at its bottom edge.
  void setBackgroundColors(const QColor& top, const QColor& bottom);
  QColor backgroundColorTop() const { return backgroundTop_; }
  QColor backgroundColorBottom() const { return backgroundBottom_; }

  // Selects, in object order, every object of one of these sample objects
  // (all meshes of a sample share its uuid). Emits nothing. A click changes
  // the selection as the interaction style says (a plain click on empty
  // space clears it) and the view tells it, objects still to be built included.
  void setSelection(std::vector<uint64_t> uuids);

  // A new camera for the view, framing the shown objects, the screen and,
  // when fieldOfViewVisible, the source with its field of view (with a
  // selection, the selected objects alone): they fill the view but for a
  // margin of (1 - kFramedFill) / 2 of its width and height on each side,
  // centred. The tracks and the triad are not framed. Renders. Until the
  // user moves the camera, the view is framed again at every new size of
  // the widget: a view set while it is hidden (a project opened on another
  // tab) is framed at the size it shows at.
  void setPredefinedView(const PredefinedView& view);
  static constexpr double kFramedFill = 0.9;
  // The axis titles: flat texts of this size (in pixels of the screen) this
  // far beyond the tips of the triad's arrows.
  static constexpr int kAxisTitleFontSize = 13;
  static constexpr double kAxisTitleGapPixels = 4.0;
  // Fits the cube axes to the sample in its own frame and turns them with the
  // stage, rebuilds the screen, rescales the triad to the camera distance,
  // sets the clipping range from the set-up (what is visible but the photon
  // tracks); renders.
  void refresh();
  // The least ratio of the near to the far plane, used when the camera
  // stands inside the set-up (a small object framed): a body framed down to
  // a hundred-thousandth of the set-up's size is not cut, and a 24-bit depth
  // buffer still tells apart surfaces 1/170 of the far plane's distance apart
  // at that plane, ten times closer a hundred times finer.
  static constexpr double kNearOverFar = 1e-5;
  // A refresh for news that come at a run's pace (a new radiograph, a new
  // contrast): a view that does not show refreshes once it shows; a shown
  // view at once, on the next turn of the event loop, unless its last
  // refresh is younger than kRefreshIntervalMs, then when that has passed.
  // However many requests come meanwhile, one refresh follows.
  void requestRefresh();
  static constexpr int kRefreshIntervalMs = 250;
  bool refreshPending() const { return refreshPending_; }
  // The view's tip while no note on simplified meshes gives its own: the
  // host's help on the mouse, in the language shown (the host sets it again
  // after a change of language).
  void setHelpTip(const QString& tip);

  // Level of detail. In a scene of more than scene3d::kCoarseFromTriangles
  // triangles (one large mesh, or a thousand small ones) the meshes have
  // coarse stand-ins, clustered on a grid that gives each mesh its share of
  // about scene3d::kCoarseSceneTriangles for the whole scene
  // (scene3d::standInDivisions), each made once per mesh and grid on another
  // thread and shared by the objects of that mesh (until it is there, the box
  // of the mesh's bounds stands in). The view draws the stand-ins while the
  // user turns, moves or zooms it, and at rest too (the redraws of the
  // program's news included) unless a frame in full detail fits in
  // kFrameBudgetMs. Every frame is timed, from the render
  // window's start to its end with the drawing waited for; a frame in full is
  // expected to take the time of the last one measured in full, else of the
  // last coarse one, scaled by the triangles drawn. With nothing measured yet
  // (the first frame of a large mesh) the view draws coarse. kFineDelayMs
  // after the last interaction the view is drawn in full again if that fits.
  // While stand-ins are drawn at rest, a note in the lower left corner says
  // so (that they are still being made, while boxes stand in); a double-click
  // asks for the meshes in full detail once (drawFullDetailInBatches).
  // A scene with stand-ins is drawn without depth peeling, in full too:
  // the passes it takes would multiply the frame's time past any estimate;
  // so is one of more than kMostPeeledObjects translucent objects, and one
  // with a translucent wireframe or point cloud, whose lines and points lie
  // in as many layers as they are drawn close together.
  // A translucent wireframe or point cloud is drawn, at every frame, with the
  // opacity that keeps each layer of it as translucent as the object (its
  // lines pile up where they lie closer than the pixels), in full detail as
  // in the simplified display.
  // The small surfaces of a scene of at least kFewestMergedObjects of them
  // (up to kMostMergedObjectTriangles each as drawn, kMostMergedTriangles
  // together) are drawn as one, but those selected (Viewer3DMerge.cpp).
  static constexpr std::size_t kFewestMergedObjects = 100;
  static constexpr double kMostMergedObjectTriangles = 2000.0;
  static constexpr double kMostMergedTriangles = 400000.0;
  // The merged copy of opaque or translucent objects; null while none is drawn.
  vtkActor* mergedActor(bool translucent) const { return mergedActors_[translucent ? 1 : 0]; }
  static constexpr int kFineDelayMs = 300;
  static constexpr std::size_t kMostPeeledObjects = 50;
  // Layers of wide lines or points on a pixel, on average over an object,
  // beyond which they are drawn narrower (matchCoveredOpacities): a frame of
  // the example's sphere as a translucent wireframe of lines 200 pixels wide
  // took seconds.
  static constexpr double kMostLineLayers = 16.0;
  static constexpr double kFrameBudgetMs = 60.0;
  bool drawsCoarse() const { return coarse_; }
  // One frame in full detail, now.
  void drawFullDetailOnce();
  // The frame in full detail drawn a batch of objects at a time, each batch
  // into the picture the earlier ones left, each as large as keeps its frame
  // near kBuildFrameMs, with a pause for the window's events between two: the
  // scene without its objects first, then the objects batch by batch, the
  // selection's glow with the last. The note counts the objects drawn. Any
  // other frame (a turn, a wheel notch, a click, the program's redraw)
  // stops it and draws the view as it would have been drawn. A scene that
  // fits in one batch is drawn in one frame, at once.
  void drawFullDetailInBatches();
  bool drawsFullDetailInBatches() const { return batches_.active; }
  // The note's text; it is drawn over the view, not into its frames, while
  // the frame in full detail is drawn in batches.
  QString noteText() const;
  // The expected time of a frame in full detail in milliseconds; negative
  // while nothing has been measured.
  double expectedFullFrameMs() const;
  // What the last frame with a large mesh took and whether it was in full.
  double lastFrameMs() const { return lastFrame_.ms; }
  bool lastFrameWasFull() const { return lastFrame_.full; }
  // The clock that times the frames, in milliseconds (tests replace it).
  using FrameClock = std::function<double()>;
  void setFrameClock(FrameClock clock);
  // The note shown while stand-ins are drawn (in the scene renderer then only).
  vtkTextActor* simplifiedNote() const { return simplifiedNote_; }

  // Detector screen and field of view. The setters rebuild what they change
  // (without rendering); refresh() rebuilds the screen too.
  void setScreen(const glm::vec3& centre, const glm::vec3& u, const glm::vec3& v, float width, float height,
                 const glm::vec4& color);
  void setSourcePosition(const glm::vec3& position);
  void setFieldOfViewColor(const glm::vec4& rgba);
  // The preview radiograph on the screen from the next updateScreen: its first
  // slice, grey between the contrast's low and high values. Only float32
  // images with pixels are used; any other keeps the screen in its colour and
  // is reported once in the log. The pixels are read once per image and
  // contrast (not at every refresh): pass the image again after changing them.
  void setScreenImage(MemoryImagePtr image);
  void setScreenContrast(double low, double high);
  void clearScreenImage();
  // The image set for the screen; null when the screen is in its colour.
  const MemoryImagePtr& screenImage() const { return screenImage_; }
  // The contrast the screen's image is drawn with: its low and high values.
  std::pair<double, double> screenContrast() const { return {contrastLow_, contrastHigh_}; }
  void updateScreen();
  void updateFieldOfView();

  // Photon points and segments of the Monte Carlo preview (colours r, g, b in
  // 0..1); they show at the next render.
  void drawPoint(const glm::vec3& position, const glm::vec3& color);
  void drawSegment(const glm::vec3& start, const glm::vec3& end, const glm::vec3& color);
  void clearPoints();
  void clearSegments();

  // Whether a view change shows the screen and the field of view again when
  // it is done; set by the host.
  bool screenVisible = false;
  bool fieldOfViewVisible = false;

  // What the view is made of, for the host's toolbar and dialog and for tests.
  const std::vector<vtkSmartPointer<MyVtkObject>>& objects() const { return objects_; }
  vtkRenderer* sceneRenderer() const { return sceneRenderer_; }
  vtkRenderer* overlayRenderer() const { return overlayRenderer_; }
  MyMouseInteractor* interactionStyle() const { return style_; }
  vtkCubeAxesActor* cubeAxes() const { return cubeAxes_; }
  vtkTransform* arrowTransform(int i) const { return arrowTransforms_[static_cast<std::size_t>(i)]; }
  vtkActor* arrowActor(int i) const { return arrowActors_[static_cast<std::size_t>(i)]; }
  vtkBillboardTextActor3D* axisTitle(int i) const { return axisTitles_[static_cast<std::size_t>(i)]; }
  vtkActor* screenActor() const { return screenActor_; }
  vtkActor* fieldOfViewFacesActor() const { return fieldOfViewFaces_; }
  vtkActor* fieldOfViewEdgesActor() const { return fieldOfViewEdges_; }
  const PhotonTracks& photonTracks() const { return *tracks_; }

signals:
  // The increment of the selection's pose since the last: the moves of a
  // Shift-drag (or the Shift-wheel notches) that came since the last frame
  // together, told before the next frame or the button's release.
  void selectedObjectsTransformation(glm::dmat4 mat);
  void objectSelectionChanged(std::vector<uint64_t> selectedObjectUuids);

protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;
  // Until a large scene's first frame, a paint draws the background alone
  // and the frame follows after a pause (Viewer3DFirstFrames.cpp).
  void paintGL() override;

private:
  void buildRenderers();
  void buildInteraction();
  // A click's selection, told on (Viewer3DInteraction.cpp).
  void followClick(std::vector<uint64_t> clicked);
  void takeIncrement(const glm::dmat4& increment);
  void flushIncrement();
  void buildCubeAxes();
  void buildArrowTriad();
  void connectEventBus();
  void applyPose(std::size_t index);
  void updateArrows();
  // Labels on the axes long enough on screen to hold them; bounds as given
  // to the cube axes, bases the axes' directions.
  void showAxisLabelsWhereTheyFit(const double bounds[6], const std::array<glm::vec3, 3>& bases);
  void labelAxesInUnitsOfTheirSize(const double bounds[6]);
  // Where the scene renderer draws a point of the scene, in its pixels.
  glm::dvec2 shownAt(const glm::dvec3& p) const;
  void placeAxisTitles();
  void updateClippingRange();
  void visibleBounds(double out[6]) const;
  // Shows or hides the screen and the field of view as screenVisible and
  // fieldOfViewVisible say.
  void applyScreenAndFieldOfViewVisibility();
  std::vector<glm::dvec3> pointsToFrame() const;
  void frameCamera();
  vtkSmartPointer<vtkTexture> screenTexture();
  // The render window takes the widget's size now: a hidden widget's keeps
  // the size it had when last drawn.
  void matchRenderWindowSize();
  void frameAgainAtNewSize();
  void refreshIfPending();
  // Everything refresh() does before it renders.
  void prepareFrame();
  // The camera moved by the wheel: the triad follows at once, the frame on
  // the next turn of the event loop, one for the notches that wait together.
  void followZoom();
  // The scene's upkeep after objects were added (Batch).
  void settleObjects();
  // Hands the objects to the interaction style, the selection kept.
  void setObjectsOfStyle();
  // The merged copy of small objects is made again before the next frame.
  void mergeLater();
  std::vector<bool> objectsToMerge() const;
  void mergeSmallObjects();
  // Builds the actors of the next objects, at most `count`.
  void buildObjects(std::size_t count);
  void buildNextObjects();
  void buildLater();
  // Whether a frame ended less than kPauseAfterFrameMs ago: the window has
  // a turn of its events between two frames.
  bool frameJustEnded() const;
  void buildBatchRenderer();
  void testDepthsOfEarlierBatches();
  // The next batch of the frame in full detail, or its end.
  void drawNextBatch();
  // The objects of the next batch, from the measure of the last frames.
  std::vector<vtkActor*> nextBatch();
  void endBatches();
  // Back to the frames as they were, the picture to be drawn by the frame that comes.
  void stopBatches();
  void showObjectActors(bool shown);
  // The note over the view while the frame is drawn in batches; none for an empty text.
  void showBatchNote(const QString& text);
  // Every object gets the stand-in that the scene's size asks for, or none.
  void giveStandIns();
  // The object's stand-in on that grid (0: none): the one made for its mesh,
  // else the box of its bounds until that is made.
  void useCoarseMesh(MyVtkObject& object, int divisions);
  struct CoarseMesh;
  CoarseMesh& standInOf(vtkPolyData* source, int divisions);
  void coarseMeshMade(vtkPolyData* source, int divisions, vtkPolyData* coarse);
  void onInteractionStarted();
  void onInteractionEnded();
  void showFine();
  // Draws the large meshes by their stand-ins or in full, as the interaction
  // and the frame times say; shows the note with the stand-ins at rest.
  void chooseDetail();
  bool wantsCoarse() const;
  // Whether the view, once at rest, draws the stand-ins: what the note says.
  bool coarseAtRest() const;
  void buildSimplifiedNote();
  void translateSimplifiedNote();
  // What the note in the lower left corner says, if anything: the objects
  // still coming into the view or drawn in full detail, the stand-ins being
  // made, or that the view at rest is simplified.
  // The note shown as noteText says, its text set again when translated.
  void updateNote(bool translated);
  void onFrameStarted();
  void onFrameEnded();
  // The first frames' kinds (Viewer3DFirstFrames.cpp): the props of each,
  // those not let in yet hidden for a frame, then shown again.
  std::array<std::vector<vtkProp*>, kLaterKinds> laterKinds() const;
  void holdBackLaterKinds();
  void letInHeldBack();
  void letInNextKind();
  // Translucent wireframes and point clouds as translucent as their surfaces
  // at the camera and size of the frame about to be drawn (WireCoverage.h),
  // and wide lines and points no wider than kMostLineLayers allows.
  void matchCoveredOpacities();
  // The triangles of the visible objects as drawn now (asDrawn), or in full.
  double visibleTriangles(bool asDrawn) const;
  bool drawsLargeMesh() const;
  // Whether the frame peels its translucent layers (Viewer3DDetail.cpp).
  bool peelsDepth() const;

  glm::mat4 stage_{1.0f};
  // Where a camera stands and looks, to tell whether it has moved.
  struct CameraPose {
    vtkCamera* camera = nullptr;
    std::array<double, 10> values{};
    bool operator==(const CameraPose& other) const { return camera == other.camera && values == other.values; }
  };
  static CameraPose cameraPose(vtkCamera* camera);
  // Whether the camera still stands where the last view change's framing
  // put it (fittedCamera_), what it framed (kept, so that a new size frames
  // the same whatever the selection has become), and whether a framing at a
  // new size is on its way.
  bool framingFollowsSize_ = false;
  std::vector<glm::dvec3> framedPoints_;
  CameraPose fittedCamera_;
  bool reframeQueued_ = false;
  // A requested refresh that has not happened yet, and when the last one did.
  bool refreshPending_ = false;
  QElapsedTimer sinceRefresh_;
  QTimer* refreshTimer_ = nullptr;
  int batchDepth_ = 0;
  // objects_[i] has its actors for i < built_.
  std::size_t built_ = 0;
  std::size_t objectsPerFrame_ = kObjectsAtOnce;
  static constexpr int kPauseAfterFrameMs = 30;
  QElapsedTimer sinceFrameEnded_;
  unsigned long framesEnded_ = 0;
  unsigned long framesBeforePause_ = 0;
  QTimer* buildTimer_ = nullptr;
  // The uuids last selected, for objects built since.
  std::vector<uint64_t> selectedUuids_;
  // The selection's increments not told yet.
  std::optional<glm::dmat4> pendingIncrement_;
  // The coarse stand-ins by the poly data they stand for (while that lives)
  // and their grid; the coarse one is null while it is being made.
  struct CoarseMesh {
    vtkWeakPointer<vtkPolyData> source;
    vtkSmartPointer<vtkPolyData> coarse;
    vtkSmartPointer<vtkPolyData> box;
  };
  std::map<std::pair<vtkPolyData*, int>, CoarseMesh> coarseMeshes_;
  // Stand-ins being made on other threads.
  int standInsBeingMade_ = 0;
  bool coarse_ = false;
  bool interacting_ = false;
  bool fullDetailOnce_ = false;
  // The frame in full detail in batches: the visible objects in drawing
  // order, how many are drawn, what their frames took, their triangles per
  // millisecond, and whether the frame about to start is one of them.
  struct Batches {
    bool active = false;
    std::vector<std::size_t> order;
    std::size_t drawn = 0;
    double ms = 0.0;
    double trianglesPerMs = 0.0;
    // The triangles of the batch being drawn and its frame's milliseconds.
    double triangles = 0.0;
    double lastMs = 0.0;
    bool inFrame = false;
    bool lastFrame = false;
  };
  // A double-click asked for the frame in full: it starts at the release.
  bool fullDetailAsked_ = false;
  Batches batches_;
  // Draws the objects of a batch into what the frames before it left.
  vtkSmartPointer<vtkRenderer> batchRenderer_;
  unsigned long batchObserver_ = 0;
  QTimer* batchTimer_ = nullptr;
  // The note while the frame is drawn in batches: a frame's own note would
  // stay in the picture that the next batches draw into.
  QLabel* batchNote_ = nullptr;
  // A timed frame: milliseconds and the triangles drawn.
  struct FrameTime {
    double ms = -1.0;
    double triangles = 0.0;
    bool full = false;
  };
  FrameTime lastFullFrame_;
  FrameTime lastCoarseFrame_;
  FrameTime lastFrame_;
  FrameTime frameStarted_;
  int frameDepth_ = 0;
  QElapsedTimer frameClockBase_;
  FrameClock frameClock_;
  std::array<unsigned long, 2> frameObservers_{};
  int kindsLetIn_ = 0;
  bool holdingBack_ = false;
  bool glowOnce_ = false;
  // The paints before the first frame have asked for it, and its time has come.
  bool firstFrameAsked_ = false;
  bool firstFrameDue_ = false;
  // The build's first step has asked for the first frame instead of building.
  bool firstPartAsked_ = false;
  void paintBackgroundBands();
  // Whether the view, showing for the first time with a large scene, stays
  // out of the window until a pause has passed.
  bool joinsWindowLater();
  bool joinedWindow_ = false;
  std::vector<vtkWeakPointer<vtkProp>> heldBack_;
  vtkSmartPointer<vtkTextActor> simplifiedNote_;
  bool noteShown_ = false;
  QString noteText_;
  bool tipShown_ = false;
  // The host's help on the mouse (setHelpTip), the view's tip whenever the
  // note on simplified meshes has none to give.
  QString helpTip_;
  QTimer* fineTimer_ = nullptr;
  std::array<unsigned long, 2> interactionObservers_{};
  std::vector<vtkSmartPointer<MyVtkObject>> objects_;
  std::vector<glm::mat4> poses_;
  std::array<vtkSmartPointer<vtkActor>, 2> mergedActors_;
  bool mergeDirty_ = false;

  // The render window holds the renderers and its interactor the style.
  vtkSmartPointer<vtkRenderer> sceneRenderer_;
  vtkSmartPointer<vtkRenderer> overlayRenderer_;
  vtkSmartPointer<MyMouseInteractor> style_;
  vtkSmartPointer<vtkCubeAxesActor> cubeAxes_;
  std::array<vtkSmartPointer<vtkTransform>, 3> arrowTransforms_;
  std::array<vtkSmartPointer<vtkActor>, 3> arrowActors_;
  std::array<vtkSmartPointer<vtkBillboardTextActor3D>, 3> axisTitles_;

  QColor backgroundTop_{128, 128, 128};
  QColor backgroundBottom_{128, 128, 128};
  float lineWidth_ = 1.0f;
  float pointSize_ = 2.0f;
  // Known once the view's context was current.
  std::optional<DrawableSizes> drawable_;
  void learnDrawableSizes();

  ScreenRectangle screen_;
  glm::vec3 sourcePosition_{0.0f};
  glm::vec4 screenColor_{0.0f};
  glm::vec4 fieldOfViewColor_{0.0f};
  MemoryImagePtr screenImage_;
  double contrastLow_ = 0.0;
  double contrastHigh_ = 1.0;
  // The texture of the current image and contrast, built once for them.
  vtkSmartPointer<vtkTexture> screenTexture_;
  // The current image was found unusable and said so in the log.
  bool screenImageReported_ = false;
  vtkSmartPointer<vtkActor> screenActor_;
  vtkSmartPointer<vtkActor> fieldOfViewFaces_;
  vtkSmartPointer<vtkActor> fieldOfViewEdges_;
  std::unique_ptr<PhotonTracks> tracks_;
};
