// What the UI draws. A Graphic is a coloured shape on a RectTransform that touches can
// hit (raycastTarget); Image draws a sprite (or a plain box) tinted by its colour, Text a
// label in its font size and colour. CanvasGroup fades everything under it (alphas
// multiply down the tree) and decides whether what is under it takes touches
// (blocksRaycasts) and works (interactable); ignoreParentGroups stops the chain.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/material.h"
#include "platform/engine/math.h"
#include "platform/engine/sprite_atlas.h"

namespace ht {

class RectTransform;

class Graphic : public Component {
 public:
  Color color = Color::White();
  bool raycastTarget = true;
  bool maskable = true;  // masks above clip it
  std::shared_ptr<Material> material;

  RectTransform* rectTransform() const;
  // Its colour's alpha times every canvas group's above it.
  float EffectiveAlpha() const;
};

class Image : public Graphic {
 public:
  enum class Type : int32_t { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
  std::shared_ptr<const Sprite> sprite;
  Type type = Type::Simple;
  float fillAmount = 1;
  bool preserveAspect = false;
};

enum class TextAnchor : int32_t {
  UpperLeft = 0, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight
};
enum class FontStyle : int32_t { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };

class Text : public Graphic {
 public:
  std::string text;
  std::string font = "Sans";
  float fontSize = 14;
  FontStyle fontStyle = FontStyle::Normal;
  TextAnchor alignment = TextAnchor::MiddleCenter;
  bool richText = true;
  bool resizeTextForBestFit = false;
  int32_t resizeTextMaxSize = 40;
  // The text without rich-text tags (<b>, <color=#ff0000>, ...), as it shows.
  std::string PlainText() const;
};

// A label drawn by the text-mesh renderer: a font asset, style flags and auto-sizing.
class TextMeshLabel : public Text {
 public:
  enum StyleFlags : int32_t { Normal = 0, Bold = 1, Italic = 2, Underline = 4, UpperCase = 16, SmallCaps = 64 };
  std::string fontAsset;
  int32_t styleFlags = Normal;
  bool enableAutoSizing = false;
  float fontSizeMax = 72;
};

class CanvasGroup : public Component {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;
};

// The groups' verdict for an object: false when a group above it (itself included)
// has the flag off.
bool GroupsAllowInteraction(const Component& where);
bool GroupsBlockRaycasts(const Component& where);

}  // namespace ht
