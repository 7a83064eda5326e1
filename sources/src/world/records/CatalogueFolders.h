#pragma once
// Where the four catalogues live: a built-in sub-folder of the resources
// folder and a per-user sub-folder of the application-data folder
// (organisation and application names of the running application).

#include <boost/filesystem/path.hpp>

namespace catalogue {

// Sub-folder names, shared by the resources folder and the per-user folder.
extern const char* const kDetectorsFolder;     // "detectors"
extern const char* const kLensesFolder;        // "lenses"
extern const char* const kScintillatorsFolder; // "scintillators"
extern const char* const kCamerasFolder;       // "cameras"

// The per-user application-data folder (needs the application object's names).
boost::filesystem::path userResourcesFolder();

// Loads DataBase<Detector>, <Scintillator>, <Screen> and <Lens>, in that order,
// from resourcesFolder/<kind> and userFolder/<kind>. A missing folder or a bad
// file is logged and leaves the other entries loaded.
void loadCatalogues(const boost::filesystem::path& resourcesFolder,
                    const boost::filesystem::path& userFolder = userResourcesFolder());

}  // namespace catalogue
