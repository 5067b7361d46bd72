// SystemInfoTest: a developer screen that lists what the system-information service
// reports about the device (battery, graphics device and capabilities, processor,
// memory) in two labels, filled once when it starts.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace ht {

class Text;

class SystemInfoTest : public Component {
 public:
  Ref<Text> text1, text2;
  void Start() override;
};

}  // namespace ht
