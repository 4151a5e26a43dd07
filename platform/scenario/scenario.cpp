#include "platform/scenario/scenario.h"
#include "platform/scenario/step_type.h"

#include "platform/scene/json_text.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string_view>

#include <fmt/format.h>

#include "platform/core/game_object.h"
#include "platform/core/recorders.h"
#include "platform/core/registry.h"
#include "platform/device/device.h"
#include "platform/scene/field_json.h"
#include "platform/scene/scene_loader.h"

namespace engine {

using nlohmann::json;
namespace fs = std::filesystem;

std::size_t Scenario::expectation_count() const {
    std::size_t n = 0;
    for (const Step& s : steps) n += s.type->expectation();
    return n;
}

// ---- dates ------------------------------------------------------------------
std::optional<std::int64_t> ticks_from_date_text(const std::string& text) {
    // YYYY-MM-DD, then optionally [ T]HH:MM and :SS.
    if (text.size() != 10 && text.size() != 16 && text.size() != 19) return std::nullopt;
    auto field = [&](std::size_t at, std::size_t len, int& out) {
        const char* b = text.data() + at;
        for (std::size_t i = 0; i < len; ++i)
            if (b[i] < '0' || b[i] > '9') return false;
        return std::from_chars(b, b + len, out).ec == std::errc();
    };
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (!field(0, 4, y) || text[4] != '-' || !field(5, 2, mo) || text[7] != '-' || !field(8, 2, d)) return std::nullopt;
    if (text.size() >= 16) {
        if ((text[10] != ' ' && text[10] != 'T') || !field(11, 2, h) || text[13] != ':' || !field(14, 2, mi))
            return std::nullopt;
    }
    if (text.size() == 19 && (text[16] != ':' || !field(17, 2, s))) return std::nullopt;
    static constexpr int month_days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (y < 1 || mo < 1 || mo > 12 || h > 23 || mi > 59 || s > 59) return std::nullopt;
    if (d < 1 || d > month_days[mo - 1] + (mo == 2 && leap)) return std::nullopt;
    return ticks_from_civil(y, mo, d, h, mi, s);
}

// ---- parsing ------------------------------------------------------------------
namespace {

void parse_top(const json& doc, const fs::path& folder, Scenario& sc) {
    if (!doc.is_object()) scenario_fail("", "a scenario must be a JSON object");
    JsonMembers m(doc, "");
    if (const json* v = m.take("description")) sc.description = read_string(*v, m.at("description"), "a text", true);
    if (const json* v = m.take("scene")) {
        if (v->is_object()) sc.inline_scene = *v;
        else read_scene_ref(*v, m.at("scene"), folder, sc.scene, sc.scene_is_file);
    }
    if (const json* v = m.take("frame_time"))
        sc.frame_time = static_cast<float>(read_number(*v, m.at("frame_time"), 1e-6, 0.25, "seconds per frame, more than 0 and at most 0.25"));
    if (const json* v = m.take("seed"))
        sc.seed = static_cast<std::uint64_t>(
            v->is_number_unsigned() ? v->get<std::uint64_t>()
                                    : read_int(*v, m.at("seed"), 0, std::numeric_limits<std::int64_t>::max(), "a whole number >= 0"));
    if (const json* v = m.take("clock")) sc.clock = read_clock(*v, m.at("clock"));
    if (const json* v = m.take("online")) sc.online = read_bool(*v, m.at("online"));
    if (const json* v = m.take("empty_store")) sc.empty_store = read_bool(*v, m.at("empty_store"));
    if (const json* v = m.take("touch_play")) sc.touch_play = read_bool(*v, m.at("touch_play"));
    if (const json* v = m.take("prefs")) sc.prefs = read_pref_object(*v, m.at("prefs"));
    if (const json* v = m.take("templates")) {
        if (!v->is_object()) scenario_fail(m.at("templates"), fmt::format("expects an object of name: template, got {}", v->dump()));
        for (const auto& [name, t] : v->items()) {
            if (name.empty() || name.find_first_of("/\\") != std::string::npos || name.rfind("..", 0) == 0)
                scenario_fail(json_child(m.at("templates"), name), "a template name is a plain file name: no '/' or '\\', not '..'");
            if (!t.is_object()) scenario_fail(json_child(m.at("templates"), name), "a template is one object, as in a template file");
            sc.templates.emplace_back(name, t);
        }
    }
    if (const json* v = m.take("ads")) {
        if (!v->is_object()) scenario_fail(m.at("ads"), fmt::format("expects an object of ad service timings, got {}", v->dump()));
        JsonMembers ads(*v, m.at("ads"));
        if (const json* t = ads.take("video_seconds"))
            sc.ad_video_seconds = static_cast<float>(
                read_number(*t, ads.at("video_seconds"), 0.001, 3600, "real seconds, more than 0 and at most 3600"));
        if (const json* t = ads.take("reload_seconds"))
            sc.ad_reload_seconds =
                static_cast<float>(read_number(*t, ads.at("reload_seconds"), 0, 3600, "real seconds from 0 to 3600"));
        ads.reject_unknown("\"ads\" (video_seconds, reload_seconds)");
    }
    if (const json* v = m.take("scenes")) {
        if (!v->is_object())
            scenario_fail(m.at("scenes"), fmt::format("expects an object of scene name: .json file, got {}", v->dump()));
        for (const auto& [name, file] : v->items()) {
            const std::string at = json_child(m.at("scenes"), name);
            if (name.empty()) scenario_fail(at, "a scene name must not be empty");
            const fs::path f = read_string(file, at, "a .json scene file beside the scenario");
            // A stand-in stays among the scenario's own files: no absolute
            // path and no way out of its folder.
            const fs::path normal = f.lexically_normal();
            if (f.extension() != ".json" || f.is_absolute() || f.has_root_name() || normal.empty() ||
                *normal.begin() == "..")
                scenario_fail(at, fmt::format("expects a .json scene file in the scenario's folder or below it "
                                              "(no absolute path, no '..' out of it), got {}",
                                              file.dump()));
            sc.scenes.emplace_back(name, (folder / normal).string());
        }
    }
    sc.template_folder = folder / "templates";
    const json& steps = m.need("steps", "a list of steps");
    if (!steps.is_array()) scenario_fail("/steps", fmt::format("expects a list of steps, got {}", steps.dump()));
    m.reject_unknown("a scenario");
    for (std::size_t i = 0; i < steps.size(); ++i) sc.steps.push_back(parse_step(steps[i], json_child("/steps", i), folder, i + 1));
}

} // namespace

ScenarioParse parse_scenario(const std::string& text, const std::string& file, const fs::path& folder) {
    ScenarioParse r;
    r.scenario.file = file;
    json doc;
    if (!parse_json_text(text, file, doc, r.error)) return r;
    try {
        parse_top(doc, folder, r.scenario);
    } catch (const ScenarioParseError& e) {
        r.error = fmt::format("{}: {}", file, e.what());
        return r;
    } catch (const std::exception& e) {
        // The JSON library's own checks; should not happen after the checks above.
        r.error = fmt::format("{}: {}", file, e.what());
        return r;
    }
    r.ok = true;
    return r;
}

ScenarioParse load_scenario_file(const std::string& path) {
    ScenarioParse r;
    r.scenario.file = path;
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        r.error = fmt::format("{}: no such scenario file", path);
        return r;
    }
    if (fs::is_directory(path, ec)) {
        r.error = fmt::format("{}: is a folder, not a scenario file", path);
        return r;
    }
    std::string text, error;
    if (!read_text_file(path, FileKind::scenario, text, error)) {
        r.error = error;
        return r;
    }
    return parse_scenario(text, path, fs::path(path).parent_path());
}

} // namespace engine
