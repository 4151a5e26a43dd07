#pragma once
// The player's look step as a plain function: mouse look at half speed
// while aiming, plus the recoil kick of the last shot, taken once. The pitch
// is kept unwrapped (it never comes back from the bone's Euler angles), so
// the limits hold and pushing past one costs nothing on the way back.
namespace aim_rules {

struct Input {
    bool aiming = false;      // "Fire2" held
    float mouse_x = 0.f;      // "Mouse X"
    float mouse_y = 0.f;      // "Mouse Y"
    float dt = 0.f;           // frame time, seconds of game time
    float horizontal_speed = 0.f, vertical_speed = 0.f; // degrees per axis unit per second
    float kick_vertical = 0.f, kick_horizontal = 0.f;   // degrees; negative vertical looks up
    float pitch = 0.f;        // current pitch, degrees
    float min_angle = 0.f, max_angle = 0.f;
};

struct Result {
    float yaw_delta = 0.f; // degrees added to the player's yaw
    float pitch = 0.f;     // new pitch, within the limits
};

Result step(const Input& in);

} // namespace aim_rules
