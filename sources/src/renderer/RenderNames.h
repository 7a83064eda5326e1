#pragma once
// File names of the rendered images. Indices are written in decimal with at
// least four digits (band indices three), zero-filled; longer ones in full.

#include "world/World.h"

#include <string>

// seriesPrefix + "0007" + "." + format.
std::string seriesImageName(const std::string& seriesPrefix, int index, const std::string& format);

// seriesPrefix + "0007" + "_component_" + "002" + "." + format.
std::string componentImageName(const std::string& seriesPrefix, int index, int band, const std::string& format);

// Series prefixes of a render: prefix + "proj_", "ref_", "dark_", or for a
// preview prefix + mode key + "_".
std::string projectionSeriesPrefix(const std::string& prefix);
std::string referenceSeriesPrefix(const std::string& prefix);
std::string darkSeriesPrefix(const std::string& prefix);
std::string previewSeriesPrefix(const std::string& prefix, World::RenderMode mode);

// The preview's output prefix of a project folder: the folder its previews
// are written in (previewFolder: the project folder unless it is read-only)
// + "/preview_".
std::string previewPrefix(const std::string& projectDirectory);
// The preview's image of a mode without its extension: that folder +
// "/preview_" + mode key + "_0000", the name the renderer gives it under
// previewPrefix.
std::string previewImageStem(const std::string& projectDirectory, World::RenderMode mode);
