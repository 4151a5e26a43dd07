#pragma once
// PoseClip: keyframes that pose the parts of a figure (child objects below
// an animator) over one play-through. An animator state names its clip
// (`clip = name`, docs/animation.md); each animation pass the animator
// samples the current state's clip at its normalized time and writes the
// parts' local rotations and positions.
//
// Files are assets/animations/<name>.json:
//   {"length": 1.2, "loop": true,
//    "bones": {"Rig/Hips/ThighL": {"rotate": [[0, -25, 0, 0], [0.6, 25, 0, 0], [1.2, -25, 0, 0]],
//                                  "move":   [[0, 0, 0, 0], [0.6, 0, 0.05, 0]]}}}
// `length` is seconds (above 0; the state's length when it gives none);
// `loop` false holds the last pose once a play-through is over. A bone is a
// path below the animator's object; each key is [seconds, x, y, z]: Euler
// degrees turned from the part's own pose in the scene ("rotate") or metres
// moved from its place in the scene ("move"), keys in rising time.
// Between keys rotations are slerped and moves interpolated linearly;
// before the first key and after the last the end key holds.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace engine {

struct PoseTrack {
    std::string bone;                  // path below the animator's object
    std::vector<float> rotate_times;   // seconds, rising
    std::vector<quat> rotations;       // one per time
    std::vector<float> move_times;     // seconds, rising
    std::vector<vec3> moves;           // one per time

    // At `seconds` into the clip; identity / zero with no keys.
    quat rotation_at(float seconds) const;
    vec3 move_at(float seconds) const;
};

struct PoseClip {
    static constexpr const char* asset_kind = "pose_clip";

    std::string name;
    float length = 1.f; // seconds of one play-through
    bool loop = true;
    std::vector<PoseTrack> tracks;

    // Seconds into the clip at a state's normalized time: wrapped when it
    // loops, held at the end when it does not.
    float seconds_at(float normalized_time) const;
};

// Parses a clip file's JSON; null and `error` (naming `label` and the key) on bad input.
std::shared_ptr<const PoseClip> parse_pose_clip(const std::string& text, const std::string& label, std::string& error);

} // namespace engine
