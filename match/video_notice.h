#pragma once
// VideoNotice: says what came of a rewarded video that a button asked for
// when the video itself grants nothing on screen (the game-over panel's
// "Skip level", the low-health panel's video). Bound on the same button after
// the operation that asks for the video: if no video came up while online, it
// says none is ready; once the video is gone it says whether it was closed
// early or watched. Offline it says `offline`, unless that is empty because
// the button's own notice speaks then ("Skip level" shows AdsNotAvailable). The notice hides again after `seconds` of real time, as the panels
// under it usually hold the game at a scale of 0.
#include <string>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace engine {
class GameObject;
class Text;
} // namespace engine

class VideoNotice : public engine::Component {
public:
    // Fields, in scene order.
    engine::Ref<engine::GameObject> notice;
    engine::Ref<engine::Text> noticeText;
    std::string offline;     // no connection; empty: say nothing
    std::string notReady;    // no video was ready to show
    std::string closedEarly; // the player closed it before its end
    std::string watched;     // it played to its end
    float seconds = 4.f;     // real seconds on screen

    void Watch();
    void on_frame() override;

private:
    void say(const std::string& what);

    bool watching_ = false;
    float shown_left_ = 0.f; // real seconds the notice still shows; 0 = not shown by us
};
