#pragma once
// The component registry: each component type describes itself once, in its
// own .cpp, with ENGINE_COMPONENT. The scene loader, button bindings, the
// scenario runner and any inspector all read this one description.
//
//   ENGINE_COMPONENT(SplashScene, "SplashScene") {
//       t.field("delay", &SplashScene::delay);
//       t.operation("startDialog", &SplashScene::startDialog);
//   }
#include <cassert>
#include <cmath>
#include <concepts>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <unordered_map>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/bindings.h"
#include "platform/core/change_clock.h"
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/hooks.h"
#include "platform/core/math.h"
#include "platform/core/saturating.h"
#include "platform/core/template_ref.h"
#include "platform/core/watched.h"

namespace engine {

class GameObject;

// Detects the hooks T overrides. A hook must be public to be seen.
#define ENGINE_HOOK_BIT_(T, fn, h) \
    (std::is_same_v<decltype(&T::fn), decltype(&::engine::Component::fn)> ? 0 : ::engine::bit(::engine::Hook::h))

template <class T>
constexpr HookMask hook_mask_of() {
    return static_cast<HookMask>(
        ENGINE_HOOK_BIT_(T, on_created, created) | ENGINE_HOOK_BIT_(T, on_enabled, enabled) |
        ENGINE_HOOK_BIT_(T, on_disabled, disabled) | ENGINE_HOOK_BIT_(T, on_start, start) |
        ENGINE_HOOK_BIT_(T, on_physics_step, physics_step) | ENGINE_HOOK_BIT_(T, on_frame, frame) |
        ENGINE_HOOK_BIT_(T, on_after_frame, after_frame) |
        ENGINE_HOOK_BIT_(T, on_collision_begin, collision_begin) |
        ENGINE_HOOK_BIT_(T, on_trigger_enter, trigger_enter) |
        ENGINE_HOOK_BIT_(T, on_particle_collision, particle_collision) |
        ENGINE_HOOK_BIT_(T, on_ik_pass, ik_pass) | ENGINE_HOOK_BIT_(T, on_state_entered, state_entered) |
        ENGINE_HOOK_BIT_(T, on_destroyed, destroyed));
}


enum class FieldKind {
    boolean,
    number,   // any integer, enum or floating type
    string,
    vec3,
    quat,     // Euler degrees in files
    color,
    object_ref,
    component_ref,
    template_ref,
    asset,
    bindings,
    list,
    record,   // a plain struct, member by member (see record_traits)
};

const char* field_kind_name(FieldKind kind);

// How to read and write one field (or one list element) through a void*.
struct FieldInfo {
    std::string name;
    FieldKind kind = FieldKind::number;
    bool integral = false; // number: rejects fractions

    // Top-level fields only: where the member lives in a component (a
    // Watched field's value). Writing through it is not seen by the system
    // that mirrors a Watched field: a writer says wrote() after writing.
    std::function<void*(Component&)> address;
    std::function<void(const void* from, void* to)> copy;
    // Watched fields only (empty otherwise): counts a write made through
    // `address`, and sets or clears (null) the clock of the system mirroring it.
    std::function<void(Component&)> on_written;
    std::function<void(Component&, ChangeClock*)> watch;
    void wrote(Component& c) const {
        if (on_written) on_written(c);
    }

    // number
    std::function<void(void*, double)> set_number;
    std::function<double(const void*)> get_number;
    // True when the member's type can hold the value (set_number of one that
    // does not fit would be undefined); `number_range` says what fits.
    std::function<bool(double)> number_fits;
    std::string number_range;
    // object_ref, component_ref
    std::function<void(void*, Object*)> set_ref;
    std::function<Object*(const void*)> get_ref;
    std::function<Component*(GameObject&)> find_component; // component_ref
    std::string ref_type_name;          // the C++ name, for types never registered
    const std::type_info* ref_type = nullptr; // component_ref: finds the registered name
    // asset
    std::string asset_kind;
    std::function<void(void*, const std::string&, std::shared_ptr<const void>)> set_asset;
    std::function<std::string(const void*)> get_asset_name;
    // list
    std::shared_ptr<FieldInfo> element;
    std::function<std::size_t(const void*)> list_size;
    std::function<void(void*, std::size_t)> list_resize;
    std::function<void*(void*, std::size_t)> list_at;
    // record: its members, in order; each finds its member in a record
    std::vector<FieldInfo> members;
    std::function<void*(void*)> member_at;
};

// What a public operation takes, in order.
enum class ParamKind { number, vec3, boolean };

struct OperationInfo {
    std::string name;
    std::vector<ParamKind> params;
    // One argument per entry of `params`. What the operation returns (a
    // count, say) is dropped: bindings and scenario calls have nowhere to put it.
    std::function<void(Component&, std::span<const OperationArg>)> invoke_args;
    // Operations that return a number or a flag: the value, as a double
    // (a flag as 1 or 0). Empty for operations that return nothing.
    std::function<double(Component&, std::span<const OperationArg>)> invoke_value;
    bool returns_flag = false;
};

// A static member of a component type, read and written as a field of no
// particular component (a menu's carousel index kept across loads).
struct StaticFieldInfo {
    FieldInfo info; // `address` is unset: use `address` below
    void* address = nullptr;
};

// "number", "vector [x, y, z]", "boolean", "number, vector [x, y, z]".
std::string describe_params(const std::vector<ParamKind>& params);
const char* describe_param(ParamKind kind);

struct ComponentType {
    std::string name;
    std::type_index type{typeid(void)};
    HookMask hooks = 0;
    std::function<std::unique_ptr<Component>()> create;
    std::function<bool(const Component&)> is_instance;
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;
    std::vector<StaticFieldInfo> static_fields;
    bool registered = false; // false for types only ever added from code

    const FieldInfo* field(std::string_view n) const;
    const OperationInfo* operation(std::string_view n) const;
    const StaticFieldInfo* static_field(std::string_view n) const;
};

// Two C++ types registered under one type name: the second is kept out of
// the registry (the first keeps the name) and recorded here.
struct DuplicateName {
    std::string name;
    std::string first;  // the C++ type that has the name
    std::string second; // the one turned away
};

class Registry {
public:
    static Registry& global();
    // Registrations run from static initialisers, before main can report
    // anything: a name taken by another type is recorded (see duplicates())
    // and the type returned is one nobody can find, so the first keeps the name.
    ComponentType& add(std::string name, std::type_index type);
    const ComponentType* find(std::string_view name) const;
    const ComponentType* find(std::type_index type) const;
    std::vector<const ComponentType*> all() const;

    const std::vector<DuplicateName>& duplicates() const { return duplicates_; }
    // One line naming the first duplicate (and how many more), or "" when
    // every name is unique. The game refuses to start on it.
    std::string duplicate_error() const;

private:
    std::vector<std::unique_ptr<ComponentType>> types_;
    std::vector<std::unique_ptr<ComponentType>> turned_away_;
    std::vector<DuplicateName> duplicates_;
    // Looked up by string_view without building a std::string.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, ComponentType*, NameHash, std::equal_to<>> by_name_;
    std::unordered_map<std::type_index, ComponentType*> by_type_;
};

// ---- field descriptions by C++ type ----------------------------------------
template <class M>
struct field_traits;

template <class R>
class RecordBuilder;

// A plain struct that scene files write as an object of its members (the
// entries of a queue field, say). Describe it where it is registered:
//   template <> struct engine::record_traits<Shot> {
//       static Shot blank() { return Shot(vec3(0.f), vec3(0.f), 0); } // a new entry
//       static void describe(RecordBuilder<Shot>& r) { r.member("pos", &Shot::pos); ... }
//   };
template <class R>
struct record_traits {};

template <class R>
concept described_record = requires(RecordBuilder<R>& b) {
    record_traits<R>::describe(b);
    { record_traits<R>::blank() } -> std::same_as<R>;
};

template <class M>
void describe_field(FieldInfo& f) {
    f.copy = [](const void* a, void* b) { *static_cast<M*>(b) = *static_cast<const M*>(a); };
    field_traits<M>::describe(f);
}

template <>
struct field_traits<bool> {
    static void describe(FieldInfo& f) { f.kind = FieldKind::boolean; }
};
template <class M>
    requires(std::is_arithmetic_v<M> && !std::is_same_v<M, bool>) || std::is_enum_v<M>
struct field_traits<M> {
    static void describe(FieldInfo& f) {
        f.kind = FieldKind::number;
        f.integral = !std::is_floating_point_v<M>;
        f.set_number = [](void* p, double v) { *static_cast<M*>(p) = static_cast<M>(v); };
        f.get_number = [](const void* p) { return static_cast<double>(*static_cast<const M*>(p)); };
        if constexpr (std::is_floating_point_v<M>) {
            f.number_fits = [](double v) {
                return v >= static_cast<double>(std::numeric_limits<M>::lowest()) &&
                       v <= static_cast<double>(std::numeric_limits<M>::max());
            };
            f.number_range = std::is_same_v<M, float> ? "a number between -3.4e38 and 3.4e38" : "a finite number";
        } else {
            using N = typename std::conditional_t<std::is_enum_v<M>, std::underlying_type<M>,
                                                  std::type_identity<M>>::type;
            // 2^digits is exact in a double; the maximum itself may not be.
            f.number_fits = [](double v) {
                const double top = std::ldexp(1.0, std::numeric_limits<N>::digits);
                return v >= static_cast<double>(std::numeric_limits<N>::lowest()) && v < top;
            };
            f.number_range = "a whole number from " + std::to_string(std::numeric_limits<N>::lowest() + 0) +
                             " to " + std::to_string(std::numeric_limits<N>::max() + 0);
        }
    }
};
template <>
struct field_traits<std::string> {
    static void describe(FieldInfo& f) { f.kind = FieldKind::string; }
};
template <>
struct field_traits<vec3> {
    static void describe(FieldInfo& f) { f.kind = FieldKind::vec3; }
};
template <>
struct field_traits<quat> {
    static void describe(FieldInfo& f) { f.kind = FieldKind::quat; }
};
template <>
struct field_traits<vec4> {
    static void describe(FieldInfo& f) { f.kind = FieldKind::color; }
};
template <>
struct field_traits<TemplateRef> {
    static void describe(FieldInfo& f) { f.kind = FieldKind::template_ref; }
};
template <>
struct field_traits<Bindings> {
    static void describe(FieldInfo& f) { f.kind = FieldKind::bindings; }
};
template <class T>
struct field_traits<Ref<T>> {
    static void describe(FieldInfo& f) {
        f.set_ref = [](void* p, Object* o) { *static_cast<Ref<T>*>(p) = Ref<T>(dynamic_cast<T*>(o)); };
        f.get_ref = [](const void* p) -> Object* { return static_cast<const Ref<T>*>(p)->get(); };
        if constexpr (std::is_same_v<T, GameObject>) {
            f.kind = FieldKind::object_ref;
        } else {
            static_assert(std::is_base_of_v<Component, T>, "Ref fields point at objects or components");
            f.kind = FieldKind::component_ref;
            f.ref_type_name = readable_type_name(typeid(T).name());
            f.ref_type = &typeid(T);
            // Deduced, not named: GameObject is only complete where this is instantiated.
            f.find_component = [](GameObject& o) -> Component* { return find_component_as(o); };
        }
    }
    template <class U>
    static Component* find_component_as(U& o) {
        return o.template get_component<T>();
    }
};
template <class A>
struct field_traits<AssetRef<A>> {
    static void describe(FieldInfo& f) {
        f.kind = FieldKind::asset;
        f.asset_kind = A::asset_kind;
        f.set_asset = [](void* p, const std::string& name, std::shared_ptr<const void> data) {
            auto* r = static_cast<AssetRef<A>*>(p);
            r->name = name;
            r->asset = std::static_pointer_cast<const A>(data);
        };
        f.get_asset_name = [](const void* p) { return static_cast<const AssetRef<A>*>(p)->name; };
    }
};
template <class R>
class RecordBuilder {
public:
    explicit RecordBuilder(FieldInfo& record) : record_(record) {}

    template <class M>
    RecordBuilder& member(std::string name, M R::*m) {
        FieldInfo f;
        f.name = std::move(name);
        describe_field<M>(f);
        f.member_at = [m](void* p) -> void* { return &(static_cast<R*>(p)->*m); };
        record_.members.push_back(std::move(f));
        return *this;
    }

private:
    FieldInfo& record_;
};

template <class R>
    requires described_record<R>
struct field_traits<R> {
    static void describe(FieldInfo& f) {
        f.kind = FieldKind::record;
        RecordBuilder<R> b(f);
        record_traits<R>::describe(b);
    }
};

template <class E>
struct field_traits<std::vector<E>> {
    static void describe(FieldInfo& f) {
        f.kind = FieldKind::list;
        f.element = std::make_shared<FieldInfo>();
        f.element->name = f.name;
        describe_field<E>(*f.element);
        f.list_size = [](const void* p) { return static_cast<const std::vector<E>*>(p)->size(); };
        f.list_resize = [](void* p, std::size_t n) {
            auto* v = static_cast<std::vector<E>*>(p);
            if constexpr (std::is_default_constructible_v<E>) v->resize(n);
            else v->resize(n, record_traits<E>::blank());
        };
        f.list_at = [](void* p, std::size_t i) -> void* { return &(*static_cast<std::vector<E>*>(p))[i]; };
    }
};

namespace detail {
// Numbers, booleans and vectors; an operation that takes an object, a string
// or a component is not described (a scene names those through fields).
template <class A>
concept operation_param =
    std::is_arithmetic_v<std::remove_cvref_t<A>> || std::is_same_v<std::remove_cvref_t<A>, vec3>;

template <class A>
constexpr ParamKind param_kind_of() {
    using P = std::remove_cvref_t<A>;
    if constexpr (std::is_same_v<P, vec3>) return ParamKind::vec3;
    else if constexpr (std::is_same_v<P, bool>) return ParamKind::boolean;
    else return ParamKind::number;
}

// A number argument as the operation's parameter type. A binding's or a
// scenario's number may be NaN or far beyond an int: an int parameter gets
// 0 or the nearest limit instead of an undefined cast.
template <class A>
A number_as(float v) {
    if constexpr (std::is_same_v<A, int>) {
        return saturating_int(v);
    } else if constexpr (std::is_integral_v<A> && !std::is_same_v<A, bool>) {
        if (v != v) return A{};
        const double d = v;
        if (d <= static_cast<double>(std::numeric_limits<A>::lowest())) return std::numeric_limits<A>::lowest();
        if (d >= std::ldexp(1.0, std::numeric_limits<A>::digits)) return std::numeric_limits<A>::max();
        return static_cast<A>(v);
    } else {
        return static_cast<A>(v);
    }
}

template <class A>
A param_value(const OperationArg& a) {
    if constexpr (std::is_same_v<A, vec3>) return a.vector;
    else if constexpr (std::is_same_v<A, bool>) return a.flag;
    else return number_as<A>(a.number);
}
} // namespace detail

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(ComponentType& type) : type_(type) {}

    template <class M, class C>
        requires std::is_base_of_v<C, T>
    TypeBuilder& field(std::string name, M C::*member) {
        FieldInfo f;
        f.name = std::move(name);
        if constexpr (is_watched_v<M>) {
            // Described as the value it holds; a writer through the address
            // says so with wrote(), so a mere read (an expectation, the
            // inspector drawing it) is not taken for a change.
            describe_field<typename M::value_type>(f);
            f.address = [member](Component& c) -> void* { return &(static_cast<T&>(c).*member).unwatched(); };
            f.on_written = [member](Component& c) { (static_cast<T&>(c).*member).changed(); };
            f.watch = [member](Component& c, ChangeClock* clock) { (static_cast<T&>(c).*member).watch(clock); };
        } else {
            describe_field<M>(f);
            f.address = [member](Component& c) -> void* { return &(static_cast<T&>(c).*member); };
        }
        type_.fields.push_back(std::move(f));
        return *this;
    }

    // Numbers (any arithmetic type but bool), booleans and vec3s, in any
    // order and number, or none; a result that is not a number is dropped.
    template <class C, class R, class... A>
        requires std::is_base_of_v<C, T> && (!std::is_arithmetic_v<R>) && (detail::operation_param<A> && ...)
    TypeBuilder& operation(std::string name, R (C::*fn)(A...)) {
        return add_operation<A...>(std::move(name), [fn](T& c, A... a) { (void)(c.*fn)(a...); });
    }

    template <class C, class R, class... A>
        requires std::is_base_of_v<C, T> && (!std::is_arithmetic_v<R>) && (detail::operation_param<A> && ...)
    TypeBuilder& operation(std::string name, R (C::*fn)(A...) const) {
        return add_operation<A...>(std::move(name), [fn](T& c, A... a) { (void)(c.*fn)(a...); });
    }

    // Operations that return a number or a flag (const or not): callable
    // like the others, and the value can be read back (scenarios check it).
    template <class C, class R, class... A>
        requires std::is_base_of_v<C, T> && (std::is_arithmetic_v<R>) && (detail::operation_param<A> && ...)
    TypeBuilder& operation(std::string name, R (C::*fn)(A...)) {
        return returning<R, A...>(std::move(name), [fn](T& c, auto&&... a) { return (c.*fn)(a...); });
    }
    template <class C, class R, class... A>
        requires std::is_base_of_v<C, T> && (std::is_arithmetic_v<R>) && (detail::operation_param<A> && ...)
    TypeBuilder& operation(std::string name, R (C::*fn)(A...) const) {
        return returning<R, A...>(std::move(name), [fn](T& c, auto&&... a) { return (c.*fn)(a...); });
    }

    // A static member, by address: `t.static_field("numbers1", &MainMenuUI::numbers1)`.
    template <class M>
    TypeBuilder& static_field(std::string name, M* variable) {
        StaticFieldInfo f;
        f.info.name = std::move(name);
        describe_field<M>(f.info);
        f.address = variable;
        type_.static_fields.push_back(std::move(f));
        return *this;
    }

    // Adds the fields and operations of base class B, described once next
    // to B (see ENGINE_BASE_TYPE), in front of the ones that follow.
    template <class B>
        requires std::is_base_of_v<B, T> && (!std::is_same_v<B, T>)
    TypeBuilder& base() {
        ComponentType described;
        TypeBuilder<B> b(described);
        describe_base_type(b); // found next to B by argument-dependent lookup
        for (FieldInfo& f : described.fields) type_.fields.push_back(std::move(f));
        for (OperationInfo& op : described.operations) type_.operations.push_back(std::move(op));
        return *this;
    }

private:
    template <class... A, class F>
    TypeBuilder& add_operation(std::string name, F call) {
        OperationInfo op;
        op.name = std::move(name);
        op.params = {detail::param_kind_of<A>()...};
        op.invoke_args = [call](Component& c, std::span<const OperationArg> args) {
            assert(args.size() >= sizeof...(A) && "an operation called with too few arguments");
            call_with<A...>(static_cast<T&>(c), call, args, std::index_sequence_for<A...>{});
        };
        type_.operations.push_back(std::move(op));
        return *this;
    }

    template <class R, class... A, class F>
    TypeBuilder& returning(std::string name, F call) {
        OperationInfo op;
        op.name = std::move(name);
        op.params = {detail::param_kind_of<A>()...};
        op.returns_flag = std::is_same_v<R, bool>;
        auto value = [call](Component& c, [[maybe_unused]] std::span<const OperationArg> args) {
            return [&]<std::size_t... I>(std::index_sequence<I...>) {
                return static_cast<double>(call(static_cast<T&>(c), detail::param_value<std::remove_cvref_t<A>>(args[I])...));
            }(std::index_sequence_for<A...>{});
        };
        op.invoke_value = value;
        op.invoke_args = [value](Component& c, std::span<const OperationArg> args) { value(c, args); };
        type_.operations.push_back(std::move(op));
        return *this;
    }

    template <class... A, class F, std::size_t... I>
    static void call_with(T& c, const F& call, [[maybe_unused]] std::span<const OperationArg> args,
                          std::index_sequence<I...>) {
        call(c, detail::param_value<std::remove_cvref_t<A>>(args[I])...);
    }

    ComponentType& type_;
};

namespace detail {
template <class T>
void fill_type_basics(ComponentType& t) {
    t.hooks = hook_mask_of<T>();
    t.create = [] { return std::unique_ptr<Component>(new T()); };
    t.is_instance = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
}
} // namespace detail

template <class T>
bool register_component(const char* name, void (*describe)(TypeBuilder<T>&)) {
    ComponentType& t = Registry::global().add(name, typeid(T));
    detail::fill_type_basics<T>(t);
    t.registered = true;
    TypeBuilder<T> b(t);
    describe(b);
    return true;
}

// The type description of T; types never registered (test probes, say) get
// a description on first use, named after the C++ type.
template <class T>
const ComponentType& component_type_of() {
    static const ComponentType* cached = nullptr;
    if (cached) return *cached;
    if (const ComponentType* t = Registry::global().find(typeid(T))) return *(cached = t);
    ComponentType& t = Registry::global().add(readable_type_name(typeid(T).name()), typeid(T));
    detail::fill_type_basics<T>(t);
    return *(cached = &t);
}

} // namespace engine

#define ENGINE_CAT_IMPL_(a, b) a##b
#define ENGINE_CAT_(a, b) ENGINE_CAT_IMPL_(a, b)
// The shared fields and operations of a base class, described once in its
// .cpp and added to each registered type derived from it with t.base<Type>().
// Its header declares, in Type's namespace:
//   void describe_base_type(engine::TypeBuilder<Type>& t);
#define ENGINE_BASE_TYPE(Type) void describe_base_type([[maybe_unused]] ::engine::TypeBuilder<Type>& t)

#define ENGINE_COMPONENT(Type, Name)                                                              \
    static void ENGINE_CAT_(engine_describe_, __LINE__)(::engine::TypeBuilder<Type>&);             \
    [[maybe_unused]] static const bool ENGINE_CAT_(engine_registered_, __LINE__) =                 \
        ::engine::register_component<Type>(Name, &ENGINE_CAT_(engine_describe_, __LINE__));        \
    static void ENGINE_CAT_(engine_describe_, __LINE__)([[maybe_unused]] ::engine::TypeBuilder<Type> & t)
