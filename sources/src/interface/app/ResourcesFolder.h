#pragma once
// Where the program finds its resources folder (element data, catalogues,
// spectra, manuals, translations): beside the folder of the programs, as an
// installation lays it out, or one level further up.

#include <QString>

// applicationFolder + "/../resources" when that folder exists, else
// applicationFolder + "/../../resources" when that one does; empty otherwise.
QString findResourcesFolder(const QString& applicationFolder);
