/*
 * Writes STL content into a temporary folder, has a Mesh read it and compares the returned text
 * with the refusal expected; an empty text means the read succeeded. The suites share one fixture,
 * which keeps the path of the file last written and builds the expected text from it. Tables of
 * contents and reasons feed the parameterised suites, and the reasons repeat the reader's messages
 * word for word, so a change of wording there has to be made here too. Beside the text, the tests
 * hold the loaded flag, the point and triangle lists and the poly data against each other. The
 * cost suite reads in a child process under a memory limit and judges by the text and the peak
 * memory.
 */
#include "Mesh.h"
#include "StlTestFiles_test.h"
#include "common/testsupport/LimitedChild.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <regex>
#include <thread>

using kvr::test::asciiStl;
using kvr::test::binaryStl;
using kvr::test::Facet;
using kvr::test::twoFacets;
using kvr::test::writeMeshFile;

namespace {

// What a refusal of a file that opens with "solid" but is no ASCII STL adds.
const std::string kReadAsBinary =
    "; it was read as a binary STL file, since an ASCII one begins with a line \"solid ...\" followed by a line "
    "\"facet ...\"";

// The test framework builds a new fixture object for each test, so mesh_ starts unread and nothing
// carries over between cases. A test that needs an earlier mesh must read twice itself.
class StlFile
 : public ::testing::Test {
protected:
  // Writes the content as name and reads it into mesh_; returns Mesh::read's text.
  std::string readAs(const std::string& name, const std::string& content) {
    // Kept before the read because failedText names this path: a test that writes its file without
    // readAs has to set path_ itself, as the cost and abort tests do.
    path_ = writeMeshFile(dir_, name, content);
    return mesh_.read(path_);
  }
  // The refusal names the file, then what is wrong with it.
  std::string failedText(const std::string& why) const {
    // The reason stands in parentheses at the very end. StlCost relies on that form when it cuts
    // off the closing one to match the start of a reason.
    return "Failed to read data from mesh file : " + path_ + " (" + why + ")";
  }

  kvr::test::TempDir dir_;
  std::string path_;
  Mesh mesh_;
};

// ---- ASCII or binary: only "solid" on line 1 followed by "facet" on line 2 is ASCII.

struct DetectionCase {
  // Becomes the last part of the test's name, so it must be unique within its table and hold
  // letters, digits or underscores.
  const char* name;
  std::string content;
  bool readable;
  // Looked at for readable files, where three times as many points are expected; a refused case
  // just puts 0.
  std::size_t triangles;
  std::string why = "";  // of a refused file
};

// The two facets stay the same whatever the header, so a different outcome can come from the
// header text alone.
std::string binaryHeaderedTwoFacets(const std::string& header) { return binaryStl(twoFacets(), header); }

// The text sought must not be empty: it would match at every position and the loop would not end.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text, since the replacement may contain what is sought.
  // With "\n" replaced by "\r\n" in "solid test\n", the match is at 10, the new line break lands
  // at 11 and the search resumes at 12; resuming at 10 would find the same break for ever.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

class StlDetection : public StlFile, public ::testing::WithParamInterface<DetectionCase> {};

TEST_P(StlDetection, ReadsAsTheFirstTwoLinesSay) {
  const DetectionCase& c = GetParam();
  const std::string result = readAs("part.stl", c.content);
  // A refused case ends here, so its triangle count is not compared with anything.
  if (!c.readable) {
    EXPECT_EQ(result, failedText(c.why));
    EXPECT_FALSE(mesh_.loaded);
    return;
  }
  EXPECT_EQ(result, "");
  EXPECT_TRUE(mesh_.loaded);
  EXPECT_EQ(mesh_.triangles.size(), c.triangles);
  // Three points per triangle whichever form was read: neither reader merges corners that
  // coincide.
  EXPECT_EQ(mesh_.points.size(), 3 * c.triangles);
}

// The two huge counts are ASCII text taken for a binary header, whose count is bytes 80 to 83.
// With "Solid" those bytes are four '0' characters, 0x30303030, which is 808464432. The extra line
// break of BlankSecondLine moves the text on by one byte, so they become ".000", read
// little-endian as 0x3030302e, which is 808464430. A change to the text asciiStl writes would
// change both numbers.
INSTANTIATE_TEST_SUITE_P(
    Mesh, StlDetection,
    ::testing::Values(
        DetectionCase{"Ascii", asciiStl(twoFacets()), true, 2},
        DetectionCase{"AsciiWithCrLf", replaceAll(asciiStl(twoFacets()), "\n", "\r\n"), true, 2},
        DetectionCase{"AsciiIndentedSolid", "   " + asciiStl(twoFacets()), true, 2},
        DetectionCase{"Binary", binaryStl(twoFacets()), true, 2},
        // Exporters often start binary headers with "solid".
        DetectionCase{"BinaryHeaderSolid", binaryHeaderedTwoFacets("solid part\nendsolid"), true, 2},
        DetectionCase{"BinaryHeaderSolidworks", binaryHeaderedTwoFacets("solidworks export\nfacet"), true, 2},
        // The rule is the rule: such a header makes the file ASCII, whose
        // facet of line 2 never ends.
        DetectionCase{"BinaryHeaderSolidThenFacet", binaryHeaderedTwoFacets("solid x\nfacet y"), false, 0,
                      "its facet of line 2 is cut short by the end of the file at line 2 after 0 vertices, and a "
                      "facet of an ASCII STL file is three vertex lines closed by an endfacet line"},
        // An empty ASCII solid is too short for a binary file; the refusal
        // says how an ASCII file must begin.
        DetectionCase{"EmptyAsciiSolid", "solid empty\nendsolid empty\n", false, 0,
                      "it is not an STL mesh: it is 27 bytes long, shorter than the 84-byte header of a binary STL "
                      "file" + kReadAsBinary},
        DetectionCase{"CapitalisedSolid", replaceAll(asciiStl(twoFacets()), "solid test", "Solid test"), false, 0,
                      "its header announces 808464432 triangles, more than the 100000000 a mesh may have" +
                          kReadAsBinary},
        DetectionCase{"BlankSecondLine", replaceAll(asciiStl(twoFacets()), "solid test\n", "solid test\n\n"), false,
                      0, "its header announces 808464430 triangles, more than the 100000000 a mesh may have" +
                             kReadAsBinary}),
    [](const ::testing::TestParamInfo<DetectionCase>& info) { return std::string(info.param.name); });

// ---- ASCII content

TEST_F(StlFile, AsciiReadsEachFacetFromItsOwnLinesAndSkipsOtherLines) {
  // The blank line and the comment stand inside an open facet: they must neither close it nor
  // count as vertices.
  std::string text = "solid s\nfacet normal 0 0 1\n\n  comment anything\n";
  for (int i = 0; i < 6; ++i) {
    text += kvr::test::vertexLine(glm::vec3(i, 2 * i, -i));
    // After the third and the sixth vertex the facet is closed twice, and the second endfacet must
    // add no triangle. A new facet is opened after the third vertex only: one opened after the
    // sixth would be cut short by the endsolid line and the file refused.
    if (i % 3 == 2) text += "endloop\nendfacet\nendfacet\nsolid again\n" + std::string(i < 3 ? "facet\n" : "");
  }
  text += "endsolid s\n";
  ASSERT_EQ(readAs("six.stl", text), "");
  ASSERT_EQ(mesh_.triangles.size(), 2u);
  ASSERT_EQ(mesh_.points.size(), 6u);
  // The second facet's indices go on from the first one's, since they count points over the whole
  // mesh and not within a facet.
  EXPECT_EQ(mesh_.triangles[1], (MeshTriangle{3, 4, 5}));
  EXPECT_EQ(mesh_.points[5], glm::vec4(5, 10, -5, 1));
  EXPECT_EQ(mesh_.polyData->GetNumberOfPolys(), 2);
}

// A facet of any count of vertices but three, or one left open, is refused
// naming its line: grouping vertices in threes across facets would shift
// every later triangle.
struct FacetCase {
  const char* name;
  std::string facets;  // the lines after "solid s"
  std::string why;
};

const std::string kFacetRule =
    ", and a facet of an ASCII STL file is three vertex lines closed by an endfacet line";

std::string facet(int vertices, bool closed = true) {
  std::string text = "facet normal 0 0 1\nouter loop\n";
  for (int i = 0; i < vertices; ++i) text += "vertex " + std::to_string(i) + " 1 2\n";
  return text + (closed ? "endloop\nendfacet\n" : "");
}

class StlFacet : public StlFile, public ::testing::WithParamInterface<FacetCase> {};

TEST_P(StlFacet, IsRefusedNamingItsLine) {
  const std::string result = readAs("facets.stl", "solid s\n" + GetParam().facets);
  EXPECT_EQ(result, failedText(GetParam().why));
  EXPECT_FALSE(mesh_.loaded);
  // Holds also where whole facets came before the bad one: the reader has stored them by then and
  // must drop them on refusal, so that no part of a surface is left behind.
  EXPECT_TRUE(mesh_.points.empty());
  EXPECT_TRUE(mesh_.triangles.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Mesh, StlFacet,
    ::testing::Values(
        FacetCase{"TwoVertices", facet(2) + facet(3) + facet(3) + "endsolid s\n",
                  "its facet of line 2 ends at line 7 after 2 vertices" + kFacetRule},
        FacetCase{"TwoVerticesAfterOthers", facet(3) + facet(2) + facet(3),
                  "its facet of line 9 ends at line 14 after 2 vertices" + kFacetRule},
        FacetCase{"FourVertices", facet(3) + facet(4), "its facet of line 9 has a fourth vertex at line 14" + kFacetRule},
        FacetCase{"NoVertex", facet(0), "its facet of line 2 ends at line 5 after 0 vertices" + kFacetRule},
        FacetCase{"CutMidFacet", facet(3) + facet(1, false),
                  "its facet of line 9 is cut short by the end of the file at line 11 after 1 vertex" + kFacetRule},
        FacetCase{"CutAfterItsVertices", facet(3, false),
                  "its facet of line 2 is cut short by the end of the file at line 6 after 3 vertices" + kFacetRule},
        FacetCase{"CutByTheNextFacet", facet(2, false) + facet(3),
                  "its facet of line 2 is cut short at line 6 by facet after 2 vertices" + kFacetRule},
        FacetCase{"CutByTheEndOfTheSolid", facet(3) + facet(2, false) + "endsolid s\n",
                  "its facet of line 9 is cut short at line 13 by endsolid after 2 vertices" + kFacetRule},
        FacetCase{"VertexOutsideAnyFacet", facet(3) + "vertex 1 2 3\n" + facet(3),
                  "its line 9 is a vertex outside any facet: vertex 1 2 3"}),
    [](const ::testing::TestParamInfo<FacetCase>& info) { return std::string(info.param.name); });

// The parameter is the bad vertex line itself, which the message must quote back.
class StlBadVertex : public StlFile, public ::testing::WithParamInterface<std::string> {};

TEST_P(StlBadVertex, FailsTheReadNamingTheLine) {
  // The facet line is needed: without it the line would be refused as a vertex outside any facet
  // before its numbers were looked at.
  const std::string text = "solid s\nfacet normal 0 0 1\n" + GetParam() + "\nendsolid s\n";
  const std::string result = readAs("bad.stl", text);
  EXPECT_EQ(result, failedText("its line 3 is not a vertex of three numbers: " + GetParam()));
  EXPECT_FALSE(mesh_.loaded);
}

// One coordinate too few, a word that is no number, a decimal comma, and a number with letters
// behind it: a word must be a number to its last character, so "3abc" is not taken as 3.
INSTANTIATE_TEST_SUITE_P(Mesh, StlBadVertex,
                         ::testing::Values("vertex 1 2", "vertex 1 2 x", "vertex 1,5 2 3", "vertex 1 2 3abc"));

TEST_F(StlFile, AsciiNumbersIgnoreTheGlobalLocaleAndAcceptSigns) {
  // A bare facet line without a normal opens a facet as well, and 3E2 must come out as 300.
  const std::string text = "solid s\nfacet\nvertex +1.5 -2.5e-3 3E2\nvertex 0 0 0\nvertex 0 0 0\nendfacet\nendsolid\n";
  ASSERT_EQ(readAs("signs.stl", text), "");
  EXPECT_EQ(mesh_.points[0], glm::vec4(1.5f, -2.5e-3f, 300.0f, 1.0f));
}

// ---- Binary content

TEST_F(StlFile, BinaryKeepsEveryVertexOfEveryFacet) {
  ASSERT_EQ(readAs("two.stl", binaryStl(twoFacets())), "");
  ASSERT_EQ(mesh_.points.size(), 6u);  // the shared edge is not merged
  EXPECT_EQ(mesh_.triangles[0], (MeshTriangle{0, 1, 2}));
  EXPECT_EQ(mesh_.triangles[1], (MeshTriangle{3, 4, 5}));
  const Facet second = twoFacets()[1];
  // The second facet's corners start at point 3; the fourth component is 1, which the reader adds
  // to the three stored coordinates.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(mesh_.points[3 + k], glm::vec4(second[k], 1.0f));
}

// A file of the header alone: the count of 0 agrees with the 0 facets stored, so it is no fault,
// and loaded is what tells this mesh from a refused one.
TEST_F(StlFile, BinaryWithZeroFacetsIsAnEmptyLoadedMesh) {
  ASSERT_EQ(readAs("none.stl", binaryStl({})), "");
  EXPECT_TRUE(mesh_.loaded);
  EXPECT_TRUE(mesh_.triangles.empty());
  EXPECT_EQ(mesh_.polyData->GetNumberOfPolys(), 0);
}

TEST_F(StlFile, BinaryIgnoresBytesAfterTheLastFacet) {
  // The 14 extra bytes make the file 198 long, and (198 - 84) / 50 is still 2 whole facets. A tail
  // of 50 bytes or more would count as a further facet and be refused as more than announced.
  ASSERT_EQ(readAs("tail.stl", binaryStl(twoFacets()) + "trailing bytes"), "");
  EXPECT_EQ(mesh_.triangles.size(), 2u);
}

struct LyingCase {
  const char* name;
  std::string content;
  std::string why;
};

class StlLyingBinary : public StlFile, public ::testing::WithParamInterface<LyingCase> {};

// Without the size check a lying count reserves gigabytes, then reads garbage.
TEST_P(StlLyingBinary, FailsSayingWhatTheFileLacksAndKeepsNothing) {
  const std::string result = readAs("lying.stl", GetParam().content);
  EXPECT_EQ(result, failedText(GetParam().why));
  EXPECT_FALSE(mesh_.loaded);
  EXPECT_TRUE(mesh_.points.empty());
  // Clearing a vector leaves its capacity, so 0 shows that no room was ever reserved for the false
  // count. This works because mesh_ has read nothing before.
  EXPECT_EQ(mesh_.points.capacity(), 0u);
}

// The third argument of binaryStl is the count put in the header. Two facets make 84 + 2 * 50 =
// 184 bytes, while 3 would need 234. The counts above the cap are also more than the file holds,
// yet the cap is what the message names, as it is checked first. In HalfAFacetMissing 75 bytes
// follow the header, which is one whole facet.
INSTANTIATE_TEST_SUITE_P(
    Mesh, StlLyingBinary,
    ::testing::Values(
        LyingCase{"OneFacetMoreThanStored", binaryStl(twoFacets(), "", 3),
                  "its header announces 3 triangle(s), the file holds 2 in its 184 bytes"},
        LyingCase{"NinetyMillionFacets", binaryStl(twoFacets(), "", 90000000),
                  "its header announces 90000000 triangle(s), the file holds 2 in its 184 bytes"},
        LyingCase{"AboveTheCap", binaryStl(twoFacets(), "", 100000001),
                  "its header announces 100000001 triangles, more than the 100000000 a mesh may have"},
        LyingCase{"MaximalCount", binaryStl(twoFacets(), "", 0xffffffffll),
                  "its header announces 4294967295 triangles, more than the 100000000 a mesh may have"},
        LyingCase{"HalfAFacetMissing", binaryStl(twoFacets()).substr(0, 84 + 75),
                  "its header announces 2 triangle(s), the file holds 1 in its 159 bytes"},
        LyingCase{"ShorterThanTheHeader", std::string(82, ' '),
                  "it is not an STL mesh: it is 82 bytes long, shorter than the 84-byte header of a binary STL file"}),
    [](const ::testing::TestParamInfo<LyingCase>& info) { return std::string(info.param.name); });

// Faults the failure text explains: the file is named, and why it is refused.
struct ExplainedCase {
  const char* name;
  std::string content;
  const char* why;
};

class StlExplainedFault : public StlFile, public ::testing::WithParamInterface<ExplainedCase> {};

TEST_P(StlExplainedFault, FailsNamingTheFileAndTheFault) {
  const std::string result = readAs("fault.stl", GetParam().content);
  EXPECT_EQ(result, failedText(GetParam().why));
  EXPECT_FALSE(mesh_.loaded);
  // The files with a bad coordinate are well formed, and the readers have stored their points by
  // the time of the refusal, so here the empty lists show that stored data is dropped again.
  EXPECT_TRUE(mesh_.points.empty());
  EXPECT_TRUE(mesh_.triangles.empty());
}

// Changes one coordinate of the last corner of the second facet, which the message, counting from
// 1, calls vertex 3 of triangle 2. A single bad coordinate must be enough.
std::vector<Facet> withVertex(float value) {
  std::vector<Facet> facets = twoFacets();
  facets[1][2].y = value;
  return facets;
}

// In AsciiNanVertex "nan" passes as a number when the line is parsed, so the refusal speaks of a
// value that is not finite and not of a malformed vertex line. replaceAll changes every matching
// vertex, and the first one is named.
INSTANTIATE_TEST_SUITE_P(
    Mesh, StlExplainedFault,
    ::testing::Values(
        // The facets the count leaves out would be holes in the surface.
        ExplainedCase{"BinaryAnnouncingNone", binaryStl(twoFacets(), "", 0),
                      "its header announces 0 triangle(s), the file holds 2"},
        ExplainedCase{"BinaryAnnouncingOne", binaryStl(twoFacets(), "", 1),
                      "its header announces 1 triangle(s), the file holds 2"},
        ExplainedCase{"BinaryNanVertex", binaryStl(withVertex(std::nanf(""))),
                      "vertex 3 of triangle 2 is not a finite number"},
        ExplainedCase{"BinaryInfiniteVertex", binaryStl(withVertex(INFINITY)),
                      "vertex 3 of triangle 2 is not a finite number"},
        ExplainedCase{"AsciiNanVertex", replaceAll(asciiStl(twoFacets()), "vertex 0.000000 0.000000 0.000000",
                                                   "vertex 0 nan 0"),
                      "vertex 1 of triangle 1 is not a finite number"}),
    [](const ::testing::TestParamInfo<ExplainedCase>& info) { return std::string(info.param.name); });

// ---- Files that would cost more than they hold: a sparse gigabyte without a
// line break, a line of 100 kB, more triangles than the memory left. Each is
// refused naming why, in a child whose data limit is far below the file, and
// costs no more than a few megabytes.

struct CostCase {
  const char* name;
  std::string head;    // the file's first bytes
  std::uint64_t size;  // zeros after the head up to this size (sparse); 0: the head alone
  // The data limit of the child in bytes, so 64u << 20 is 64 MiB.
  std::uint64_t dataRoom;
  std::string why;  // what the reason starts with, as a regular expression
};

// Leaves out the loop lines and the closing endsolid, none of which the reader asks for.
std::string facetLines(int count) {
  std::string text = "solid s\n";
  for (int i = 0; i < count; ++i) text += "facet normal 0 0 1\nvertex 1 2 3\nvertex 1 2 3\nvertex 1 2 3\nendfacet\n";
  return text;
}

class StlCost : public StlFile, public ::testing::WithParamInterface<CostCase> {};

TEST_P(StlCost, IsRefusedBeforeTheFileIsTakenWhole) {
  const CostCase& c = GetParam();
  // readAs is not used, because the read has to happen in the child. The parent's mesh_ stays
  // unread, so its lists and loaded flag say nothing here.
  path_ = writeMeshFile(dir_, "cost.stl", c.head);
  // Growing a file this way fills it with zeros that need not take disk space, so a gigabyte costs
  // the test next to nothing.
  if (c.size > 0) ASSERT_EQ(::truncate(path_.c_str(), off_t(c.size)), 0);
  const kvr::test::ChildEnd end = kvr::test::runWorkInChild([&] { return mesh_.read(path_); }, {0, c.dataRoom});
  ASSERT_TRUE(end.inTime);
  std::string start = failedText("");
  // Makes sure that what is cut off next is the closing parenthesis, should the form of failedText
  // change.
  ASSERT_EQ(start.substr(start.size() - 2), "()");
  start.erase(start.size() - 1);
  // The part with the path is compared as plain text, since a path may hold characters that mean
  // something in a regular expression; the reason after it is matched as a pattern.
  ASSERT_EQ(end.said.substr(0, start.size()), start) << end.said;
  EXPECT_TRUE(std::regex_search(end.said.substr(start.size()), std::regex("^" + c.why))) << end.said;
  // 32 MiB at most, far below the gigabyte files, which shows that the reader did not take them
  // whole.
  EXPECT_LT(end.peakGrowth, std::uint64_t(32) << 20);
}

// In the sparse binary file (1073741824 - 84) / 50 gives 21474834 whole facets against a count of
// 0. BinaryBeyondTheMemoryLeft is exactly as long as 1000000 facets need, so it passes the count
// and size checks and fails on memory alone. The ASCII reader asks for room for 65536 triangles
// first and then for twice what it has, so its message names such a step and not the 200000 in the
// file.
INSTANTIATE_TEST_SUITE_P(
    Mesh, StlCost,
    ::testing::Values(
        // Binary by its first line: its count of 0 is not the file's.
        CostCase{"SparseGigabyteWithoutLineBreak", "solid part", std::uint64_t(1) << 30, 64u << 20,
                 R"(its header announces 0 triangle\(s\), the file holds 21474834\)$)"},
        CostCase{"AsciiLineOf100kB",
                 "solid s\nfacet normal 0 0 1\n" + std::string(100000, '7') + "\nendfacet\nendsolid\n", 0, 64u << 20,
                 R"(its line 3 is more than 64 kB long, and a line of an ASCII STL file is at most 64 kB\)$)"},
        CostCase{"AsciiRunningIntoASparseGigabyte", "solid s\nfacet normal 0 0 1\nouter loop\n",
                 std::uint64_t(1) << 30, 64u << 20,
                 R"(its line 4 is more than 64 kB long, and a line of an ASCII STL file is at most 64 kB\)$)"},
        CostCase{"BinaryBeyondTheMemoryLeft", binaryStl({}, "", 1000000), 84 + 50 * 1000000ull, 16u << 20,
                 R"(its 1000000 triangles need 128 MB of memory, the data limit of the process \(ulimit -d\) )"
                 "leaves the program"},
        CostCase{"AsciiBeyondTheMemoryLeft", facetLines(200000), 0, 16u << 20,
                 // Refused at the step of growth the limit leaves no room for.
                 R"(its [0-9]+ triangles need [0-9.]+ MB of memory, the data limit of the process \(ulimit -d\) )"
                 "leaves the program"}),
    [](const ::testing::TestParamInfo<CostCase>& info) { return std::string(info.param.name); });

// ---- Names and files

struct ExtensionCase {
  const char* name;
  bool accepted;
};

class StlExtension : public StlFile, public ::testing::WithParamInterface<ExtensionCase> {};

TEST_P(StlExtension, OnlyLowerOrUpperCaseStlIsRead) {
  // The content is the same readable file for every name, so the name alone decides.
  const std::string result = readAs(GetParam().name, binaryStl(twoFacets()));
  EXPECT_EQ(result, GetParam().accepted
                        ? ""
                        : failedText("it is not an STL mesh: its name does not end in .stl or .STL"));
  EXPECT_EQ(mesh_.loaded, GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P(Mesh, StlExtension,
                         ::testing::Values(ExtensionCase{"part.stl", true}, ExtensionCase{"part.STL", true},
                                           ExtensionCase{"part.Stl", false}, ExtensionCase{"part.stl.bak", false},
                                           ExtensionCase{"part", false}, ExtensionCase{"part.obj", false}));

TEST_F(StlFile, MissingOrUnreadableFileCannotBeOpenedSayingWhy) {
  const std::string missing = dir_.file("missing.stl");
  // A file that cannot be opened gets another sentence than one with bad content, so failedText
  // does not fit here.
  EXPECT_EQ(mesh_.read(missing), "Can't open mesh file " + missing + ": there is no such file");
  EXPECT_FALSE(mesh_.loaded);
  if (::geteuid() == 0) return;  // the superuser reads any file
  const std::string locked = writeMeshFile(dir_, "locked.stl", binaryStl(twoFacets()));
  // Has to follow the writing, as mode 0 takes the right to open the file from its owner too.
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  EXPECT_EQ(mesh_.read(locked), "Can't open mesh file " + locked + ": it cannot be opened: Permission denied");
}

// ---- Reading again

TEST_F(StlFile, ReadReplacesAnEarlierMeshAndFailureKeepsItsPolyData) {
  ASSERT_EQ(readAs("two.stl", asciiStl(twoFacets())), "");
  const std::vector<Facet> one = {twoFacets()[1]};
  ASSERT_EQ(readAs("one.stl", binaryStl(one)), "");
  ASSERT_EQ(mesh_.triangles.size(), 1u);
  // The indices start at 0 again: the second read must replace the first one's points and not add
  // to them.
  EXPECT_EQ(mesh_.triangles[0], (MeshTriangle{0, 1, 2}));
  EXPECT_EQ(mesh_.points[0], glm::vec4(one[0][0], 1.0f));
  // Kept for its address only, to see below whether the object was exchanged.
  const vtkPolyData* earlier = mesh_.polyData;

  const std::string result = readAs("lying.stl", binaryStl(one, "", 5));
  EXPECT_EQ(result, failedText("its header announces 5 triangle(s), the file holds 1 in its 134 bytes"));
  EXPECT_FALSE(mesh_.loaded);
  // After a failed read polyData is still that of the last good one, so loaded has to be asked
  // before the poly data is taken for the file just read.
  EXPECT_EQ(mesh_.polyData.Get(), earlier);
}

// An abort arriving mid-read (from another thread) ends the read successfully
// with a consistent mesh: whole facets only, and matching poly data.
TEST_F(StlFile, AbortedReadKeepsWholeFacetsAndMatchingPolyData) {
  // 200000 facets are more than three blocks of 65536, which gives the other thread time to
  // interrupt the read.
  std::vector<Facet> many(200000, twoFacets()[0]);
  path_ = writeMeshFile(dir_, "many.stl", binaryStl(many));
  std::atomic<bool> done{false};
  // The flag is set over and over, so the request stands even if the read clears it when it
  // starts.
  std::thread stopper([&] {
    while (!done) mesh_.abortRequested = true;
  });
  const std::string result = mesh_.read(path_);
  // Must come before the join, which would otherwise wait for a loop that never ends.
  done = true;
  stopper.join();
  EXPECT_EQ(result, "");
  EXPECT_TRUE(mesh_.loaded);
  // Equality is allowed, since the abort may arrive after the last facet; the checks below must
  // hold wherever it lands.
  EXPECT_LE(mesh_.triangles.size(), many.size());
  EXPECT_EQ(mesh_.points.size(), 3 * mesh_.triangles.size());
  EXPECT_EQ(mesh_.polyData->GetNumberOfPolys(), vtkIdType(mesh_.triangles.size()));
}

}  // namespace
