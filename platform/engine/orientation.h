// Orientation helpers on the engine's value types: Euler angles of a rotation, angles
// between directions, an object's axes. Euler angles use Quaternion::Euler's order (roll
// about z, then pitch about x, then yaw about y, in world axes) and come back in degrees,
// 0..360. (Looking along a direction: Quaternion::LookRotation, Transform::LookAt.)
#pragma once

#include "platform/engine/math.h"

namespace ht {

class Transform;

// Degrees, each 0..360, such that Quaternion::Euler(x, y, z) gives the rotation back.
Vector3 EulerAngles(Quaternion rotation);
// The angle between two directions, degrees 0..180; 0 when either is zero.
float Angle(Vector3 from, Vector3 to);
// Angle(from, to), negative when the turn from `from` to `to` is clockwise about `axis`.
float SignedAngle(Vector3 from, Vector3 to, Vector3 axis);
Vector3 Up(const Transform& t);
Vector3 Forward(const Transform& t);

}  // namespace ht
