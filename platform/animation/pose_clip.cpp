/*
 * Turns an animation's JSON text into a PoseClip and samples it at a moment in time. A loader
 * registered with Assets at static initialisation maps a clip name to a JSON file, reads it and
 * hands the text to parse_pose_clip, which checks the input and stops at the first error. Playback
 * then goes the other way: seconds_at turns a normalized time into clip seconds, and each track's
 * rotation_at and move_at blend the two keys around that moment. The sampling relies on the rising
 * key times that parsing enforces.
 */
#include "platform/animation/pose_clip.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/core/assets.h"
#include "platform/core/file_read.h"

namespace engine {

namespace {
using json = nlohmann::json;

// Index of the key at or before `t` (keys rising); the caller has two or more keys.
std::size_t key_before(const std::vector<float>& times, float t) {
    // upper_bound finds the first key later than t, so the one before it is the answer: with times
    // 0, 0.6 and 1.2, t = 0.6 gives index 1. Where keys share a time the last of them wins. A t
    // before the first key would give -1 and is raised to 0.
    const auto it = std::upper_bound(times.begin(), times.end(), t);
    return static_cast<std::size_t>(std::max<std::ptrdiff_t>(it - times.begin() - 1, 0));
}

// Needs a key after i, which the callers make sure of by returning the last key first.
float fraction(const std::vector<float>& times, std::size_t i, float t) {
    // The clamp makes the first key hold for times before it, and keys at the same time give 1
    // instead of dividing by zero.
    const float span = times[i + 1] - times[i];
    return span > 0.f ? std::clamp((t - times[i]) / span, 0.f, 1.f) : 1.f;
}

// Reads [[seconds, x, y, z], ...] into times and values; false with `error` on bad input.
bool read_keys(const json& keys, const std::string& where, std::vector<float>& times, std::vector<vec3>& values,
               std::string& error) {
    if (!keys.is_array() || keys.empty()) {
        error = fmt::format("{}: expects a list of [seconds, x, y, z] keys", where);
        return false;
    }
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const json& key = keys[k];
        bool ok = key.is_array() && key.size() == 4;
        // ok is tested before each access, so a key that is not a list of four is never indexed.
        for (std::size_t i = 0; ok && i < 4; ++i) ok = key[i].is_number() && std::isfinite(key[i].get<double>());
        if (!ok) {
            error = fmt::format("{}/{}: expects [seconds, x, y, z] (finite numbers)", where, k);
            return false;
        }
        const float t = key[0].get<float>();
        // Equal times pass, which lets two keys at one moment make a sudden jump in the pose.
        if (!times.empty() && t < times.back()) {
            error = fmt::format("{}/{}: keys go in rising time ({} after {})", where, k, t, times.back());
            return false;
        }
        times.push_back(t);
        values.emplace_back(key[1].get<float>(), key[2].get<float>(), key[3].get<float>());
    }
    return true;
}

// Clip names are plain words: they become file names under the assets root.
bool plain_name(const std::string& name) {
    if (name.empty()) return false;
    // With dots and separators ruled out, a name cannot point outside the animations folder when
    // the loader builds its path.
    return std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}
} // namespace

quat PoseTrack::rotation_at(float seconds) const {
    if (rotations.empty()) return quat_identity;
    if (rotations.size() == 1) return rotations.front();
    const std::size_t i = key_before(rotate_times, seconds);
    // At or past the last key there is no next key to blend towards, so the last one holds.
    if (i + 1 >= rotations.size()) return rotations.back();
    return glm::slerp(rotations[i], rotations[i + 1], fraction(rotate_times, i, seconds));
}

vec3 PoseTrack::move_at(float seconds) const {
    if (moves.empty()) return vec3(0.f);
    if (moves.size() == 1) return moves.front();
    const std::size_t i = key_before(move_times, seconds);
    if (i + 1 >= moves.size()) return moves.back();
    return glm::mix(moves[i], moves[i + 1], fraction(move_times, i, seconds));
}

float PoseClip::seconds_at(float normalized_time) const {
    // Written as a negated test so that NaN also ends up at 0.
    if (!(normalized_time > 0.f)) return 0.f;
    // For a clip of 1.2 s at normalized time 1.25, a non-looping clip stays at 1.2 s, while a
    // looping one keeps the fraction 0.25 and gives 0.3 s. A looping clip at exactly 1 is back at
    // 0.
    if (!loop) return normalized_time >= 1.f ? length : normalized_time * length;
    return (normalized_time - std::floor(normalized_time)) * length;
}

std::shared_ptr<const PoseClip> parse_pose_clip(const std::string& text, const std::string& label, std::string& error) {
    // With exceptions turned off, malformed text comes back as a discarded value, which the next
    // check reports like any other bad document.
    const json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        error = fmt::format("{}: expects a JSON object", label);
        return nullptr;
    }
    auto clip = std::make_shared<PoseClip>();
    clip->name = label;
    for (const auto& [key, v] : doc.items()) {
        if (key == "length") {
            if (!v.is_number() || !(v.get<double>() > 0.0) || !std::isfinite(v.get<double>())) {
                error = fmt::format("{}: /length: expects seconds above 0", label);
                return nullptr;
            }
            clip->length = v.get<float>();
        } else if (key == "loop") {
            if (!v.is_boolean()) {
                error = fmt::format("{}: /loop: expects true or false", label);
                return nullptr;
            }
            clip->loop = v.get<bool>();
        } else if (key == "bones") {
            if (!v.is_object()) {
                error = fmt::format("{}: /bones: expects an object of bone paths", label);
                return nullptr;
            }
            // A bone with an empty object still gets a track; having no keys, it samples as
            // identity and zero. Rotate and move keep separate key times, so their key counts may
            // differ.
            for (const auto& [bone, channels] : v.items()) {
                const std::string where = fmt::format("{}: /bones/{}", label, bone);
                if (bone.empty() || !channels.is_object()) {
                    error = fmt::format("{}: expects a bone path and an object with \"rotate\" and \"move\"", where);
                    return nullptr;
                }
                PoseTrack track;
                track.bone = bone;
                for (const auto& [channel, keys] : channels.items()) {
                    std::vector<vec3> values;
                    if (channel == "rotate") {
                        if (!read_keys(keys, where + "/rotate", track.rotate_times, values, error)) return nullptr;
                        for (vec3 e : values) track.rotations.push_back(quat_from_euler(e));
                    } else if (channel == "move") {
                        if (!read_keys(keys, where + "/move", track.move_times, track.moves, error)) return nullptr;
                    } else {
                        error = fmt::format("{}: unknown key '{}' (rotate or move)", where, channel);
                        return nullptr;
                    }
                }
                clip->tracks.push_back(std::move(track));
            }
        } else {
            error = fmt::format("{}: unknown key '{}' (length, loop or bones)", label, key);
            return nullptr;
        }
    }
    return clip;
}

namespace {
// The constant exists for its initialiser, which registers the loader as a side effect.
const bool pose_clip_loader_registered = [] {
    Assets::register_kind(PoseClip::asset_kind, [](const std::filesystem::path& root, const std::string& name,
                                                   std::string& error) -> std::shared_ptr<const void> {
        if (!plain_name(name)) {
            error = fmt::format("'{}' is not an animation name (letters, digits, '_' and '-')", name);
            return nullptr;
        }
        const std::filesystem::path file = root / "animations" / (name + ".json");
        std::string text;
        switch (read_regular_file(file, FileKind::animation, text, error)) {
        case FileRead::ok: break;
        case FileRead::missing:
            error = fmt::format("no animation named '{}' ({} not found)", name, file.string());
            return nullptr;
        case FileRead::refused: return nullptr;
        }
        auto clip = parse_pose_clip(text, file.string(), error);
        // Parsing used the file path as label so that errors name the file; a loaded clip carries
        // its asset name instead. The cast is valid because parse_pose_clip created the object as
        // non-const.
        if (clip) std::const_pointer_cast<PoseClip>(clip)->name = name;
        return clip;
    });
    return true;
}();
} // namespace

} // namespace engine
