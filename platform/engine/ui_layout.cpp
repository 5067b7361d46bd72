/*
 * Writes the anchors, sizes and positions of a layout group's children and works out the rectangle
 * that masks leave visible. Each group walks its active children in sibling order and hands every
 * one to a shared placing helper, with distances counted right and down from the upper left
 * corner. Rebuild runs all enabled groups, and needs parents first because a grid may derive its
 * columns from its own size.
 */
#include "platform/engine/ui_layout.h"

#include <algorithm>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/rect_transform.h"

namespace ht {

namespace {
std::vector<RectTransform*> ActiveChildren(const Component& group) {
  std::vector<RectTransform*> out;
  const Transform& t = group.gameObject()->transform();
  for (int i = 0; i < t.childCount(); ++i) {
    GameObject* child = t.GetChild(i)->gameObject();
    // Inactive children are left out, so they take up no space and leave no gap or empty cell.
    if (!child->activeSelf()) continue;
    if (auto* r = child->GetComponent<RectTransform>()) out.push_back(r);
  }
  return out;
}

// Places a child with its upper left corner at (x, -y) from the parent's upper left.
void PlaceTopLeft(RectTransform& r, float x, float y, Vector2 size) {
  // With both anchors on one point the child no longer stretches with its parent, so sizeDelta is
  // its full size. The position is that of the pivot: a 100 by 40 child with a centred pivot at x
  // = 10, y = 20 gets (60, -40).
  r.anchorMin = {0, 1};
  r.anchorMax = {0, 1};
  r.sizeDelta = size;
  r.anchoredPosition = {x + size.x * r.pivot.x, -y - size.y * (1 - r.pivot.y)};
}

Rect Intersect(Rect a, Rect b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
  // Rectangles that don't overlap give a size of zero, not a negative one.
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}
}  // namespace

void HorizontalLayoutGroup::SetLayout() {
  float x = padding.left;
  for (RectTransform* r : ActiveChildren(*this)) {
    PlaceTopLeft(*r, x, padding.top, r->sizeDelta);
    x += r->sizeDelta.x + spacing;
  }
}

void VerticalLayoutGroup::SetLayout() {
  float y = padding.top;
  for (RectTransform* r : ActiveChildren(*this)) {
    PlaceTopLeft(*r, padding.left, y, r->sizeDelta);
    y += r->sizeDelta.y + spacing;
  }
}

void GridLayoutGroup::SetLayout() {
  int columns = constraintCount;
  if (columns <= 0) {
    auto* own = gameObject()->GetComponent<RectTransform>();
    float width = own != nullptr ? own->size().x - padding.left - padding.right : cellSize.x;
    // The last column has no spacing after it, so one spacing is added to the width first: 320
    // wide with cells of 100 and spacing 10 gives 330 / 110 = 3. At least one column is kept,
    // since the count is a divisor below.
    columns = std::max(1, static_cast<int>((width + spacing.x) / (cellSize.x + spacing.x)));
  }
  int i = 0;
  for (RectTransform* r : ActiveChildren(*this)) {
    // Cells fill row by row: with 3 columns, child 4 lands in column 1 of row 1, counted from 0.
    int col = i % columns, row = i / columns;
    PlaceTopLeft(*r, padding.left + float(col) * (cellSize.x + spacing.x), padding.top + float(row) * (cellSize.y + spacing.y),
                 cellSize);
    ++i;
  }
}

void UILayout::Rebuild() {
  // FindObjectsOfType walks in tree order, so a group is laid out before the groups inside it.
  for (LayoutGroup* g : GameObject::FindObjectsOfType<LayoutGroup>())
    if (g->enabled()) g->SetLayout();
}

bool UILayout::ClipRect(const Component& where, Rect& clip, bool includeSelf) {
  bool clipped = false;
  const Transform* start = &where.gameObject()->transform();
  for (const Transform* t = includeSelf ? start : start->parent(); t != nullptr; t = t->parent()) {
    GameObject* o = t->gameObject();
    const Component* mask = o->GetComponent<Mask>();
    if (mask == nullptr) mask = o->GetComponent<RectMask2D>();
    if (mask == nullptr || !mask->enabled()) continue;
    auto* r = o->GetComponent<RectTransform>();
    if (r == nullptr) continue;
    Rect area = r->ScreenRect();
    // The first mask found overwrites what the caller passed in, and later ones narrow it. When
    // the result is false, clip is untouched.
    clip = clipped ? Intersect(clip, area) : area;
    clipped = true;
  }
  return clipped;
}

}  // namespace ht
