#pragma once
// Mesh projection of one projection image: every triangle of every sample
// mesh is cast onto the detector grid, each covered pixel storing the
// distance from its reference point to the triangle; the sorted distances are
// then paired into path lengths per object.
//
// The renderer calls these with its World, its matrices in single precision
// and its cancel flag.

#include "CancelFlag.h"
#include "Matters.h"
#include "ProjectionScreen.h"

#include <glm/mat4x4.hpp>

#include <cstdint>
#include <functional>
#include <vector>

class Mesh;
class World;

// Appends to the screen's distances the hits of every triangle of the mesh,
// measured from the projection's far reference point.
// With threadCount 1 the calling thread writes the screen directly; with more,
// the threads collect their hits privately and then move them into the screen
// band by band, so no pixel is ever locked. The cancel flag is read every 1000
// triangles; once a thread sees it set it skips its remaining triangles.
// Throws std::invalid_argument for a thread count below 1 or a triangle
// naming a missing point.
void projectMeshCpu(const Mesh& mesh, const glm::mat4& modelViewMatrix, const glm::mat4& projectionMatrix,
                    const glm::mat4& inverseProjectionMatrix, ProjectionScreen& screen, int threadCount,
                    const CancelFlag& cancel = {});

// Fills one fresh screen per sample object, in World order (component 0, its
// sub-components, component 1, ...), and pairs the distances into path
// lengths. Distances are measured from a plane just upstream of the whole
// sample, so that path lengths do not depend on how far the source is.
// Components not begun when the cancel flag is set are skipped.
//
// The screens hold at most `hitLimit` crossings at once (castHitLimit(1)
// when not positive): a sample whose rays cross its surfaces more often is
// cast again window by window (bands of rows, or parts of a row), each
// window's distances paired and released before the next; the screens then
// keep only their crossing counts. When the empty distance lists of all the
// screens alone would exceed that (many objects on a large detector: see
// releasesDistanceLists), the components are cast one at a time and each
// one's lists released into counts once paired. Path lengths are the same
// either way.
// Throws std::invalid_argument when the screens do not match the World's
// objects or detector size.
void projectMeshesCpu(const World& world, const glm::mat4& sceneMatrix, const glm::mat4& projectionMatrix,
                      const glm::mat4& inverseProjectionMatrix, std::vector<ProjectionScreen>& screens,
                      int threadCount, const CancelFlag& cancel = {}, int64_t hitLimit = 0);

// The same projection as the sums a renderer needs: screens[m] (one per
// matter, without distance lists) holds the path lengths and crossing counts
// of the objects of matter m added up, its object the matter's first. Each
// component is cast and paired within the pixels its meshes may cover, on as
// many of `threadCount` threads as its triangles and pixels keep busy, then
// added to its matters' screens: the objects' own screens exist for one
// component at a time. Path lengths are those of projectMeshesCpu.
// Throws std::invalid_argument when the screens do not match the matters or
// the detector size.
void projectMattersCpu(const World& world, const glm::mat4& sceneMatrix, const glm::mat4& projectionMatrix,
                       const glm::mat4& inverseProjectionMatrix, const Matters& matters,
                       std::vector<ProjectionScreen>& screens, int threadCount, const CancelFlag& cancel = {},
                       int64_t hitLimit = 0);

// Runs cast(threads) with the thread count, 1 .. most, that the earlier casts
// of this detector size and about as many triangles found fastest, trying the
// others again now and then (kvr::ThreadChooser): on a machine busy with other
// programs fewer threads than offered may cast sooner, and more threads must
// never make a cast slower than one. A cast stopped by the cancel flag is not
// counted.
void castOnChosenThreads(const World& world, int most, const CancelFlag& cancel,
                         const std::function<void(int threads)>& cast);

// Bytes one stored crossing may take at most while a projection is cast.
constexpr int64_t bytesPerCrossing = 12;

// The crossings one projection may hold at once when `concurrentProjections`
// are cast side by side: a share of the memory the process may take.
int64_t castHitLimit(int concurrentProjections);

// Whether projectMeshesCpu casts the components one at a time, keeping only
// crossing counts of the ones paired: more than one component, and the
// screens' distance lists (one per pixel and object) beyond `hitLimit`
// crossings' worth of memory.
bool releasesDistanceLists(const World& world, int64_t hitLimit);

// The sum of crossingBounds over the detector, without its grid: what a
// projection may hold at most, quick to tell for a large detector.
double crossingBoundTotal(const World& world, const glm::mat4& sceneMatrix, const glm::mat4& projectionMatrix,
                          const glm::mat4& inverseProjectionMatrix);

// Upper bounds of the crossings of each pixel's ray with the sample (row-major),
// from the boxes of the projected triangles.
std::vector<uint64_t> crossingBounds(const World& world, const glm::mat4& sceneMatrix, const glm::mat4& projectionMatrix,
                                     const glm::mat4& inverseProjectionMatrix);
