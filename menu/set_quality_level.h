#pragma once
// SetQualityLevel: the settings panel's low, medium and high quality buttons
// and the marker beside the current choice. The level is the engine's, kept
// for the run of the program and never saved; the markers start from the
// scene's layout at every load.
#include "platform/core/game_object.h"

class SetQualityLevel : public engine::Component {
public:
    // Fields, in scene order: the markers of low, medium and high.
    engine::Ref<engine::GameObject> onl;
    engine::Ref<engine::GameObject> onm;
    engine::Ref<engine::GameObject> onh;

    static constexpr int low_level = 0;
    static constexpr int medium_level = 2;
    static constexpr int high_level = 5;

    void LowQ();
    void MedQ();
    void HighQ();
    // Steps through levels 1, 3 and 4 and stays at 4; markers unchanged.
    void NotHappening();

private:
    void show_marker(bool low, bool medium, bool high);
};
