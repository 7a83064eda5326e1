#include "interface/document/StateDifference.h"

#include "world/WorldKeys.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <cstring>

namespace document {

namespace {

enum class Group { Radiographs, Scatter, Reconstruction, ReconstructionGeometry, Preview, None };

// The group of a scalar key of the project file.
Group groupOf(const QString& key) {
  static const char* const kReconstruction[] = {"minTransmission", "apodizationStart", "deltaOverBeta",
                                                "doRampFilter",    "doPaganin",        "rotationAxis"};
  static const char* const kNone[] = {"autoPreview", "saveImageComponentsSeparately", "monteCarlo.NdrawnPhotons",
                                      "monteCarlo.savePhaseSpace", "detectorName"};
  const std::string k = key.toStdString();
  for (const char* name : kNone)
    if (k == name) return Group::None;
  for (const char* name : kReconstruction)
    if (k == name) return Group::Reconstruction;
  if (k == "previewAngle") return Group::Preview;
  if (k == "autoGeomConfig" || k.rfind("volume", 0) == 0 || k.rfind("voxel", 0) == 0)
    return Group::ReconstructionGeometry;
  if (k == "scatterSimulationEnabled" || k.rfind("monteCarlo.", 0) == 0) return Group::Scatter;
  return Group::Radiographs;
}

void mark(StateDifference& d, Group group) {
  switch (group) {
    case Group::Radiographs:
      d.radiographs = true;
      break;
    case Group::Scatter:
      d.scatter = true;
      break;
    case Group::Reconstruction:
      d.reconstruction = true;
      break;
    case Group::ReconstructionGeometry:
      d.reconstructionGeometry = true;
      break;
    case Group::Preview:
      d.preview = true;
      break;
    case Group::None:
      break;
  }
}

// A record's JSON without what only shows it: names and colours.
QJsonValue withoutLook(const QJsonValue& value) {
  if (value.isArray()) {
    QJsonArray out;
    for (const QJsonValue& v : value.toArray()) out.append(withoutLook(v));
    return out;
  }
  if (!value.isObject()) return value;
  QJsonObject out;
  const QJsonObject in = value.toObject();
  for (auto it = in.begin(); it != in.end(); ++it)
    if (it.key() != QLatin1String("name") && it.key() != QLatin1String("color")) out[it.key()] = withoutLook(*it);
  return out;
}

template <class Record>
QJsonObject json(const Record& record) {
  QJsonObject o;
  record.write(o);
  return o;
}

// The detector chain as the images see it: the catalogue names of the
// assembly and of its pieces only say what the user called them.
Detector unnamed(Detector d) {
  d.name.clear();
  d.scintillator.name.clear();
  d.screen.name.clear();
  d.lens.name.clear();
  return d;
}

bool sameNames(const Detector& a, const Detector& b) {
  return a.name == b.name && a.scintillator.name == b.scintillator.name && a.screen.name == b.screen.name &&
         a.lens.name == b.lens.name;
}

bool sameLook(const ObjectSample& a, const ObjectSample& b) {
  return a.color == b.color && a.displayMode == b.displayMode && a.visible == b.visible;
}

void compareSample(const World& a, const World& b, StateDifference& d) {
  if (a.sampleComponents.size() != b.sampleComponents.size()) {
    d.radiographs = true;
    return;
  }
  for (std::size_t i = 0; i < a.sampleComponents.size(); ++i) {
    const SampleComponent& ca = a.sampleComponents[i];
    const SampleComponent& cb = b.sampleComponents[i];
    if (withoutLook(json(ca)) != withoutLook(json(cb))) d.radiographs = true;
    if (ca.name != cb.name || !sameLook(ca.objectSample, cb.objectSample)) d.look = true;
    if (ca.sampleSubComponents.size() != cb.sampleSubComponents.size()) continue;
    for (std::size_t j = 0; j < ca.sampleSubComponents.size(); ++j) {
      const SampleSubComponent& sa = ca.sampleSubComponents[j];
      const SampleSubComponent& sb = cb.sampleSubComponents[j];
      if (sa.name != sb.name || !sameLook(sa.objectSample, sb.objectSample)) d.look = true;
    }
  }
}

}  // namespace

StateDifference differenceBetween(const World& a, const World& b) {
  StateDifference d;
  QJsonObject sa, sb;
  worldkeys::writeScalars(sa, a);
  worldkeys::writeScalars(sb, b);
  for (auto it = sa.begin(); it != sa.end(); ++it)
    if (sb.value(it.key()) != *it) mark(d, groupOf(it.key()));
  if (a.angularSubsampling != b.angularSubsampling) d.scatter = true;
  if (a.renderMode != b.renderMode || !(unnamed(a.detector) == unnamed(b.detector)) ||
      json(a.source) != json(b.source))
    d.radiographs = true;
  if (!sameNames(a.detector, b.detector)) d.look = true;
  if (a.filters.size() != b.filters.size()) {
    d.radiographs = true;
  } else {
    for (std::size_t i = 0; i < a.filters.size(); ++i)
      if (json(a.filters[i]) != json(b.filters[i])) d.radiographs = true;
  }
  compareSample(a, b, d);
  return d;
}

}  // namespace document
