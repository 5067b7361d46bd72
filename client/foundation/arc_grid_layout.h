// ArcGridLayoutGroup: a grid layout that bends its row into a fan. Children are placed
// in cells as in a grid; then each is turned by an angle running evenly from -N*a/2 at
// the first child to +N*a/2 at the last (a = anglePerChild, N the laid-out children) and
// pushed sideways and down by amounts that grow with the angle and with the number of
// children under the group (inactive ones included), so cards look held in a hand.
#pragma once

#include <cstdint>

#include "platform/engine/math.h"
#include "platform/engine/ui_layout.h"

namespace ht {

class ArcGridLayoutGroup : public LayoutGroup {
 public:
  enum class Corner : int32_t { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
  enum class Axis : int32_t { Horizontal = 0, Vertical = 1 };
  enum class Constraint : int32_t { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

  float anglePerChild = 5;
  Corner startCorner() const { return m_StartCorner; }
  Axis startAxis() const { return m_StartAxis; }
  Vector2 cellSize() const { return m_CellSize; }
  Vector2 spacing() const { return m_Spacing; }
  Constraint constraint() const { return m_Constraint; }
  int32_t constraintCount() const { return m_ConstraintCount; }
  void setStartCorner(Corner v) { m_StartCorner = v; }
  void setStartAxis(Axis v) { m_StartAxis = v; }
  void setCellSize(Vector2 v) { m_CellSize = v; }
  void setSpacing(Vector2 v) { m_Spacing = v; }
  void setConstraint(Constraint v) { m_Constraint = v; }
  void setConstraintCount(int32_t v) { m_ConstraintCount = v < 1 ? 1 : v; }

  // The sizes the group asks of its parent.
  float minWidth() const;
  float preferredWidth() const;
  float preferredHeight() const;

  void SetLayout() override;

 private:
  int32_t LaidOutCount() const;
  Corner m_StartCorner = Corner::UpperLeft;
  Axis m_StartAxis = Axis::Horizontal;
  Vector2 m_CellSize{100, 100};
  Vector2 m_Spacing{0, 0};
  Constraint m_Constraint = Constraint::Flexible;
  int32_t m_ConstraintCount = 2;
};

}  // namespace ht
