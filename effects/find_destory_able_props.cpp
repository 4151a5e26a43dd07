/*
 * Registers the seven object lists under their scene names; the component has no behaviour of its
 * own, so this registration is all the code it needs.
 */
#include "effects/find_destory_able_props.h"

#include "platform/core/registry.h"

ENGINE_COMPONENT(find_destory_able_props, "find_destory_able_props") {
    t.field("objs_1", &find_destory_able_props::objs_1);
    t.field("objs_2", &find_destory_able_props::objs_2);
    t.field("objs_3", &find_destory_able_props::objs_3);
    t.field("objs_4", &find_destory_able_props::objs_4);
    t.field("objs_5", &find_destory_able_props::objs_5);
    t.field("objs_6", &find_destory_able_props::objs_6);
    t.field("objs_7", &find_destory_able_props::objs_7);
}
