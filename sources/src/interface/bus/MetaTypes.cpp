/*
 * Registers three argument types by name for queued signals.
 */
#include "interface/bus/MetaTypes.h"

void registerMetaTypes() {
  qRegisterMetaType<glm::vec3>("glm::vec3");
  qRegisterMetaType<glm::dmat4>("glm::dmat4");
  qRegisterMetaType<std::vector<uint64_t>>("std::vector<uint64_t>");
}
