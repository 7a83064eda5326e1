// Project-file objects of sample components and sub-components. Older files
// call sub-components "holes" and their shape code "holeType"; those keys are
// read, never written.

#include "SampleComponent.h"

#include "common/core/Errors.h"

#include <QJsonArray>

namespace {

void readBody(const QJsonObject& json, std::string& name, ObjectSample& body) {
  name = json.value(QLatin1String("name")).toString().toStdString();
  body.read(json.value(QLatin1String("objectSample")).toObject());
}

void writeBody(QJsonObject& json, const std::string& name, const ObjectSample& body) {
  json[QLatin1String("name")] = QString::fromStdString(name);
  QJsonObject object;
  body.write(object);
  json[QLatin1String("objectSample")] = object;
}

}  // namespace

bool SampleSubComponent::read(const QJsonObject& json) {
  readBody(json, name, objectSample);
  const char* typeKey = json.contains(QLatin1String("holeType")) ? "holeType" : "sampleSubComponentType";
  sampleSubComponentType = json.value(QLatin1String(typeKey)).toInt(0);
  bin2parent = json.value(QLatin1String("bin2parent")).toBool(false);
  return true;
}

void SampleSubComponent::write(QJsonObject& json) const {
  writeBody(json, name, objectSample);
  json[QLatin1String("sampleSubComponentType")] = sampleSubComponentType;
  json[QLatin1String("bin2parent")] = bin2parent;
}

bool SampleComponent::read(const QJsonObject& json) {
  readBody(json, name, objectSample);
  if (json.contains(QLatin1String("sampleComponentType")))
    sampleComponentType = json.value(QLatin1String("sampleComponentType")).toInt(0);
  const char* listKey = json.contains(QLatin1String("holes")) ? "holes" : "sampleSubComponents";
  const QJsonArray list = json.value(QLatin1String(listKey)).toArray();
  sampleSubComponents.clear();
  for (const QJsonValue& element : list) {
    // A failure passes on as it is: its thrower has logged it with its stack.
    SampleSubComponent sub;
    sub.read(element.toObject());
    sampleSubComponents.push_back(std::move(sub));
  }
  return true;
}

void SampleComponent::write(QJsonObject& json) const {
  writeBody(json, name, objectSample);
  json[QLatin1String("sampleComponentType")] = sampleComponentType;
  QJsonArray list;
  for (const SampleSubComponent& sub : sampleSubComponents) {
    QJsonObject object;
    sub.write(object);
    list.append(object);
  }
  json[QLatin1String("sampleSubComponents")] = list;
}
