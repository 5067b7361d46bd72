// BoundFunctionOf: the plain function that a virtual call of a member function on one
// object reaches, for a caller that calls it every frame and would otherwise read the
// object's class pointer from a line it reads for nothing else. Under GCC it is GCC's
// documented extraction of the function from a bound pointer to member function;
// elsewhere there is none (kBoundFunctions is false and the result nullptr), and the
// caller makes the virtual call. The object's class must stay as it is while the
// function is kept.
//   using Call = void (*)(View*, const Frame&);
//   Call call = BoundFunctionOf<Call>(view, &View::Update);
//   if (kBoundFunctions) call(view, frame); else view->Update(frame);
#pragma once

namespace ht {

#if defined(__GNUC__) && !defined(__clang__)
inline constexpr bool kBoundFunctions = true;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
template <class Fn, class T, class Member>
Fn BoundFunctionOf(T* object, Member member) {
  return (Fn)(object->*member);
}
#pragma GCC diagnostic pop
#else
inline constexpr bool kBoundFunctions = false;
template <class Fn, class T, class Member>
Fn BoundFunctionOf(T*, Member) {
  return nullptr;
}
#endif

}  // namespace ht
