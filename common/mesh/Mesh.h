#pragma once
// The surface of one sample shape, read from an ASCII or binary STL file.
//
// Meshes are shared by std::shared_ptr between the MeshManager registry and the
// sample objects, so one file named by several components or World copies is
// read and stored once. Vertices are never merged: every triangle owns three
// consecutive points, (3t, 3t + 1, 3t + 2) for facet t of a binary file, which
// the ray caster and the Monte Carlo geometry rely on.

#include <boost/filesystem/path.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Three indices into Mesh::points, in the vertex order of the file. The
// triangles of a mesh form one contiguous array of these (12 bytes each, no
// allocation per triangle), so it can also be handed on as a flat array of
// 3 x T unsigned 32-bit indices.
using MeshTriangle = std::array<uint32_t, 3>;
static_assert(sizeof(MeshTriangle) == 3 * sizeof(uint32_t), "triangles must pack as a flat index array");

class Mesh {
public:
  // Files announcing more facets are refused before anything is reserved.
  static constexpr uint32_t maxFacetCount = 100000000u;
  // What one triangle costs once read: its indices and three points here,
  // and their copies in the poly data (three float points, three cell
  // indices and an offset).
  static constexpr std::size_t kBytesPerTriangle = 12 + 3 * 16 + 3 * 12 + 3 * 8 + 8;

  std::vector<MeshTriangle> triangles;
  // x, y, z as in the file (no unit conversion), w = 1.
  std::vector<glm::vec4> points;
  // Null until the first successful read, replaced by each later one.
  vtkSmartPointer<vtkPolyData> polyData;
  // Set last, once the poly data is complete; users test it before they touch
  // the mesh from another thread.
  std::atomic<bool> loaded{false};
  // Another thread sets it to stop a running read; the read then succeeds with
  // what it has read so far. Cleared at the start of every read.
  std::atomic<bool> abortRequested{false};

  // Returns "" on success, else the text to show to the user (never throws).
  // Reads of one mesh take turns: a read clears the mesh before it fills it,
  // so two at once would interleave their triangles.
  std::string read(const boost::filesystem::path& path);
  // read, unless the mesh is loaded once this caller's turn comes: "" at once
  // then. Two workers handed one unloaded mesh read it once; the second waits
  // for the first and reports success when the first one succeeded.
  std::string readUnlessLoaded(const boost::filesystem::path& path);
  // Fills triangles and points from an STL file; true on failure.
  bool readStl(const boost::filesystem::path& path);

  // 64-bit hash of the indices and the coordinates (to 1e-9); 0 when empty.
  uint64_t getHash() const;
  // min x, max x, min y, max y, min z, max z of M * p over the points (no
  // division by the product's w); six zeros without points.
  std::vector<float> getBounds(const glm::mat4& m) const;
  // getBounds with the identity, as the last read left the points: taken
  // once per read, so that a check over thousands of placed bodies need not
  // go through every vertex of each. None for a mesh filled by other means.
  std::optional<std::array<float, 6>> boundsAsRead() const;
  // Mean of the points (w = 1 for a read mesh); zero without points.
  glm::vec4 getCentroid() const;

private:
  // With readMutex_ held.
  std::string readHeld(const boost::filesystem::path& path);
  // From the descriptor, after the head already read from it.
  bool readAsciiStl(int fd, std::string head);
  bool readBinaryStl(int fd, const std::string& head, std::uint64_t fileSize);
  // False, with the reason in readFault_, when the lists may not grow by
  // another step, or take `facets` triangles.
  bool roomForMore();
  bool roomFor(std::uint64_t facets);
  void buildPolyData();
  // False, naming the first vertex that is not finite in readFault_, and the
  // mesh emptied, when one is not.
  bool allPointsFinite();

  std::mutex readMutex_;
  // Why the last read failed, when the failure text alone would not say.
  std::string readFault_;
  // Set by a read before `loaded`, which users test first.
  std::optional<std::array<float, 6>> boundsAsRead_;
};

// True when every edge of the mesh is shared by an even number of its
// triangles, vertices matched by their coordinates, and no two triangles
// coincide: a closed surface, whose inside is defined. An empty mesh is closed.
bool isClosedSurface(const Mesh& mesh);

// Triangles whose three corners, in any order, are those of an earlier
// triangle of the mesh. Such copies leave a surface open even where each edge
// is used an even number of times (one triangle twice).
std::size_t coincidingFacets(const Mesh& mesh);

// Transforms the three homogeneous points of one triangle (stored one after the
// other) in place: p <- M * p, then p / p.w.
void transformTriangle(glm::vec4* trianglePoints, const glm::mat4& m);

// With m = (a + b) / 2 and h = (a - b) / 2:
// m (h.p) / (1 - h.a) + h (m.p) / (h.a); zero where that is degenerate.
glm::vec3 bisectorTransform(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b);

// Splits a triangle by its edge midpoints, recursively, appending the midpoints
// (w = 1) to points, the means of the matching entries to vectors (one entry
// per point) and the new triangles of every level to triangles. The triangle
// given stays. Nothing happens when depth > maxDepth or depth > 1, so at most
// two levels are split: 4 + 16 triangles from depth 0.
void subdivideTriangle(MeshTriangle triangle, std::vector<MeshTriangle>& triangles, std::vector<glm::vec4>& points,
                       std::vector<glm::vec3>& vectors, int depth, int maxDepth);
