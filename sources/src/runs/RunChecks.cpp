#include "runs/RunChecks.h"

#include "runs/SeriesRecord.h"

#include "common/core/MemoryRoom.h"
#include "common/core/NumericUtils.h"
#include "renderer/BeamMap.h"
#include "common/core/RegularFile.h"
#include "common/core/ThreadCount.h"
#include "common/image/ImageFileUtils.h"
#include "renderer/RenderNames.h"
#include "renderer/RenderSeries.h"
#include "renderer/casting/Matters.h"
#include "renderer/casting/MeshProjection.h"
#include "runs/SetupFigures.h"
#include "world/ResultFiles.h"
#include "world/World.h"

#include <QObject>
#include <QStringList>

#include <boost/filesystem/operations.hpp>

#include <glm/mat4x4.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <string>
#include <vector>
#include "common/core/UserMessage.h"

namespace fs = boost::filesystem;

namespace runs {

namespace {

// A TIFF header with its tags and the strip offsets of a large image.
constexpr double kHeaderBytes = 16384;

// Free bytes of the disk that holds the folder once it is created; -1 when
// no parent of it can be asked.
double freeSpaceFor(const std::string& folder) {
  boost::system::error_code error;
  fs::path p = fs::absolute(folder, error);
  if (error) return -1;
  while (!p.empty() && !fs::exists(p, error)) p = p.parent_path();
  if (p.empty()) return -1;
  const fs::space_info space = fs::space(p, error);
  return error ? -1 : double(space.available);
}

// The map file's header, before its pixels: its faults (no TIFF, finer than
// the detector allows) and the bytes its read takes, which the run's memory
// is held to before they are read.
double beamMapBytes(const World& world, std::map<std::string, std::string>& errors) {
  try {
    const std::optional<ImageHeader> header = beamModulationHeader(world);
    return header ? double(header->sizeX) * double(header->sizeY) * sizeof(float) : 0.0;
  } catch (const std::exception& e) {
    errors["beamIntensityModulation"] = kvr::messageForUser(e.what());
  }
  return 0;
}

// The map file's own faults; its summary, for the checks against the
// spectrum, when it can be read.
std::optional<BeamModulation> checkBeamMap(const World& world, std::map<std::string, std::string>& errors) {
  try {
    BeamModulation map = inspectBeamModulation(world);
    if (map.fault.empty()) return map;
    errors["beamIntensityModulation"] = map.fault;
  } catch (const std::exception& e) {
    errors["beamIntensityModulation"] = kvr::messageForUser(e.what());
  }
  return std::nullopt;
}

// The most a pixel holds of photons, electrons or counts without the beam
// map, summed over the bands as the projection sums them.
double largestPerPixel(const Spectrum& spectrum) {
  double photons = 0, electrons = 0, counts = 0;
  for (const SpectrumComponent& band : spectrum.components) {
    photons += band.detectedFlux;
    electrons += band.electronFlux;
    counts += band.counts;
  }
  return std::max({photons, electrons, counts});
}

// The map multiplies every pixel's photons before the noise is drawn and the
// blur and detector PSF are applied by Fourier transforms, which sum all the
// pixels: a value that carries that sum beyond single precision turns the
// images into infinities, or into the dark level where the noise model meets
// a mean it cannot draw from.
void checkBeamAgainstFlux(const World& world, const BeamModulation& map, const Spectrum& spectrum,
                          std::map<std::string, std::string>& errors) {
  if (!map.file) return;
  const double pixels = double(std::max(world.width, 1)) * double(std::max(world.height, 1));
  const double perPixel = largestPerPixel(spectrum);
  const double largestUsable = double(FLT_MAX) / (perPixel * pixels);
  if (!(perPixel > 0) || map.largest <= largestUsable) return;
  errors["beamIntensityModulation"] =
      QObject::tr("%1: its largest value, %2 at pixel (%3, %4), times the %5 photons, electrons or counts a pixel "
                  "receives without it, summed over the %6 x %7 pixels of an image, goes beyond single precision "
                  "(%8): the images would be infinite or dark. For this set-up the map's values must stay below %9.")
          .arg(QString::fromStdString(kvr::excerpt(map.path)), QString::number(map.largest))
          .arg(map.largestX)
          .arg(map.largestY)
          .arg(perPixel, 0, 'g', 3)
          .arg(world.width)
          .arg(world.height)
          .arg(double(FLT_MAX), 0, 'g', 3)
          .arg(largestUsable, 0, 'g', 3)
          .toStdString();
}

// The counts of the spectrum and the beam map against them.
void checkFigures(const World& world, const std::optional<BeamModulation>& map, SpectrumOnce& figures,
                  std::map<std::string, std::string>& errors) {
  try {
    const Spectrum& spectrum = figures.get();
    // Any band's counts that are not finite make the sum so.
    const double counts = sumComponentCounts(spectrum.components);
    if (!std::isfinite(counts)) {
      errors["counts"] = QObject::tr("The camera counts of the spectrum are not finite numbers (%1 per pixel): "
                                     "check exposureTime = %2 s and the source's current or flux.")
                             .arg(counts)
                             .arg(world.exposureTime)
                             .toStdString();
      return;
    }
    if (map) checkBeamAgainstFlux(world, *map, spectrum, errors);
  } catch (const std::exception& e) {
    errors["spectrum"] = kvr::messageForUser(e.what());
  }
}

std::int64_t projectionCount(const World& world) {
  return world.projectionMatrices.empty() ? std::int64_t(world.n) : std::int64_t(world.projectionMatrices.size());
}

// The images a run writes, kind by kind: projections and references, each
// with their band images (the reference images are lit through the bands as
// the projections are), and darks.
struct ImageKind {
  std::string prefix;
  std::int64_t count;
  int bands;  // band images per image; 0 for the series images themselves
};

constexpr std::size_t kImageKinds = 5;

std::array<ImageKind, kImageKinds> imageKinds(const World& world) {
  const std::int64_t projections = projectionCount(world), references = world.Nrefs;
  const int bands = world.saveImageComponentsSeparately ? std::max(world.components, 0) : 0;
  return {ImageKind{projectionSeriesPrefix(""), projections, 0},
          ImageKind{projectionSeriesPrefix(""), bands > 0 ? projections : 0, bands},
          ImageKind{referenceSeriesPrefix(""), references, 0},
          ImageKind{referenceSeriesPrefix(""), bands > 0 ? references : 0, bands},
          ImageKind{darkSeriesPrefix(""), std::int64_t(world.Ndarks), 0}};
}

// Leading decimal digits of `text` from `at` as a number (at most nine, so
// an int holds it); -1 when there is none.
int digitsAt(const std::string& text, size_t& at) {
  const size_t first = at;
  while (at < text.size() && at - first < 10 && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
  if (at == first || at - first > 9) return -1;
  return std::stoi(text.substr(first, at - first));
}

// Whether `name` is an image of this kind the run writes: the very name the
// renderer gives one of its indices.
bool isImageOf(const ImageKind& kind, const std::string& name) {
  if (kind.count <= 0 || name.compare(0, kind.prefix.size(), kind.prefix) != 0) return false;
  size_t at = kind.prefix.size();
  const int index = digitsAt(name, at);
  if (index < 0 || index >= kind.count) return false;
  if (kind.bands == 0) return name == seriesImageName(kind.prefix, index, "tif");
  const std::string marker = "_component_";
  if (name.compare(at, marker.size(), marker) != 0) return false;
  at += marker.size();
  const int band = digitsAt(name, at);
  return band >= 0 && band < kind.bands && name == componentImageName(kind.prefix, index, band, "tif");
}

// Whether the file begins as a classic or a big TIFF does, in either byte order.
bool startsAsTiff(const fs::path& file) {
  const kvr::Descriptor in(kvr::openRegularFile(file));
  char head[4] = {};
  if (in.fd() < 0 || kvr::readUpTo(in.fd(), head, sizeof head) != static_cast<long long>(sizeof head)) return false;
  const std::string magic(head, sizeof head);
  return magic == std::string("II*\0", 4) || magic == std::string("MM\0*", 4) || magic == std::string("II+\0", 4) ||
         magic == std::string("MM\0+", 4);
}

// Room the images of a run take in `folder`. The earlier images of the same
// names are replaced, so their bytes count as free; while one is replaced its
// successor is written beside it, which needs room for one more image. The
// images are Deflate-compressed: when the folder holds earlier images of a
// kind at the detector's size, the largest of them tells what one takes.
struct RunRoom {
  double needed = 0;
  double replaced = 0;
  // Image names held by something that is neither a file nor a link: a
  // folder, a pipe, a socket or a device.
  std::vector<std::string> blocked;
};

RunRoom runRoom(const World& world, const std::string& folder) {
  const std::array<ImageKind, kImageKinds> kinds = imageKinds(world);
  std::array<double, kImageKinds> largest{};
  std::array<fs::path, kImageKinds> largestFile;
  RunRoom room;
  boost::system::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    for (size_t k = 0; k < kinds.size(); ++k) {
      if (!isImageOf(kinds[k], name)) continue;
      // A link is replaced by the image: neither it nor what it names counts.
      boost::system::error_code statusError;
      const fs::file_status status = fs::symlink_status(it->path(), statusError);
      if (statusError || fs::is_symlink(status)) break;
      // A folder would fail that image's write once it is computed; a pipe, a
      // socket or a device would take the image, or hang the run.
      if (!fs::is_regular_file(status)) {
        room.blocked.push_back(it->path().string());
        break;
      }
      boost::system::error_code sizeError;
      const double bytes = double(fs::file_size(it->path(), sizeError));
      if (sizeError) break;
      room.replaced += bytes;
      // A file of that name that is no TIFF image is replaced all the same;
      // it tells nothing of the images' size and is not read.
      if (bytes > largest[k] && startsAsTiff(it->path())) {
        largest[k] = bytes;
        largestFile[k] = it->path();
      }
      break;
    }
  }
  const double uncompressed = double(world.width) * double(world.height) * 4 + kHeaderBytes;
  double largestImage = 0;
  for (size_t k = 0; k < kinds.size(); ++k) {
    if (kinds[k].count <= 0) continue;
    double image = uncompressed;
    // A TIFF whose header cannot be read is replaced all the same: quietly.
    if (largest[k] > 0 &&
        measureSeriesImage(largestFile[k], true) == std::make_pair(world.width, world.height))
      image = std::min(image, largest[k]);
    room.needed += double(kinds[k].count) * std::max(kinds[k].bands, 1) * image;
    largestImage = std::max(largestImage, image);
  }
  if (room.replaced > 0) room.needed += largestImage;
  return room;
}

void addRoomError(const World& world, const std::string& folder, double freeBytes,
                  std::map<std::string, std::string>& errors) {
  const RunRoom room = runRoom(world, folder);
  std::vector<std::string> outputs = room.blocked;
  // The run's record beside its images is one of its outputs too.
  outputs.push_back(seriesRecordPath(folder));
  const std::string blocked = specialOutputsFault(outputs, false);
  if (!blocked.empty()) errors["images"] = blocked;
  const std::string foreign = foreignSeriesRecordFault(folder);
  if (!foreign.empty()) errors["seriesRecord"] = foreign;
  const double free = freeBytes >= 0 ? freeBytes : freeSpaceFor(folder);
  if (free < 0 || room.needed <= free + room.replaced) return;
  QString message = QObject::tr("The images of the run need about %1 (%2 projection(s), %3 reference and %4 dark "
                                "image(s) of %5 x %6 pixels), the disk of %7 has %8 free")
                        .arg(bytesText(room.needed))
                        .arg(world.projectionMatrices.empty() ? qint64(world.n)
                                                               : qint64(world.projectionMatrices.size()))
                        .arg(world.Nrefs)
                        .arg(world.Ndarks)
                        .arg(world.width)
                        .arg(world.height)
                        .arg(QString::fromStdString(kvr::excerpt(folder)))
                        .arg(bytesText(free));
  if (room.replaced > 0)
    message += QObject::tr(" and %1 in earlier images that the run replaces").arg(bytesText(room.replaced));
  errors["disk"] = (message + ".").toStdString();
}

// The most crossings of one projection by the bounds of its projected
// triangles, over up to four projections spread through the series: a sample
// turns, and what it shows the detector changes with it. Empty when no
// estimate can be made (no matrices, a broken mesh: refused for that).
std::optional<double> estimatedCrossings(const World& world) try {
  if (world.sampleComponents.empty() || world.width <= 0 || world.height <= 0) return 0.0;
  const auto [projections, scenes, inverses] = world.getMatrices();
  const size_t count = std::min({projections.size(), scenes.size(), inverses.size()});
  double most = 0;
  for (size_t k = 0; k < std::min<size_t>(count, 4); ++k) {
    const size_t i = k * count / 4;
    most = std::max(most, crossingBoundTotal(world, glm::mat4(scenes[i]), glm::mat4(projections[i]),
                                             glm::mat4(inverses[i])));
  }
  return most;
} catch (const std::exception&) {
  return std::nullopt;
}

// A rendering thread's working images (the wave, the projection, the noise
// and the sums, some of them complex, and the values of the image it saves),
// in bytes per pixel.
constexpr double kImageBytesPerPixel = 52;
// What the threads share: the beam map and the PSF and source-blur filters.
constexpr double kSharedBytesPerPixel = 12;

// What a run's memory is made of, but its crossings.
struct MemoryShape {
  int threads = 1;
  std::uint64_t objects = 0;
  std::size_t matters = 0;  // kinds of matter of the sample (mattersOf)
  double pixels = 0;
  std::int64_t hitLimit = 0;
  std::size_t largestComponent = 0;  // objects of the largest component
};

MemoryShape memoryShape(const World& world) {
  MemoryShape m;
  const std::int64_t images = std::max<std::int64_t>(projectionCount(world), 1);
  m.threads = std::max(renderThreadCount(world.getNcpu(), int(std::min<std::int64_t>(images, 1 << 30)),
                                         int(world.getGPUids().size())),
                       1);
  m.objects = world.getNbObjects();
  m.pixels = double(std::max(world.width, 0)) * double(std::max(world.height, 0));
  m.hitLimit = castHitLimit(m.threads);
  m.matters = mattersOf(world).count();
  for (const SampleComponent& c : world.sampleComponents)
    m.largestComponent = std::max(m.largestComponent, 1 + c.sampleSubComponents.size());
  return m;
}

// All threads together, with `crossings` per projection (infinite: the most a
// cast holds).
double bytesWith(const MemoryShape& m, double crossings) {
  const double held = std::min(crossings, double(m.hitLimit));
  // A screen per kind of matter: its path lengths and crossing counts; and
  // the screens of the component being cast, one per object of it: their
  // distance lists and path lengths, and counts when the cast goes window
  // by window.
  const double lists = double(sizeof(std::vector<float>)), counts = sizeof(std::uint32_t);
  const double screens =
      double(m.matters) * m.pixels * (sizeof(float) + counts) +
      double(m.largestComponent) * m.pixels * (lists + sizeof(float) + (crossings > held ? counts : 0));
  const double perThread = screens + held * double(bytesPerCrossing) + m.pixels * kImageBytesPerPixel;
  return double(m.threads) * perThread + m.pixels * kSharedBytesPerPixel;
}

// `memoryBytes` as the machine's room when not negative, else the process's room now.
kvr::MemoryRoom roomFor(double memoryBytes) {
  return memoryBytes >= 0 ? kvr::MemoryRoom{kvr::MemoryBound::machine, memoryBytes, 0} : kvr::memoryRoom();
}

// `mapBytes`: what the beam map file's pixels take, read before the threads
// start (0 without one).
void addMemoryError(const World& world, const kvr::MemoryRoom& room, double mapBytes,
                    std::map<std::string, std::string>& errors) {
  if (room.bound == kvr::MemoryBound::none) return;
  const MemoryShape shape = memoryShape(world);
  const double reserved = double(shape.threads) * kvr::threadReservation(room.bound);
  const double free = room.free();
  // The map is read whole and resampled onto the detector before a thread starts.
  const double mapRead = mapBytes > 0 ? mapBytes + shape.pixels * kSharedBytesPerPixel : 0;
  const double most = std::max(bytesWith(shape, std::numeric_limits<double>::infinity()) + reserved, mapRead);
  if (most <= free) return;
  // Estimated only where the crossings decide: a run that fits even at the
  // most, or that cannot fit even without a crossing, is told at once.
  double need = std::max(bytesWith(shape, 0) + reserved, mapRead);
  QString amount = QObject::tr("at least %1");
  std::optional<double> crossings;
  if (need <= free) {
    crossings = estimatedCrossings(world);
    need = std::max(crossings ? bytesWith(shape, *crossings) + reserved : most, mapRead);
    if (need <= free) return;
    amount = crossings ? QObject::tr("about %1") : QObject::tr("up to %1");
  }
  QString held = QObject::tr("%1 rendering thread(s), each holding %2 sample object(s) of %3 x %4 pixels")
                     .arg(shape.threads)
                     .arg(qulonglong(shape.objects))
                     .arg(world.width)
                     .arg(world.height);
  if (crossings) held += QObject::tr(" and about %1 crossings of their surfaces along the rays").arg(*crossings, 0, 'g', 3);
  if (mapBytes > 0) held += QObject::tr(", after a beam map file of %1 read whole at its start").arg(bytesText(mapBytes));
  QString allowed = QObject::tr("%1 allows the program %2").arg(QString::fromStdString(kvr::boundName(room.bound)),
                                                                bytesText(room.limit));
  // The kernel counts every process of a control group against its limit.
  if (room.used > 0)
    allowed += room.bound == kvr::MemoryBound::controlGroup
                   ? QObject::tr(", of which the group's processes (this one among them) hold %1 already")
                         .arg(bytesText(room.used))
                   : QObject::tr(", of which it holds %1 already").arg(bytesText(room.used));
  const QString setting = QString::fromStdString(threadCountSetting());
  const QString advice = room.bound == kvr::MemoryBound::machine
                             ? QObject::tr("Use fewer threads (%1), fewer sample objects or a smaller detector.")
                                   .arg(setting)
                             : QObject::tr("Use fewer threads (%1), fewer sample objects or a smaller "
                                           "detector, or raise the limit.")
                                   .arg(setting);
  errors["memory"] = QObject::tr("The run needs %1 of memory (%2); %3. %4")
                         .arg(amount.arg(bytesText(need)), held, allowed, advice)
                         .toStdString();
}

}  // namespace

RunMemory runMemory(const World& world) {
  const MemoryShape shape = memoryShape(world);
  RunMemory m;
  m.threads = shape.threads;
  m.objects = shape.objects;
  m.crossings = estimatedCrossings(world).value_or(0.0);
  m.bytes = bytesWith(shape, m.crossings);
  return m;
}

double acquisitionBytes(const World& world) {
  const double image = double(world.width) * double(world.height) * 4 + kHeaderBytes;
  double images = 0;
  for (const ImageKind& kind : imageKinds(world)) images += double(kind.count) * std::max(kind.bands, 1);
  return image * images;
}

std::map<std::string, std::string> setupErrors(const World& world, double memoryBytes) {
  return setupErrors(world, roomFor(memoryBytes));
}

std::map<std::string, std::string> setupErrors(const World& world, const kvr::MemoryRoom& room) {
  SpectrumOnce spectrum(world);
  return setupErrors(world, spectrum, room);
}

std::map<std::string, std::string> setupErrors(const World& world, SpectrumOnce& spectrum, double memoryBytes) {
  return setupErrors(world, spectrum, roomFor(memoryBytes));
}

std::map<std::string, std::string> setupErrors(const World& world, SpectrumOnce& spectrum,
                                               const kvr::MemoryRoom& room) {
  std::map<std::string, std::string> errors = world.getErrors();
  // A side the file holds as no whole number reads as 0: its own fault names
  // the stored value, the detector's size would only repeat the 0.
  if (world.readFaults.count("width") || world.readFaults.count("height")) errors.erase("detector.size");
  for (const auto& [key, message] : world.readFaults) errors[key] = message;
  // The map's pixels are read only for a run its memory allows.
  const double mapBytes = beamMapBytes(world, errors);
  if (errors.empty()) addMemoryError(world, room, mapBytes, errors);
  if (!errors.empty()) return errors;
  const std::optional<BeamModulation> map = checkBeamMap(world, errors);
  if (errors.empty()) checkFigures(world, map, spectrum, errors);
  return errors;
}

std::map<std::string, std::string> acquisitionErrors(const World& world, const std::string& folder,
                                                     double freeBytes, double memoryBytes) {
  SpectrumOnce spectrum(world);
  return acquisitionErrors(world, folder, spectrum, freeBytes, memoryBytes);
}

std::map<std::string, std::string> acquisitionErrors(const World& world, const std::string& folder,
                                                     SpectrumOnce& spectrum, double freeBytes, double memoryBytes) {
  std::map<std::string, std::string> errors = setupErrors(world, spectrum, roomFor(memoryBytes));
  if (!errors.empty()) return errors;
  addRoomError(world, folder, freeBytes, errors);
  return errors;
}

std::map<std::string, std::string> renderErrors(const World& world, const std::string& folder, double freeBytes,
                                                double memoryBytes) {
  SpectrumOnce spectrum(world);
  return renderErrors(world, folder, spectrum, freeBytes, memoryBytes);
}

std::map<std::string, std::string> renderErrors(const World& world, const std::string& folder, SpectrumOnce& spectrum,
                                                double freeBytes, double memoryBytes) {
  std::map<std::string, std::string> errors;
  // The map's pixels are read only for a run its memory allows.
  const double mapBytes = beamMapBytes(world, errors);
  addMemoryError(world, roomFor(memoryBytes), mapBytes, errors);
  std::optional<BeamModulation> map;
  if (!errors.count("beamIntensityModulation") && !errors.count("memory")) map = checkBeamMap(world, errors);
  checkFigures(world, map, spectrum, errors);
  addRoomError(world, folder, freeBytes, errors);
  return errors;
}

std::string specialOutputsFault(const std::vector<std::string>& outputs, bool followLinks) {
  QStringList found;
  for (const std::string& output : outputs) {
    const std::string what = kvr::specialFileAt(output, followLinks);
    if (!what.empty()) found << QString::fromStdString(output + " " + what);
  }
  if (found.isEmpty()) return std::string();
  return QObject::tr("The run cannot write its outputs where these are: %1. Nothing is written into them; remove "
                     "them or choose other names (another output folder or prefix).")
      .arg(found.join("; "))
      .toStdString();
}

// The flat images are cut at the saturation level, and so is every pixel
// the sample does not darken enough, which the reconstruction then reads as
// no attenuation.
std::string saturationWarning(const World& world, const Noise& noise) {
  const FlatFieldLevel level = flatFieldLevel(noise);
  if (!level.saturates()) return std::string();
  const QString saturation =
      world.averageAccumulation || world.accumulation == 1
          ? QObject::tr("%1 (screen.maxCount)").arg(level.saturation, 0, 'f', 0)
          : QObject::tr("%1 (%2 summed frames of screen.maxCount = %3)")
                .arg(level.saturation, 0, 'f', 0)
                .arg(world.accumulation)
                .arg(world.detector.screen.maxCount);
  return QObject::tr("The flat field saturates the camera: an unattenuated pixel receives %1 counts (with the dark "
                     "level of %2 and two deviations of %3, up to %4), and the camera saturates at %5. The flat "
                     "images and the parts of the radiographs the sample does not darken enough are cut at that "
                     "level, and a reconstruction loses the attenuation there. Shorten exposureTime, lower "
                     "source.multiplier or filter the beam.")
      .arg(level.counts, 0, 'f', 0)
      .arg(level.darkLevel, 0, 'f', 0)
      .arg(level.deviation, 0, 'f', 0)
      .arg(level.highest(), 0, 'f', 0)
      .arg(saturation)
      .toStdString();
}

std::string foreignSeriesRecordFault(const std::string& folder) {
  const std::string record = seriesRecordPath(folder);
  struct stat file {}, parent {};
  const uid_t user = ::geteuid();
  // Root, the record's owner and the folder's owner may replace it.
  if (user == 0 || ::lstat(record.c_str(), &file) != 0 || file.st_uid == user) return std::string();
  if (::stat(folder.c_str(), &parent) != 0 || (parent.st_mode & S_ISVTX) == 0 || parent.st_uid == user)
    return std::string();
  return QObject::tr("The series record %1 was written by another user (user id %2), and in this folder only a "
                     "file's owner may replace it: the run could not keep its record beside its images. Ask its "
                     "owner to remove it, or choose another projections folder.")
      .arg(QString::fromStdString(record))
      .arg(qulonglong(file.st_uid))
      .toStdString();
}

std::map<std::string, std::string> setupWarnings(const World& world) {
  SpectrumOnce spectrum(world);
  return setupWarnings(world, spectrum);
}

std::map<std::string, std::string> setupWarnings(const World& world, SpectrumOnce& figures) {
  std::map<std::string, std::string> warnings = world.getWarnings();
  try {
    const Spectrum& spectrum = figures.get();
    const std::string saturation = saturationWarning(world, *setupNoise(world, spectrum));
    if (!saturation.empty()) warnings["saturation"] = saturation;
    const double counts = sumComponentCounts(spectrum.components);
    const BeamModulation map = inspectBeamModulation(world);
    const double weight = largestDistanceWeight(world);
    // What the brightest pixel of a flat image receives above the dark level:
    // below half a count every image rounds to that level.
    const double brightest = counts * map.largest * weight;
    if (!(brightest < FlatFieldLevel::kLeastCounts)) return warnings;
    QStringList why;
    if (weight < 0.5)
      why << QObject::tr("the source stands off the detector's pixels (source.pos = %1, %2 m, detector.pos = %3, "
                         "%4 m), which leaves them %5 of its beam")
                 .arg(world.source.pos_x)
                 .arg(world.source.pos_y)
                 .arg(world.detector.pos_x)
                 .arg(world.detector.pos_y)
                 .arg(weight, 0, 'g', 3);
    if (map.file && map.largest < 1)
      why << QObject::tr("%1 holds no value above %2")
                 .arg(QString::fromStdString(kvr::excerpt(map.path)))
                 .arg(map.largest);
    why << QObject::tr("with source.multiplier = %1, exposureTime = %2 s and d0 + d1 = %3 m, a pixel facing the "
                       "source receives %4 counts")
               .arg(world.source.multiplier)
               .arg(world.exposureTime)
               .arg(world.d0 + world.d1)
               .arg(counts, 0, 'g', 3);
    warnings["darkImages"] =
        QObject::tr("Every image would be at the dark level, as %1: an unattenuated pixel receives at most %2 counts "
                    "above it.")
            .arg(why.join(QObject::tr(" and ")))
            .arg(brightest, 0, 'g', 3)
            .toStdString();
  } catch (const std::exception&) {
    // A spectrum or map that cannot be computed is refused by the checks.
  }
  return warnings;
}

namespace {

// The corners of each body's box in scene coordinates before the scene
// transformation, with the body's name.
struct BodyBox {
  std::string name;
  std::array<glm::dvec3, 8> corners;
};

std::vector<BodyBox> bodyBoxes(const World& world) {
  std::vector<BodyBox> boxes;
  const auto add = [&boxes](const ObjectSample& object, const std::string& name) {
    const std::vector<double> b = object.getBoundingBox();
    if (b.size() != 6 || !(b[0] <= b[1] && b[2] <= b[3] && b[4] <= b[5])) return;
    BodyBox box{name, {}};
    for (int k = 0; k < 8; ++k) box.corners[size_t(k)] = glm::dvec3(b[k & 1], b[2 + ((k >> 1) & 1)], b[4 + (k >> 2)]);
    boxes.push_back(box);
  };
  for (const SampleComponent& c : world.sampleComponents) {
    add(c.objectSample, c.name);
    for (const SampleSubComponent& sub : c.sampleSubComponents) add(sub.objectSample, sub.name);
  }
  return boxes;
}

bool beyondFloat(const glm::dvec4& v) {
  for (int i = 0; i < 4; ++i)
    if (!(std::fabs(v[i]) <= double(FLT_MAX))) return true;
  return false;
}

}  // namespace

std::optional<MatrixFault> matrixPlacementFault(const World& world) {
  const bool projectionsGiven = !world.projectionMatrices.empty(), scenesGiven = !world.transformationMatrices.empty();
  if (!projectionsGiven && !scenesGiven) return std::nullopt;
  const std::vector<BodyBox> boxes = bodyBoxes(world);
  if (boxes.empty()) return std::nullopt;
  const auto [projections, scenes, inverses] = world.getMatrices();
  // The renderer squares lengths in single precision, as for a body's own scale.
  const double reachLimit = std::sqrt(double(FLT_MAX));
  for (std::size_t i = 0; i < std::min(projections.size(), scenes.size()); ++i) {
    bool anyInFront = false;
    for (const BodyBox& box : boxes) {
      double reach = 0;
      for (const glm::dvec3& corner : box.corners) {
        const glm::dvec4 scene = scenes[i] * glm::dvec4(corner, 1.0);
        reach = std::max({reach, std::fabs(scene.x), std::fabs(scene.y), std::fabs(scene.z)});
        if (!std::isfinite(scene.x + scene.y + scene.z)) reach = std::numeric_limits<double>::infinity();
        const glm::dvec4 clip = projections[i] * scene;
        if (projectionsGiven && beyondFloat(clip))
          return MatrixFault{true, i, QObject::tr("it projects body \"%1\" to coordinates beyond single precision (%2): "
                                                  "the renderer computes in single precision.")
                                          .arg(QString::fromStdString(box.name))
                                          .arg(double(FLT_MAX), 0, 'g', 3)
                                          .toStdString()};
        anyInFront = anyInFront || clip.w > 0;
      }
      if (scenesGiven && !(reach <= reachLimit))
        return MatrixFault{false, i, QObject::tr("it places body \"%1\" %2 m from the origin; the renderer computes in "
                                                 "single precision, which holds bodies within %3 m of it.")
                                         .arg(QString::fromStdString(box.name))
                                         .arg(reach, 0, 'g', 3)
                                         .arg(reachLimit, 0, 'g', 3)
                                         .toStdString()};
    }
    if (projectionsGiven && !anyInFront)
      return MatrixFault{true, i, QObject::tr("every body lies behind the source (the matrix's fourth row gives them "
                                              "w <= 0), where no ray reaches: if the matrix is meant the other way "
                                              "round, negate it.")
                                      .toStdString()};
  }
  return std::nullopt;
}

}  // namespace runs
