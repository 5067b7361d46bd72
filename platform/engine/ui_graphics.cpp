/*
 * Answers questions about a graphic or control from the canvas groups on its object and the
 * objects above it, and strips markup from labels. Alpha, interaction and raycast blocking share
 * one upward walk and differ only in the test they hand it.
 */
#include "platform/engine/ui_graphics.h"

#include "platform/engine/game_object.h"
#include "platform/engine/rect_transform.h"

namespace ht {

namespace {
// Runs the test on each enabled group from the object up to the root and returns false at the
// first refusal. ignoreParentGroups ends the walk only after the rest of that object's components
// were seen, so groups beside it still count.
template <class Test>
bool AllGroups(const Component& where, Test test) {
  for (const Transform* t = &where.gameObject()->transform(); t != nullptr; t = t->parent()) {
    bool stop = false;
    for (const auto& c : t->gameObject()->GetComponents()) {
      const auto* g = dynamic_cast<const CanvasGroup*>(c.get());
      if (g == nullptr || g->IsDestroyed() || !g->enabled()) continue;
      if (!test(*g)) return false;
      if (g->ignoreParentGroups) stop = true;
    }
    if (stop) break;
  }
  return true;
}
}  // namespace

RectTransform* Graphic::rectTransform() const { return gameObject()->GetComponent<RectTransform>(); }

float Graphic::EffectiveAlpha() const {
  float a = color.a;
  AllGroups(*this, [&](const CanvasGroup& g) {
    a *= g.alpha;
    // Returning true keeps the walk going, so it serves here as a plain loop: a colour alpha of
    // 0.8 under groups of 0.5 and 0.5 gives 0.2.
    return true;
  });
  return a;
}

bool GroupsAllowInteraction(const Component& where) {
  return AllGroups(where, [](const CanvasGroup& g) { return g.interactable; });
}

bool GroupsBlockRaycasts(const Component& where) {
  return AllGroups(where, [](const CanvasGroup& g) { return g.blocksRaycasts; });
}

std::string Text::PlainText() const {
  if (!richText) return text;
  static const char* const tags[] = {"b", "i", "color", "size", "material", "quad"};
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (text.compare(i, 9, "<noparse>") == 0) {
      const size_t close = text.find("</noparse>", i + 9);
      // Without a closing tag, everything to the end of the text is taken literally.
      const size_t stop = close == std::string::npos ? text.size() : close;
      out += text.substr(i + 9, stop - i - 9);
      i = close == std::string::npos ? text.size() : close + 10;
      continue;
    }
    if (text[i] == '<') {
      size_t end = text.find('>', i);
      if (end != std::string::npos) {
        std::string tag = text.substr(i + 1, end - i - 1);
        // Dropping the slash and anything from '=' on leaves the bare name, so "<color=#ff0000>"
        // and "</color>" both match "color". Unknown tags stay as text: "<b>Hi</b> <x>" becomes
        // "Hi <x>".
        if (!tag.empty() && tag[0] == '/') tag.erase(0, 1);
        tag = tag.substr(0, tag.find('='));
        bool known = false;
        for (const char* t : tags) known = known || tag == t;
        if (known) {
          i = end + 1;
          continue;
        }
      }
    }
    out += text[i++];
  }
  return out;
}

}  // namespace ht
