/*
 * Ties each of the four record types to a sub-folder name and fills its singleton database from
 * the built-in and per-user folders of that name.
 */
#include "CatalogueFolders.h"

#include "DataBase.h"

#include <QStandardPaths>

namespace catalogue {

const char* const kDetectorsFolder = "detectors";
const char* const kLensesFolder = "lenses";
const char* const kScintillatorsFolder = "scintillators";
const char* const kCamerasFolder = "cameras";

boost::filesystem::path userResourcesFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString();
}

// Each load() empties its database before reading, so a second call rereads the files, and
// references obtained earlier from getElement no longer hold.
void loadCatalogues(const boost::filesystem::path& resourcesFolder, const boost::filesystem::path& userFolder) {
  DataBase<Detector>::getInstance().load(resourcesFolder / kDetectorsFolder, userFolder / kDetectorsFolder);
  DataBase<Scintillator>::getInstance().load(resourcesFolder / kScintillatorsFolder,
                                             userFolder / kScintillatorsFolder);
  DataBase<Screen>::getInstance().load(resourcesFolder / kCamerasFolder, userFolder / kCamerasFolder);
  DataBase<Lens>::getInstance().load(resourcesFolder / kLensesFolder, userFolder / kLensesFolder);
}

}  // namespace catalogue
