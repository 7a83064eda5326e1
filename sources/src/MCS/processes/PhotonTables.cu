// GPU constant-memory copies of the photon tables (about 24 kB of the 64 kB).
#include "MCS/processes/PhotonTables.h"

namespace mcs {

#include "MCS/processes/PhotonTablesData.inc"

#define MCS_DEFINE_GPU_TABLE(type, name, dims, init) __constant__ type GPU_##name dims = init;
MCS_PHOTON_TABLE_LIST(MCS_DEFINE_GPU_TABLE)

}  // namespace mcs
