#pragma once
// The project's "data" folder, beside its project file: the meshes of its
// sample (world/MeshAccount.h) and the records of its detector chain's parts.
// Every rule that reads, writes or sweeps it names it through this one
// spelling.

#include <string>

// "<projectDirectory>/data"; empty when there is no project folder (a
// relative "data" would be a folder of the working directory).
std::string projectDataFolder(const std::string& projectDirectory);
