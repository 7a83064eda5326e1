// Host copies of the photon tables.
#include "MCS/processes/PhotonTables.h"

namespace mcs {

#include "MCS/processes/PhotonTablesData.inc"

#define MCS_DEFINE_HOST_TABLE(type, name, dims, init) const type CPU_##name dims = init;
MCS_PHOTON_TABLE_LIST(MCS_DEFINE_HOST_TABLE)

}  // namespace mcs
