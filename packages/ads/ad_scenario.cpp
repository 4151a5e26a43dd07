// How a scenario drives the ad service: its "ads" timings and the
// "end_video" step. The scenario runner knows no package; this file tells it.
#include <fmt/format.h>

#include "packages/ads/ad_service.h"
#include "platform/engine/engine.h"
#include "platform/scenario/scenario_runner.h"
#include "platform/scenario/step_type.h"

namespace engine {
namespace {

using Role = StepType::Role;

// Returns an empty string on success and otherwise a message that starts with the scenario's file.
std::string set_up_ads(Engine& e, const Scenario& sc) {
    // Tested before the service is looked up, so a scenario without ad timings also runs in an
    // engine that has no ad service.
    if (!sc.ad_video_seconds && !sc.ad_reload_seconds) return {};
    AdService* ads = e.system<AdService>();
    if (!ads) return fmt::format("{}: /ads: this engine has no ad service", sc.file);
    if (sc.ad_video_seconds) ads->video_seconds = *sc.ad_video_seconds;
    if (sc.ad_reload_seconds) ads->reload_seconds = *sc.ad_reload_seconds;
    return {};
}
// The bool exists so that its initialiser registers the function during static initialisation.
[[maybe_unused]] const bool ads_set_up = register_scenario_set_up(set_up_ads);

struct EndVideoStep final : StepType {
    EndVideoStep()
        : StepType("end_video", Role::action,
                   {{R"md(`{"end_video": true}`)md",
                     R"md(end the rewarded video that is showing at once, as if it had played out (`true`: completed, the reward is given) or been closed (`false`); fails when none is showing)md"}}) {}
    void parse(StepReader& r, Step& s) const override { s.flag = read_bool(r.value, r.main_path); }
    std::string run(StepRunner& r, const Step& s) const override {
        AdService* ads = r.e.system<AdService>();
        if (!ads) return "this engine has no ad service";
        // end_video does nothing when no video shows, so without this test the step would pass
        // without having ended anything.
        if (!ads->video_showing()) return "no rewarded video is showing";
        // The asker's callback runs inside this call, so its effects are there for the next step.
        ads->end_video(s.flag);
        return {};
    }
};
const StepRegistration<EndVideoStep> end_video_step;
} // namespace
} // namespace engine
