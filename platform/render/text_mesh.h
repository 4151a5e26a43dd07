#pragma once
// TextMesh: text drawn in the world at its object's position (head-up texts
// on a weapon, labels over things).
#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/render/text_anchor.h"

namespace engine {

class TextMesh : public Component {
public:
    // Fields, in scene order.
    std::string text;
    int fontSize = 0;            // points; 0 = the font's own size
    vec4 color{1.f};             // default opaque white
    float characterSize = 1.f;   // world units per font unit
    TextAnchor anchor = TextAnchor::UpperLeft;

    void on_enabled() override;
    void on_disabled() override;
};

} // namespace engine
