// A project file may hold a value of megabytes where a name belongs (a file
// pasted into a field, a script gone wrong). Whatever the program says about
// it, in its log or in a message, quotes at most about a hundred characters of
// it. Every value of the bundled example is made long in turn, and the project
// is read, checked and previewed as both programs do; a door added later that
// quotes a value whole fails here.

#include "SmallProject_test.h"

#include "common/core/Log.h"
#include "renderer/Renderer.h"
#include "runs/RunChecks.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = boost::filesystem;

constexpr char kMark = 'Q';
constexpr int kLongValue = 5000;
// What a quote may keep of the value, with a little room: "about 100".
constexpr std::size_t kMostQuoted = 110;

const fs::path kExample = fs::path(PELORIX_RESOURCES_DIR) / "examples" / "water_sphere_cone";

QJsonObject exampleProject() {
  QFile file(QString::fromStdString((kExample / "water_sphere_cone.vexa").string()));
  if (!file.open(QIODevice::ReadOnly)) return {};
  QJsonObject project = QJsonDocument::fromJson(file.readAll()).object();
  // Read as it stands: no hash to check.
  project.remove("hash");
  return project;
}

// The way to one value: keys of objects and indexes of arrays.
using Way = std::vector<QJsonValue>;

std::string wayText(const Way& way) {
  std::string text;
  for (const QJsonValue& step : way)
    text += step.isString() ? (text.empty() ? "" : ".") + step.toString().toStdString()
                            : "[" + std::to_string(step.toInt()) + "]";
  return text;
}

void collectWays(const QJsonValue& value, Way& way, std::vector<Way>& ways) {
  const auto down = [&](const QJsonValue& step, const QJsonValue& inner) {
    way.push_back(step);
    collectWays(inner, way, ways);
    way.pop_back();
  };
  if (value.isObject()) {
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) down(it.key(), it.value());
  } else if (value.isArray()) {
    const QJsonArray array = value.toArray();
    for (int i = 0; i < array.size(); ++i) down(i, array[i]);
  } else {
    ways.push_back(way);
  }
}

QJsonValue replaced(const QJsonValue& value, const Way& way, std::size_t at, const QJsonValue& by) {
  if (at == way.size()) return by;
  if (value.isObject()) {
    QJsonObject object = value.toObject();
    const QString key = way[at].toString();
    object[key] = replaced(object[key], way, at + 1, by);
    return object;
  }
  QJsonArray array = value.toArray();
  const int index = way[at].toInt();
  array[index] = replaced(array[index], way, at + 1, by);
  return array;
}

// A value of the project made long, with the settings under which the
// program reads it (a spectrum file is named only by a tabulated source).
struct LongValue {
  std::string name;
  std::function<void(QJsonObject&)> make;
};

void PrintTo(const LongValue& value, std::ostream* os) { *os << value.name; }

QJsonObject withLong(QJsonObject project, const Way& way) {
  return replaced(project, way, 0, QString(kLongValue, kMark)).toObject();
}

std::vector<LongValue> longValues() {
  std::vector<LongValue> values;
  std::vector<Way> ways;
  Way way;
  collectWays(exampleProject(), way, ways);
  for (const Way& w : ways) values.push_back({wayText(w), [w](QJsonObject& p) { p = withLong(p, w); }});
  const auto under = [](const char* record, const char* key, const QJsonValue& setting, const char* value) {
    return [=](QJsonObject& p) {
      QJsonObject inner = p[record].toObject();
      inner[key] = setting;
      inner[value] = QString(kLongValue, kMark);
      p[record] = inner;
    };
  };
  values.push_back({"source.name of a tabulated spectrum", under("source", "type", 0, "name")});
  values.push_back({"mtf.filename of a tabulated MTF", under("mtf", "model", 3, "filename")});
  values.push_back({"sample mesh in a long folder", [](QJsonObject& p) {
                      const Way mesh{"sampleComponents", 0, "objectSample", "filenames", 0};
                      p = replaced(p, mesh, 0, "/" + QString(kLongValue, kMark) + "/sphere.stl").toObject();
                    }});
  return values;
}

std::size_t longestQuote(const std::string& text) {
  std::size_t longest = 0, run = 0;
  for (const char c : text) {
    run = c == kMark ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

// Everything the program said while reading, checking and previewing the project.
class Said {
public:
  void add(const std::string& text) { texts_.push_back(text); }
  void add(const std::map<std::string, std::string>& messages) {
    for (const auto& entry : messages) add(entry.second);
  }
  void addLog(const kvr::log::CaptureSink& log) {
    for (const auto& record : log.records()) add(record.message);
  }
  // The first text that quotes more than kMostQuoted characters of the value.
  const std::string* quotingTooMuch() const {
    for (const std::string& text : texts_)
      if (longestQuote(text) > kMostQuoted) return &text;
    return nullptr;
  }

private:
  std::vector<std::string> texts_;
};

void readCheckAndPreview(const std::string& projectFile, const fs::path& folder, Said& said) {
  MeshManager::getInstance().reset(folder / "data", fs::path(PELORIX_RESOURCES_DIR) / "meshes");
  World world;
  world.setPaths(PELORIX_RESOURCES_DIR, folder.string());
  world.readProjectFile(projectFile);
  world.projectLoaded = true;
  const std::map<std::string, std::string> errors = runs::setupErrors(world);
  said.add(errors);
  said.add(runs::setupWarnings(world));
  if (!errors.empty()) return;
  // One small image: what the renderer logs of the set-up, not its physics.
  world.width = world.height = 8;
  world.n = 1;
  world.components = 1;
  Renderer renderer(world);
  renderer.render((folder / "preview_").string());
}

class ProjectValueQuotes : public ::testing::TestWithParam<LongValue> {
protected:
  static void SetUpTestSuite() {
    if (!PeriodicTable::getInstance(false).isLoaded()) PeriodicTable::getInstance(false).load(PELORIX_RESOURCES_DIR);
  }
};

TEST_P(ProjectValueQuotes, AreQuotedAHundredCharactersAtMost) {
  const kvr::test::TempDir dir;
  fs::create_directories(dir.path() / "data");
  for (const char* mesh : {"sphere_d1mm.stl", "cylinder_1mm.stl"})
    fs::copy_file(kExample / "data" / mesh, dir.path() / "data" / mesh);
  QJsonObject project = exampleProject();
  ASSERT_FALSE(project.isEmpty());
  GetParam().make(project);
  const std::string projectFile = dir.file("long.vexa");
  QFile file(QString::fromStdString(projectFile));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QJsonDocument(project).toJson());
  file.close();

  Said said;
  {
    // Debug lines too: the stack traces of errors carry their messages.
    const kvr::log::ScopedLevel everything(kvr::log::Severity::trace);
    const kvr::log::CaptureSink log;
    try {
      readCheckAndPreview(projectFile, dir.path(), said);
    } catch (const std::exception& e) {
      said.add(e.what());
    }
    said.addLog(log);
  }
  if (const std::string* text = said.quotingTooMuch())
    ADD_FAILURE() << "quotes " << longestQuote(*text) << " characters of the value: " << text->substr(0, 300);
}

INSTANTIATE_TEST_SUITE_P(EveryValueOfTheExample, ProjectValueQuotes, ::testing::ValuesIn(longValues()),
                         [](const auto& info) {
                           std::string name = std::to_string(info.index) + "_";
                           for (const char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

}  // namespace
