#include "Detector.h"

#include "RecordJson.h"

using namespace recordjson;

namespace {

const Field<Detector> kFields[] = {
    {"name", &Detector::name, Rule::always},
    {"pos_x", &Detector::pos_x},
    {"pos_y", &Detector::pos_y},
    {"thickness", &Detector::thickness, Rule::always},
};

template <class Record>
QJsonObject objectOf(const Record& record) {
  QJsonObject object;
  record.write(object);
  return object;
}

}  // namespace

// Every piece reader runs even when its object is absent (it then keeps its
// values); the MTF comes last because only its reader can throw.
bool Detector::read(const QJsonObject& json) {
  readFields(json, *this, kFields);
  bool ok = scintillator.read(json.value("scintillator").toObject());
  ok = lens.read(json.value("lens").toObject()) && ok;
  ok = screen.read(json.value("screen").toObject()) && ok;
  ok = mtf.read(json.value("mtf").toObject()) && ok;
  return ok;
}

void Detector::write(QJsonObject& json) const {
  writeFields(json, *this, kFields);
  json["scintillator"] = objectOf(scintillator);
  json["lens"] = objectOf(lens);
  json["screen"] = objectOf(screen);
  json["mtf"] = objectOf(mtf);
}

bool Detector::operator==(const Detector& other) const {
  return name == other.name && scintillator == other.scintillator && thickness == other.thickness &&
         lens == other.lens && screen == other.screen && mtf == other.mtf;
}
