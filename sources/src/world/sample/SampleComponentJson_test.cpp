/*
 * Reads components from JSON literals and checks the members, then writes some of them back to
 * check the keys. The first tests need no mesh files and cover older keys, absent or mistyped
 * values and fresh identities. The later ones use a fixture with a data folder, where STL files
 * must be written before a read names them, and cover a failure part way through a list and a full
 * round trip.
 */
#include "SampleComponent.h"

#include "common/core/Log.h"
#include "SampleFixture_test.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// Malformed text gives an empty object rather than an error, so a typo in a literal shows up as
// missing keys.
QJsonObject parse(const char* text) { return QJsonDocument::fromJson(text).object(); }

TEST(ComponentJson, OlderHolesReadAsSubComponentsAndAreWrittenBackUnderTheNewKeys) {
  SampleComponent component;
  component.read(parse(R"({"name": "Block", "sampleComponentType": 4,
      "holes": [{"name": "Block#0", "holeType": 0, "bin2parent": true},
                {"name": "Crack", "holeType": 1, "sampleSubComponentType": 3}],
      "sampleSubComponents": [{"name": "ignored"}]})"));
  EXPECT_EQ(component.name, "Block");
  EXPECT_EQ(component.sampleComponentType, 4);
  // Two entries can come only from the older list, since the newer one holds a single element.
  ASSERT_EQ(component.sampleSubComponents.size(), 2u);
  EXPECT_EQ(component.sampleSubComponents[0].sampleSubComponentType, 0);
  EXPECT_TRUE(component.sampleSubComponents[0].bin2parent);
  EXPECT_EQ(component.sampleSubComponents[1].name, "Crack");
  EXPECT_EQ(component.sampleSubComponents[1].sampleSubComponentType, 1);
  // This entry has no bin2parent key, and absence means unbound despite the member's default of
  // true.
  EXPECT_FALSE(component.sampleSubComponents[1].bin2parent);

  QJsonObject json;
  component.write(json);
  EXPECT_FALSE(json.contains("holes"));
  const QJsonArray subs = json["sampleSubComponents"].toArray();
  ASSERT_EQ(subs.size(), 2);
  EXPECT_EQ(subs[1].toObject()["sampleSubComponentType"].toInt(), 1);
  EXPECT_FALSE(subs[1].toObject().contains("holeType"));
  // Comparing the whole value also catches a key that was not written, which toBool would turn
  // into false as well.
  EXPECT_EQ(subs[1].toObject()["bin2parent"], QJsonValue(false));
  EXPECT_TRUE(subs[1].toObject()["objectSample"].isObject());
  EXPECT_EQ(json["sampleComponentType"].toInt(), 4);
}

TEST(ComponentJson, MissingKeysGiveUnboundCodeZeroAndKeepTheComponentCode) {
  SampleComponent component;
  // Three entries beforehand show that reading replaces the list: one remains afterwards, not
  // four.
  component.sampleSubComponents.resize(3);
  component.read(parse(R"({"name": "A", "sampleSubComponents": [{"name": "A#1", "bin2parent": 1}]})"));
  EXPECT_EQ(component.sampleComponentType, int32_t(SampleComponentType::userMeshes));
  ASSERT_EQ(component.sampleSubComponents.size(), 1u);
  EXPECT_EQ(component.sampleSubComponents[0].sampleSubComponentType, 0);
  // The number 1 is not a JSON boolean, so it reads as false instead of being converted.
  EXPECT_FALSE(component.sampleSubComponents[0].bin2parent);
  component.read(parse(R"({"sampleComponentType": 2.5})"));
  // The key is present but 2.5 is no whole number: the code becomes 0, neither cut to 2 nor left
  // as it was.
  EXPECT_EQ(component.sampleComponentType, 0);
  // Reading again without a list empties the one from the first read.
  EXPECT_TRUE(component.sampleSubComponents.empty());
}

TEST(ComponentJson, EachSubComponentGetsItsOwnIdentity) {
  SampleComponent component;
  component.read(parse(R"({"sampleSubComponents": [{}, {}]})"));
  ASSERT_EQ(component.sampleSubComponents.size(), 2u);
  EXPECT_NE(component.sampleSubComponents[0].objectSample.uuid, component.sampleSubComponents[1].objectSample.uuid);
}

class ComponentJsonMeshes : public sample::test::MeshFolders {};

TEST_F(ComponentJsonMeshes, FailingSubComponentIsLoggedOnceAndThrownKeepingEarlierOnes) {
  // body.stl exists in the data folder and gone.stl does not, so the component's own body loads
  // and the failure comes from the second sub-component.
  writeStl(data() / "body.stl", sample::test::squareFacets());
  SampleComponent component;
  kvr::log::CaptureSink capture;
  try {
    component.read(parse(R"({"name": "C", "objectSample": {"filenames": ["body.stl"]},
        "sampleSubComponents": [{"name": "C#0"}, {"name": "C#1", "objectSample": {"filenames": ["gone.stl"]}},
                                {"name": "C#2"}]})"));
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    const std::string gone = (data() / "gone.stl").string();
    EXPECT_EQ(std::string(e.what()), "Can't open mesh file " + gone +
                                         ": there is no such file. Put an STL file of the mesh there, then open the "
                                         "project again.");
  }
  // Counting the records matters because the exception passes through nested readers; a plain
  // search would also succeed if several of them logged it.
  int reports = 0;
  for (const auto& line : capture.records())
    if (line.message.find("Can't open mesh file " + (data() / "gone.stl").string()) != std::string::npos)
      ++reports;
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(component.name, "C");
  EXPECT_TRUE(component.objectSample.hasMesh("body.stl"));
  // The failing C#1 was not added, and C#2 after it was not reached.
  ASSERT_EQ(component.sampleSubComponents.size(), 1u);
  EXPECT_EQ(component.sampleSubComponents[0].name, "C#0");
}

TEST_F(ComponentJsonMeshes, ComponentWriteThenReadGivesTheSameSample) {
  writeStl(data() / "body.stl", sample::test::squareFacets());
  writeStl(data() / "hole.stl", sample::test::oneFacet());
  SampleComponent original;
  original.name = "Part";
  // Differs from the default code 2, which the copy would keep if the key were not written.
  original.sampleComponentType = 3;
  original.objectSample.read(parse(R"({"filenames": ["body.stl"], "translation": [1, 2, 3]})"));
  original.sampleSubComponents.resize(1);
  // The reference is used down to the last checks, so the list must not grow or shrink after this
  // point.
  SampleSubComponent& sub = original.sampleSubComponents[0];
  sub.name = "Part#0";
  sub.bin2parent = false;
  sub.sampleSubComponentType = 1;
  sub.objectSample.read(parse(R"({"filenames": ["hole.stl"], "rotation": [0, 1, 0]})"));
  QJsonObject json;
  original.write(json);
  SampleComponent copy;
  copy.read(json);
  EXPECT_EQ(copy.name, "Part");
  EXPECT_EQ(copy.sampleComponentType, 3);
  // Equal maps need equal pointers, so the second read must come back with the very meshes of the
  // first, not load new ones.
  EXPECT_EQ(copy.objectSample.meshes, original.objectSample.meshes);
  EXPECT_EQ(copy.objectSample.translation, glm::dvec3(1, 2, 3));
  ASSERT_EQ(copy.sampleSubComponents.size(), 1u);
  EXPECT_EQ(copy.sampleSubComponents[0].name, "Part#0");
  EXPECT_FALSE(copy.sampleSubComponents[0].bin2parent);
  EXPECT_EQ(copy.sampleSubComponents[0].sampleSubComponentType, 1);
  EXPECT_EQ(copy.sampleSubComponents[0].objectSample.meshes, sub.objectSample.meshes);
  // One mesh of the component's own and one of its sub-component.
  EXPECT_EQ(copy.getMeshCount(), 2);
}

}  // namespace
