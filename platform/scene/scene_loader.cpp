#include "platform/scene/scene_loader.h"

#include <fstream>
#include <sstream>
#include <unordered_map>

#include <fmt/format.h>

#include "platform/core/engine.h"
#include "platform/scene/field_json.h"
#include "platform/scene/scene_manager.h"

namespace engine {

using nlohmann::json;

bool read_text_file(const std::string& path, std::string& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot open file";
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

namespace {

// Line and column of a byte offset, for syntax errors.
std::string where_in_text(const std::string& text, std::size_t offset) {
    int line = 1, col = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return fmt::format("line {}, column {}", line, col);
}

struct PendingComponent {
    Component* component;
    const json* node;
    std::string path;
};

class Builder final : public RefResolver {
public:
    Builder(Engine& e, std::string label) : engine_(e), label_(std::move(label)) {}

    // Pass 1: objects and components, no field values yet.
    bool build_object(const json& node, GameObject* parent, const std::string& path) {
        if (!node.is_object()) return fail(path, "an object must be a JSON object");
        if (!node.contains("name") || !node["name"].is_string()) return fail(path, "an object needs a \"name\" string");
        const std::string name = node["name"].get<std::string>();
        if (name.empty() || name.find('/') != std::string::npos)
            return fail(path + "/name", "an object name must be non-empty and have no '/'");
        GameObject& o = engine_.create_staged(name, parent);
        if (!parent) roots_.push_back(&o);
        const std::string full = parent ? parent_path(*parent) + "/" + name : name;
        if (!by_path_.emplace(full, &o).second) return fail(path + "/name", "duplicate object path '" + full + "'");
        paths_[&o] = full;

        for (const auto& [key, value] : node.items()) {
            const std::string kp = path + "/" + key;
            if (key == "name") continue;
            if (key == "tag") {
                if (!value.is_string()) return fail(kp, "expects a string");
                o.set_tag(value.get<std::string>());
            } else if (key == "layer") {
                if (value.is_string() && value.get<std::string>() == "Ignore Raycast") o.set_layer(layer_ignore_raycast);
                else if (value.is_number_integer() && value.get<int>() >= 0 && value.get<int>() < 32) o.set_layer(value.get<int>());
                else return fail(kp, "expects a layer number 0 to 31 or \"Ignore Raycast\"");
            } else if (key == "active") {
                if (!value.is_boolean()) return fail(kp, "expects true or false");
                o.set_active(value.get<bool>());
            } else if (key == "position" || key == "rotation" || key == "scale") {
                if (!value.is_array() || value.size() != 3 || !value[0].is_number() || !value[1].is_number() ||
                    !value[2].is_number())
                    return fail(kp, "expects an [x, y, z] array of numbers");
                const vec3 v(value[0].get<float>(), value[1].get<float>(), value[2].get<float>());
                if (key == "position") o.set_local_position(v);
                else if (key == "rotation") o.set_local_euler_angles(v);
                else o.set_local_scale(v);
            } else if (key == "components") {
                if (!value.is_array()) return fail(kp, "expects an array of components");
                for (std::size_t i = 0; i < value.size(); ++i)
                    if (!build_component(value[i], o, fmt::format("{}/{}", kp, i))) return false;
            } else if (key == "children") {
                if (!value.is_array()) return fail(kp, "expects an array of objects");
                for (std::size_t i = 0; i < value.size(); ++i)
                    if (!build_object(value[i], &o, fmt::format("{}/{}", kp, i))) return false;
            } else {
                return fail(kp, "unknown object key '" + key + "'");
            }
        }
        return true;
    }

    // Pass 2: field values, now that every object exists.
    bool fill_fields() {
        for (const PendingComponent& pc : pending_) {
            const ComponentType& t = pc.component->type();
            for (const auto& [key, value] : pc.node->items()) {
                if (key == "type" || key == "enabled") continue;
                const FieldInfo* f = t.field(key);
                if (!f) return fail(pc.path + "/" + key, fmt::format("{} has no field '{}'", t.name, key));
                std::string e = json_to_field(value, *f, f->address(*pc.component), *this, pc.path + "/" + key);
                if (!e.empty()) return fail_raw(e);
            }
        }
        return true;
    }

    GameObject* find_object(std::string_view path) override {
        auto it = by_path_.find(std::string(path));
        return it == by_path_.end() ? nullptr : it->second;
    }
    TemplateRef find_template(const std::string& name, std::string& error) override {
        return engine_.scenes().find_template(name, error);
    }
    std::shared_ptr<const void> find_asset(const std::string& kind, const std::string& name, std::string& error) override {
        return engine_.assets().load(kind, name, error);
    }

    void discard() {
        for (GameObject* r : roots_) engine_.discard_staged(*r);
        roots_.clear();
    }

    const std::string& error() const { return error_; }
    std::vector<GameObject*>& roots() { return roots_; }

private:
    bool build_component(const json& node, GameObject& o, const std::string& path) {
        if (!node.is_object() || !node.contains("type") || !node["type"].is_string())
            return fail(path, "a component needs a \"type\" string");
        const std::string type_name = node["type"].get<std::string>();
        const ComponentType* t = Registry::global().find(type_name);
        if (!t || !t->registered) return fail(path + "/type", "unknown component type '" + type_name + "'");
        Component* c = o.add_component(*t);
        if (node.contains("enabled")) {
            if (!node["enabled"].is_boolean()) return fail(path + "/enabled", "expects true or false");
            c->set_enabled(node["enabled"].get<bool>());
        }
        pending_.push_back({c, &node, path});
        return true;
    }

    const std::string& parent_path(GameObject& p) { return paths_[&p]; }

    bool fail(const std::string& path, const std::string& what) { return fail_raw(path + ": " + what); }
    bool fail_raw(const std::string& what) {
        error_ = label_ + ": " + what;
        return false;
    }

    Engine& engine_;
    std::string label_;
    std::string error_;
    std::vector<GameObject*> roots_;
    std::unordered_map<std::string, GameObject*> by_path_;
    std::unordered_map<GameObject*, std::string> paths_;
    std::vector<PendingComponent> pending_;
};

bool parse(const std::string& text, const std::string& label, json& out, std::string& error) {
    try {
        out = json::parse(text);
        return true;
    } catch (const json::parse_error& e) {
        error = fmt::format("{}: syntax error at {}", label, where_in_text(text, e.byte > 0 ? e.byte - 1 : 0));
        return false;
    }
}

LoadResult finish(Builder& b, bool ok) {
    LoadResult r;
    if (ok) ok = b.fill_fields();
    if (!ok) {
        r.error = b.error();
        b.discard();
        return r;
    }
    r.ok = true;
    r.roots = b.roots();
    return r;
}

} // namespace

LoadResult load_scene_json(Engine& engine, const std::string& text, const std::string& label) {
    LoadResult r;
    json doc;
    if (!parse(text, label, doc, r.error)) return r;
    if (!doc.is_object()) {
        r.error = label + ": /: a scene file is a JSON object with \"objects\"";
        return r;
    }
    Builder b(engine, label);
    std::string scene_name;
    bool ok = true;
    for (const auto& [key, value] : doc.items()) {
        if (key == "name") {
            if (!value.is_string()) {
                r.error = label + ": /name: expects a string";
                return r;
            }
            scene_name = value.get<std::string>();
        } else if (key != "objects") {
            r.error = label + ": /" + key + ": unknown scene key '" + key + "'";
            return r;
        }
    }
    if (doc.contains("objects")) {
        const json& objects = doc["objects"];
        if (!objects.is_array()) {
            r.error = label + ": /objects: expects an array of objects";
            return r;
        }
        for (std::size_t i = 0; ok && i < objects.size(); ++i)
            ok = b.build_object(objects[i], nullptr, fmt::format("/objects/{}", i));
    }
    r = finish(b, ok);
    r.scene_name = scene_name;
    return r;
}

LoadResult load_template_json(Engine& engine, const std::string& text, const std::string& label) {
    LoadResult r;
    json doc;
    if (!parse(text, label, doc, r.error)) return r;
    Builder b(engine, label);
    const bool ok = b.build_object(doc, nullptr, "");
    return finish(b, ok);
}

} // namespace engine
