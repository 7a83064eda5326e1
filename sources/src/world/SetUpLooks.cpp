#include "world/SetUpLooks.h"

#include "world/World.h"
#include "world/WorldFile.h"
#include "world/WorldKeys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QCryptographicHash>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace setup {

namespace {

// The scalar keys of the radiographs' physics that only a full run uses:
// how many images it takes and from which angle it starts.
constexpr const char* kFullRunOnly[] = {"n", "Nrefs", "Ndarks", "startingAngle"};

// The set-up's records, by the key the project file gives them.
constexpr const char* kRadiographRecords[] = {"source", "filters", "sampleComponents", "scintillator",
                                              "lens",   "screen",  "mtf"};

void clearLooks(ObjectSample& object) {
  object.color = glm::vec4(0.0f);
  object.displayMode = 0;
  object.visible = true;
}

// The renderer and the 3-D view place a body in single precision: a pose
// that differs from another only below it (a bound body placed again through
// its parent's matrices, 0.002 read back as 0.0020000000949949026; an angle a
// whole turn away) puts the body in the same place. An angle is rounded on
// one grid, that of single precision at half a turn, so that 0 and a whole
// turn's residue fall together.
void roundPose(ObjectSample& object) {
  constexpr double kTurn = 6.283185307179586;
  constexpr double kSteps = 4194304.0;  // 2^22 per radian
  const double halfTurn = std::round(kTurn / 2 * kSteps) / kSteps;
  for (int axis = 0; axis < 3; ++axis) {
    object.translation[axis] = double(float(object.translation[axis]));
    object.scale[axis] = double(float(object.scale[axis]));
    double angle = std::round(std::remainder(object.rotation[axis], kTurn) * kSteps) / kSteps;
    // -pi and pi are one angle.
    if (angle <= -halfTurn) angle = halfTurn;
    object.rotation[axis] = angle;
  }
}

QJsonObject lookOf(const std::string& name, const ObjectSample& object) {
  const glm::vec4& c = object.color;
  return {{"name", QString::fromStdString(name)},
          {"material", QString::fromStdString(object.getMaterialFriendlyName())},
          {"color", QJsonArray{double(c.r), double(c.g), double(c.b), double(c.a)}}};
}

QJsonObject viewLookOf(const ObjectSample& object) {
  return {{"displayMode", object.displayMode}, {"visible", object.visible}};
}

using BodyLook = std::function<QJsonObject(const std::string&, const ObjectSample&)>;

// One entry per component, with its sub-components' under "sub"; `subLook`
// adds what only a sub-component has.
QJsonArray bodyLooks(const World& world, const BodyLook& look,
                     const std::function<void(QJsonObject&, const SampleSubComponent&)>& subLook = nullptr) {
  QJsonArray components;
  for (const SampleComponent& component : world.sampleComponents) {
    QJsonArray subs;
    for (const SampleSubComponent& sub : component.sampleSubComponents) {
      QJsonObject entry = look(sub.name, sub.objectSample);
      if (subLook) subLook(entry, sub);
      subs.append(entry);
    }
    QJsonObject entry = look(component.name, component.objectSample);
    entry[QStringLiteral("sub")] = subs;
    components.append(entry);
  }
  return components;
}

}  // namespace

Part partOfKey(const std::string& k) {
  static const char* const kReconstruction[] = {"minTransmission", "apodizationStart", "deltaOverBeta",
                                                "doRampFilter", "doPaganin"};
  static const char* const kNone[] = {"autoPreview", "saveImageComponentsSeparately", "monteCarlo.NdrawnPhotons",
                                      "monteCarlo.savePhaseSpace", "detectorName"};
  for (const char* name : kNone)
    if (k == name) return Part::None;
  for (const char* name : kReconstruction)
    if (k == name) return Part::Reconstruction;
  if (k == "previewAngle") return Part::Preview;
  // The axis places the volume for the back-projection; the preprocessed
  // projections do not depend on it.
  if (k == "autoGeomConfig" || k == "rotationAxis" || k.rfind("volume", 0) == 0 || k.rfind("voxel", 0) == 0)
    return Part::ReconstructionGeometry;
  if (k == "scatterSimulationEnabled" || k.rfind("monteCarlo.", 0) == 0) return Part::Scatter;
  return Part::Radiographs;
}

namespace {

World withoutLooks(const World& world, bool roundPoses) {
  World w = world;
  w.detector.name.clear();
  w.detector.scintillator.name.clear();
  w.detector.screen.name.clear();
  w.detector.lens.name.clear();
  w.detector.lens.Fnumber = 0.0;
  w.source.power = 0.0;
  for (SampleComponent& component : w.sampleComponents) {
    component.name.clear();
    clearLooks(component.objectSample);
    if (roundPoses) roundPose(component.objectSample);
    for (SampleSubComponent& sub : component.sampleSubComponents) {
      sub.name.clear();
      // Whether a body follows its component's moves steers later edits;
      // where it is now is its pose.
      sub.bin2parent = true;
      clearLooks(sub.objectSample);
      if (roundPoses) roundPose(sub.objectSample);
    }
  }
  return w;
}

// The scalar values by part, with the run-time state the project file does not hold.
void putScalars(PartPhysics& out, const World& plain) {
  QJsonObject scalars;
  worldkeys::writeScalars(scalars, plain);
  for (auto it = scalars.begin(); it != scalars.end(); ++it)
    out[std::size_t(partOfKey(it.key().toStdString()))][it.key()] = *it;
  out[std::size_t(Part::Scatter)][QStringLiteral("angularSubsampling")] = plain.angularSubsampling;
  out[std::size_t(Part::Preview)][QStringLiteral("renderMode")] = int(plain.renderMode);
}

PartPhysics physicsByPart(const World& world, bool roundPoses) {
  const World plain = withoutLooks(world, roundPoses);
  PartPhysics out;
  putScalars(out, plain);
  QJsonObject all;
  plain.writeSetUp(all);
  QJsonObject& radiographs = out[std::size_t(Part::Radiographs)];
  for (const char* key : kRadiographRecords) radiographs[QLatin1String(key)] = all.value(QLatin1String(key));
  return out;
}

// The hook tests count digests by, and where it is called.
std::mutex hookMutex;
DigestHook digestHook;

void digestTaken() {
  DigestHook hook;
  {
    const std::lock_guard<std::mutex> lock(hookMutex);
    hook = digestHook;
  }
  if (hook) hook();
}

// The scalar values by part, taken of the World itself: the looks the
// World without looks clears are none of them but the detector's name,
// which steers nothing.
PartPhysics scalarPhysics(const World& world) {
  PartPhysics out;
  putScalars(out, world);
  return out;
}

// Whether placing the bodies as the renderer does moves any of them: when
// none moves, the set-up's physics as placed and as written are one.
bool placingMovesABody(const World& world) {
  const auto moves = [](const ObjectSample& object) {
    ObjectSample placed = object;
    roundPose(placed);
    return placed.translation != object.translation || placed.rotation != object.rotation ||
           placed.scale != object.scale;
  };
  return std::any_of(world.sampleComponents.begin(), world.sampleComponents.end(), [&](const SampleComponent& c) {
    return moves(c.objectSample) || std::any_of(c.sampleSubComponents.begin(), c.sampleSubComponents.end(),
                                                [&](const SampleSubComponent& s) { return moves(s.objectSample); });
  });
}

QJsonObject partsOf(const PartPhysics& physics, std::initializer_list<Part> parts) {
  QJsonObject all;
  for (const Part part : parts) all[QString::number(int(part))] = physics[std::size_t(part)];
  return all;
}

std::string digestOf(const PartPhysics& physics, std::initializer_list<Part> parts) {
  return projectHash(partsOf(physics, parts)).toStdString();
}

QJsonObject beamOf(const PartPhysics& physics) {
  QJsonObject beam = physics[std::size_t(Part::Radiographs)];
  beam.remove(QStringLiteral("sampleComponents"));
  return beam;
}

std::string matricesDigestOf(const World& world) {
  if (world.projectionMatrices.empty() && world.transformationMatrices.empty()) return "none";
  QCryptographicHash hash(QCryptographicHash::Sha256);
  for (const World::MatrixList* list : {&world.projectionMatrices, &world.transformationMatrices}) {
    const std::size_t count = list->size();
    hash.addData(reinterpret_cast<const char*>(&count), sizeof count);
    for (const glm::dmat4& m : *list) hash.addData(reinterpret_cast<const char*>(&m[0][0]), sizeof(glm::dmat4));
  }
  return hash.result().toHex().toStdString();
}

std::string geometryDigestOf(const World& world) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  const auto add = [&hash](const auto& value) { hash.addData(reinterpret_cast<const char*>(&value), sizeof value); };
  const auto [projections, scenes, inverses] = world.getMatrices();
  for (const World::MatrixList* list : {&projections, &scenes}) {
    add(list->size());
    for (const glm::dmat4& m : *list) add(m);
  }
  for (const double value : {world.d0, world.d1, world.getPixelSizeX(), world.getPixelSizeY(), world.angleRange})
    add(value);
  add(world.width);
  add(world.height);
  return hash.result().toHex().toStdString();
}

}  // namespace

World withoutLooks(const World& world) { return withoutLooks(world, true); }

PartPhysics physicsByPart(const World& world) { return physicsByPart(world, true); }

void retakeScalars(PartPhysics& physics, const World& world) { putScalars(physics, withoutLooks(world, true)); }

QJsonObject looksOf(const World& world) {
  const QJsonArray components = bodyLooks(world, lookOf, [](QJsonObject& entry, const SampleSubComponent& sub) {
    entry[QStringLiteral("linkedToParent")] = sub.bin2parent;
  });
  const Detector& d = world.detector;
  return {{"detector", QString::fromStdString(d.name)},
          {"scintillator", QString::fromStdString(d.scintillator.name)},
          {"camera", QString::fromStdString(d.screen.name)},
          {"lens", QString::fromStdString(d.lens.name)},
          {"apertureAsFnumber", d.lens.Fnumber},
          {"heldPower", world.source.power},
          {"components", components}};
}

QJsonObject viewLooksOf(const World& world) {
  return {{"components", bodyLooks(world, [](const std::string&, const ObjectSample& o) { return viewLookOf(o); })}};
}

QJsonObject physicsOf(const World& world, Part part) { return physicsByPart(world)[std::size_t(part)]; }

bool previewDiffers(const PartPhysics& a, const PartPhysics& b) {
  const auto preview = std::size_t(Part::Preview), radiographs = std::size_t(Part::Radiographs);
  if (a[preview] != b[preview]) return true;
  const auto withoutTheRunsOwn = [](QJsonObject physics) {
    for (const char* key : kFullRunOnly) physics.remove(QLatin1String(key));
    return physics;
  };
  return withoutTheRunsOwn(a[radiographs]) != withoutTheRunsOwn(b[radiographs]);
}

std::string digestOf(const World& world, std::initializer_list<Part> parts) {
  digestTaken();
  return digestOf(physicsByPart(world), parts);
}

std::string seriesDigest(const World& world) {
  digestTaken();
  return digestOf(physicsByPart(world, true), {Part::Radiographs});
}

std::string seriesDigestOfPosesAsWritten(const World& world) {
  digestTaken();
  return digestOf(physicsByPart(world, false), {Part::Radiographs});
}

std::string beamDigest(const World& world) {
  digestTaken();
  return projectHash(beamOf(physicsByPart(world))).toStdString();
}

std::string matricesDigest(const World& world) {
  digestTaken();
  return matricesDigestOf(world);
}

std::string geometryDigest(const World& world) {
  digestTaken();
  return geometryDigestOf(world);
}

std::string reconstructionDigest(const World& world) {
  return digestOf(scalarPhysics(world), {Part::Reconstruction, Part::ReconstructionGeometry});
}

std::string monteCarloDigest(const World& world) { return digestOf(scalarPhysics(world), {Part::Scatter}); }

std::string reconstructionSettings(const World& world) {
  const PartPhysics physics = scalarPhysics(world);
  QJsonObject settings = physics[std::size_t(Part::Reconstruction)];
  const QJsonObject& geometry = physics[std::size_t(Part::ReconstructionGeometry)];
  for (auto it = geometry.begin(); it != geometry.end(); ++it) settings[it.key()] = *it;
  return QJsonDocument(settings).toJson(QJsonDocument::Compact).toStdString();
}

std::string setUpDigest(const World& world) {
  return digestOf(world, {Part::Radiographs, Part::Scatter, Part::Reconstruction, Part::ReconstructionGeometry,
                          Part::Preview});
}

SetUpDigests digestsOf(const World& world) {
  digestTaken();
  const PartPhysics placed = physicsByPart(world, true);
  SetUpDigests d;
  d.series = digestOf(placed, {Part::Radiographs});
  d.seriesAsWritten =
      placingMovesABody(world) ? digestOf(physicsByPart(world, false), {Part::Radiographs}) : d.series;
  d.beam = projectHash(beamOf(placed)).toStdString();
  d.matrices = matricesDigestOf(world);
  d.geometry = geometryDigestOf(world);
  d.reconstruction = reconstructionDigest(world);
  return d;
}

DigestHook setDigestHook(DigestHook hook) {
  const std::lock_guard<std::mutex> lock(hookMutex);
  return std::exchange(digestHook, std::move(hook));
}

}  // namespace setup
