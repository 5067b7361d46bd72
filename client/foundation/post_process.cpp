/*
 * Drives a full-screen colour pass: the levels are shader globals, while the freeze keyword and
 * amount belong to postProcessMaterial, through which OnRenderImage draws the frame.
 */
#include "client/foundation/post_process.h"

#include "platform/engine/shader.h"

namespace ht {

void PostProcess::OnEnable() {
  Shader::SetGlobalFloat("_BlackInput", 0.05f);
  Shader::SetGlobalFloat("_Saturation", 0.4f);
  Shader::SetGlobalFloat("_White", 1);
}

// The material can outlive this component through its shared pointer, so the freeze state is
// cleared here too.
void PostProcess::OnDisable() {
  ResetValues();
  SetFreeze(false);
  SetFreezeAmount(0);
}

void PostProcess::OnRenderImage(const RenderTexture& source, RenderTexture& destination) {
  Graphics::Blit(source, destination, postProcessMaterial.get());
}

void PostProcess::ResetValues() {
  Shader::SetGlobalFloat("_BlackInput", 0);
  Shader::SetGlobalFloat("_Saturation", 0.4f);
  Shader::SetGlobalFloat("_White", 1);
}

// Without a material the request is dropped, not remembered for later.
void PostProcess::SetFreeze(bool active) {
  if (!postProcessMaterial) return;
  if (active)
    postProcessMaterial->EnableKeyword("_FROZEN");
  else
    postProcessMaterial->DisableKeyword("_FROZEN");
}

void PostProcess::SetFreezeAmount(float amount) {
  if (postProcessMaterial) postProcessMaterial->SetFloat("_FreezeValue", amount);
}

}  // namespace ht
