/*
 * Keeps SetQualityLevel within the names list: with the four default names 0 to 3 are taken, while
 * 4 or -1 leaves level unchanged.
 */
#include "platform/engine/quality.h"

#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace ht {

QualitySettings& QualitySettings::Current() { return Engine::Current().State<QualitySettings>(); }

void QualitySettings::SetQualityLevel(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(names.size())) {
    EngineLog::Warning("quality level " + std::to_string(index) + " does not exist");
    return;
  }
  level = index;
}

}  // namespace ht
