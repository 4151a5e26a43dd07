/*
 * Converts between JSON values and registered fields in memory, in both directions, switching on
 * the kind each FieldInfo gives. json_to_field returns an empty string on success or a message
 * that starts with the JSON path; for records and lists it calls itself on each member or element.
 * Objects, templates and assets are looked up through the caller's RefResolver, so the caller
 * decides where they come from. A value is checked before it is stored, but nothing is rolled
 * back: an error inside a record or list leaves what was written before it. field_to_json goes
 * through the same kinds the other way.
 */
#include "platform/scene/field_json.h"

#include <cmath>
#include <limits>
#include <typeindex>

#include <fmt/format.h>

#include "platform/core/game_object.h"

namespace engine {

using nlohmann::json;

namespace {
std::string wrong(const JsonPath& path, const FieldInfo& f, const json& v) {
    return fmt::format("{}: field '{}' expects {}, got {}", path.str(), f.name, field_kind_name(f.kind), v.dump());
}

// Writes v.size() floats and leaves the rest of `out` alone, which lets a caller preset defaults.
// On false `out` may be partly written, so callers read into a local array first.
bool read_floats(const json& v, float* out, std::size_t min_n, std::size_t max_n) {
    if (!v.is_array() || v.size() < min_n || v.size() > max_n) return false;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (!v[i].is_number()) return false;
        const double d = v[i].get<double>();
        // Written as a negated <= so that NaN is refused as well as a size no float can hold, such
        // as 1e39.
        if (!(std::abs(d) <= std::numeric_limits<float>::max())) return false;
        out[i] = static_cast<float>(d);
    }
    return true;
}

// One argument of a binding: a number, an [x, y, z] vector or true / false,
// as the operation's parameter says. An error names `at`.
std::string read_argument(const json& v, ParamKind kind, const std::string& at, OperationArg& out) {
    const auto got = [&] { return fmt::format("{}: expects a {}, got {}", at, describe_param(kind), v.dump()); };
    switch (kind) {
    case ParamKind::number:
        if (!v.is_number() || !(std::abs(v.get<double>()) <= std::numeric_limits<float>::max())) return got();
        out.number = v.get<float>();
        return {};
    case ParamKind::vec3: {
        float a[3] = {0, 0, 0};
        if (!read_floats(v, a, 3, 3)) return got();
        out.vector = vec3(a[0], a[1], a[2]);
        return {};
    }
    case ParamKind::boolean:
        if (!v.is_boolean()) return got();
        out.flag = v.get<bool>();
        return {};
    }
    return got();
}

// A binding's arguments, written as scenario calls write them: "argument"
// for an operation of one parameter, "arguments" (one per parameter, in
// order) for one of several, neither for one of none.
std::string read_arguments(const json& b, const OperationInfo& op, const std::string& name, const std::string& bp,
                           std::vector<OperationArg>& out) {
    // Both keys are looked up before the count is considered, so that using the wrong one gets its
    // own message.
    const json* one = b.contains("argument") ? &b["argument"] : nullptr;
    const json* many = b.contains("arguments") ? &b["arguments"] : nullptr;
    const std::size_t n = op.params.size();
    if (n == 0) {
        if (one || many) return fmt::format("{}: {} takes no argument", bp, name);
        return {};
    }
    // A single parameter is not wrapped in a list, so a vector is written "argument": [0, 1, 4],
    // its three numbers making one value.
    if (n == 1) {
        if (many)
            return fmt::format("{}/arguments: {} takes one argument ({}): give it as \"argument\"", bp, name,
                               describe_params(op.params));
        if (!one) return fmt::format("{}: {} needs a {} \"argument\"", bp, name, describe_param(op.params[0]));
        out.resize(1);
        return read_argument(*one, op.params[0], bp + "/argument", out[0]);
    }
    if (one)
        return fmt::format("{}/argument: {} takes {} arguments ({}): give them as \"arguments\": [...]", bp, name, n,
                           describe_params(op.params));
    if (!many) return fmt::format("{}: {} needs \"arguments\": [{}]", bp, name, describe_params(op.params));
    // The count must match exactly: for two vectors, [[0, 1, 4], [0, 0, -1]] has size 2 and
    // passes, while a flat list of six numbers does not.
    if (!many->is_array() || many->size() != n)
        return fmt::format("{}/arguments: {} takes {} arguments ({}), got {}", bp, name, n, describe_params(op.params),
                           many->dump());
    out.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::string e = read_argument((*many)[i], op.params[i], fmt::format("{}/arguments/{}", bp, i), out[i]);
        if (!e.empty()) return e;
    }
    return {};
}

// The inverse of read_argument. `kind` must be the parameter's own, since it picks which member of
// the argument is read.
json argument_to_json(const OperationArg& a, ParamKind kind) {
    switch (kind) {
    case ParamKind::number: return a.number;
    case ParamKind::vec3: return json::array({a.vector.x, a.vector.y, a.vector.z});
    case ParamKind::boolean: return a.flag;
    }
    return nullptr;
}

// The registered name of a component reference's type ("Button"), else its C++ name.
std::string ref_type_display(const FieldInfo& f) {
    // ref_type may be unset or its type unregistered; both fall back to the C++ name.
    if (f.ref_type)
        if (const ComponentType* t = Registry::global().find(std::type_index(*f.ref_type))) return t->name;
    return f.ref_type_name;
}
} // namespace

std::string JsonPath::str() const {
    // Only the first node has no parent, and there root_ is the starting text; further down root_
    // holds a member's key. A root "a", then member "b", then index 2 gives "a/b/2".
    if (!parent_) return std::string(root_);
    std::string s = parent_->str();
    s += '/';
    if (is_index_) s += std::to_string(index_);
    else s += root_;
    return s;
}

std::string json_to_field(const json& v, const FieldInfo& f, void* p, RefResolver& r, const std::string& path) {
    return json_to_field(v, f, p, r, JsonPath(path));
}

// The path is a chain of nodes and not text, so going down a level builds no string; str() joins
// the parts when a message needs them.
std::string json_to_field(const json& v, const FieldInfo& f, void* p, RefResolver& r, const JsonPath& path) {
    // `p` must point at a member of the type that f.kind stands for, because the casts below
    // cannot check it.
    switch (f.kind) {
    case FieldKind::boolean:
        if (!v.is_boolean()) return wrong(path, f, v);
        *static_cast<bool*>(p) = v.get<bool>();
        return {};
    case FieldKind::number: {
        if (!v.is_number()) return wrong(path, f, v);
        const double d = v.get<double>();
        // 3 and 3.0 are both whole and pass; 2.5 has the floor 2 and is refused instead of being
        // cut.
        if (f.integral && d != std::floor(d))
            return fmt::format("{}: field '{}' expects a whole number, got {}", path.str(), f.name, v.dump());
        // Out of the member's range the conversion would be undefined.
        if (f.number_fits && !f.number_fits(d))
            return fmt::format("{}: field '{}' expects {}, got {}", path.str(), f.name, f.number_range, v.dump());
        f.set_number(p, d);
        return {};
    }
    case FieldKind::string:
        if (!v.is_string()) return wrong(path, f, v);
        *static_cast<std::string*>(p) = v.get_ref<const std::string&>();
        return {};
    case FieldKind::vec3: {
        float a[3] = {0, 0, 0};
        if (!read_floats(v, a, 3, 3)) return wrong(path, f, v);
        *static_cast<vec3*>(p) = vec3(a[0], a[1], a[2]);
        return {};
    }
    case FieldKind::quat: {
        float a[3] = {0, 0, 0};
        if (!read_floats(v, a, 3, 3)) return wrong(path, f, v);
        *static_cast<quat*>(p) = quat_from_euler(vec3(a[0], a[1], a[2]));
        return {};
    }
    case FieldKind::color: {
        // Alpha starts at 1 and stays so when three numbers are given: [1, 0, 0] becomes (1, 0, 0,
        // 1).
        float a[4] = {0, 0, 0, 1};
        if (!read_floats(v, a, 3, 4)) return wrong(path, f, v);
        *static_cast<vec4*>(p) = vec4(a[0], a[1], a[2], a[3]);
        return {};
    }
    case FieldKind::object_ref:
    case FieldKind::component_ref: {
        // Null is a valid value and clears the reference; a path that finds nothing is an error.
        if (v.is_null()) {
            f.set_ref(p, nullptr);
            return {};
        }
        if (!v.is_string()) return wrong(path, f, v);
        const std::string& target = v.get_ref<const std::string&>();
        GameObject* o = r.find_object(target);
        if (!o) return fmt::format("{}: field '{}': no object at path '{}'", path.str(), f.name, target);
        if (f.kind == FieldKind::object_ref) {
            f.set_ref(p, o);
            return {};
        }
        // A component reference is written as the path of its object; the field's own type picks
        // the component on it.
        Component* c = f.find_component(*o);
        if (!c)
            return fmt::format("{}: field '{}': object '{}' has no {}", path.str(), f.name, target,
                               ref_type_display(f));
        f.set_ref(p, c);
        return {};
    }
    case FieldKind::template_ref: {
        auto* t = static_cast<TemplateRef*>(p);
        if (v.is_null()) {
            *t = {};
            return {};
        }
        if (!v.is_string()) return wrong(path, f, v);
        std::string error;
        TemplateRef found = r.find_template(v.get_ref<const std::string&>(), error);
        // The old template stays in place unless a new one was found.
        if (!found) return fmt::format("{}: field '{}': {}", path.str(), f.name, error);
        *t = found;
        return {};
    }
    case FieldKind::asset: {
        if (v.is_null()) {
            f.set_asset(p, "", nullptr);
            return {};
        }
        if (!v.is_string()) return wrong(path, f, v);
        std::string error;
        const std::string& name = v.get_ref<const std::string&>();
        auto data = r.find_asset(f.asset_kind, name, error);
        if (!data) return fmt::format("{}: field '{}': {}", path.str(), f.name, error);
        // The name is stored beside the data because field_to_json writes an asset by name.
        f.set_asset(p, name, std::move(data));
        return {};
    }
    case FieldKind::bindings: {
        if (!v.is_array()) return wrong(path, f, v);
        // Collected in a local list and moved into the field at the end, so an error in one
        // binding leaves the old ones untouched.
        Bindings out;
        for (std::size_t i = 0; i < v.size(); ++i) {
            const json& b = v[i];
            const std::string bp = JsonPath(path, i).str(); // bindings are few: plain text is fine
            if (!b.is_object() || !b.contains("target") || !b["target"].is_string() || !b.contains("component") ||
                !b["component"].is_string() || !b.contains("operation") || !b["operation"].is_string())
                return bp + ": a binding needs \"target\", \"component\" and \"operation\" strings";
            // Unknown keys are refused, so a misspelt "argument" is reported and not ignored.
            for (const auto& [key, _] : b.items())
                if (key != "target" && key != "component" && key != "operation" && key != "argument" &&
                    key != "arguments")
                    return fmt::format("{}: unknown binding key '{}'", bp, key);
            const std::string target = b["target"].get<std::string>();
            const std::string type_name = b["component"].get<std::string>();
            const std::string op_name = b["operation"].get<std::string>();
            GameObject* o = r.find_object(target);
            if (!o) return fmt::format("{}: no object at path '{}'", bp, target);
            const ComponentType* type = Registry::global().find(type_name);
            if (!type) return fmt::format("{}: unknown component type '{}'", bp, type_name);
            Component* c = nullptr;
            // The first match in component order wins when the object has several.
            for (const auto& oc : o->components())
                if (type->is_instance(*oc)) {
                    c = oc.get();
                    break;
                }
            if (!c) return fmt::format("{}: object '{}' has no {}", bp, target, type_name);
            const OperationInfo* op = type->operation(op_name);
            if (!op) return fmt::format("{}: {} has no operation '{}'", bp, type_name, op_name);
            // The path is kept with the reference: field_to_json falls back on it once the target
            // is gone.
            Binding binding{Ref<Component>(c), op, {}, target};
            std::string e = read_arguments(b, *op, fmt::format("{}.{}", type_name, op_name), bp, binding.arguments);
            if (!e.empty()) return e;
            out.add(std::move(binding));
        }
        *static_cast<Bindings*>(p) = std::move(out);
        return {};
    }
    case FieldKind::record: {
        if (!v.is_object()) return wrong(path, f, v);
        // Members absent from the JSON keep their present value, so a record can be given in part.
        for (const auto& [key, value] : v.items()) {
            const FieldInfo* m = nullptr;
            for (const FieldInfo& candidate : f.members)
                if (candidate.name == key) m = &candidate;
            if (!m) return fmt::format("{}: field '{}' has no member '{}'", JsonPath(path, key).str(), f.name, key);
            std::string e = json_to_field(value, *m, m->member_at(p), r, JsonPath(path, key));
            if (!e.empty()) return e;
        }
        return {};
    }
    case FieldKind::list: {
        if (!v.is_array()) return wrong(path, f, v);
        // Resized before the elements are read, since list_at needs the slots to exist. The new
        // size stands even if an element then fails.
        f.list_resize(p, v.size());
        for (std::size_t i = 0; i < v.size(); ++i) {
            std::string e = json_to_field(v[i], *f.element, f.list_at(p, i), r, JsonPath(path, i));
            if (!e.empty()) return e;
        }
        return {};
    }
    }
    return path.str() + ": unsupported field";
}

json field_to_json(const FieldInfo& f, const void* p) {
    switch (f.kind) {
    case FieldKind::boolean: return *static_cast<const bool*>(p);
    case FieldKind::number: {
        const double d = f.get_number(p);
        // Written as an integer so that 5 prints as 5 and not 5.0.
        if (f.integral) return static_cast<long long>(d);
        return d;
    }
    case FieldKind::string: return *static_cast<const std::string*>(p);
    case FieldKind::vec3: {
        const vec3 v = *static_cast<const vec3*>(p);
        return json::array({v.x, v.y, v.z});
    }
    case FieldKind::quat: {
        // Euler angles are not unique, so a rotation read from JSON can come back as other numbers
        // that mean the same turn.
        const vec3 e = euler_from_quat(*static_cast<const quat*>(p));
        return json::array({e.x, e.y, e.z});
    }
    case FieldKind::color: {
        const vec4 c = *static_cast<const vec4*>(p);
        return json::array({c.x, c.y, c.z, c.w});
    }
    case FieldKind::object_ref:
    case FieldKind::component_ref: {
        Object* o = f.get_ref(p);
        if (!o) return nullptr;
        // Both kinds come back as an object path, the form json_to_field reads. For a component,
        // that is the path of the object it sits on.
        if (auto* g = dynamic_cast<GameObject*>(o)) return g->path();
        if (auto* c = dynamic_cast<Component*>(o)) return c->game_object().path();
        return nullptr;
    }
    case FieldKind::template_ref: {
        const auto* t = static_cast<const TemplateRef*>(p);
        // The root, not the name, decides whether a template is set.
        return t->root ? json(t->name) : json(nullptr);
    }
    case FieldKind::asset: {
        std::string n = f.get_asset_name(p);
        return n.empty() ? json(nullptr) : json(n);
    }
    case FieldKind::bindings: {
        json a = json::array();
        for (const Binding& b : static_cast<const Bindings*>(p)->items()) {
            json e{{"target", b.target ? b.target->game_object().path() : b.target_path},
                   {"component", b.target ? b.target->type_name() : ""},
                   {"operation", b.operation ? b.operation->name : ""}};
            const std::size_t n = b.operation ? b.operation->params.size() : 0;
            // Arguments go under the key read_arguments expects for the count: "argument" for one,
            // "arguments" for more. If the stored number does not fit the operation, the key is
            // left out.
            if (n == 1 && !b.arguments.empty()) e["argument"] = argument_to_json(b.arguments[0], b.operation->params[0]);
            if (n > 1 && b.arguments.size() == n) {
                json args = json::array();
                for (std::size_t i = 0; i < n; ++i) args.push_back(argument_to_json(b.arguments[i], b.operation->params[i]));
                e["arguments"] = std::move(args);
            }
            a.push_back(std::move(e));
        }
        return a;
    }
    case FieldKind::record: {
        json o = json::object();
        // member_at is given a non-const pointer, so the const is cast away to reach the members,
        // which are only read here.
        auto* mp = const_cast<void*>(p);
        for (const FieldInfo& m : f.members) o[m.name] = field_to_json(m, m.member_at(mp));
        return o;
    }
    case FieldKind::list: {
        json a = json::array();
        auto* mp = const_cast<void*>(p);
        for (std::size_t i = 0, n = f.list_size(p); i < n; ++i) a.push_back(field_to_json(*f.element, f.list_at(mp, i)));
        return a;
    }
    }
    return nullptr;
}

} // namespace engine
