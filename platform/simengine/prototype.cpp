/*
 * Turns lists of authoring forms into live entities, either one alone or a whole list whose
 * members may refer to one another.
 */
#include "platform/simengine/prototype.h"

namespace ht {

EntityRef CreateFromPrototype(Frame& f, const EntityPrototype& prototype,
                              MaterializationContext* ctx) {
  // Without a caller's context, errors the forms report are discarded with this local one on
  // return.
  MaterializationContext local;
  MaterializationContext& c = ctx ? *ctx : local;
  EntityRef e = f.Create();
  for (const auto& component : prototype.components) component->AddToEntity(f, e, c);
  return e;
}

std::vector<EntityRef> MaterializeAll(Frame& f, std::span<const EntityPrototype> entities,
                                      MaterializationContext& ctx) {
  std::vector<EntityRef> created;
  created.reserve(entities.size());
  for (size_t i = 0; i < entities.size(); ++i) created.push_back(f.Create());
  ctx.SetCreated(created);
  for (size_t i = 0; i < entities.size(); ++i)
    for (const auto& component : entities[i].components)
      component->AddToEntity(f, created[i], ctx);
  return created;
}

}  // namespace ht
