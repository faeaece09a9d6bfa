#pragma once
// Internal to the physics layer: the engine has no rolling friction, so it is added after each solve.
#include <chipmunk/chipmunk.h>

namespace platform::physics::detail {

// For every contact the solver handled in this step that involves a circle, resists the relative spin of its two
// bodies with an angular impulse of at most
//     rolling friction × normal impulse × rolling radius,
// which slows the spin towards zero and never reverses it. The rolling friction of a contact is the geometric mean
// sqrt(a × b) of the two shapes' (as the dynamic friction and the reported arbiter value); the rolling radius is
// the circle's radius, or r1 × r2 / (r1 + r2) for two circles. Contacts between polygons are left to their own
// contact points. The contact's friction turns the lost spin into lost speed in the next step, so a rolling body
// decelerates by about rolling friction × gravity / (1 + I / (m r²)). Allocates nothing.
void resistRolling(cpSpace* space);

}  // namespace platform::physics::detail
