#include "World.h"

#include "world/elements/CompositeMaterial.h"
#include "world/elements/PeriodicTable.h"
#include "common/core/MemoryRoom.h"
#include "common/core/NumericUtils.h"
#include "common/core/RegularFile.h"
#include "common/core/UserMessage.h"
#include "common/mesh/Mesh.h"
#include "common/mesh/MeshManager.h"
#include "world/records/DataBase.h"

#include <QObject>

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <utility>

namespace {

using ErrorMap = std::map<std::string, std::string>;

std::string text(const QString& s) { return s.toStdString(); }

QString number(double value) { return QString::number(value); }

// "<field> = <value><unit>: ". While the field holds what a value of the
// wrong JSON type was read as (every numeric key reads it as 0), the value is
// shown as the file holds it: "d0 = \"1\" (read as 0 m)", never a bare 0 the
// user never wrote.
QString stated(const World& w, const QString& field, double value, const QString& unit = QString()) {
  const auto c = w.conversions.find(field.toStdString());
  if (value == 0.0 && c != w.conversions.end())
    return field + " = " + c->second.written + QObject::tr(" (read as %1)").arg(number(value) + unit) + ": ";
  return field + " = " + number(value) + unit + ": ";
}

// No coordinate of the placed body exceeds this, by the boxes its meshes'
// reads left: |(M p)_i| <= |M_i3| + sum_j |M_ij| max(|low_j|, |high_j|) for
// every point p of a box. Infinite (unknown) where a loaded mesh has no such
// box, and NaN where the pose holds one.
double reachBound(const ObjectSample& object) {
  const glm::dmat4 m = object.getTransform();
  double bound = 0;
  for (const auto& [path, mesh] : object.meshes) {
    if (!mesh->loaded) continue;
    const std::optional<std::array<float, 6>> box = mesh->boundsAsRead();
    if (!box) return std::numeric_limits<double>::infinity();
    glm::dvec3 extent;
    for (int j = 0; j < 3; ++j) extent[j] = std::max(std::fabs(double((*box)[2 * j])), std::fabs(double((*box)[2 * j + 1])));
    for (int i = 0; i < 3; ++i) {
      double reach = std::fabs(m[3][i]);
      for (int j = 0; j < 3; ++j) reach += std::fabs(m[j][i]) * extent[j];
      bound = std::isnan(reach) ? reach : std::max(bound, reach);
    }
  }
  return bound;
}

// The renderer intersects rays with the surfaces in single precision, where
// squares of lengths beyond sqrt(FLT_MAX) (1.8e19 m) overflow: a body reaching
// that far, or scaled by no finite number, makes every projection NaN.
// "Object <name>: ", which begins each message about a body. Made only for a
// fault: the set-up of a scene of thousands is checked at every change.
std::string objectPrefix(const std::string& name) { return text(QObject::tr("Object ")) + kvr::excerpt(name) + ": "; }

void checkReach(const ObjectSample& object, const std::string& name, ErrorMap& errors) {
  const double limit = std::sqrt(double(FLT_MAX));
  const glm::dvec3& scale = object.scale;
  const bool finiteScale = std::isfinite(scale.x) && std::isfinite(scale.y) && std::isfinite(scale.z);
  // The margin covers the rounding of the single-precision placement below.
  // Only a body near or beyond the limit, or one of unknown extent, goes
  // through every vertex: a scene of thousands of bodies is checked at every
  // change of its set-up.
  if (finiteScale && reachBound(object) * (1.0 + 1e-5) <= limit) return;
  double reach = 0;
  for (double bound : object.getBoundingBox())
    if (bound != std::numeric_limits<double>::max() && bound != -std::numeric_limits<double>::max())
      reach = std::isnan(bound) ? bound : std::max(reach, std::fabs(bound));
  if (finiteScale && reach <= limit) return;
  const QString scaleText = number(scale.x) + ", " + number(scale.y) + ", " + number(scale.z);
  errors["objectSample.scale" + name] =
      objectPrefix(name) +
      text(QObject::tr("scale = [%1]: the body reaches %2 m from the origin; the renderer computes in single "
                       "precision, which holds bodies within %3 m of it.")
               .arg(scaleText, number(reach), number(limit)));
}

// " The material file /data/steel is not a material document: ...", after a
// sentence saying that the material is not valid; "" when there is no more to say.
std::string whyInvalid(const std::shared_ptr<CompositeMaterial>& material) {
  if (!material || material->whyInvalid().empty()) return "";
  std::string why = material->whyInvalid();
  why[0] = char(std::toupper(static_cast<unsigned char>(why[0])));
  return " " + why + ".";
}

bool densityPasses(double density) { return std::isfinite(density) && density >= 0; }

// The renderer takes a material's attenuation and phase per metre in single
// precision. Fractions are used as stored, so their sum times the density may
// give values it cannot hold: infinite, and NaN where a ray meets 0 m of the
// body (every pixel beside it). What the material can give is bounded by that
// sum, the density and the most any element gives per density. Empty when it
// fits; else "steel (the material file /data/steel): ...".
std::string matterFault(const std::shared_ptr<CompositeMaterial>& material, double density) {
  if (!material || !material->isValid() || !densityPasses(density)) return {};
  const double fractions = material->massFractionSum();
  const double most = fractions * density * PeriodicTable::getInstance(true).largestPerDensity();
  if (most <= FLT_MAX) return {};
  const std::string file = material->sourceFile().empty()
                               ? std::string()
                               : text(QObject::tr(" (the material file %1)")
                                          .arg(QString::fromStdString(kvr::excerpt(material->sourceFile()))));
  return kvr::excerpt(material->name) + file +
         text(QObject::tr(": its mass fractions, summing to %1, at a density of %2 kg/m3 give up to %3 per metre, "
                          "beyond %4, the most the renderer holds in single precision.")
                  .arg(number(fractions), number(density), number(most), number(FLT_MAX)));
}

void checkObject(const ObjectSample& object, const std::string& name, ErrorMap& errors) {
  const std::string material = object.getMaterialName();
  if (!material.empty()) {
    const auto m = object.getMaterial();
    if (!m || !m->isValid())
      errors["objectSample.materialName" + name] = objectPrefix(name) + kvr::excerpt(material) +
                                                   text(QObject::tr(" is not a valid composition")) +
                                                   (m && !m->whyInvalid().empty() ? ": " + m->whyInvalid() : "");
    else if (const std::string fault = matterFault(m, object.getDensity()); !fault.empty())
      errors["objectSample.materialName" + name] = objectPrefix(name) + fault;
  } else {
    errors["objectSample.materialName" + name] = objectPrefix(name) + text(QObject::tr(" no composition specified"));
  }
  // An infinite or undefined density gives images without meaning, as a negative one does.
  if (object.getDensity() < 0 || !std::isfinite(object.getDensity()))
    errors["objectSample.density" + name] = objectPrefix(name) + text(QObject::tr(" invalid density."));
  if (object.meshes.empty())
    errors["objectSample.meshList" + name] = objectPrefix(name) + text(QObject::tr(" has no mesh."));
  // A mesh file without a triangle (an empty binary STL) leaves the body out of every image.
  for (const auto& [key, mesh] : object.meshes)
    if (mesh && mesh->loaded && mesh->triangles.empty())
      errors["objectSample.meshList" + name] =
          objectPrefix(name) + text(QObject::tr("mesh %1 holds no triangle.")
                            .arg(QString::fromStdString(
                                kvr::excerpt(MeshManager::getInstance().resolveMeshPath(key).string()))));
  checkReach(object, name, errors);
}

// ---- Values no run can compute with. Each message names the field. ----

// Why a length is refused, empty when it passes. The renderer projects and
// casts in single precision: a length it cannot hold there (1e308 m, a pixel
// of 1e-300 m) turns every image into zeros. The set-up is checked at every
// change, with thousands of filters in it: no text is made for a value that
// passes.
QString lengthFault(double metres, bool zeroAllowed) {
  if (!std::isfinite(metres) || metres < 0) return QObject::tr("a length must be a finite number, 0 or more.");
  if (metres == 0 && !zeroAllowed) return QObject::tr("it must be greater than 0.");
  if (metres > FLT_MAX || (metres > 0 && metres < FLT_MIN))
    return QObject::tr("the renderer computes in single precision, which holds lengths from ") + number(FLT_MIN) +
           QObject::tr(" to ") + number(FLT_MAX) + " m.";
  return {};
}

void checkLength(const World& w, ErrorMap& errors, const std::string& key, const QString& field, double metres,
                 bool zeroAllowed) {
  const QString fault = lengthFault(metres, zeroAllowed);
  if (!fault.isEmpty()) errors[key] = text(stated(w, field, metres, " m") + fault);
}

void checkDensity(const World& w, ErrorMap& errors, const std::string& key, const QString& field, double density) {
  if (densityPasses(density)) return;
  errors[key] = text(stated(w, field, density, " kg/m3") + QObject::tr("a density must be a finite number, 0 or more."));
}

// A filter's key and fields are named only when one of its values is refused.
void checkFilters(const World& w, ErrorMap& errors) {
  for (size_t i = 0; i < w.filters.size(); ++i) {
    const Filter& f = w.filters[i];
    if (lengthFault(f.length, true).isEmpty() && densityPasses(f.density)) continue;
    const QString filter = "filters[" + QString::number(i) + "].";
    checkLength(w, errors, "filter.length" + std::to_string(i), filter + "length", f.length, true);
    checkDensity(w, errors, "filter.density" + std::to_string(i), filter + "density", f.density);
  }
}

// The least a run holds per detector pixel: a rendering thread's projection
// and band images (complex, 8 bytes each) and the renderer's beam map, PSF and
// source-blur filters (4 bytes each).
constexpr double kRunBytesPerPixel = 2 * 8 + 3 * 4;
// Projection, scene and inverse matrices of one projection (three 4 x 4 doubles).
constexpr double kMatrixBytesPerProjection = 3 * 16 * 8;

// A side the project file held as no whole number of pixels reads as 0: while
// it is still 0, the fault names what the file held ("width = 1e+20: ...").
std::optional<std::string> storedSides(const World& w) {
  std::string faults;
  const std::pair<const char*, std::int32_t> sides[] = {{"width", w.width}, {"height", w.height}};
  for (const auto& [key, side] : sides) {
    const auto fault = w.readFaults.find(key);
    if (side < 1 && fault != w.readFaults.end()) faults += (faults.empty() ? "" : " ") + fault->second;
  }
  return faults.empty() ? std::nullopt : std::optional<std::string>(faults);
}

void checkSizes(const World& w, ErrorMap& errors) {
  const QString detector = "width x height = " + QString::number(w.width) + " x " + QString::number(w.height) +
                           QObject::tr(" pixels: ");
  const double pixels = double(w.width) * double(w.height);
  // What the process may still take: the machine's memory, or a tighter
  // limit of its own (ulimit -v, a control group), less what it holds.
  const kvr::MemoryRoom room = kvr::memoryRoom();
  const double memory = room.bound == kvr::MemoryBound::none ? DBL_MAX : room.free();
  const QString has = QObject::tr(" of memory, %1 leaves the program ")
                          .arg(QString::fromStdString(kvr::boundName(room.bound)));
  if (w.width < 1 || w.height < 1)
    errors["detector.size"] =
        storedSides(w).value_or(text(detector + QObject::tr("each side needs at least one pixel.")));
  else if (pixels > INT_MAX)
    errors["detector.size"] = text(detector + QObject::tr("an image holds at most 2147483647 pixels."));
  else if (pixels * kRunBytesPerPixel > memory)
    errors["detector.size"] = text(detector + QObject::tr("a run needs at least ") +
                                   bytesText(pixels * kRunBytesPerPixel) + has + bytesText(memory) + ".");
  if (w.projectionMatrices.empty() && double(w.n) * kMatrixBytesPerProjection > memory)
    errors["n"] = text("n = " + QString::number(w.n) + QObject::tr(" projections: their geometry alone needs ") +
                       bytesText(double(w.n) * kMatrixBytesPerProjection) + has + bytesText(memory) + ".");
}

// The projection tab offers 1 to 100 bands; each band is a rendering of every image.
constexpr int kMaxEnergyBands = 100;

// Images of each series: a scan needs a projection; references and darks may be left out.
void checkCounts(const World& w, ErrorMap& errors) {
  if (w.n < 1)
    errors["n"] = text(stated(w, "n", w.n) + QObject::tr("at least one projection is needed."));
  const std::pair<const char*, std::int32_t> optional[] = {{"Nrefs", w.Nrefs}, {"Ndarks", w.Ndarks}};
  for (const auto& [key, count] : optional)
    if (count < 0)
      errors[key] = text(stated(w, key, count) + QObject::tr("a number of images must be 0 or more."));
}

// A source of type 0 takes its spectra from a file of the resources named by
// the source's name; a type read from a value of the wrong JSON type ("4")
// lands here too, and the message shows what the file held.
void checkTabulatedSpectra(const World& w, ErrorMap& errors) {
  const std::string& name = w.source.name;
  const QString folder = QString::fromStdString(w.resourcesDirectory + "/spectrums");
  const QString file = folder + "/" + QString::fromStdString(name);
  const QString quoted = QString::fromStdString(kvr::excerpt(file.toStdString()));
  // A name too long for a file name exists nowhere: no error to throw.
  boost::system::error_code unreadable;
  QString fault;
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
    fault = QObject::tr("from a file of %1 named by source.name, and source.name = \"%2\" names none.")
                .arg(QString::fromStdString(kvr::excerpt(folder.toStdString())),
                     QString::fromStdString(kvr::excerpt(name)));
  else if (const std::string special = kvr::notARegularFile(file.toStdString()); !special.empty())
    fault = QObject::tr("from %1 (named by source.name), which %2.").arg(quoted, QString::fromStdString(special));
  else if (!boost::filesystem::exists(file.toStdString(), unreadable))
    fault = QObject::tr("from %1 (named by source.name), which does not exist.").arg(quoted);
  if (fault.isEmpty()) return;
  errors["source.name"] =
      text(stated(w, "source.type", w.source.type) + QObject::tr("a source of type 0 reads tabulated spectra ") + fault);
}

// Energies outside the element tables have no attenuation: the images would
// hold clamped or extrapolated values, or nothing at all.
void checkSourceEnergy(const World& w, ErrorMap& errors) {
  const Source& source = w.source;
  const auto [low, high] = PeriodicTable::getInstance(true).energyRange();
  const QString range = QObject::tr("the element tables hold photon energies from ") + number(low) +
                        QObject::tr(" to ") + number(high) + " eV.";
  if (source.type == 4) {
    if (!(source.energy >= low && source.energy <= high))
      errors["source.energy"] = text(stated(w, "source.energy", source.energy, " eV") + range);
    const double top = source.energy + Source::lineSampledDeviations * source.sigmaEnergy;
    if (!std::isfinite(source.sigmaEnergy) || source.sigmaEnergy < 0)
      errors["source.sigmaEnergy"] = text(stated(w, "source.sigmaEnergy", source.sigmaEnergy, " eV") +
                                          QObject::tr("an energy spread must be a finite number, 0 or more."));
    else if (source.energy >= low && source.energy <= high && !(top <= high))
      // The line is sampled up to its top: photons beyond the tables would
      // be counted without being attenuated or detected as they should.
      errors["source.sigmaEnergy"] = text(stated(w, "source.sigmaEnergy", source.sigmaEnergy, " eV") +
                                          QObject::tr("the line is sampled up to energy + %1 x sigmaEnergy = ")
                                              .arg(number(Source::lineSampledDeviations)) +
                                          number(top) + " eV; " + range);
  } else if (source.type >= 1 && source.type <= 3) {
    // A tube's photons reach the energy of its voltage.
    if (!(source.voltage > 0 && source.voltage <= high))
      errors["source.voltage"] = text(stated(w, "source.voltage", source.voltage, " V") + range);
  } else if (source.type == 0) {
    checkTabulatedSpectra(w, errors);
  } else {
    errors["source.type"] = text(stated(w, "source.type", source.type) +
                                 QObject::tr("the source model must be 0 (tabulated spectra), 1 or 2 (reflection "
                                             "X-ray tube), 3 (transmission X-ray tube) or 4 (monochromatic line)."));
  }
  // A negative current or flux gives negative photon numbers, and no photon
  // at all makes every image the dark one.
  if (!(std::isfinite(source.multiplier) && source.multiplier > 0))
    errors["source.multiplier"] = text(stated(w, "source.multiplier", source.multiplier) +
                                       QObject::tr("the source's current or flux must be a finite number greater "
                                                   "than 0."));
}

// The camera turns electrons into counts; a gain of 0 or less gives images
// without signal or with negative counts.
void checkCamera(const World& w, ErrorMap& errors) {
  const Screen& screen = w.detector.screen;
  if (!(std::isfinite(screen.countsPerElectron) && screen.countsPerElectron > 0))
    errors["screen.countsPerElectron"] =
        text(stated(w, "screen.countsPerElectron", screen.countsPerElectron) +
             QObject::tr("the camera's counts per electron must be a finite number greater than 0."));
}

// The detector chain from absorbed X-rays to counts. A negative factor or
// offset gives negative images and a fraction above 1 light from nowhere; a
// factor of 0 lets no light through, so that every image is the dark one.
struct ChainFactor {
  const char* key;
  double value;
  bool fraction;  // else any finite number
  bool signal;    // on the light's path: 0 is refused too
};

void checkChainFactors(const World& w, ErrorMap& errors) {
  const Detector& d = w.detector;
  const ChainFactor factors[] = {
      {"scintillator.gain", d.scintillator.gain, false, true},
      {"lens.transmission", d.lens.transmission, true, true},
      {"screen.quantumEfficiency", d.screen.quantumEfficiency, true, true},
      {"screen.effectivePixelSurface", d.screen.effectivePixelSurface, true, true},
      {"screen.darkCountOffset", d.screen.darkCountOffset, false, false},
      {"screen.darkElectronPerSeconds", d.screen.darkElectronPerSeconds, false, false},
      {"screen.readoutDeviation", d.screen.readoutDeviation, false, false},
  };
  const QString dark = QObject::tr("no light would reach the camera and every image would be at the dark level.");
  for (const ChainFactor& f : factors) {
    if (f.fraction && !(f.value >= 0 && f.value <= 1))
      errors[f.key] = text(stated(w, f.key, f.value) + QObject::tr("a fraction must be a number from 0 to 1."));
    else if (!(std::isfinite(f.value) && f.value >= 0))
      errors[f.key] = text(stated(w, f.key, f.value) + QObject::tr("it must be a finite number, 0 or more."));
    else if (f.signal && f.value == 0)
      errors[f.key] = text(stated(w, f.key, f.value) + dark);
  }
  // Matter absorbs photons: a scintillator of density 0 is as thin as none.
  if (d.scintillator.density == 0)
    errors["scintillator.density"] =
        text(stated(w, "scintillator.density", 0, " kg/m3") +
             QObject::tr("a scintillator without matter absorbs no photon: ") + dark);
  if (d.thickness == 0)
    errors["detector.thickness"] =
        text(stated(w, "thickness", d.thickness, " m") + QObject::tr("a scintillator without thickness absorbs no "
                                                                      "photon: ") + dark);
  // Every pixel value is clipped to the saturation level.
  if (!(d.screen.maxCount > 0))
    errors["screen.maxCount"] = text(stated(w, "screen.maxCount", d.screen.maxCount) +
                                     QObject::tr("a saturation level must be greater than 0."));
}

// A lens between scintillator and camera collects the light within the cone
// of its numerical aperture, bent by the scintillator's refractive index
// (asin(NA / n)): no aperture lets no light through, a negative one or index
// would be taken as its opposite, and an aperture beyond the index has no cone.
void checkLensCoupling(const World& w, ErrorMap& errors) {
  if (w.detector.lens.directCoupling) return;
  const double aperture = w.detector.lens.numericalAperture, index = w.detector.scintillator.refractiveIndex;
  if (!(std::isfinite(index) && index > 0))
    errors["scintillator.refractiveIndex"] =
        text(stated(w, "scintillator.refractiveIndex", index) +
             QObject::tr("a refractive index must be a finite number greater than 0."));
  if (!(std::isfinite(aperture) && aperture > 0))
    errors["lens.numericalAperture"] =
        text(stated(w, "lens.numericalAperture", aperture) +
             QObject::tr("a lens-coupled detector needs a numerical aperture greater than 0: no light would reach "
                         "the camera and every image would be at the dark level."));
  else if (index > 0 && aperture > index)
    errors["lens.numericalAperture"] =
        text(stated(w, "lens.numericalAperture", aperture) +
             QObject::tr("it exceeds the scintillator's refractive index %1: the lens would have no cone of light "
                         "and every image would be at the dark level.")
                 .arg(number(index)));
}

void checkImpossibleValues(const World& w, ErrorMap& errors) {
  // The source cannot sit on the rotation axis: the magnification divides by d0.
  checkLength(w, errors, "d0", "d0", w.d0, false);
  checkLength(w, errors, "d1", "d1", w.d1, true);
  checkLength(w, errors, "source.dim_x", "source.dim_x", w.source.dim_x, true);
  checkLength(w, errors, "source.dim_y", "source.dim_y", w.source.dim_y, true);
  checkFilters(w, errors);
  checkLength(w, errors, "detector.thickness", "thickness", w.detector.thickness, true);
  checkDensity(w, errors, "scintillator.density", "scintillator.density", w.detector.scintillator.density);
  checkLensCoupling(w, errors);
  checkLength(w, errors, "screen.pixelSize_X", "screen.pixelSize_X", w.detector.screen.pixelSize_X, false);
  checkLength(w, errors, "screen.pixelSize_Y", "screen.pixelSize_Y", w.detector.screen.pixelSize_Y, false);
  const double magnification = w.detector.lens.magnification;
  if (w.accumulation < 1)
    errors["accumulation"] =
        text(stated(w, "accumulation", w.accumulation) + QObject::tr("at least one frame is needed per image."));
  if (!w.detector.lens.directCoupling && !(std::isfinite(magnification) && magnification > 0))
    errors["lens.magnification"] = text(stated(w, "lens.magnification", magnification) +
                                        QObject::tr("a magnification must be a finite number greater than 0."));
  // No exposure, no photon: every image would be a division by zero.
  const double pixelExposure = w.getPixelSizeX() * w.getPixelSizeY() * w.exposureTime * w.accumulation;
  if (!std::isfinite(w.exposureTime) || w.exposureTime <= 0)
    errors["exposureTime"] = text(stated(w, "exposureTime", w.exposureTime, " s") +
                                  QObject::tr("an exposure time must be a finite number greater than 0."));
  else if (pixelExposure < FLT_MIN && !errors.count("screen.pixelSize_X") && !errors.count("screen.pixelSize_Y") &&
           !errors.count("accumulation"))
    // The spectrum counts a pixel's photons from its area times the exposure
    // of all frames in single precision: below the smallest normal float the
    // counts lose their digits and the images turn into NaN.
    errors["exposureTime"] =
        text(stated(w, "exposureTime", w.exposureTime, " s") +
             QObject::tr("a pixel's exposure (pixel area x exposure time x frames = %1 m2 s) is below %2, the "
                         "smallest number the renderer holds in single precision.")
                 .arg(number(pixelExposure), number(FLT_MIN)));
  if (w.components < 1)
    errors["components"] = text(stated(w, "components", w.components) +
                                QObject::tr("at least one energy band is needed."));
  else if (w.components > kMaxEnergyBands)
    errors["components"] = text(stated(w, "components", w.components) +
                                QObject::tr("at most %1 energy bands can be computed.").arg(kMaxEnergyBands));
  checkCounts(w, errors);
  checkSourceEnergy(w, errors);
  checkCamera(w, errors);
  checkChainFactors(w, errors);
  const std::int32_t mtfModel = w.detector.mtf.model;
  if (mtfModel < MTF::None || mtfModel > MTF::Curve)
    errors["mtf.model"] = text(stated(w, "mtf.model", mtfModel) +
                               QObject::tr("the PSF model must be 0 (none), 1 (Gaussian), 2 (Lorentzian), "
                                           "3 (data file) or 4 (curve)."));
  if (w.scatterSimulationEnabled && w.Nparticles < 1)
    errors["monteCarlo.Nparticles"] = text(stated(w, "monteCarlo.Nparticles", double(w.Nparticles)) +
                                           QObject::tr("a scatter simulation needs at least one photon."));
  checkSizes(w, errors);
}

}  // namespace

std::map<std::string, std::string> World::getErrors() const {
  ErrorMap errors;
  if (!projectLoaded) return errors;
  for (const SampleComponent& c : sampleComponents) {
    checkObject(c.objectSample, c.name, errors);
    for (const SampleSubComponent& s : c.sampleSubComponents) checkObject(s.objectSample, s.name, errors);
  }
  const auto scintillator =
      PeriodicTable::getInstance(true).getMaterialFromFormula(detector.scintillator.formula, "", -1.0, false);
  if (!scintillator || !scintillator->isValid())
    errors["scintillator.formula"] = text(QObject::tr("Scintillator composition : ")) +
                                     kvr::excerpt(detector.scintillator.formula) +
                                     text(QObject::tr(" is not a valid value.")) + whyInvalid(scintillator);
  else if (const std::string fault = matterFault(scintillator, detector.scintillator.density); !fault.empty())
    errors["scintillator.formula"] = text(QObject::tr("Scintillator composition : ")) + fault;
  checkImpossibleValues(*this, errors);
  return errors;
}

std::map<std::string, std::string> World::getWarnings() const {
  ErrorMap warnings;
  if (componentsStrategy != "Linear" && componentsStrategy != "Optimized")
    warnings["componentsStrategy"] =
        text("componentsStrategy = \"" + QString::fromStdString(kvr::excerpt(componentsStrategy)) + "\": " +
             QObject::tr("not \"Linear\" nor \"Optimized\"; the energy bands are optimised."));
  if (renderAlgorithm != 0)
    warnings["renderAlgorithm"] = text("renderAlgorithm = " + QString::number(renderAlgorithm) + ": " +
                                       QObject::tr("only 0 is known; no computation uses the value."));
  // Frames of a realistic acquisition: beyond a day of exposure per image the
  // set-up is more likely a slip of the keyboard than a plan.
  constexpr double kSecondsPerDay = 86400;
  const double imageExposure = double(accumulation) * exposureTime;
  if (accumulation > 1 && imageExposure > kSecondsPerDay)
    warnings["accumulation"] =
        text("accumulation = " + QString::number(accumulation) + ": " +
             QObject::tr("each image sums %1 frames of %2 s, %3 days of exposure.")
                 .arg(QString::number(accumulation), number(exposureTime), number(imageExposure / kSecondsPerDay)));
  const std::int32_t bits = detector.screen.encodingBits;
  if (bits < 1 || bits > 32)
    warnings["screen.encodingBits"] = text("screen.encodingBits = " + QString::number(bits) + ": " +
                                           QObject::tr("a camera has 1 to 32 bits; no computation uses the value."));
  if (!detector.name.empty() && !DataBase<Detector>::getInstance().hasElement(detector.name))
    warnings["detectorName"] =
        text("detectorName = \"" + QString::fromStdString(kvr::excerpt(detector.name)) + "\": " +
             QObject::tr("no detector of the catalogue has this name; the project's own scintillator, lens, "
                         "camera and PSF are used."));
  // A mesh that many objects share is looked at once: its warning is keyed
  // by the mesh, and a sample of thousands of copies must not wait for it.
  std::set<const Mesh*> seen;
  const auto checkMeshes = [&warnings, &seen](const ObjectSample& object) {
    for (const auto& [key, mesh] : object.meshes) {
      if (!mesh || !mesh->loaded || mesh->triangles.empty() || !seen.insert(mesh.get()).second) continue;
      const std::string file = MeshManager::getInstance().resolveMeshPath(key).string();
      const std::size_t repeated = coincidingFacets(*mesh);
      if (repeated > 0)
        // Each ray crosses every copy: the crossings, and the memory they
        // take, grow with the copies while the inside stays undefined.
        warnings["mesh." + key.string()] =
            text(QObject::tr("Mesh ") + QString::fromStdString(kvr::excerpt(file)) +
                 QObject::tr(" is not a closed surface: %1 of its %2 triangles coincide with another one; its inside "
                             "is undefined and each ray crosses every copy.")
                     .arg(repeated)
                     .arg(mesh->triangles.size()));
      else if (!isClosedSurface(*mesh))
        warnings["mesh." + key.string()] =
            text(QObject::tr("Mesh ") + QString::fromStdString(kvr::excerpt(file)) +
                 QObject::tr(" is not a closed surface: its inside is undefined and the images may be wrong there."));
    }
  };
  for (const SampleComponent& c : sampleComponents) {
    checkMeshes(c.objectSample);
    for (const SampleSubComponent& s : c.sampleSubComponents) checkMeshes(s.objectSample);
  }
  return warnings;
}
