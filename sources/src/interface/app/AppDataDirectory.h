#pragma once
// The per-user application-data folder: on Linux the user's data folder
// ($XDG_DATA_HOME, else ~/.local/share) followed by the organisation and the
// application, the folder QStandardPaths::AppDataLocation names once the
// application object carries those names. It holds the "logs" folder and the
// per-user catalogues.

#include <boost/filesystem/path.hpp>

#include <string>

// Works before the application object exists (logging starts first) and
// creates nothing.
boost::filesystem::path getAppDataDirectory(const std::string& organisation, const std::string& application);
