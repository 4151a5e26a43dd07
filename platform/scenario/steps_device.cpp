// Steps on the preference store and the device: values, the clock, the
// network.
#include "platform/scenario/step_type.h"

#include <cmath>

#include <fmt/format.h>

#include "platform/engine/engine.h"
#include "platform/device/device.h"
#include "platform/prefs/preference_store.h"

namespace engine {
namespace {

using nlohmann::json;
using Role = StepType::Role;

// A step works in two stages. parse() checks the JSON and copies what it needs into the Step;
// run() later gets that Step as const and acts on the engine. An empty text from run() means
// success, and other text is the reason for failure. The structs hold no data members, so whatever
// run() needs has to travel in the Step.
struct SetPrefsStep final : StepType {
    SetPrefsStep() : StepType("set_prefs", Role::action, {{R"md(`{"set_prefs": {"score": 3, "name": "x"}}`)md",
                    R"md(write values, typed as in the `prefs` setting)md"}}) {}
    void parse(StepReader& r, Step& s) const override {
        s.prefs = read_pref_object(r.value, r.main_path);
        // Without this check `{}` would parse into a step that writes nothing and still reports
        // success.
        if (s.prefs.empty()) r.fail(r.main_path, "sets nothing");
    }
    std::string run(StepRunner& r, const Step& s) const override {
        for (const auto& p : s.prefs) write_pref(r.e.prefs(), p);
        return {};
    }
};
const StepRegistration<SetPrefsStep> set_prefs_step;

struct DeletePrefsStep final : StepType {
    DeletePrefsStep() : StepType("delete_prefs", Role::action, {{R"md(`{"delete_prefs": "score"}`)md",
                    R"md(delete a key; also a list `["a", "b"]`)md"}}) {}
    void parse(StepReader& r, Step& s) const override {
        const json& v = r.value;
        // Both accepted forms end up in s.names, so run() needs one loop: "score" gives one entry,
        // ["a", "b"] gives two.
        if (v.is_string()) {
            s.names.push_back(read_string(v, r.main_path, "a key or a list of keys"));
        } else if (v.is_array() && !v.empty()) {
            // Each element is read with its own child path, so a wrong entry is reported at its
            // position and not at the list as a whole.
            for (std::size_t i = 0; i < v.size(); ++i)
                s.names.push_back(read_string(v[i], json_child(r.main_path, i), "a key"));
        } else {
            // An empty list also lands here, because the branch above asks for a non-empty one.
            r.fail(r.main_path, fmt::format("expects a key or a non-empty list of keys, got {}", v.dump()));
        }
    }
    std::string run(StepRunner& r, const Step& s) const override {
        for (const auto& k : s.names) r.e.prefs().delete_key(k);
        return {};
    }
};
const StepRegistration<DeletePrefsStep> delete_prefs_step;

struct DeleteAllPrefsStep final : StepType {
    DeleteAllPrefsStep() : StepType("delete_all_prefs", Role::action, {{R"md(`{"delete_all_prefs": true}`)md",
                    R"md(delete every key)md"}}) {}
    void parse(StepReader& r, Step&) const override {
        // The type test has to come first, since get<bool>() throws on JSON that is not a boolean.
        // `false` is refused too: a step that says not to delete would have no effect.
        if (!(r.value.is_boolean() && r.value.get<bool>())) r.fail(r.main_path, "expects true");
    }
    std::string run(StepRunner& r, const Step&) const override {
        r.e.prefs().delete_all();
        return {};
    }
};
const StepRegistration<DeleteAllPrefsStep> delete_all_prefs_step;

struct SetClockStep final : StepType {
    SetClockStep() : StepType("set_clock", Role::action, {{R"md(`{"set_clock": "2026-12-24 00:00:00"}`)md",
                    R"md(set the device clock (date text or ticks))md"}}) {}
    void parse(StepReader& r, Step& s) const override { s.ticks = read_clock(r.value, r.main_path); }
    std::string run(StepRunner& r, const Step& s) const override {
        r.e.device().set_clock(s.ticks);
        return {};
    }
};
const StepRegistration<SetClockStep> set_clock_step;

struct AdvanceClockStep final : StepType {
    AdvanceClockStep() : StepType("advance_clock", Role::action, {{R"md(`{"advance_clock": 3600}`)md",
                    R"md(move the device clock by seconds (86400 a day; negative turns it back). Starts from the system time if no clock was injected)md"}}) {}
    void parse(StepReader& r, Step& s) const override {
        // Seconds become whole ticks, rounded to the nearest one. The limits on the seconds also
        // bound the product given to llround, whose result is unspecified when it does not fit.
        s.ticks = std::llround(read_number(r.value, r.main_path, -1e11, 1e11, "a number of seconds (negative turns it back)") *
                               static_cast<double>(ticks_per_second));
    }
    std::string run(StepRunner& r, const Step& s) const override {
        // Kept within the years a date can name, so repeated moves never overflow.
        const std::int64_t now = r.e.device().local_ticks();
        // The upper bound is exclusive: the first tick of year 10000 already fails. The test comes
        // before the move, so a refused step leaves the clock as it was.
        if (now + s.ticks < 0 || now + s.ticks >= ticks_from_civil(10000, 1, 1))
            return "the device clock would leave the years 1 to 9999";
        r.e.device().advance_clock(s.ticks);
        return {};
    }
};
const StepRegistration<AdvanceClockStep> advance_clock_step;

struct OnlineStep final : StepType {
    OnlineStep() : StepType("online", Role::action, {{R"md(`{"online": false}`)md",
                    R"md(internet reachability)md"}}) {}
    void parse(StepReader& r, Step& s) const override { s.flag = read_bool(r.value, r.main_path); }
    std::string run(StepRunner& r, const Step& s) const override {
        r.e.device().set_internet_reachable(s.flag);
        return {};
    }
};
const StepRegistration<OnlineStep> online_step;


} // namespace
} // namespace engine
