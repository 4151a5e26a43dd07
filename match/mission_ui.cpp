/*
 * Two button operations switch one panel object on and off; no open state is kept here, so
 * repeating either one leaves the panel as it was.
 */
#include "match/mission_ui.h"

#include "platform/core/game_object.h"
#include "platform/core/registry.h"
#include "platform/ui/text.h"

void MissionUI::btnOpenBriefing() { panelMission->set_active(true); }
void MissionUI::btnCloseBriefing() { panelMission->set_active(false); }

ENGINE_COMPONENT(MissionUI, "MissionUI") {
    t.field("txtMission", &MissionUI::txtMission);
    t.field("panelMission", &MissionUI::panelMission);
    t.field("missions", &MissionUI::missions);
    t.operation("btnOpenBriefing", &MissionUI::btnOpenBriefing);
    t.operation("btnCloseBriefing", &MissionUI::btnCloseBriefing);
}
