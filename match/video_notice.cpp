/*
 * Reports how a rewarded video ended, in a notice that hides itself. Watch speaks at once if no
 * video is up; otherwise it sets watching_, and on_frame waits for the video to go. Both ways lead
 * to say, which starts the countdown that on_frame runs down.
 */
#include "match/video_notice.h"

#include <algorithm>
#include <string_view>

#include "packages/ads/ad_service.h"
#include "platform/engine/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/registry.h"
#include "platform/core/time.h"
#include "platform/device/device.h"
#include "platform/ui/text.h"

void VideoNotice::Watch() {
    if (!device().internet_reachable()) {
        if (!offline.empty()) say(offline);
        return;
    }
    if (engine::ad_service(engine()).video_showing()) {
        watching_ = true;
        return;
    }
    say(notReady);
}

void VideoNotice::on_frame() {
    if (watching_ && !engine::ad_service(engine()).video_showing()) {
        watching_ = false;
        // The service's record says how the video ended; its last outcome is this one.
        const std::vector<std::string> lines = engine::ad_service(engine()).recorded();
        // Searches from the newest line back, so outcomes of earlier videos do not count. If
        // neither line is found, the notice says closed early.
        auto last = std::find_if(lines.rbegin(), lines.rend(), [](const std::string& l) {
            return l == "rewarded video completed" || l == "rewarded video closed early";
        });
        say(last != lines.rend() && *last == "rewarded video completed" ? watched : closedEarly);
    }
    if (shown_left_ > 0.f) {
        shown_left_ -= time().unscaled_frame_time();
        if (shown_left_ <= 0.f) {
            shown_left_ = 0.f;
            notice->set_active(false);
        }
    }
}

void VideoNotice::say(const std::string& what) {
    noticeText->text = what;
    notice->set_active(true);
    // The floor matters when `seconds` is 0 or less: on_frame only counts down from above 0, so
    // the notice would never be hidden.
    shown_left_ = std::max(seconds, 0.01f);
}

ENGINE_COMPONENT(VideoNotice, "VideoNotice") {
    t.field("notice", &VideoNotice::notice);
    t.field("noticeText", &VideoNotice::noticeText);
    t.field("offline", &VideoNotice::offline);
    t.field("notReady", &VideoNotice::notReady);
    t.field("closedEarly", &VideoNotice::closedEarly);
    t.field("watched", &VideoNotice::watched);
    t.field("seconds", &VideoNotice::seconds);
    t.operation("Watch", &VideoNotice::Watch);
}
