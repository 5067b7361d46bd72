/*
 * Places a group's active children in grid cells and bends the result into a fan. The size queries
 * and SetLayout pick children through one shared helper, so they count the same ones. SetLayout
 * settles the columns and rows first, then where the block sits inside the padding, and last
 * writes rotation, anchors, size and position to the children. Counts and sizes are read afresh on
 * every call.
 */
#include "client/foundation/arc_grid_layout.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/rect_transform.h"

namespace ht {

namespace {
// Sibling order is kept and becomes the order along the fan. A child that is switched off or has
// no RectTransform takes up no cell.
std::vector<RectTransform*> LaidOut(const Component& group) {
  std::vector<RectTransform*> out;
  const Transform& t = group.gameObject()->transform();
  for (int i = 0; i < t.childCount(); ++i) {
    GameObject* child = t.GetChild(i)->gameObject();
    if (child->activeSelf())
      if (auto* r = child->GetComponent<RectTransform>()) out.push_back(r);
  }
  return out;
}

// The small subtraction keeps rounding noise from adding a line: 6 / 3 becomes 1.999 and rounds up
// to 2, while 7 / 3 becomes 2.332 and gives 3.
int32_t CeilDiv(double a, double b) { return static_cast<int32_t>(std::ceil(a / b - 0.001)); }
}  // namespace

int32_t ArcGridLayoutGroup::LaidOutCount() const { return static_cast<int32_t>(LaidOut(*this).size()); }

float ArcGridLayoutGroup::minWidth() const {
  int32_t columns = 1;
  if (m_Constraint == Constraint::FixedColumnCount) columns = m_ConstraintCount;
  if (m_Constraint == Constraint::FixedRowCount) columns = CeilDiv(LaidOutCount(), m_ConstraintCount);
  // Each column is counted with a gap, so one gap comes off at the end: 3 columns of 100 with
  // spacing 10 need 330 - 10 = 320, plus padding.
  return padding.left + padding.right + (m_CellSize.x + m_Spacing.x) * static_cast<float>(columns) - m_Spacing.x;
}

float ArcGridLayoutGroup::preferredWidth() const {
  const int32_t n = LaidOutCount();
  // Unconstrained, the group asks for a roughly square block: 7 children want 3 columns.
  int32_t columns = static_cast<int32_t>(std::ceil(std::sqrt(static_cast<double>(n))));
  if (m_Constraint == Constraint::FixedColumnCount) columns = m_ConstraintCount;
  if (m_Constraint == Constraint::FixedRowCount) columns = CeilDiv(n, m_ConstraintCount);
  return padding.left + padding.right + (m_CellSize.x + m_Spacing.x) * static_cast<float>(columns) - m_Spacing.x;
}

float ArcGridLayoutGroup::preferredHeight() const {
  const int32_t n = LaidOutCount();
  int32_t rows;
  if (m_Constraint == Constraint::FixedColumnCount) {
    rows = CeilDiv(n, m_ConstraintCount);
  } else if (m_Constraint == Constraint::FixedRowCount) {
    rows = m_ConstraintCount;
  } else {
    auto* own = gameObject()->GetComponent<RectTransform>();
    const float width = own != nullptr ? own->size().x : 0;
    // The added spacing stands in for the gap the last column lacks: width 320, cells of 100 and
    // spacing 10 give 330 / 110 = 3. The 0.001 protects such exact fits from float error.
    const int32_t c = std::max(1, static_cast<int32_t>(std::floor((width - padding.left - padding.right + m_Spacing.x + 0.001f) /
                                                                  (m_CellSize.x + m_Spacing.x))));
    rows = static_cast<int32_t>(std::ceil(static_cast<double>(n) / c));
  }
  return padding.top + padding.bottom + (m_CellSize.y + m_Spacing.y) * static_cast<float>(rows) - m_Spacing.y;
}

void ArcGridLayoutGroup::SetLayout() {
  const std::vector<RectTransform*> children = LaidOut(*this);
  const auto n = static_cast<int32_t>(children.size());
  // From here n is at least 1, which the clamps below need for a valid upper bound.
  if (n == 0) return;
  const auto k = static_cast<float>(gameObject()->transform().childCount());
  auto* own = gameObject()->GetComponent<RectTransform>();
  const Vector2 size = own != nullptr ? own->size() : Vector2{0, 0};
  const float cw = m_CellSize.x, ch = m_CellSize.y, sx = m_Spacing.x, sy = m_Spacing.y;
  const float ph = padding.left + padding.right, pv = padding.top + padding.bottom;

  int32_t cx = 1, cy = 1;
  if (m_Constraint == Constraint::FixedColumnCount) {
    cx = m_ConstraintCount;
    cy = n > cx ? static_cast<int32_t>(std::ceil(static_cast<double>(n) / cx)) : 1;
  } else if (m_Constraint == Constraint::FixedRowCount) {
    cy = m_ConstraintCount;
    cx = n > cy ? static_cast<int32_t>(std::ceil(static_cast<double>(n) / cy)) : 1;
  } else {
    // A step of zero or less cannot be a divisor; the count becomes unlimited and the clamps below
    // cut it down.
    cx = cw + sx <= 0 ? INT_MAX : std::max(1, static_cast<int32_t>(std::floor((size.x - ph + sx + 0.001f) / (cw + sx))));
    cy = ch + sy <= 0 ? INT_MAX : std::max(1, static_cast<int32_t>(std::floor((size.y - pv + sy + 0.001f) / (ch + sy))));
  }
  const bool rowsFirst = m_StartAxis == Axis::Horizontal;
  const int32_t m = std::max(1, rowsFirst ? cx : cy);
  const int32_t perMain = static_cast<int32_t>(std::ceil(static_cast<double>(n) / m));
  int32_t ax, ay;
  if (rowsFirst) {
    ax = std::clamp(cx, 1, n);
    ay = std::clamp(cy, 1, perMain);
  } else {
    ay = std::clamp(cy, 1, n);
    ax = std::clamp(cx, 1, perMain);
  }
  // The alignment decides where a row or column narrower than the group sits.
  const int align = static_cast<int>(childAlignment);
  // The value indexes a 3 by 3 table: 5 is column 2, row 1, so alignX = 1 and alignY = 0.5.
  const float alignX = static_cast<float>(align % 3) * 0.5f, alignY = static_cast<float>(align / 3) * 0.5f;
  const float requiredW = static_cast<float>(ax) * cw + static_cast<float>(ax - 1) * sx;
  const float requiredH = static_cast<float>(ay) * ch + static_cast<float>(ay - 1) * sy;
  const float startX = padding.left + (size.x - ph - requiredW) * alignX;
  const float startY = padding.top + (size.y - pv - requiredH) * alignY;

  const float total = static_cast<float>(n) * anglePerChild;
  for (int32_t i = 0; i < n; ++i) {
    int32_t column = rowsFirst ? i % m : i / m;
    int32_t row = rowsFirst ? i / m : i % m;
    if (m_StartCorner == Corner::UpperRight || m_StartCorner == Corner::LowerRight) column = ax - 1 - column;
    if (m_StartCorner == Corner::LowerLeft || m_StartCorner == Corner::LowerRight) row = ay - 1 - row;
    float shiftX = 0, shiftY = 0;
    RectTransform* r = children[i];
    if (n >= 2) {
      // The spread n * anglePerChild is split into n - 1 steps: five children at 5 run from -12.5
      // to 12.5, 6.25 apart. A single child skips this, since n - 1 would be zero.
      const float angle = (static_cast<float>(i) / static_cast<float>(n - 1)) * total - total / 2;
      r->gameObject()->transform().SetLocalRotation(Quaternion::Euler(0, 0, -angle));
      const double rad = angle * 0.017453292;
      shiftX = static_cast<float>(std::sin(rad) * (cw + sx) * (k * 0.5));
      // The two cosine factors multiply to sin squared, so both ends sink equally. shiftX is
      // signed and subtracted below, which pulls both ends inward. At 12.5 degrees, with cells of
      // 100, no spacing and k = 5, that is about 54 sideways and 12 down.
      shiftY = static_cast<float>((1 - std::cos(rad)) * (ch + sy) * (std::cos(rad) + 1) * (k * 0.5));
    }
    const float x = startX + (cw + sx) * static_cast<float>(column) - shiftX;
    const float y = shiftY + startY + (ch + sy) * static_cast<float>(row);
    r->anchorMin = r->anchorMax = {0, 1};
    r->sizeDelta = {cw, ch};
    // Anchored at the parent's top left corner, where y grows upward, so rows go negative. A
    // centred pivot puts the first 100 by 100 cell at (50, -50).
    r->anchoredPosition = {x + cw * r->pivot.x, -y - ch * (1 - r->pivot.y)};
  }
}

}  // namespace ht
