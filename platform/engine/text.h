// Text: a UI label with its font size and colour; rich text tags are kept in the text.
#pragma once

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace ht {

class Text : public Component {
 public:
  std::string text;
  float fontSize = 14;
  Color color = Color::White();
  bool richText = true;
};

}  // namespace ht
