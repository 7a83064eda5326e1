#pragma once
// Argument types that the desktop program sends through queued signals and
// that Qt does not know by itself. The event bus and the 3-D viewer share
// this header; World and MemoryImagePtr are declared beside their types.
// Declaring makes a type usable in QVariant and signals; a queued connection
// also needs it registered under its name before the first emission, which
// registerMetaTypes does.

#include <QMetaType>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <vector>

Q_DECLARE_METATYPE(glm::vec3)
Q_DECLARE_METATYPE(glm::dmat4)
Q_DECLARE_METATYPE(std::vector<uint64_t>)

// Registers "glm::vec3", "glm::dmat4" and "std::vector<uint64_t>"; any thread, any number of times.
void registerMetaTypes();
