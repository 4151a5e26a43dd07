/*
 * Turns scene and template names into JSON text, has the loader build the objects staged, and puts
 * a finished scene in place of the running one. A request from load_scene waits in pending_ until
 * apply_pending passes it to load_now. load_now and load_text_now reach switch_to only after the
 * loader reports success, so a failed load leaves the running scene as it was. Templates take
 * their own path: find_template loads one on first use and keeps it in templates_ for later calls.
 */
#include "platform/scene/scene_manager.h"

#include <algorithm>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/core/runtime.h"
#include "platform/scene/json_text.h"
#include "platform/scene/scene_loader.h"

namespace engine {

namespace fs = std::filesystem;

namespace {
// The end of a failed-load line: what keeps running.
std::string staying(const std::string& current) {
    return current.empty() ? std::string("no scene is running") : "staying in '" + current + "'";
}
} // namespace

// The index is read here through the runtime's assets and log, so both must be usable before a
// SceneManager is built.
SceneManager::SceneManager(Runtime& runtime) : runtime_(runtime) { read_index(); }
SceneManager::~SceneManager() = default;

// The index names scene files relative to itself, inside the assets folder:
// no absolute path, no "..", and no link that leads out of the folder (the
// index is data, and a scene loaded from it should never be a system file).
bool SceneManager::inside_assets(const std::string& written, const fs::path& file) const {
    const fs::path as_written(written);
    if (as_written.is_absolute() || as_written.has_root_name() || as_written.has_root_directory()) return false;
    for (const auto& part : as_written)
        if (part == "..") return false;
    std::error_code ec;
    // weakly_canonical follows links in the part of the path that exists and accepts a missing
    // tail, so an entry for an absent file passes here and fails only when it is loaded.
    const fs::path root = fs::weakly_canonical(runtime_.assets().root(), ec);
    if (ec) return false;
    const fs::path resolved = fs::weakly_canonical(file, ec);
    if (ec) return false;
    // Component by component: "assets2/x" is not inside "assets".
    auto r = root.begin(), f = resolved.begin();
    for (; r != root.end() && !r->empty(); ++r, ++f)
        if (f == resolved.end() || *f != *r) return false;
    return true;
}

void SceneManager::read_index() {
    const fs::path file = runtime_.assets().root() / "scenes" / "scenes.json";
    std::string text, error;
    if (!fs::exists(file)) return; // tests may run without assets
    // Returns nothing, so `return refuse(...)` logs and leaves in one statement, with first_ and
    // index_ still empty.
    const auto refuse = [&](std::string line) {
        index_error_ = std::move(line);
        runtime_.log().error(index_error_);
    };
    if (!read_text_file(file.string(), FileKind::scene_index, text, error)) return refuse(error);
    nlohmann::json doc;
    if (!parse_json_text(text, file.string(), doc, error)) return refuse(error);
    // Read whole or not at all: a half-read index would open the game on
    // the wrong scene or leave some out without a word.
    if (!doc.is_object()) return refuse(fmt::format("{}: /: the scene index is an object with \"first\" and \"scenes\"", file.string()));
    std::string first;
    std::map<std::string, fs::path> index;
    for (const auto& [key, value] : doc.items()) {
        if (key == "first") {
            if (!value.is_string()) return refuse(fmt::format("{}: /first: expects a scene name", file.string()));
            first = value.get<std::string>();
        } else if (key == "scenes") {
            if (!value.is_object())
                return refuse(fmt::format("{}: /scenes: expects an object of scene names and files", file.string()));
            for (const auto& [name, f] : value.items()) {
                if (!f.is_string() || f.get_ref<const std::string&>().empty())
                    return refuse(fmt::format("{}: /scenes/{}: expects a file name", file.string(), name));
                const fs::path scene = file.parent_path() / f.get<std::string>();
                if (!inside_assets(f.get<std::string>(), scene))
                    return refuse(fmt::format("{}: /scenes/{}: names a file outside the assets folder (scene files "
                                              "are named relative to the index, without '..')",
                                              file.string(), name));
                index[name] = scene;
            }
        } else {
            return refuse(fmt::format("{}: /{}: unknown key '{}'", file.string(), key, key));
        }
    }
    first_ = std::move(first);
    index_ = std::move(index);
}

std::vector<std::string> SceneManager::scene_names() const {
    std::vector<std::string> out;
    for (const auto& [name, _] : index_) out.push_back(name);
    return out;
}

fs::path SceneManager::scene_file(const std::string& name) const {
    // A substitute wins over the index and also works for a name the index lacks; scene_names does
    // not list such a name.
    if (auto sub = substitutes_.find(name); sub != substitutes_.end()) return sub->second;
    auto it = index_.find(name);
    return it == index_.end() ? fs::path{} : it->second;
}

void SceneManager::substitute_scene(std::string name, fs::path file) {
    substitutes_[std::move(name)] = std::move(file);
}

void SceneManager::load_scene(std::string name_or_file) {
    runtime_.log().info(fmt::format("Load scene requested: {}", name_or_file));
    // A second request before apply_pending replaces the first, so only the last one is loaded.
    pending_ = std::move(name_or_file);
}

bool SceneManager::apply_pending() {
    if (!pending_) return false;
    // Taken out and cleared before the load, so a request made while the new scene starts up is
    // kept for the next call.
    const std::string name = std::move(*pending_);
    pending_.reset();
    const bool loaded = load_now(name);
    if (!loaded && !name.empty() && !last_stopped_) ++failed_loads_;
    return loaded;
}

bool SceneManager::load_now(const std::string& name_or_file, std::string* error_out) {
    // Cleared first because a file that cannot be read returns before the loader's result is
    // stored, and apply_pending would otherwise see the previous load's value and might not count
    // the failure.
    last_stopped_ = false;
    fs::path file = scene_file(name_or_file);
    const bool by_file = file.empty();
    if (by_file) file = name_or_file;
    std::string text, error;
    std::error_code ec;
    // An unknown name is tried as a path only if it ends in .json and exists: "Level9" gives the
    // "no scene named" error, "tests/a.json" is read if it is there. A known name skips this test,
    // so a missing file of its own is reported by read_text_file.
    const bool no_such_file = by_file && (file.extension() != ".json" || !fs::exists(file, ec));
    if (no_such_file || !read_text_file(file.string(), FileKind::scene, text, error)) {
        if (no_such_file) error = fmt::format("no scene named '{}' (and no such scene file)", name_or_file);
        runtime_.log().error(fmt::format("Scene '{}' not loaded: {}; {}", name_or_file, error, staying(current_)));
        if (error_out) *error_out = error;
        return false;
    }
    LoadResult r = load_scene_json(runtime_, text, file.string());
    last_stopped_ = r.stopped;
    if (r.stopped) {
        runtime_.log().info(fmt::format("Scene '{}' not loaded: the game is stopping", name_or_file));
        if (error_out) *error_out = r.error;
        return false;
    }
    if (!r.ok) {
        runtime_.log().error(fmt::format("Scene '{}' not loaded: {}; {}", name_or_file, r.error, staying(current_)));
        if (error_out) *error_out = r.error;
        return false;
    }
    // A scene found by name keeps that name whatever its file says. By path, the file's "name"
    // counts, then the stem: "tests/a.json" without a name becomes "a".
    std::string scene_name = by_file ? (r.scene_name.empty() ? file.stem().string() : r.scene_name) : name_or_file;
    return switch_to(scene_name, r.roots);
}

bool SceneManager::load_text_now(const std::string& json_text, const std::string& label, std::string* error_out) {
    LoadResult r = load_scene_json(runtime_, json_text, label);
    last_stopped_ = r.stopped;
    if (r.stopped) {
        runtime_.log().info(fmt::format("Scene '{}' not loaded: the game is stopping", label));
        if (error_out) *error_out = r.error;
        return false;
    }
    if (!r.ok) {
        runtime_.log().error(fmt::format("Scene '{}' not loaded: {}; {}", label, r.error, staying(current_)));
        if (error_out) *error_out = r.error;
        return false;
    }
    return switch_to(r.scene_name.empty() ? label : r.scene_name, r.roots);
}

// Callers have already dealt with failures, so this has no failing path. The old objects go first;
// current_ and load_count_ change before adopt, so code it runs already sees the new scene. Memory
// is handed back last, once the old scene is gone.
bool SceneManager::switch_to(const std::string& scene_name, const std::vector<GameObject*>& roots) {
    runtime_.destroy_scene_objects();
    current_ = scene_name;
    ++load_count_;
    runtime_.log().info(fmt::format("Scene loaded: {}", scene_name));
    runtime_.adopt(roots);
    runtime_.notify_scene_loaded();
    if (return_memory_) return_freed_memory();
    return true;
}

void return_freed_memory() {
#ifdef __GLIBC__
    // The old scene's objects, meshes and bodies are freed by now, but glibc
    // keeps the pages: the next level reuses some and touches new ones, and
    // the resident size creeps up level after level. Hand them back while
    // the player is looking at a loading screen anyway.
    malloc_trim(0);
#endif
}

TemplateRef SceneManager::find_template(const std::string& name, std::string& error) {
    // An entry whose root is no longer set is loaded again and replaced below.
    if (auto it = templates_.find(name); it != templates_.end() && it->second.root) return it->second;
    // The name becomes part of a file path, so separators and a leading ".." are refused; "a..b"
    // passes.
    if (name.empty() || name.find_first_of("/\\") != std::string::npos || name.rfind("..", 0) == 0) {
        error = fmt::format("'{}' is not a template name", name);
        return {};
    }
    // If A holds B and B holds A, the list is A, B when A is asked for again, and the search finds
    // it instead of recursing without end.
    if (std::find(templates_loading_.begin(), templates_loading_.end(), name) != templates_loading_.end()) {
        error = fmt::format("template '{}' contains itself", name);
        return {};
    }
    std::string text, label;
    // Added text comes first, then the added folders in order, then the game's own file; the first
    // match is used, and a broken one is not skipped for the next.
    if (auto it = template_texts_.find(name); it != template_texts_.end()) {
        text = it->second.text;
        label = it->second.label;
    } else {
        fs::path file;
        for (const fs::path& folder : template_folders_)
            if (fs::exists(folder / (name + ".json"))) {
                file = folder / (name + ".json");
                break;
            }
        if (file.empty()) file = game_template_file(name);
        if (!fs::exists(file)) {
            error = fmt::format("no template named '{}' ({} not found)", name, file.string());
            return {};
        }
        if (!read_text_file(file.string(), FileKind::template_file, text, error)) return {};
        label = file.string();
    }
    templates_loading_.push_back(name);
    LoadResult r = load_template_json(runtime_, text, label);
    templates_loading_.pop_back();
    if (!r.ok) {
        error = r.error;
        return {};
    }
    TemplateRef t{name, Ref<GameObject>(r.roots.front())};
    templates_[name] = t;
    return t;
}

} // namespace engine

namespace engine {

// A name added twice keeps the later text. A template already in templates_ is returned before
// this text is looked at, so add it before the first use.
void SceneManager::add_template_text(std::string name, std::string json_text, std::string label) {
    template_texts_[std::move(name)] = {std::move(json_text), std::move(label)};
}

void SceneManager::add_template_folder(fs::path folder) { template_folders_.push_back(std::move(folder)); }

fs::path SceneManager::game_template_file(const std::string& name) const {
    return runtime_.assets().root() / "templates" / (name + ".json");
}

} // namespace engine
