/*
 * Populates the frame from its current map at initialisation; without a map it returns early and
 * errors_ stays as it was.
 */
#include "platform/simengine/prototype_system.h"

#include "platform/simengine/engine_components.h"
#include "platform/simengine/map_asset.h"
#include "platform/simengine/prototype.h"

namespace ht {

void PrototypeSystem::OnInit(Frame& f) {
  const MapAsset* map = CurrentMap(f);
  if (!map) return;
  MaterializationContext ctx;
  std::vector<EntityRef> created = MaterializeAll(f, map->entities, ctx);
  // Links come after all forms have run.
  for (size_t i = 0; i < created.size(); ++i) f.Set<MapEntityLink>(created[i], {int32_t(i)});
  errors_ = ctx.Errors();
}

}  // namespace ht
