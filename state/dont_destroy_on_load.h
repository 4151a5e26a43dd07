#pragma once
// DontDestroyOnLoad: the first object that carries it survives every scene
// load for the life of the process; every later carrier destroys itself.
#include "platform/core/component.h"

class DontDestroyOnLoad : public engine::Component {
public:
    // One flag for the whole process, shared by every carrier.
    static bool created;

    void on_created() override;
};
