/*
 * The tick is empty: Update neither reads nor writes the frame.
 */
#include "simulation/rules/master_data_system.h"

namespace ht {

void MasterDataSystem::Update(Frame&) {}

}  // namespace ht
