/*
 * Holds the process-wide table of component descriptions and turns its kinds, parameters and C++
 * types into words for messages. Registration adds an entry through add() and then fills in the
 * returned reference; lookups by name or type read the same entries afterwards. The entries are
 * owned through unique_ptr and the two maps only point at them, so an entry stays put as more are
 * added. Nothing here locks.
 */
#include "platform/core/registry.h"

#include <cxxabi.h>

#include "platform/core/game_object.h"

namespace engine {

const char* field_kind_name(FieldKind kind) {
    switch (kind) {
    case FieldKind::boolean: return "a boolean";
    case FieldKind::number: return "a number";
    case FieldKind::string: return "a string";
    case FieldKind::vec3: return "an [x, y, z] array";
    case FieldKind::quat: return "an [x, y, z] array of Euler degrees";
    case FieldKind::color: return "an [r, g, b, a] array";
    case FieldKind::object_ref: return "an object path or null";
    case FieldKind::component_ref: return "an object path or null";
    case FieldKind::template_ref: return "a template name or null";
    case FieldKind::asset: return "an asset name or null";
    case FieldKind::bindings: return "an array of bindings";
    case FieldKind::list: return "an array";
    case FieldKind::record: return "an object of its members";
    }
    return "a value";
}

const char* describe_param(ParamKind kind) {
    switch (kind) {
    case ParamKind::number: return "number";
    case ParamKind::vec3: return "vector [x, y, z]";
    case ParamKind::boolean: return "boolean";
    }
    return "value";
}

std::string describe_params(const std::vector<ParamKind>& params) {
    std::string out;
    for (ParamKind k : params) {
        if (!out.empty()) out += ", ";
        out += describe_param(k);
    }
    return out.empty() ? "nothing" : out;
}

// Returns the first match in declaration order, so a repeated name resolves to the earlier entry.
// The pointer goes into the vector and lasts only until fields is next changed.
const FieldInfo* ComponentType::field(std::string_view n) const {
    for (const auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const OperationInfo* ComponentType::operation(std::string_view n) const {
    for (const auto& o : operations)
        if (o.name == n) return &o;
    return nullptr;
}

const StaticFieldInfo* ComponentType::static_field(std::string_view n) const {
    for (const auto& f : static_fields)
        if (f.info.name == n) return &f;
    return nullptr;
}

Registry& Registry::global() {
    // Built on the first call, so a static initialiser in another file can register before this
    // file's own statics are ready.
    static Registry r;
    return r;
}

ComponentType& Registry::add(std::string name, std::type_index type) {
    if (auto it = by_name_.find(name); it != by_name_.end()) {
        ComponentType& had = *it->second;
        if (had.type == type && !had.registered) {
            // Described on first use before its own registration ran (static
            // initialisers of different files run in any order): the
            // registration takes the description over.
            had = ComponentType{};
            // The entry is reset in place because both maps and the pointer cached by
            // component_type_of still refer to it. The reset also wiped name and type, which are
            // therefore set again.
            had.name = std::move(name);
            had.type = type;
            return had;
        }
        // Two types under one name would make scene files ambiguous: the
        // first keeps it, and start-up stops on the record.
        duplicates_.push_back({name, readable_type_name(had.type.name()), readable_type_name(type.name())});
        auto t = std::make_unique<ComponentType>();
        t->name = std::move(name);
        t->type = type;
        // Kept alive because the caller goes on to fill in the returned reference; neither map
        // points at it, so find() and all() miss it.
        turned_away_.push_back(std::move(t));
        return *turned_away_.back();
    }
    auto t = std::make_unique<ComponentType>();
    t->name = std::move(name);
    t->type = type;
    ComponentType& ref = *t;
    // The key is copied from the entry, since name has already been moved from.
    by_name_[ref.name] = &ref;
    by_type_[type] = &ref;
    types_.push_back(std::move(t));
    return ref;
}

std::string Registry::duplicate_error() const {
    if (duplicates_.empty()) return {};
    const DuplicateName& d = duplicates_.front();
    std::string line = "component type name \"" + d.name + "\" is registered twice, by " + d.first + " and by " +
                       d.second + "; each type needs a name of its own";
    // Only the first clash is spelled out: with three recorded, the line ends in "(and 2 more
    // names taken twice)".
    if (duplicates_.size() > 1) line += " (and " + std::to_string(duplicates_.size() - 1) + " more names taken twice)";
    return line;
}

const ComponentType* Registry::find(std::string_view name) const {
    auto it = by_name_.find(name);
    return it == by_name_.end() ? nullptr : it->second;
}

const ComponentType* Registry::find(std::type_index type) const {
    auto it = by_type_.find(type);
    return it == by_type_.end() ? nullptr : it->second;
}

std::vector<const ComponentType*> Registry::all() const {
    std::vector<const ComponentType*> out;
    for (const auto& t : types_) out.push_back(t.get());
    return out;
}

std::string readable_type_name(const char* mangled) {
    int status = 0;
    char* d = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string s = status == 0 && d ? d : mangled;
    // The demangler allocates its result with malloc; on failure d is null, which free accepts,
    // and s holds the mangled name.
    std::free(d);
    // Only a leading prefix goes, so engine::Foo becomes Foo while a nested engine:: inside
    // template arguments stays.
    if (s.rfind("engine::", 0) == 0) s = s.substr(8);
    return s;
}

void throw_missing_reference(const char* mangled_type, bool was_set) {
    const std::string t = readable_type_name(mangled_type);
    throw MissingReference(was_set ? t + " (destroyed)" : t + " (not set)");
}

} // namespace engine
