#pragma once
// ControlAppearance: gives the on-screen controls the player's control
// opacity and size (platform/input/player_settings.h). Each control in
// `controls` keeps the scale and colours the scene gave it; the settings
// multiply them: its scale by the size, the alpha of every image and text on
// it and under it by the opacity. Applied at start-up and again in the frame
// after a setting changes, so the page's changes show at once.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"

namespace engine {
class Image;
class PlayerSettings;
class Text;
} // namespace engine

class ControlAppearance : public engine::Component {
public:
    // Fields, in scene order.
    std::vector<engine::Ref<engine::GameObject>> controls;

    void on_start() override;
    void on_frame() override;

    // Applies the current settings now.
    void Apply();

private:
    struct Tint {
        engine::Ref<engine::Image> image;
        engine::Ref<engine::Text> text;
        float alpha = 1.f;
    };
    struct Base {
        engine::Ref<engine::GameObject> object;
        engine::vec3 scale{1.f};
        std::vector<Tint> tints;
    };
    std::vector<Base> bases_;
    const engine::PlayerSettings* settings_ = nullptr;
    unsigned applied_revision_ = 0;
};
