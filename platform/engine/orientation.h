// Orientation helpers on the engine's value types: looking along a direction, Euler angles
// of a rotation, signed angles. Euler angles use Quaternion::Euler's order (roll about z,
// then pitch about x, then yaw about y, in world axes) and come back in degrees, 0..360.
#pragma once

#include "platform/engine/math.h"

namespace ht {

class Transform;

// The rotation whose forward (+z) is `forward` and whose up is as near `up` as forward
// allows; identity for a zero forward. A forward along `up` keeps some perpendicular up.
Quaternion LookRotation(Vector3 forward, Vector3 up = {0, 1, 0});
// Degrees, each 0..360, such that Quaternion::Euler(x, y, z) gives the rotation back.
Vector3 EulerAngles(Quaternion rotation);
// The angle between two directions, degrees 0..180; 0 when either is zero.
float Angle(Vector3 from, Vector3 to);
// Angle(from, to), negative when the turn from `from` to `to` is clockwise about `axis`.
float SignedAngle(Vector3 from, Vector3 to, Vector3 axis);
// Turns `t` so its forward points at `target`, its up toward `worldUp`.
void LookAt(Transform& t, Vector3 target, Vector3 worldUp = {0, 1, 0});
Vector3 Up(const Transform& t);
Vector3 Forward(const Transform& t);

}  // namespace ht
