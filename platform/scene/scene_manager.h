#pragma once
// Scenes by name. A load request takes effect at the end of the frame (code
// after the request still runs); every scene object not marked to survive
// is destroyed with its components and sequences. A scene that fails to
// load leaves the running scene in place and says so in the log.
//
// assets/scenes/scenes.json lists the scenes by name and names the one the
// application opens with; templates live in assets/templates/<name>.json.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/template_ref.h"

namespace engine {

class Runtime;
class GameObject;

// Returns memory the heap holds free to the system (glibc's malloc_trim;
// nothing elsewhere). Slow-ish (a walk of the heap): for scene changes.
void return_freed_memory();

class SceneManager {
public:
    explicit SceneManager(Runtime& runtime);
    ~SceneManager();

    // By scene name ("MainMenu") or by the path of a scene file.
    void load_scene(std::string name_or_file);
    bool load_pending() const { return pending_.has_value(); }
    const std::string& current_scene() const { return current_; }
    // Counts scene switches; changes as a new scene starts to be adopted.
    // Cheaper than comparing names for "is this still the same scene?".
    std::uint64_t load_count() const { return load_count_; }
    // The scene the application opens with ("" when there is no index).
    const std::string& first_scene() const { return first_; }
    // Why assets/scenes/scenes.json was not read ("" when it was, or there
    // is none): "file: /json/path: what is wrong", logged once. A broken
    // index is read as no index at all.
    const std::string& index_error() const { return index_error_; }
    std::vector<std::string> scene_names() const;
    // Scene file of a name (a stand-in's first); empty when unknown.
    std::filesystem::path scene_file(const std::string& name) const;
    // Loads of the scene `name` read `file` instead, from then on (a scenario
    // brings its own version of a level this way; the scene keeps its name).
    void substitute_scene(std::string name, std::filesystem::path file);

    // Loads at once (start-up, tests). False, with `error` filled and
    // logged, when the scene cannot be loaded; the current one stays.
    bool load_now(const std::string& name_or_file, std::string* error = nullptr);
    // A scene from JSON text; `label` stands for the file name in messages.
    bool load_text_now(const std::string& json_text, const std::string& label, std::string* error = nullptr);

    // A template by name, loaded on first use; an empty ref and `error` when
    // it is missing or broken.
    TemplateRef find_template(const std::string& name, std::string& error);
    // Templates looked for before assets/templates (a scenario brings its
    // own this way): JSON text under a name (`label` stands for its file in
    // messages), and folders of <Name>.json files, in the order added.
    void add_template_text(std::string name, std::string json_text, std::string label);
    void add_template_folder(std::filesystem::path folder);
    // The file of the game's own template of that name, if there is one.
    std::filesystem::path game_template_file(const std::string& name) const;

    // Engine, at the end of the frame: runs a pending load. True if one ran.
    bool apply_pending();
    // Requested loads that failed (an empty name asks for nothing and is not
    // counted): a played run that met one ends with a failure code.
    int failed_loads() const { return failed_loads_; }
    // The last load_now / load_text_now ended early on the engine's stop
    // request (logged as such; not a failed load).
    bool last_load_stopped() const { return last_stopped_; }

    // After each scene change, memory the old scene freed goes back to the
    // system (on by default; benchmarks compare with it off).
    void set_return_memory_after_unload(bool on) { return_memory_ = on; }

private:
    bool switch_to(const std::string& scene_name, const std::vector<GameObject*>& roots);
    void read_index();
    bool inside_assets(const std::string& written, const std::filesystem::path& file) const;

    Runtime& runtime_;
    std::optional<std::string> pending_;
    std::string current_;
    std::uint64_t load_count_ = 0;
    int failed_loads_ = 0;
    bool last_stopped_ = false;
    bool return_memory_ = true;
    std::string first_;
    std::string index_error_;
    std::map<std::string, std::filesystem::path> index_;
    std::map<std::string, std::filesystem::path> substitutes_;
    std::map<std::string, TemplateRef> templates_;
    std::vector<std::string> templates_loading_; // guards template cycles
    struct TemplateText {
        std::string text, label;
    };
    std::map<std::string, TemplateText> template_texts_;
    std::vector<std::filesystem::path> template_folders_;
};

} // namespace engine
