/*
 * Feeds small JSON objects to ObjectSample::read and compares the fields left behind, then checks
 * what write puts out. Cases that name no file run on a bare object. Those that name meshes run in
 * the MeshFolders fixture, where STL files are written to the data folder, the built-in folder or
 * another place before read looks them up. Meshes go through a registry that objects share, so
 * these cases check what is registered as well as what the object holds.
 */
#include "ObjectSample.h"

#include "common/core/Log.h"
#include "SampleFixture_test.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using sample::test::MeshFolders;

QJsonObject parse(const char* text) { return QJsonDocument::fromJson(text).object(); }

QJsonObject withFiles(std::initializer_list<const char*> names) {
  QJsonArray files;
  for (const char* name : names) files.append(QString(name));
  QJsonObject json;
  json["filenames"] = files;
  return json;
}

TEST(ObjectJson, EmptyObjectClearsColourAndDensityAndKeepsThePose) {
  ObjectSample object;
  object.translation = glm::dvec3(1, 2, 3);
  object.rotation = glm::dvec3(0.1, 0.2, 0.3);
  // The clamp in readPose runs even when the JSON has no scale key, so the preset -1 and 0 turn
  // into the default while 5 stays.
  object.scale = glm::dvec3(-1.0, 0.0, 5.0);
  object.density = 7.0;
  EXPECT_TRUE(object.read(QJsonObject()));
  EXPECT_TRUE(object.meshes.empty());
  // The constructor draws a random colour, so zeros here come from read: each entry missing from
  // "color" is set to 0.
  EXPECT_EQ(object.color, glm::vec4(0.0f));
  EXPECT_EQ(object.density, 0.0);
  EXPECT_EQ(object.material, nullptr);
  EXPECT_EQ(object.translation, glm::dvec3(1, 2, 3));
  EXPECT_EQ(object.rotation, glm::dvec3(0.1, 0.2, 0.3));
  // The long literal is 0.001 rounded to float and widened to double. The comparison is exact, so
  // a plain 0.001 would not match.
  EXPECT_EQ(object.scale, glm::dvec3(0.0010000000474974513, 0.0010000000474974513, 5.0));
}

struct ScaleCase {
  const char* json;
  glm::dvec3 expected;
};

class ObjectJsonScale : public ::testing::TestWithParam<ScaleCase> {};

// readPose takes "scaling" first, lets a three-entry "scale" override it, and only then replaces
// entries that are not positive.
TEST_P(ObjectJsonScale, LegacyScalingThenFullTripleThenPositiveClamp) {
  ObjectSample object;
  // Three distinct values that no row gives as input, so a kept scale can be told from an
  // overwritten one.
  object.scale = glm::dvec3(4.0, 5.0, 6.0);
  object.read(parse(GetParam().json));
  EXPECT_EQ(object.scale, GetParam().expected) << GetParam().json;
}

constexpr double mm = ObjectSample::defaultScale;
// In the last row "scaling" sets all three entries to -1, the two-entry "scale" is refused, and
// the clamp then turns each -1 into the default. In the row before it nothing is taken, so 4, 5, 6
// remain.
INSTANTIATE_TEST_SUITE_P(Keys, ObjectJsonScale,
                         ::testing::Values(ScaleCase{R"({"scaling": 2})", glm::dvec3(2.0)},
                                           ScaleCase{R"({"scaling": 2, "scale": [1, 1, 1]})", glm::dvec3(1.0)},
                                           ScaleCase{R"({"scale": [1, 0, -3]})", glm::dvec3(1.0, mm, mm)},
                                           ScaleCase{R"({"scale": [1, 2]})", glm::dvec3(4.0, 5.0, 6.0)},
                                           ScaleCase{R"({"scaling": -1, "scale": [1, 2]})", glm::dvec3(mm)}));

// Short lists are treated in two ways: a short colour is filled up with zeros, while a short
// translation is refused whole and the former value stays.
TEST(ObjectJson, NegativeDensityAndShortColourReadAsZeros) {
  ObjectSample object;
  object.read(parse(R"({"density": -5, "color": [1, 0], "translation": [1, 2], "rotation": [0, 0, 1]})"));
  EXPECT_EQ(object.density, 0.0);
  EXPECT_EQ(object.color, glm::vec4(1.0f, 0.0f, 0.0f, 0.0f));
  EXPECT_EQ(object.translation, glm::dvec3(0.0));
  EXPECT_EQ(object.rotation, glm::dvec3(0.0, 0.0, 1.0));
}

TEST(ObjectJson, WriteGivesModernKeysAndNoMaterialWithoutOne) {
  ObjectSample object;
  object.density = 2.5;
  object.color = glm::vec4(0.25f, 0.5f, 0.75f, 0.5f);
  object.rotation = glm::dvec3(0.5, 0.0, -1.0);
  QJsonObject json;
  // write adds its keys to the object it is given, so a key that was there before has to survive.
  json["kept"] = true;
  object.write(json);
  EXPECT_FALSE(json.contains("scaling"));
  EXPECT_FALSE(json.contains("material"));
  EXPECT_TRUE(json["kept"].toBool());
  EXPECT_EQ(json["density"].toDouble(), 2.5);
  // Quarters and halves are exact in both float and double, so the float colour can be compared
  // without a tolerance.
  EXPECT_EQ(json["color"].toArray(), (QJsonArray{0.25, 0.5, 0.75, 0.5}));
  EXPECT_EQ(json["rotation"].toArray(), (QJsonArray{0.5, 0.0, -1.0}));
  EXPECT_EQ(json["scale"].toArray().at(0).toDouble(), mm);
  EXPECT_TRUE(json["filenames"].toArray().isEmpty());
}

class ObjectJsonMeshes : public MeshFolders {};

// The two files named shape.stl differ in facet count, so two triangles prove that the data folder
// was read and one would mean the built-in folder. cube.stl exists only as built-in and shows the
// fallback.
TEST_F(ObjectJsonMeshes, ProjectMeshWinsOverTheBuiltInOneAndIsKeyedAsWritten) {
  writeStl(data() / "shape.stl", sample::test::squareFacets());
  writeStl(builtIn() / "shape.stl", sample::test::oneFacet());
  writeStl(builtIn() / "cube.stl", sample::test::oneFacet());
  ObjectSample object;
  object.read(withFiles({"shape.stl", "cube.stl"}));
  ASSERT_EQ(object.meshes.size(), 2u);
  EXPECT_EQ(object.meshes.at("shape.stl")->triangles.size(), 2u);
  EXPECT_EQ(object.meshes.at("cube.stl")->triangles.size(), 1u);
  EXPECT_EQ(registry().getMesh("shape.stl"), object.meshes.at("shape.stl"));
  EXPECT_TRUE(object.isLoaded());
}

TEST_F(ObjectJsonMeshes, RegisteredMeshIsSharedWithoutReadingAndDuplicatesCollapse) {
  // Registered but not read. The file written next could be read, so loaded staying false shows
  // that read took the registered mesh as it was.
  const auto pending = registry().addMesh("later.stl");
  writeStl(data() / "later.stl", sample::test::squareFacets());
  ObjectSample object;
  object.read(withFiles({"later.stl", "later.stl"}));
  // The second emplace with the same key changes nothing, so naming a file twice leaves one entry.
  ASSERT_EQ(object.meshes.size(), 1u);
  EXPECT_EQ(object.meshes.at("later.stl"), pending);
  EXPECT_FALSE(pending->loaded);
}

TEST_F(ObjectJsonMeshes, AbsoluteKeyIsReadWhereItPoints) {
  const boost::filesystem::path outside = other() / "elsewhere" / "part.stl";
  writeStl(outside, sample::test::oneFacet());
  ObjectSample object;
  QJsonObject json;
  json["filenames"] = QJsonArray{QString::fromStdString(outside.string())};
  object.read(json);
  EXPECT_TRUE(object.meshes.at(outside)->loaded);
}

TEST_F(ObjectJsonMeshes, UnreadableMeshStopsTheReadKeepsEarlierMeshesAndStaysRegistered) {
  writeStl(data() / "a.stl", sample::test::squareFacets());
  ObjectSample object;
  object.density = 3.0;
  object.color = glm::vec4(0.5f);
  // The order matters: a.stl is read, missing.stl is registered and then fails, and z.stl is never
  // reached.
  QJsonObject json = withFiles({"a.stl", "missing.stl", "z.stl"});
  json["density"] = 9.0;
  const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);  // where the stacks go
  kvr::log::CaptureSink capture;
  try {
    object.read(json);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    // Named where the project keeps it: the data folder.
    const std::string missing = (data() / "missing.stl").string();
    EXPECT_EQ(std::string(e.what()), "Can't open mesh file " + missing +
                                         ": there is no such file. Put an STL file of the mesh there, then open the "
                                         "project again.");
  }
  EXPECT_TRUE(capture.contains("Associated stack : "));
  EXPECT_EQ(object.meshes.size(), 1u);
  EXPECT_TRUE(object.hasMesh("a.stl"));
  // The JSON asks for 9, but read handles the meshes before the other fields, so the exception
  // leaves density and colour as they were.
  EXPECT_EQ(object.density, 3.0);
  EXPECT_EQ(object.color, glm::vec4(0.5f));
  // The mesh is registered before its file is read, and the failure does not take it out again.
  ASSERT_TRUE(registry().hasMesh("missing.stl"));
  EXPECT_FALSE(registry().getMesh("missing.stl")->loaded);
  EXPECT_FALSE(registry().hasMesh("z.stl"));
}

TEST_F(ObjectJsonMeshes, WriteThenReadGivesThePathsAndPoseBackIntoAnotherIdentity) {
  writeStl(data() / "sub" / "a.stl", sample::test::squareFacets());
  writeStl(builtIn() / "b.stl", sample::test::oneFacet());
  ObjectSample original;
  original.read(withFiles({"sub/a.stl", "b.stl"}));
  original.translation = glm::dvec3(0.1, -0.2, 0.3);
  original.rotation = glm::dvec3(1.0, 2.0, 3.0);
  original.scale = glm::dvec3(1.5, 2.5, 3.5);
  original.density = 1234.5;
  QJsonObject json;
  original.write(json);
  // Names come out in the order of the meshes container, sorted by path, not in the order they
  // were read.
  EXPECT_EQ(json["filenames"].toArray(), (QJsonArray{"b.stl", "sub/a.stl"}));
  ObjectSample copy;
  copy.displayMode = 2;
  // Neither uuid nor displayMode is written to the JSON, so the copy has to keep its own values
  // through read.
  const uint64_t identity = copy.uuid;
  // Going through text as well checks that the numbers survive printing and parsing exactly.
  copy.read(QJsonDocument::fromJson(QJsonDocument(json).toJson()).object());
  // Equal meshes here means the same shared pointers: the second read finds both files already
  // registered.
  EXPECT_EQ(copy.meshes, original.meshes);
  EXPECT_EQ(copy.translation, original.translation);
  EXPECT_EQ(copy.rotation, original.rotation);
  EXPECT_EQ(copy.scale, original.scale);
  EXPECT_EQ(copy.density, original.density);
  EXPECT_EQ(copy.color, original.color);
  EXPECT_EQ(copy.uuid, identity);
  EXPECT_EQ(copy.displayMode, 2);
}

}  // namespace
