#pragma once
// Records describe their JSON keys once, as a table of (key, member, rule), and
// read and write through it, so a key is never spelt differently on the two
// sides. A key read "always" is converted even when absent (giving 0, false or
// an empty text); a key read "if present" leaves the member alone when the
// object lacks it. A present value of the wrong JSON type converts to the same
// defaults, never an error: files written by older versions must still load.
// Such a value is noted in the reading thread's ConversionReport.

#include "common/core/Errors.h"
#include "JsonConversions.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <variant>

namespace recordjson {

enum class Rule { always, ifPresent };

template <class R>
struct Field {
  using Member = std::variant<double R::*, std::int32_t R::*, bool R::*, std::string R::*>;
  const char* key;
  Member member;
  Rule rule = Rule::ifPresent;
};

inline void convert(const QJsonValue& v, const char* key, double& member) { member = readNumber(v, key); }
inline void convert(const QJsonValue& v, const char* key, std::int32_t& member) { member = readInt32(v, key); }
inline void convert(const QJsonValue& v, const char* key, bool& member) { member = readBool(v, key); }
inline void convert(const QJsonValue& v, const char* key, std::string& member) { member = readText(v, key); }

// A JSON number kept as a float (anything else gives 0, as above). A number
// a float cannot hold is refused with std::invalid_argument "<operation>: <key>
// = <value> is beyond the range of a float (at most 3.40282e+38)": kept, it
// would turn into infinity, be saved as null and come back as 0.
inline float toFloat(const QJsonValue& v, const std::string& operation, const std::string& key) {
  const double d = readNumber(v, key);
  const float f = static_cast<float>(d);
  if (std::isinf(f) && std::isfinite(d))
    KVR_THROW(std::invalid_argument, operation + ": " + key + " = " + QString::number(d).toStdString() +
                                         " is beyond the range of a float (at most " +
                                         QString::number(std::numeric_limits<float>::max()).toStdString() + ")");
  return f;
}

inline QJsonValue toJson(double v) { return QJsonValue(v); }
inline QJsonValue toJson(std::int32_t v) { return QJsonValue(v); }
inline QJsonValue toJson(bool v) { return QJsonValue(v); }
inline QJsonValue toJson(const std::string& text) { return QJsonValue(QString::fromStdString(text)); }

template <class R, class Fields>
void readFields(const QJsonObject& json, R& record, const Fields& fields) {
  for (const Field<R>& field : fields) {
    const QJsonValue v = json.value(QLatin1String(field.key));
    if (field.rule == Rule::ifPresent && v.isUndefined()) continue;
    std::visit([&](auto member) { convert(v, field.key, record.*member); }, field.member);
  }
}

template <class R, class Fields>
void writeFields(QJsonObject& json, const R& record, const Fields& fields) {
  for (const Field<R>& field : fields) {
    std::visit([&](auto member) { json[QLatin1String(field.key)] = toJson(record.*member); }, field.member);
  }
}

}  // namespace recordjson
