#pragma once
// FollowMousePosition: keeps an on-screen object under the pointer
// (screen pixels from the bottom left, z 0).
#include "platform/core/component.h"

class FollowMousePosition : public engine::Component {
public:
    void on_frame() override;
};
