#pragma once
// How loud a sound is heard at a distance from the listener.
//
// Both curves are full volume up to the minimum distance. Logarithmic (the
// default, how loudness falls off in the open): min / distance between the
// minimum and maximum distance, then held at min / max, so crossing the
// maximum distance never makes a sound pop out. Linear: straight down to
// silence at the maximum distance and silent beyond it, for sounds that must
// not carry past a set range.
namespace engine {

enum class AudioRolloff : int { logarithmic = 0, linear = 1 };

// Gain in [0, 1] at `distance` (units). A minimum distance below 0.01 counts
// as 0.01; a maximum below the minimum counts as the minimum.
float distance_falloff(AudioRolloff rolloff, float min_distance, float max_distance, float distance);

// The volume heard: `volume` clamped to [0, 1] (louder settings play at full
// volume), mixed between 2D (blend 0, no falloff) and 3D (blend 1, all
// falloff) by `spatial_blend`; the result is in [0, 1].
float heard_volume(float volume, float spatial_blend, float falloff);

} // namespace engine
