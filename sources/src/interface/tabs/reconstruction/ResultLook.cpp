/*
 * Works out at which pixel size a reconstructed result is drawn and which sentence tells how its
 * settings differ from those of the pages. A record is first read into RecordedSettings, then
 * resultLook compares that with the World it is given. Settings kept by name are compared key by
 * key as JSON; failing those, a digest tells only whether they are the same; failing both, the
 * pages' voxel size is taken and the sentence calls it assumed. The helpers keep no state between
 * calls.
 */
#include "interface/tabs/reconstruction/ResultLook.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <cmath>
#include <exception>
#include <optional>
#include <set>

#include "common/image/MadeFrom.h"
#include "interface/widgets/StatusFields.h"
#include "runs/ProjectionSeries.h"
#include "world/SetUpLooks.h"
#include "world/World.h"

namespace {

enum class Shown { Percent, Number, Switch, SwitchOff };

// The settings as the reconstruction page names and shows them, in its order.
struct Single {
  const char* key;
  const char* name;
  Shown shown;
};
// QT_TRANSLATE_NOOP only marks the names for the catalogue; differences translates them when it
// builds the sentence, so the context here must stay the one ResultLookWords declares.
constexpr Single kSingles[] = {
    {"minTransmission", QT_TRANSLATE_NOOP("ResultLook", "Min transmission"), Shown::Percent},
    {"doRampFilter", QT_TRANSLATE_NOOP("ResultLook", "Ramp filter"), Shown::Switch},
    {"apodizationStart", QT_TRANSLATE_NOOP("ResultLook", "Ramp apodization"), Shown::Percent},
    {"doPaganin", QT_TRANSLATE_NOOP("ResultLook", "Phase retrieval"), Shown::Switch},
    {"deltaOverBeta", QT_TRANSLATE_NOOP("ResultLook", "Delta / beta"), Shown::Number},
    // The page's box says "manual": on when the geometry is not automatic.
    {"autoGeomConfig", QT_TRANSLATE_NOOP("ResultLook", "Manual geometry setup"), Shown::SwitchOff},
    {"rotationAxis", QT_TRANSLATE_NOOP("ResultLook", "Axis"), Shown::Number},
};

// The settings of three axes, shown together as "x x y x z".
struct Triple {
  const char* prefix;
  const char* name;
  const char* unit;
  // Factor from the stored unit to the shown one: 50e-6 m times 1e6 reads as 50 µm.
  double scale;
};
constexpr Triple kTriples[] = {
    {"voxelSize_", QT_TRANSLATE_NOOP("ResultLook", "Voxel size"), "µm", 1e6},
    {"volumeSize_", QT_TRANSLATE_NOOP("ResultLook", "ROI"), "voxels", 1.0},
    {"volumePos_", QT_TRANSLATE_NOOP("ResultLook", "Offset"), "voxels", 1.0},
};
constexpr const char* kAxes[] = {"x", "y", "z"};

// Empty, malformed or non-object text gives nullopt, so resultLook treats unreadable settings like
// absent ones.
std::optional<QJsonObject> parsed(const std::string& text) {
  if (text.empty()) return std::nullopt;
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text));
  if (!document.isObject()) return std::nullopt;
  return document.object();
}

QString number(const QJsonValue& value, double scale, int digits) {
  return value.isDouble() ? QString::number(value.toDouble() * scale, 'g', digits) : ResultLookWords::tr("none");
}

// The value then and now in as few digits as tell them apart (a float's
// nine at most): 60 % against 50 %, not 60.0000024 %.
template <class Show>
std::pair<QString, QString> apart(const Show& show) {
  // Equal texts ask for one more digit: 0.50001 against 0.50002 as percent is 50 and 50 at four
  // digits, then 50.001 and 50.002 at five.
  for (int digits = 4; digits < 9; ++digits) {
    auto both = std::make_pair(show(true, digits), show(false, digits));
    if (both.first != both.second) return both;
  }
  return {show(true, 9), show(false, 9)};
}

QString difference(const QString& name, const std::pair<QString, QString>& values) {
  // One arg call fills the three places in a single pass, so a % sign inside a value is not taken
  // for a place marker.
  return ResultLookWords::tr("%1 %2 (shown: %3)").arg(name, values.first, values.second);
}

QString singleText(const QJsonValue& value, Shown shown, int digits) {
  switch (shown) {
    case Shown::Percent:
      return number(value, 100.0, digits) + " %";
    case Shown::Number:
      return number(value, 1.0, digits);
    case Shown::Switch:
      return value.toBool() ? ResultLookWords::tr("on") : ResultLookWords::tr("off");
    case Shown::SwitchOff:
      return value.toBool() ? ResultLookWords::tr("off") : ResultLookWords::tr("on");
  }
  return QString();
}

QString tripleText(const QJsonObject& settings, const Triple& t, int digits) {
  QStringList values;
  for (const char* axis : kAxes) values << number(settings.value(QString(t.prefix) + axis), t.scale, digits);
  return values.join(" x ") + " " + t.unit;
}

// The settings that differ, named as the page names them; a key the page
// does not show (a later version's) by its own name.
QStringList differences(const QJsonObject& then, const QJsonObject& now) {
  QStringList out;
  // Takes the keys of both tables, equal or not, so that the last pass reports only keys the
  // tables do not know.
  std::set<QString> named;
  for (const Single& s : kSingles) {
    named.insert(s.key);
    if (then.value(s.key) == now.value(s.key)) continue;
    out << difference(ResultLookWords::tr(s.name), apart([&](bool old, int digits) {
                        return singleText((old ? then : now).value(s.key), s.shown, digits);
                      }));
  }
  for (const Triple& t : kTriples) {
    bool same = true;
    for (const char* axis : kAxes) {
      const QString key = QString(t.prefix) + axis;
      named.insert(key);
      same = same && then.value(key) == now.value(key);
    }
    if (same) continue;
    out << difference(ResultLookWords::tr(t.name),
                      apart([&](bool old, int digits) { return tripleText(old ? then : now, t, digits); }));
  }
  // A set, since a key present on both sides is met twice but must be named once; it also fixes
  // their order in the sentence.
  std::set<QString> others;
  for (const QJsonObject* settings : {&then, &now})
    for (const QString& key : settings->keys())
      if (!named.count(key) && then.value(key) != now.value(key)) others.insert(key);
  for (const QString& key : others) {
    const auto value = [&](const QJsonObject& o) {
      if (!o.contains(key)) return ResultLookWords::tr("none");
      // QJsonDocument writes only arrays and objects, so the value is wrapped in an array and the
      // brackets are cut off again: [2] gives 2.
      const QByteArray array = QJsonDocument(QJsonArray{o.value(key)}).toJson(QJsonDocument::Compact);
      return QString::fromUtf8(array.mid(1, array.size() - 2));
    };
    out << difference(key, {value(then), value(now)});
  }
  return out;
}

// Nothing tells the voxel size a result was made with (a volume of an
// earlier version, one copied in without its record): the scale shown is the
// pages', and the label says so.
QString assumedScale(const World& pages) {
  return ResultLookWords::tr("No record tells the voxel size it was made with: its scale is assumed from the "
                             "pages (%1 x %2 %3).")
      .arg(statusfields::figureNumber(double(pages.voxelSize_x) * 1e6, 'g', 4),
           statusfields::figureNumber(double(pages.voxelSize_y) * 1e6, 'g', 4), QStringLiteral("µm"));
}

// Refuses a missing or non-numeric value, zero and negative sizes, so that none of them replaces
// the pages' size on the axes.
bool usableSize(const QJsonValue& value) {
  const double size = value.toDouble(-1.0);
  return value.isDouble() && size > 0.0 && std::isfinite(size);
}

}  // namespace

RecordedSettings recordedSettings(const std::string& resultFile) {
  try {
    const std::optional<kvr::MadeFrom> record = kvr::readRecord(kvr::recordPathOf(resultFile));
    if (!record) return {{}, {}, true};
    return {record->settingValue(runs::kReconstructionSetting).value_or(std::string()),
            record->settingValue(runs::kReconstructionSettingsByName).value_or(std::string()), true};
  } catch (const std::exception&) {
    // Even a failed read counts as looked for: resultLook then says that the scale is assumed,
    // where a default-made RecordedSettings leaves it silent.
    return {{}, {}, true};
  }
}

ResultLook resultLook(const RecordedSettings& recorded, const World& pages) {
  ResultLook look{double(pages.voxelSize_x), double(pages.voxelSize_y), QString()};
  const std::optional<QJsonObject> then = parsed(recorded.byName);
  if (!then) {
    // Without names there are three cases: a digest unlike the pages' means other settings, an
    // equal one means the pages' voxel size is the right one and nothing is said, and an empty
    // one, once looked for, means the scale is a guess.
    if (!recorded.digest.empty() && recorded.digest != setup::reconstructionDigest(pages))
      look.otherSettings = ResultLookWords::tr(
          "Made with other settings than the pages show, which its record does not name: "
          "the axes take the voxel size shown.");
    else if (recorded.lookedFor && recorded.digest.empty())
      look.otherSettings = assumedScale(pages);
    return look;
  }
  // Both sizes must be usable or neither is taken, so the two axes do not mix a recorded size with
  // one from the pages.
  const bool sized = usableSize(then->value("voxelSize_x")) && usableSize(then->value("voxelSize_y"));
  if (sized) {
    look.pixelSizeX = then->value("voxelSize_x").toDouble();
    look.pixelSizeY = then->value("voxelSize_y").toDouble();
  }
  // The second dereference relies on reconstructionSettings giving the text of a JSON object.
  // Values are compared exactly, so even a difference in a late digit is named.
  const QStringList differ = differences(*then, *parsed(setup::reconstructionSettings(pages)));
  if (!differ.isEmpty())
    look.otherSettings =
        ResultLookWords::tr("Made with other settings than the pages show: %1.").arg(differ.join("; "));
  else if (!sized)
    look.otherSettings = assumedScale(pages);
  return look;
}
