/*
 * Reaches the render and lightmap settings through the current engine's state table;
 * Tetrahedralize only adds one to a counter there.
 */
#include "platform/engine/lighting.h"

#include "platform/engine/engine.h"
#include "platform/engine/render_settings.h"

namespace ht {

RenderSettings& RenderSettings::Current() { return Engine::Current().State<RenderSettings>(); }
LightmapSettings& LightmapSettings::Current() { return Engine::Current().State<LightmapSettings>(); }
void LightmapSettings::Tetrahedralize() { ++Current().tetrahedralizeCount; }

}  // namespace ht
