#pragma once
// What the results of a project are computed from, and what only shows the
// set-up: the one definition of looks. Names (of components, sub-components,
// their materials' catalogue entries and the detector chain's catalogue
// entries), colours and opacity, display modes and visibility change no
// image; nor does a sub-component's link to its component (it steers later
// edits of the component's pose); nor does the way a value is entered (a lens aperture as an F-number,
// a tube held at its power: the current and the aperture are what the images
// use); neither do the output folders, the machine settings or the switches
// that only steer the program (automatic preview, photons drawn in the 3-D
// view).
//
// Undo, the change gate, the preview record and the series record all decide
// through these functions, so that a naming never passes for a change of
// physics in one place and not in another.

#include <QJsonObject>

#include <array>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>

class World;

namespace setup {

// The results a part of the set-up is an input of.
enum class Part {
  Radiographs,             // the full run's images
  Scatter,                 // the Monte Carlo scatter images and their merge
  Reconstruction,          // the preprocessing and back-projection settings
  ReconstructionGeometry,  // the reconstructed volume's place and size
  Preview,                 // the preview's angle and render mode
  None,                    // steers the program, changes no result
};

// The part a scalar key of the project file ("d0", "monteCarlo.seed") belongs to.
Part partOfKey(const std::string& key);

// The World with its looks cleared: names, colours, display modes, visibility,
// the way the aperture and the tube's power are entered; and the bodies'
// poses rounded as the renderer places them (single precision, angles within
// a turn), so that two poses that place a body alike compare equal.
World withoutLooks(const World& world);
// The looks the project file holds (names, colours and opacity, the links of
// sub-components to their components, the way the aperture and the tube's
// power are entered), as a value to compare.
QJsonObject looksOf(const World& world);
// The looks the 3-D view alone keeps (display modes, visibility): the project
// file holds none of them.
QJsonObject viewLooksOf(const World& world);

// The project form of what the results of `part` are computed from, without
// looks: equal for two Worlds exactly when those results would be the same.
QJsonObject physicsOf(const World& world, Part part);
// The same for every part at once, indexed by Part.
using PartPhysics = std::array<QJsonObject, std::size_t(Part::None) + 1>;
PartPhysics physicsByPart(const World& world);
// `physics`, taken of a World that differs from `world` in scalar values
// alone (the reconstruction geometry and scatter blur its radiographs
// derive), made that of `world` without taking its records again: a large
// scene's records take a while.
void retakeScalars(PartPhysics& physics, const World& world);

// Whether the preview image (one radiograph at the preview angle) of two
// Worlds differs: their radiographs' physics but what only a full run uses
// (how many images it takes, from which angle it starts, as
// runs::previewJob leaves out), or the preview's own part (its angle, its
// render mode).
bool previewDiffers(const PartPhysics& a, const PartPhysics& b);

// A digest (lowercase hexadecimal SHA-256) of the parts' physics together.
// Digests take time in proportion to the set-up (a table of a million
// samples, a quarter of a second): any thread but the window's, which reads
// those kept with each state of the set-up (SetUpDigests).
std::string digestOf(const World& world, std::initializer_list<Part> parts);

// What a full run's radiographs, references and darks are computed from.
std::string seriesDigest(const World& world);
// The same with the bodies' poses as written rather than as placed: the
// digest of series records written before poses were rounded, which must
// still tell their own set-up.
std::string seriesDigestOfPosesAsWritten(const World& world);

// The same without the sample: the source, the filters, the detector and the
// geometry, which the spectrum a reconstruction's phase retrieval reads is
// computed from.
std::string beamDigest(const World& world);

// The per-projection matrices a console run may be given ("none" without
// any): not part of the project file, yet they place every radiograph.
std::string matricesDigest(const World& world);
// What a reconstruction reads of the set-up besides the images: the matrices
// that place every radiograph (from the geometry when the set-up has none of
// its own), the pixel size at the rotation axis and the propagation distance.
std::string geometryDigest(const World& world);

// What a volume or slice is reconstructed from besides its images: the
// preprocessing and back-projection settings and the volume's place and size.
// Of a few scalar values alone, whatever the set-up's size: any thread.
std::string reconstructionDigest(const World& world);
// What the Monte Carlo scatter images of a full run, and so their merge into
// its radiographs, are computed with besides the radiographs' set-up: the
// Monte Carlo settings (photons, scatter orders, seed...) and the angular
// subsampling. Of scalar values alone, as above.
std::string monteCarloDigest(const World& world);
// The same settings by name, one entry per key of the project file
// ("apodizationStart", "voxelSize_x"...), as compact JSON: what a volume's
// record keeps so that a view can show the volume at its own voxel size and
// name what differs from the pages. Of scalar values alone, as above.
std::string reconstructionSettings(const World& world);
// The physics of every part: two Worlds of equal digest compute the same results.
std::string setUpDigest(const World& world);

// Every digest above that a record of a result is told by, of one state of
// the set-up. Taken once per state, off the window's thread, when the state
// is made (an edit, a step of the undo history, an open), and kept beside
// it: the window compares these and takes none itself.
struct SetUpDigests {
  std::string series;           // seriesDigest
  std::string seriesAsWritten;  // seriesDigestOfPosesAsWritten
  std::string beam;             // beamDigest
  std::string matrices;         // matricesDigest
  std::string geometry;         // geometryDigest
  std::string reconstruction;   // reconstructionDigest
  bool operator==(const SetUpDigests& o) const {
    return series == o.series && seriesAsWritten == o.seriesAsWritten && beam == o.beam && matrices == o.matrices &&
           geometry == o.geometry && reconstruction == o.reconstruction;
  }
  bool operator!=(const SetUpDigests& o) const { return !(*this == o); }
};
// The set-up's physics is built twice for them (its poses as placed and as
// written): any thread but the window's.
SetUpDigests digestsOf(const World& world);

// Called on the thread that takes it at every digest of a set-up's physics
// or geometry (all above but the scalar ones): tests prove by it on which
// thread digests are taken. Returns the hook it replaces.
using DigestHook = std::function<void()>;
DigestHook setDigestHook(DigestHook hook);

}  // namespace setup
