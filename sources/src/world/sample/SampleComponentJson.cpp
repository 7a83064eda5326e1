// Project-file objects of sample components and sub-components. Older files
// call sub-components "holes" and their shape code "holeType"; those keys are
// read, never written.

#include "SampleComponent.h"

#include "common/core/Errors.h"
#include "world/records/JsonConversions.h"

#include <QJsonArray>

namespace {

using namespace recordjson;

// The name is stored before the body is read, so a body that throws leaves the new name in place.
void readBody(const QJsonObject& json, std::string& name, ObjectSample& body) {
  name = readText(json.value(QLatin1String("name")), "name");
  readNested(json.value(QLatin1String("objectSample")), "objectSample",
             [&body](const QJsonObject& object) { return body.read(object); });
}

void writeBody(QJsonObject& json, const std::string& name, const ObjectSample& body) {
  json[QLatin1String("name")] = QString::fromStdString(name);
  // Qt stores the object by value, so it has to be filled before it is put under its key.
  QJsonObject object;
  body.write(object);
  json[QLatin1String("objectSample")] = object;
}

}  // namespace

bool SampleSubComponent::read(const QJsonObject& json) {
  readBody(json, name, objectSample);
  // The older key wins when both are present: holeType 1 beside sampleSubComponentType 3 reads as
  // 1. With neither key the code becomes 0, not the member's default.
  const char* typeKey = json.contains(QLatin1String("holeType")) ? "holeType" : "sampleSubComponentType";
  sampleSubComponentType = readInt32(json.value(QLatin1String(typeKey)), typeKey);
  // A missing key reads as false, although a newly made sub-component starts out bound.
  bin2parent = readBool(json.value(QLatin1String("bin2parent")), "bin2parent");
  return true;
}

void SampleSubComponent::write(QJsonObject& json) const {
  writeBody(json, name, objectSample);
  json[QLatin1String("sampleSubComponentType")] = sampleSubComponentType;
  json[QLatin1String("bin2parent")] = bin2parent;
}

bool SampleComponent::read(const QJsonObject& json) {
  readBody(json, name, objectSample);
  // Unlike the sub-component's code, this one keeps its present value when the key is absent.
  if (json.contains(QLatin1String("sampleComponentType")))
    sampleComponentType = readInt32(json.value(QLatin1String("sampleComponentType")), "sampleComponentType");
  // An older list takes precedence here too; the newer one is then ignored, not merged.
  const char* listKey = json.contains(QLatin1String("holes")) ? "holes" : "sampleSubComponents";
  const QJsonArray list = readArray(json.value(QLatin1String(listKey)), listKey);
  // The former list goes only once the body has been read, so a body that throws leaves the old
  // sub-components in place.
  sampleSubComponents.clear();
  for (int i = 0; i < list.size(); ++i) {
    // A failure passes on as it is: its thrower has logged it with its stack.
    SampleSubComponent sub;
    readNested(list.at(i), elementKey(listKey, i), [&sub](const QJsonObject& object) { return sub.read(object); });
    // Added after a complete read: if element 1 throws, element 0 stays in the list and element 1
    // does not enter it.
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
