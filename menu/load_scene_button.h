#pragma once
// LoadSceneButton: a menu button that opens a scene by its name in the
// scene index (the menu's extra arenas). An unknown name is logged by the
// scene manager and the menu stays.
#include <string>

#include "platform/core/component.h"

class LoadSceneButton : public engine::Component {
public:
    // Fields, in scene order.
    std::string sceneName;

    void Load();
};
