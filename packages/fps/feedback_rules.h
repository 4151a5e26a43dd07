#pragma once
// The numbers behind the HUD's feedback, as pure functions: which side a
// blow came from, how a marker fades, how red the screen edge gets at low
// health and how the view kicks when hurt. HitFeedback (hit_feedback.h) and
// the players use them; tests/packages/fps/feedback_rules_test.cpp holds
// their tables.
#include "platform/core/math.h"

namespace fps::feedback {

// The four arrows round the crosshair, clockwise from the top.
enum class Side { front = 0, right = 1, back = 2, left = 3 };

// Signed angle, degrees in (-180, 180], from the view's heading to the
// attacker, on the ground plane: 0 straight ahead, +90 to the right (our
// axes are left-handed: +x is right of +z), 180 behind. An attacker at the
// player's own spot, or a view straight up or down, counts as ahead.
float attacker_bearing(engine::vec3 attacker, engine::vec3 player, engine::vec3 view_forward);

// The arrow for a bearing: each side takes the 90 degrees round its middle
// (ahead is -45 to +45; a bearing on a boundary goes to the side clockwise of it).
Side side_of(float bearing_degrees);

// A marker shown at age 0 for `seconds`: fully there for the first third,
// then fading linearly to 0; 0 from `seconds` on, and for a negative age.
float marker_alpha(float age, float seconds);

// Strength of the red screen edge, 0..1: nothing above `from` of the full
// health (a share, 0.35 by default), then growing linearly to 1 at 0 health
// and below. A full health of 0 or less shows nothing.
float vignette_strength(int health, int full_health, float from = 0.35f);

// The view's kick when hurt, in degrees, `age` seconds after the blow: it
// jumps to `peak` and eases back to 0 over `seconds` (a squared fall, so it
// settles softly). 0 before the blow and from `seconds` on.
float hurt_kick(float age, float seconds, float peak);

} // namespace fps::feedback
