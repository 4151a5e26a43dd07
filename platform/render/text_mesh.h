#pragma once
// TextMesh: text drawn in the world at its object's position (head-up texts
// on a weapon, labels over things). It is drawn over the 3D view, never
// hidden by geometry in front of it, so a head-up text stays readable over
// the weapon in the hands. A line is about fontSize x characterSize / 10
// world units tall: a head-up text 0.6 m in front of a 65 degree camera
// wants a characterSize near 0.01 at fontSize 32.
#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/ui/text_anchor.h"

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
