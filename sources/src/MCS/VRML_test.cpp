/*
 * Checks the exporter through its files and its messages to standard output: refused paths, the
 * exact text of a small scene drawn through the engine, and the wireframe limit of oriented boxes.
 * Each test works in a temporary folder of its own. The scene text is compared byte for byte, so a
 * change of spacing or number format in the writer must be mirrored here.
 */
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include "MCS/geometry/Meshed.h"
#include "MCS/SimulationBuilder.h"
#include "MCS/VRML.h"
#include "common/testsupport/TempDir.h"

using namespace mcs;

TEST(VRML, RefusesAPathWithoutTheWrlExtension) {
  kvr::test::TempDir folder;
  VRML vrml;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(vrml.open(folder.file("scene.txt")));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error, to export a vrml file, the exension must be '.wrl'!\n");
  EXPECT_FALSE(vrml.isOpen());
  vrml.drawPoint(glm::vec3(0), glm::vec3(1));  // nothing to write to: no effect
  EXPECT_FALSE(boost::filesystem::exists(folder.file("scene.txt")));
}

// A file that cannot be made is named by its ends, however deep its folder.
TEST(VRML, RefusalQuotesADeepPathByItsEnds) {
  kvr::test::TempDir folder;
  // Neither long-named folder is created, so the open fails; the two names make the path over 400
  // characters, far above the 250 allowed for the whole message below.
  const std::string path = folder.file(std::string(200, 'a') + "/" + std::string(200, 'b') + "/scene.wrl");
  VRML vrml;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(vrml.open(path));
  const std::string said = testing::internal::GetCapturedStdout();
  // rfind with start position 0 can match only at the very beginning, which makes this a prefix
  // check.
  EXPECT_EQ(said.rfind("Error, cannot write the vrml file \"", 0), 0u) << said;
  EXPECT_NE(said.find("/scene.wrl\""), std::string::npos) << said;
  // A run of 100 from the 200 b's would show that the middle of the path had not been cut.
  EXPECT_EQ(said.find(std::string(100, 'b')), std::string::npos) << said;
  EXPECT_LT(said.size(), 250u) << said;
  EXPECT_FALSE(vrml.isOpen());
}

// A world box and a one-triangle mesh through the engine, then a point and a segment.
TEST(VRML, SmallSceneText) {
  kvr::test::TempDir folder;
  SimulationBuilder engine;
  engine.addObject(std::make_shared<Aabb>(glm::vec3(0, 0, 1), glm::vec3(2, 4, 6), false), -1, -1,
                   glm::vec3(1, 1, 1), 0.5f);
  auto mesh = std::make_shared<Meshed>(false);
  mesh->set_triangles({glm::vec3(0, 0, 0), glm::vec3(1, 0, 0), glm::vec3(0, 1, 0)});
  // Scaling by 2 and then moving by the centre takes (1, 0, 0) to (2, 0, 1), which tells the order
  // apart from moving first: that would give (2, 0, 2).
  mesh->setTransform(glm::mat3(2.0f));
  mesh->centre = glm::vec3(0, 0, 1);
  engine.addObject(mesh, 0, -1, glm::vec3(1, 1, 0), 0.25f);
  VRML vrml;
  ASSERT_TRUE(vrml.open(folder.file("scene.wrl")));
  EXPECT_EQ(engine.drawObjects(vrml), 2);
  vrml.drawPoint(glm::vec3(1, 2, 3), glm::vec3(0, 1, 0));
  vrml.drawSegment(glm::vec3(0), glm::vec3(0, 0, 1), glm::vec3(1, 0, 0), glm::vec3(0, 0, 1));
  // Closing flushes the buffered text, so the file is complete before it is read back.
  vrml.close();
  const std::string expected =
      "#VRML V2.0 utf8\n# Exported from Pelorix\n"
      "\n# AABB\nTransform {\n  translation 0.000000 0.000000 1.000000\n  children [\n    Shape {\n"
      "      appearance Appearance {\n        material Material {\n"
      "          diffuseColor 1.000000 1.000000 1.000000\n          transparency 0.500000\n        }\n      }\n"
      "      geometry Box {\n        size 2.000000 4.000000 6.000000\n      }\n    }\n  ]\n}\n"
      "\n# Mesh\nShape {\n  appearance Appearance {\n    material Material {\n"
      "      diffuseColor 1.000000 1.000000 0.000000\n      transparency 0.250000\n    }\n  }\n"
      "  geometry IndexedFaceSet {\n    coord Coordinate {\n      point [\n"
      "        0.000000 0.000000 1.000000,\n        2.000000 0.000000 1.000000,\n"
      "        0.000000 2.000000 1.000000,\n      ]\n    }\n    coordIndex [\n      0, 1, 2, -1,\n    ]\n  }\n}\n"
      "\n# Point\nShape {\n  geometry PointSet {\n    coord Coordinate {\n      point [ 1.000000 2.000000 3.000000 ]\n"
      "    }\n    color Color {\n      color [ 0.000000 1.000000 0.000000 ]\n    }\n  }\n}\n\n"
      "\n# Segment\nShape {\n  geometry IndexedLineSet {\n    coord Coordinate {\n      point [\n"
      "        0.000000 0.000000 0.000000,\n        0.000000 0.000000 1.000000,\n      ]\n    }\n"
      "    coordIndex [0, 1, -1]\n    color Color {\n"
      "      color [1.000000 0.000000 0.000000 ,0.000000 0.000000 1.000000]\n    }\n"
      "    colorIndex [0, 1]\n    colorPerVertex TRUE\n  }\n}\n";
  EXPECT_EQ(kvr::test::readFile(folder.file("scene.wrl")), expected);
}

TEST(VRML, OrientedBoxHasNoWireframe) {
  kvr::test::TempDir folder;
  VRML vrml;
  ASSERT_TRUE(vrml.open(folder.file("obb.wrl")));
  auto obb = std::make_shared<Obb>(false);
  obb->setTransform(glm::mat3(1.0f));
  EXPECT_THROW(vrml.drawObject(obb, glm::vec3(1), 0, true), std::runtime_error);
  // The same box on the same exporter again: this also needs the lock to have been released by the
  // exception, otherwise the call would block.
  EXPECT_NO_THROW(vrml.drawObject(obb, glm::vec3(1), 0, false));
}
