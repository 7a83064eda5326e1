/*
 * Reads and writes a filter through one table that pairs JSON keys with members; reading reports
 * true whatever the object holds.
 */
#include "Filter.h"

#include "RecordJson.h"

using namespace recordjson;

namespace {

const Field<Filter> kFields[] = {
    {"name", &Filter::name, Rule::always},
    {"length", &Filter::length, Rule::always},
    {"density", &Filter::density, Rule::always},
};

}  // namespace

bool Filter::read(const QJsonObject& json) {
  readFields(json, *this, kFields);
  return true;
}

void Filter::write(QJsonObject& json) const { writeFields(json, *this, kFields); }
