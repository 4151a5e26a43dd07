#include "platform/scene/json_text.h"

#include <cstddef>
#include <set>
#include <vector>

#include <fmt/format.h>

#include "platform/scene/scene_loader.h"

namespace engine {

namespace {

using json = nlohmann::json;

// Thrown from the parse callback to stop at once.
struct Refused {
    std::string what;
};

// Where the parser is, kept as it goes, for messages: a JSON pointer.
struct Walk {
    struct Level {
        bool array = false;
        std::size_t index = 0;
        std::string key;
        std::set<std::string> keys;
    };
    std::vector<Level> levels;

    // A level with no key yet adds nothing. Levels with key "objects", array index 3 and key
    // "layer" give "/objects/3/layer".
    std::string path() const {
        std::string p;
        for (const Level& l : levels) p += l.array ? fmt::format("/{}", l.index) : (l.key.empty() ? "" : "/" + l.key);
        return p.empty() ? "/" : p;
    }
    // Runs after each finished value, so the index is that of the element being read: in [5, [6],
    // 7] it is 1 inside the inner array.
    void element_done() {
        if (!levels.empty() && levels.back().array) ++levels.back().index;
    }
};

} // namespace

bool parse_json_text(const std::string& text, const std::string& label, json& out, std::string& error) {
    Walk walk;
    const json::parser_callback_t check = [&](int, json::parse_event_t event, json& parsed) {
        switch (event) {
        case json::parse_event_t::object_start:
        case json::parse_event_t::array_start:
            if (static_cast<int>(walk.levels.size()) >= max_json_depth)
                throw Refused{fmt::format("nested deeper than {} levels", max_json_depth)};
            walk.levels.push_back({event == json::parse_event_t::array_start, 0, {}, {}});
            break;
        case json::parse_event_t::key: {
            Walk::Level& l = walk.levels.back();
            l.key = parsed.get<std::string>();
            if (!l.keys.insert(l.key).second) throw Refused{fmt::format("key '{}' appears twice", l.key)};
            break;
        }
        case json::parse_event_t::object_end:
        case json::parse_event_t::array_end:
            walk.levels.pop_back();
            walk.element_done();
            break;
        case json::parse_event_t::value:
            walk.element_done();
            break;
        }
        return true;
    };
    try {
        out = json::parse(text, check);
        return true;
    } catch (const Refused& r) {
        error = fmt::format("{}: {}: {}", label, walk.path(), r.what);
    } catch (const json::parse_error& e) {
        // The library's own text ends with what it expected: keep that part,
        // but not the bytes it last read, which are the file's own contents
        // (of whatever file a path pointed at) and may hold anything.
        std::string what = e.what();
        if (const auto read = what.find("; last read: '"); read != std::string::npos) {
            const auto expected = what.rfind("'; expected ");
            what.erase(read, expected != std::string::npos && expected >= read ? expected + 1 - read : std::string::npos);
        }
        const auto dash = what.find(" - ");
        const std::string reason = dash == std::string::npos ? std::string() : ": " + what.substr(dash + 3);
        error = fmt::format("{}: syntax error at {}{}", label, where_in_text(text, e.byte > 0 ? e.byte - 1 : 0),
                            reason);
    } catch (const json::out_of_range&) {
        // Only numbers beyond the range of a double get here.
        error = fmt::format("{}: {}: number out of range", label, walk.path());
    } catch (const json::exception& e) {
        error = fmt::format("{}: {}: {}", label, walk.path(), e.what());
    }
    out = json();
    return false;
}

} // namespace engine
