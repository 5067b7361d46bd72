// Localize: marks a UI label as showing a localisation term; the modifiers say how the
// term's text is cased when it is shown (primary and secondary term alike).
#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/component.h"

namespace ht {

enum class TermModification : int32_t { DontModify = 0, ToUpper = 1, ToLower = 2, ToUpperFirst = 3, ToTitle = 4 };

class Localize : public Component {
 public:
  std::string term;
  std::string secondaryTerm;
  TermModification primaryTermModifier = TermModification::DontModify;
  TermModification secondaryTermModifier = TermModification::DontModify;
};

}  // namespace ht
