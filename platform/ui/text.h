#pragma once
// Text: a label inside its object's RectTransform. It never catches the
// pointer, so a label over a button does not block it.
#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/ui/text_anchor.h"

namespace engine {

class Text : public Component {
public:
    // Fields, in scene order.
    std::string text;
    int fontSize = 14;        // pixels
    vec4 color{0.f, 0.f, 0.f, 1.f}; // default opaque black
    TextAnchor alignment = TextAnchor::UpperLeft;
};

} // namespace engine
