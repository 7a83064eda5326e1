#include "runs/RunChecks.h"

#include "common/core/NumericUtils.h"
#include "runs/SetupFigures.h"
#include "world/World.h"

#include <QObject>

#include <boost/filesystem/operations.hpp>

#include <cmath>
#include <exception>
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

void checkCounts(const World& world, std::map<std::string, std::string>& errors) {
  try {
    // Any band's counts that are not finite make the sum so.
    const double counts = sumComponentCounts(setupSpectrum(world).components);
    if (!std::isfinite(counts))
      errors["counts"] = QObject::tr("The camera counts of the spectrum are not finite numbers (%1 per pixel): "
                                     "check exposureTime = %2 s and the source's current or flux.")
                             .arg(counts)
                             .arg(world.exposureTime)
                             .toStdString();
  } catch (const std::exception& e) {
    errors["spectrum"] = kvr::messageForUser(e.what());
  }
}

}  // namespace

double acquisitionBytes(const World& world) {
  const double image = double(world.width) * double(world.height) * 4 + kHeaderBytes;
  const double projections = world.projectionMatrices.empty() ? double(world.n) : double(world.projectionMatrices.size());
  const double perProjection = 1.0 + (world.saveImageComponentsSeparately ? double(world.components) : 0.0);
  return image * (projections * perProjection + double(world.Nrefs) + double(world.Ndarks));
}

std::map<std::string, std::string> acquisitionErrors(const World& world, const std::string& folder,
                                                     double freeBytes) {
  std::map<std::string, std::string> errors = world.getErrors();
  for (const auto& [key, message] : world.readFaults) errors[key] = message;
  return errors.empty() ? renderErrors(world, folder, freeBytes) : errors;
}

std::map<std::string, std::string> renderErrors(const World& world, const std::string& folder, double freeBytes) {
  std::map<std::string, std::string> errors;
  checkCounts(world, errors);
  const double needed = acquisitionBytes(world);
  const double available = freeBytes >= 0 ? freeBytes : freeSpaceFor(folder);
  if (available >= 0 && needed > available)
    errors["disk"] = QObject::tr("The images of the run need about %1 (%2 projection(s), %3 reference and %4 dark "
                                 "image(s) of %5 x %6 pixels), the disk of %7 has %8 free.")
                         .arg(bytesText(needed))
                         .arg(world.projectionMatrices.empty() ? qint64(world.n)
                                                                : qint64(world.projectionMatrices.size()))
                         .arg(world.Nrefs)
                         .arg(world.Ndarks)
                         .arg(world.width)
                         .arg(world.height)
                         .arg(QString::fromStdString(folder))
                         .arg(bytesText(available))
                         .toStdString();
  return errors;
}

}  // namespace runs
