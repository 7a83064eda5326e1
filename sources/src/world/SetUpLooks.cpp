#include "world/SetUpLooks.h"

#include "world/World.h"
#include "world/WorldFile.h"
#include "world/WorldKeys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <deque>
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

bool sameJson(const QJsonObject& a, const QJsonObject& b);

// Arrays and objects are compared after every plain value and every size of
// theirs: two set-ups that differ mostly differ there, and a table of a
// million samples is then never walked to tell them apart.
bool sameJson(const QJsonValue& a, const QJsonValue& b) {
  if (a.type() != b.type()) return false;
  if (a.isObject()) return sameJson(a.toObject(), b.toObject());
  return a == b;
}

bool sameJson(const QJsonObject& a, const QJsonObject& b) {
  if (a.size() != b.size()) return false;
  std::vector<std::pair<QJsonValue, QJsonValue>> later;
  for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
    if (i.key() != j.key()) return false;
    const QJsonValue x = i.value(), y = j.value();
    const bool deep = x.isArray() || x.isObject();
    if (!deep && x != y) return false;
    if (deep && (x.type() != y.type() || (x.isArray() && x.toArray().size() != y.toArray().size()))) return false;
    if (deep) later.emplace_back(x, y);
  }
  return std::all_of(later.begin(), later.end(), [](const auto& pair) { return sameJson(pair.first, pair.second); });
}

// The series and beam digests taken lately, by the object they were taken
// of. A set-up with a table of a million samples takes a quarter of a second
// to digest, and the window asks after the same one at every change: it
// asks for digests taken before, off its thread (known), never taking one
// itself.
class TakenDigests {
public:
  // A digest found is moved to the front: the set-up shown is asked after
  // at every change and stays kept, whatever else was digested meanwhile.
  std::optional<std::string> known(const QJsonObject& object) {
    std::deque<EntryPtr> entries;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      entries = entries_;  // shares the objects: compared without the lock
    }
    for (const EntryPtr& e : entries)
      if (sameJson(e->object, object)) {
        keepFirst(e);
        return e->digest;
      }
    return std::nullopt;
  }

  std::string take(const QJsonObject& object) {
    if (std::optional<std::string> digest = known(object)) return *digest;
    auto entry = std::make_shared<const Entry>(Entry{object, projectHash(object).toStdString()});
    keepFirst(entry);
    return entry->digest;
  }

private:
  // A few set-ups: the one shown and its beam, as placed and as written, and
  // a state of the history or two.
  static constexpr std::size_t kKept = 8;
  struct Entry {
    QJsonObject object;
    std::string digest;
  };
  using EntryPtr = std::shared_ptr<const Entry>;

  void keepFirst(const EntryPtr& entry) {
    const std::lock_guard<std::mutex> lock(mutex_);
    entries_.erase(std::remove(entries_.begin(), entries_.end(), entry), entries_.end());
    entries_.push_front(entry);
    if (entries_.size() > kKept) entries_.pop_back();
  }

  std::mutex mutex_;
  std::deque<EntryPtr> entries_;
};

TakenDigests& takenDigests() {
  static TakenDigests digests;
  return digests;
}

QJsonObject partsOf(const PartPhysics& physics, std::initializer_list<Part> parts) {
  QJsonObject all;
  for (const Part part : parts) all[QString::number(int(part))] = physics[std::size_t(part)];
  return all;
}

std::string digestOf(const PartPhysics& physics, std::initializer_list<Part> parts) {
  return projectHash(partsOf(physics, parts)).toStdString();
}

QJsonObject seriesPhysics(const World& world, bool roundPoses) {
  return partsOf(physicsByPart(world, roundPoses), {Part::Radiographs});
}

QJsonObject beamOf(const World& world) {
  QJsonObject physics = physicsOf(world, Part::Radiographs);
  physics.remove(QStringLiteral("sampleComponents"));
  return physics;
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
  return digestOf(physicsByPart(world), parts);
}

std::string seriesDigest(const World& world) { return takenDigests().take(seriesPhysics(world, true)); }

std::string reconstructionDigest(const World& world) {
  return digestOf(world, {Part::Reconstruction, Part::ReconstructionGeometry});
}

std::string reconstructionSettings(const World& world) {
  const PartPhysics physics = physicsByPart(world);
  QJsonObject settings = physics[std::size_t(Part::Reconstruction)];
  const QJsonObject& geometry = physics[std::size_t(Part::ReconstructionGeometry)];
  for (auto it = geometry.begin(); it != geometry.end(); ++it) settings[it.key()] = *it;
  return QJsonDocument(settings).toJson(QJsonDocument::Compact).toStdString();
}

std::string seriesDigestOfPosesAsWritten(const World& world) {
  return takenDigests().take(seriesPhysics(world, false));
}

std::string beamDigest(const World& world) { return takenDigests().take(beamOf(world)); }

std::optional<std::string> knownSeriesDigest(const World& world) {
  return takenDigests().known(seriesPhysics(world, true));
}

std::optional<std::string> knownSeriesDigestOfPosesAsWritten(const World& world) {
  return takenDigests().known(seriesPhysics(world, false));
}

std::optional<std::string> knownBeamDigest(const World& world) { return takenDigests().known(beamOf(world)); }

std::string setUpDigest(const World& world) {
  return digestOf(world, {Part::Radiographs, Part::Scatter, Part::Reconstruction, Part::ReconstructionGeometry,
                          Part::Preview});
}

}  // namespace setup
