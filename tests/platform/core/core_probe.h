#pragma once
// A probe component for engine tests: records each hook it gets into a
// shared journal as "label:hook", and can run a test's code from a hook.
#include <filesystem>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/core/registry.h"
#include "platform/render/mesh.h"

namespace core_test {

using Journal = std::vector<std::string>;

// A record without a default constructor, as queue entries are.
struct Shot {
    engine::vec3 pos{0.f};
    int dmg = 0;
    Shot(engine::vec3 pos_, int dmg_) : pos(pos_), dmg(dmg_) {}
};

class Probe : public engine::Component {
public:
    // Where every probe writes; the fixture owns it.
    static inline Journal* journal = nullptr;

    // The label the next probe made gets, so that hooks run inside
    // add_component are already labelled.
    static inline std::string next_label = "probe";

    // ---- fields (scene order) ----
    std::string label = next_label;
    int count = 0;
    float speed = 0.f;
    bool flag = false;
    engine::vec3 offset{0.f};
    engine::quat turn = engine::quat_identity;
    engine::vec4 tint{1.f};
    engine::Ref<engine::GameObject> target;
    engine::Ref<Probe> buddy;
    std::vector<engine::Ref<engine::GameObject>> targets;
    engine::TemplateRef spawn;
    engine::AssetRef<engine::Mesh> mesh;
    engine::Bindings onUse;
    std::vector<Shot> shots;

    // Test code run from a hook (after the hook is noted).
    std::function<void(Probe&)> when_created, when_start, when_physics, when_frame, when_after, when_destroyed;

    void on_created() override { run("created", when_created); }
    void on_enabled() override { note("enabled"); }
    void on_disabled() override { note("disabled"); }
    void on_start() override { run("start", when_start); }
    void on_physics_step() override { run("physics", when_physics); }
    void on_frame() override { run("frame", when_frame); }
    void on_after_frame() override { run("after", when_after); }
    void on_destroyed() override { run("destroyed", when_destroyed); }

    // Operations for bindings.
    void Bump() { ++count; }
    void Add(float v) { speed += v; }
    void Aim(engine::vec3 v) { offset = v; }
    void Place(engine::vec3 v, bool on) {
        offset = v;
        flag = on;
    }
    int Total() const { return count + 100; }

    void note(const std::string& what) const {
        if (journal) journal->push_back(label + ":" + what);
    }

private:
    void run(const char* what, const std::function<void(Probe&)>& f) {
        note(what);
        if (f) f(*this);
    }
};

// Overrides one hook only.
class FrameOnly : public engine::Component {
public:
    int frames = 0;
    void on_frame() override { ++frames; }
};

// Gets its frame hook from its base, not from its own declaration.
class InheritsFrame : public FrameOnly {};

// A second registered type, for component references of the wrong type.
class Other : public engine::Component {
public:
    float value = 0.f;
};

inline engine::EngineConfig test_config(std::filesystem::path assets_root = {}) {
    engine::EngineConfig c{.prefs_path = ":memory:", .seed = 1, .log_echo = false};
    if (!assets_root.empty()) c.assets_root = std::move(assets_root);
    return c;
}

// A fresh directory under the system temp folder, removed at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    // Writes `text` to path()/relative, making folders as needed.
    void write(const std::string& relative, const std::string& text) const;

private:
    std::filesystem::path path_;
};

// An engine with a journal every probe writes to.
struct EngineFixture {
    explicit EngineFixture(std::filesystem::path assets_root = {}) : e(test_config(std::move(assets_root))) {
        Probe::journal = &journal;
    }
    ~EngineFixture() { Probe::journal = nullptr; }

    Probe& probe(engine::GameObject& o, std::string label) {
        Probe::next_label = std::move(label);
        auto* p = o.add_component<Probe>();
        Probe::next_label = "probe";
        return *p;
    }
    // The journal since the last call.
    Journal take() { return std::exchange(journal, {}); }

    Journal journal;
    engine::Engine e;
};

} // namespace core_test
