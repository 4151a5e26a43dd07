#pragma once
// find_destory_able_props: the prop registry on the scene object named
// "props_active". Nothing reads it back; every monster appends its head to
// objs_7 at start-up, the other lists are set in the scene.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"

class find_destory_able_props : public engine::Component {
public:
    std::vector<engine::Ref<engine::GameObject>> objs_1;
    std::vector<engine::Ref<engine::GameObject>> objs_2;
    std::vector<engine::Ref<engine::GameObject>> objs_3;
    std::vector<engine::Ref<engine::GameObject>> objs_4;
    std::vector<engine::Ref<engine::GameObject>> objs_5;
    std::vector<engine::Ref<engine::GameObject>> objs_6;
    // Monster heads, appended at each monster's start-up.
    std::vector<engine::Ref<engine::GameObject>> objs_7;
};
