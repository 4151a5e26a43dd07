/*
 * Turns the JSON text of a scene or a template into staged game objects and returns their roots.
 * After parsing, Builder goes over the document twice: the first pass creates objects and
 * components and records every object's path, the second writes field values, so a field can refer
 * to an object that comes later in the text. Work kept for the second pass points into the parsed
 * document, which must therefore stay alive and unchanged until the end. The first error stops the
 * load, and the roots staged so far are discarded.
 */
#include "platform/scene/scene_loader.h"

#include "platform/scene/json_text.h"

#include <cmath>
#include <limits>
#include <unordered_map>

#include <fmt/format.h>

#include "platform/core/runtime.h"
#include "platform/scene/field_json.h"
#include "platform/scene/scene_manager.h"

namespace engine {

using nlohmann::json;

// Fills in a message of its own just for a missing file; on a refusal, `error` stays as
// read_regular_file left it.
bool read_text_file(const std::string& path, FileKind kind, std::string& out, std::string& error) {
    switch (read_regular_file(path, kind, out, error)) {
    case FileRead::ok: return true;
    case FileRead::missing: error = path + ": no such file"; return false;
    case FileRead::refused: return false;
    }
    return false;
}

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

namespace {

// Path lookups by string_view without making a std::string each time.
struct PathHash {
    using is_transparent = void;
    // The standard gives a string and a string_view of equal text the same hash, so a view finds a
    // key stored as a string. The map's std::equal_to<> is needed too: lookup by view works only
    // if both hash and comparison are transparent.
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

// `node` points into the parsed document. The object is held as an index because object_paths_ may
// reallocate while pass 1 still adds to it.
struct PendingComponent {
    Component* component;
    const json* node;
    std::size_t object; // index into Builder::object_paths_
    std::size_t index;  // in the object's "components"
};

// Holds its path as text, since the JsonPath links it was built from live on the stack of pass 1
// and are gone by pass 2.
struct PendingOverride {
    Component* component;
    const json* fields;
    std::string path; // JSON path of the override entry
};

// Call build_object for each root, then fill_fields, and discard if either fails. There is no
// destructor to do that cleanup, so leaving out discard on failure would leave the staged roots
// behind.
class Builder final : public RefResolver {
public:
    Builder(Runtime& e, std::string label) : runtime_(e), label_(std::move(label)) {}

    // Pass 1: objects and components, no field values yet. `path` is the
    // object's JSON path, `parent_full` the parent's object path. An entry
    // with "template" places a copy of that template's tree instead of a
    // new object; its other keys then change the copy.
    bool build_object(const json& node, GameObject* parent, const std::string& path,
                      const std::string* parent_full) {
        const JsonPath at(path);
        if (stopping()) return false;
        if (!node.is_object()) return fail(at, "an object must be a JSON object");
        const GameObject* source = nullptr; // the template placed here, if any
        std::string template_name;
        if (const auto t = node.find("template"); t != node.end()) {
            const JsonPath tp(at, "template");
            if (!t->is_string()) return fail(tp, "expects a template name");
            template_name = t->get<std::string>();
            std::string error;
            const TemplateRef found = runtime_.scenes().find_template(template_name, error);
            if (!found) return fail(tp, error);
            source = found.root.get();
        }
        const auto name_it = node.find("name");
        // Just a new object must bring a name; a template instance without one keeps the name its
        // copy came with.
        if (!source && (name_it == node.end() || !name_it->is_string()))
            return fail(at, "an object needs a \"name\" string");
        if (name_it != node.end()) {
            if (!name_it->is_string()) return fail(JsonPath(at, "name"), "expects a string");
            const std::string& name = name_it->get_ref<const std::string&>();
            // Object paths join names with '/', so a root named "a/b" would collide with child "b"
            // of root "a".
            if (name.empty() || name.find('/') != std::string::npos)
                return fail(JsonPath(at, "name"), "an object name must be non-empty and have no '/'");
        }
        // Dereferencing name_it is sound in the second branch: without a source, the check above
        // has already required a string name.
        GameObject& o = source ? runtime_.clone_staged(*source, parent)
                               : runtime_.create_staged(name_it->get<std::string>(), parent);
        // Recorded at once, so that discard() reaches this root if anything below fails.
        if (!parent) roots_.push_back(&o);
        // The rename must come before the path is put together, or the object would be registered
        // under the template's name.
        if (source && name_it != node.end()) o.set_name(name_it->get<std::string>());
        std::string full = parent_full ? *parent_full + "/" + o.name() : o.name();
        // emplace leaves an existing entry alone, so a second "Lamp" under "Room" finds
        // "Room/Lamp" taken and is an error rather than silently replacing the first.
        auto [slot, fresh] = by_path_.emplace(std::move(full), &o);
        if (!fresh) return fail(JsonPath(at, "name"), "duplicate object path '" + slot->first + "'");
        const std::string& my_full = slot->first; // node keys never move
        // Taken before the recursion into children, which appends further paths; this object's
        // components need its own index.
        const std::size_t my_index = object_paths_.size();
        object_paths_.push_back(path);
        // The copy's own objects can be referred to like any other.
        if (source)
            for (GameObject* child : o.children()) add_paths(*child, my_full);

        // nlohmann::json keeps keys sorted, so they arrive in alphabetical order whatever the
        // file's order: "children", then "components", then "overrides". Overrides are thus
        // resolved after the same entry's children and components were added.
        for (const auto& [key, value] : node.items()) {
            const JsonPath kp(at, key);
            if (key == "name" || key == "template") continue;
            if (key == "tag") {
                if (!value.is_string()) return fail(kp, "expects a string");
                o.set_tag(value.get_ref<const std::string&>());
            } else if (key == "layer") {
                if (value.is_string() && value.get_ref<const std::string&>() == "Ignore Raycast")
                    o.set_layer(layer_ignore_raycast);
                // Compared as JSON numbers: get<int>() would wrap 2^32 to 0.
                else if (value.is_number_integer() && value >= 0 && value < 32) o.set_layer(value.get<int>());
                else return fail(kp, "expects a layer number 0 to 31 or \"Ignore Raycast\"");
            } else if (key == "active") {
                if (!value.is_boolean()) return fail(kp, "expects true or false");
                o.set_active(value.get<bool>());
            } else if (key == "position" || key == "rotation" || key == "scale") {
                vec3 v;
                if (!read_vec3(value, v)) return fail(kp, "expects an [x, y, z] array of numbers");
                if (key == "position") o.set_local_position(v);
                else if (key == "rotation") o.set_local_euler_angles(v);
                else o.set_local_scale(v);
            } else if (key == "components") {
                if (!value.is_array()) return fail(kp, "expects an array of components");
                for (std::size_t i = 0; i < value.size(); ++i)
                    if (!build_component(value[i], o, JsonPath(kp, i), my_index, i)) return false;
            } else if (key == "children") {
                if (!value.is_array()) return fail(kp, "expects an array of objects");
                for (std::size_t i = 0; i < value.size(); ++i)
                    if (!build_object(value[i], &o, JsonPath(kp, i).str(), &my_full)) return false;
            } else if (key == "overrides") {
                if (!source) return fail(kp, "only a template instance (an object with \"template\") has overrides");
                if (!value.is_array()) return fail(kp, "expects an array of overrides");
                for (std::size_t i = 0; i < value.size(); ++i)
                    if (!build_override(value[i], o, template_name, JsonPath(kp, i))) return false;
            } else {
                return fail(kp, "unknown object key '" + key + "'");
            }
        }
        return true;
    }

    // Pass 2: field values, now that every object exists.
    bool fill_fields() {
        // Component entries go first, so an override of the same field wins. Among overrides the
        // later one wins: a nested instance is built under "children", before the outer entry's
        // "overrides", so if the inner sets a field to 2 and the outer sets it to 3, it ends as 3.
        for (const PendingComponent& pc : pending_) {
            if (stopping()) return false;
            // Each link needs a named variable, because a JsonPath points to its parent and a
            // temporary parent would be gone after the statement. With "/objects/3" and index 0
            // the text becomes "/objects/3/components/0".
            const JsonPath object(object_paths_[pc.object]);
            const JsonPath list(object, "components");
            const JsonPath at(list, pc.index);
            if (!fill(*pc.component, *pc.node, at, true)) return false;
        }
        for (const PendingOverride& po : overrides_) {
            const JsonPath at(po.path);
            if (!fill(*po.component, *po.fields, JsonPath(at, "fields"), false)) return false;
        }
        return true;
    }

    // Takes the full path from a root, such as "Room/Lamp", and knows just the objects of this
    // load; an unknown path gives null.
    GameObject* find_object(std::string_view path) override {
        auto it = by_path_.find(path);
        return it == by_path_.end() ? nullptr : it->second;
    }
    TemplateRef find_template(const std::string& name, std::string& error) override {
        return runtime_.scenes().find_template(name, error);
    }
    std::shared_ptr<const void> find_asset(const std::string& kind, const std::string& name, std::string& error) override {
        return runtime_.assets().load(kind, name, error);
    }

    // The path map and pending lists still hold pointers to the discarded objects, so don't look
    // up or fill anything afterwards.
    void discard() {
        for (GameObject* r : roots_) runtime_.discard_staged(*r);
        roots_.clear();
    }

    const std::string& error() const { return error_; }
    std::vector<GameObject*>& roots() { return roots_; }
    Runtime& runtime() { return runtime_; }

private:
    // On false, `out` may already hold some of the numbers; use it only after true.
    static bool read_vec3(const json& value, vec3& out) {
        if (!value.is_array() || value.size() != 3) return false;
        for (std::size_t i = 0; i < 3; ++i) {
            const json& n = value[i];
            if (!n.is_number()) return false;
            const double d = n.get<double>();
            // Checked before the cast, as converting a double outside float's range is undefined:
            // 1e39 is a fine double but too big for a float. Written as a negated <= so that NaN
            // fails too.
            if (!(std::abs(d) <= std::numeric_limits<float>::max())) return false;
            out[static_cast<int>(i)] = static_cast<float>(d);
        }
        return true;
    }

    // Registers the paths of a placed template's objects under `parent_full`.
    void add_paths(GameObject& o, const std::string& parent_full) {
        // An instance "Door" whose copy has a child "Handle" registers "Door/Handle", and the
        // recursion extends that path for deeper objects.
        auto [slot, fresh] = by_path_.emplace(parent_full + "/" + o.name(), &o);
        (void)fresh; // a template's own paths are unique already
        for (GameObject* child : o.children()) add_paths(*child, slot->first);
    }

    // {"object": "Child/Path", "component": "Type", "index": 0, "enabled": b,
    //  "fields": {...}}: a change to one component of a placed template.
    // The object path is from the instance ("" or left out: the instance
    // itself); index counts components of that type on the object.
    bool build_override(const json& node, GameObject& instance, const std::string& template_name,
                        const JsonPath& at) {
        if (!node.is_object()) return fail(at, "an override is an object with \"component\" and \"fields\"");
        // Runs before anything is changed, so a misspelt key is reported instead of ignored.
        for (const auto& [key, _] : node.items())
            if (key != "object" && key != "component" && key != "index" && key != "enabled" && key != "fields")
                return fail(JsonPath(at, key), "unknown override key '" + key + "'");
        GameObject* target = &instance;
        if (const auto ob = node.find("object"); ob != node.end()) {
            const JsonPath op(at, "object");
            if (!ob->is_string()) return fail(op, "expects an object path inside the template");
            const std::string& rel = ob->get_ref<const std::string&>();
            if (!rel.empty()) target = instance.find_child(rel);
            if (!target)
                return fail(op, fmt::format("template '{}' has no object '{}' (paths start below the instance)",
                                            template_name, rel));
        }
        const auto ct = node.find("component");
        if (ct == node.end() || !ct->is_string())
            return fail(at, "an override needs a \"component\" type name");
        const std::string& type_name = ct->get_ref<const std::string&>();
        // The type merely selects among existing components, so `registered` is not asked for here
        // as it is in build_component.
        const ComponentType* type = Registry::global().find(type_name);
        if (!type) return fail(JsonPath(at, "component"), "unknown component type '" + type_name + "'");
        std::size_t index = 0;
        if (const auto ix = node.find("index"); ix != node.end()) {
            // The parser stores whole numbers from 0 up as unsigned, so -1 and 1.0 are both turned
            // down.
            if (!ix->is_number_unsigned()) return fail(JsonPath(at, "index"), "expects a whole number from 0");
            index = ix->get<std::size_t>();
        }
        Component* c = nullptr;
        std::size_t seen = 0;
        // `seen` advances only on a match, because && skips the right side otherwise. For index 1
        // among A, B, A: the first A compares 0 and raises it to 1, B is passed over, and the
        // second A matches.
        for (const auto& oc : target->components())
            if (type->is_instance(*oc) && seen++ == index) {
                c = oc.get();
                break;
            }
        if (!c) {
            const std::string where = target == &instance ? "the instance" : "'" + target->path() + "'";
            return fail(JsonPath(at, "component"),
                        index == 0 ? fmt::format("{} has no {}", where, type_name)
                                   : fmt::format("{} has no {} number {} (counting from 0)", where, type_name, index));
        }
        if (const auto en = node.find("enabled"); en != node.end()) {
            if (!en->is_boolean()) return fail(JsonPath(at, "enabled"), "expects true or false");
            c->set_enabled(en->get<bool>());
        }
        if (const auto fl = node.find("fields"); fl != node.end()) {
            if (!fl->is_object()) return fail(JsonPath(at, "fields"), "expects an object of field values");
            // Fields wait for pass 2, since they may refer to objects not built yet; "enabled"
            // refers to nothing and is applied right away.
            overrides_.push_back({c, &*fl, at.str()});
        }
        return true;
    }

    // Writes field values; a component entry's "type" and "enabled" were
    // taken by pass 1.
    bool fill(Component& c, const json& node, const JsonPath& at, bool component_entry) {
        // Fields are looked up in the type the component itself reports, which need not be the
        // type name an override used to find it.
        const ComponentType& t = c.type();
        for (const auto& [key, value] : node.items()) {
            // Inside an override's "fields" these two keys get no special treatment and are looked
            // up like other fields.
            if (component_entry && (key == "type" || key == "enabled")) continue;
            const JsonPath kp(at, key);
            const FieldInfo* f = t.field(key);
            if (!f) return fail(kp, fmt::format("{} has no field '{}'", t.name, key));
            std::string e = json_to_field(value, *f, f->address(c), *this, kp);
            // Called before the error is looked at, so also after a write that failed.
            f->wrote(c);
            // The message already starts with its JSON path, hence fail_raw; fail would add the
            // path twice.
            if (!e.empty()) return fail_raw(e);
        }
        return true;
    }

    bool build_component(const json& node, GameObject& o, const JsonPath& at, std::size_t object,
                         std::size_t index) {
        const auto type_it = node.is_object() ? node.find("type") : node.end();
        // For a node that isn't an object the first test decides, so the iterator is never
        // dereferenced.
        if (!node.is_object() || type_it == node.end() || !type_it->is_string())
            return fail(at, "a component needs a \"type\" string");
        const std::string& type_name = type_it->get_ref<const std::string&>();
        const ComponentType* t = Registry::global().find(type_name);
        if (!t || !t->registered) return fail(JsonPath(at, "type"), "unknown component type '" + type_name + "'");
        Component* c = o.add_component(*t);
        if (const auto en = node.find("enabled"); en != node.end()) {
            if (!en->is_boolean()) return fail(JsonPath(at, "enabled"), "expects true or false");
            c->set_enabled(en->get<bool>());
        }
        pending_.push_back({c, &node, object, index});
        return true;
    }

    // A scene of thousands of objects takes a while: a stop ends it early.
    bool stopping() {
        // Sets the message itself, so callers just return false; going through fail would
        // overwrite it.
        if (!runtime_.stop_request().requested()) return false;
        error_ = label_ + ": loading stopped: the game is stopping";
        return true;
    }

    bool fail(const JsonPath& path, const std::string& what) {
        const std::string p = path.str();
        return fail_raw((p.empty() ? "/" : p) + ": " + what); // a template's root is ""
    }
    // Returns false so that callers can report and leave in one statement. Each later call
    // replaces the message, so a caller must return at once to keep the first one.
    bool fail_raw(const std::string& what) {
        error_ = label_ + ": " + what;
        return false;
    }

    Runtime& runtime_;
    std::string label_;
    std::string error_;
    std::vector<GameObject*> roots_;
    // Must stay a node-based map: build_object and add_paths hold references to its keys while
    // they insert more.
    std::unordered_map<std::string, GameObject*, PathHash, std::equal_to<>> by_path_;
    std::vector<std::string> object_paths_; // JSON path of each object built
    std::vector<PendingComponent> pending_;
    std::vector<PendingOverride> overrides_;
};

bool parse(const std::string& text, const std::string& label, json& out, std::string& error) {
    return parse_json_text(text, label, out, error);
}

// Skips pass 2 if pass 1 failed, which keeps the first message. On failure the result carries no
// roots, so no pointer to a discarded object gets out.
LoadResult finish(Builder& b, bool ok) {
    LoadResult r;
    if (ok) ok = b.fill_fields();
    if (!ok) {
        r.error = b.error();
        // Also when a template inside it was the one stopped.
        r.stopped = b.runtime().stop_request().requested();
        b.discard();
        return r;
    }
    r.ok = true;
    r.roots = b.roots();
    return r;
}

} // namespace

LoadResult load_scene_json(Runtime& runtime, const std::string& text, const std::string& label) {
    LoadResult r;
    json doc;
    if (!parse(text, label, doc, r.error)) return r;
    if (!doc.is_object()) {
        r.error = label + ": /: a scene file is a JSON object with \"objects\"";
        return r;
    }
    Builder b(runtime, label);
    std::string scene_name;
    bool ok = true;
    // All top-level keys are checked before the first object is built, so these early returns have
    // nothing to discard.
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
    // A scene without "objects" loads with no roots. The test also matters because operator[] on a
    // non-const document would insert a null for a missing key.
    if (doc.contains("objects")) {
        const json& objects = doc["objects"];
        if (!objects.is_array()) {
            r.error = label + ": /objects: expects an array of objects";
            return r;
        }
        for (std::size_t i = 0; ok && i < objects.size(); ++i)
            ok = b.build_object(objects[i], nullptr, fmt::format("/objects/{}", i), nullptr);
    }
    r = finish(b, ok);
    // Set after finish, whose result replaces the whole of `r`; a failed load therefore carries
    // the name too.
    r.scene_name = scene_name;
    return r;
}

LoadResult load_template_json(Runtime& runtime, const std::string& text, const std::string& label) {
    LoadResult r;
    json doc;
    if (!parse(text, label, doc, r.error)) return r;
    Builder b(runtime, label);
    // The document itself is the one root object, so its path is empty and messages inside it read
    // like "/components/0/type".
    const bool ok = b.build_object(doc, nullptr, "", nullptr);
    return finish(b, ok);
}

} // namespace engine
