#include "platform/core/runtime.h"

#include <algorithm>
#include <chrono>
#include <unordered_set>
#include <cstdio>

#include <fmt/format.h>


namespace engine {

// ---- system registry --------------------------------------------------------
namespace {
struct SystemEntry {
    int order;
    SystemFactory factory;
};
std::vector<SystemEntry>& system_entries() {
    static std::vector<SystemEntry> v;
    return v;
}

void sequence_error_sink(void* context, Component& owner, std::exception_ptr error) {
    static_cast<Runtime*>(context)->report_exception(owner, error);
}
} // namespace

bool register_system(int order, SystemFactory factory) {
    system_entries().push_back({order, factory});
    return true;
}

std::vector<SystemFactory> system_factories() {
    auto entries = system_entries();
    std::stable_sort(entries.begin(), entries.end(),
                     [](const SystemEntry& a, const SystemEntry& b) { return a.order < b.order; });
    std::vector<SystemFactory> out;
    for (const auto& e : entries) out.push_back(e.factory);
    return out;
}

// ---- construction -----------------------------------------------------------
Runtime::Runtime(Engine& engine, std::uint64_t seed, std::filesystem::path assets_root)
    : random_(seed), assets_(std::move(assets_root)), engine_(&engine) {
    scheduler_.set_error_sink(&sequence_error_sink, this);
}

Runtime::~Runtime() { shut_down(); }

void Runtime::shut_down() {
    flush_missing_repeats(nullptr);
    // Sequences first: their frames may hold handles into objects.
    scheduler_.stop_all();
    scheduler_.collect();
    objects_.clear();
    staged_.clear();
    graveyard_.clear();
    systems_.clear();
}

// ---- errors at the callback boundary ------------------------------------------
void Runtime::report_exception(Component& c, std::exception_ptr error) noexcept {
    try {
        std::rethrow_exception(error);
    } catch (const MissingReference& e) {
        std::string line = fmt::format("{} on '{}': missing reference: {}", c.type_name(), c.game_object().path(), e.what());
        for (MissingRepeat& r : missing_repeats_)
            if (r.component == &c && r.line == line) {
                ++r.repeats;
                return;
            }
        log_.error(line);
        missing_repeats_.push_back({&c, std::move(line), 0});
    } catch (const std::exception& e) {
        log_.error(fmt::format("{} on '{}': {}", c.type_name(), c.game_object().path(), e.what()));
    } catch (...) {
        log_.error(fmt::format("{} on '{}': unknown error", c.type_name(), c.game_object().path()));
    }
}

void Runtime::flush_missing_repeats(const Component* c) {
    std::erase_if(missing_repeats_, [&](const MissingRepeat& r) {
        if (c && r.component != c) return false;
        if (r.repeats > 0)
            log_.error(fmt::format("{} (repeated {} time{})", r.line, r.repeats, r.repeats == 1 ? "" : "s"));
        return true;
    });
}

// ---- objects --------------------------------------------------------------------
GameObject& Runtime::create_object(std::string name, GameObject* parent) {
    if (parent && (parent->destroying_ || parent->is_template_)) {
        // It would be freed with its parent (or never become live).
        log_.warning(fmt::format("'{}' cannot be made under '{}', which is {}; made at the top level", name,
                                 parent->path(), parent->destroying_ ? "being destroyed" : "a template"));
        parent = nullptr;
    }
    auto owned = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name), false));
    GameObject& o = *owned;
    o.slot_ = objects_.size();
    objects_.push_back(std::move(owned));
    ++live_objects_;
    if (parent) o.set_parent(parent, false);
    refresh_active(o);
    return o;
}

GameObject& Runtime::create_staged(std::string name, GameObject* parent) {
    auto owned = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name), true));
    GameObject& o = *owned;
    staged_.push_back(std::move(owned));
    if (parent) {
        o.parent_ = parent;
        parent->children_.push_back(&o);
    }
    return o;
}

namespace {
void collect_tree(GameObject& root, std::vector<GameObject*>& out) {
    out.push_back(&root);
    for (GameObject* c : root.children()) collect_tree(*c, out);
}
} // namespace

void Runtime::adopt(const std::vector<GameObject*>& roots) {
    std::vector<GameObject*> tree;
    for (GameObject* r : roots) collect_tree(*r, tree);
    const std::unordered_set<GameObject*> members(tree.begin(), tree.end());
    // What is adopted was staged last (a copy or a scene just built), after
    // the templates that stay: only the tail from its first member is touched,
    // so instantiating costs nothing per template kept.
    std::size_t first = staged_.size();
    for (std::size_t i = staged_.size(), found = 0; i-- > 0 && found < members.size();)
        if (members.count(staged_[i].get())) {
            first = i;
            ++found;
        }
    // Move ownership from staging to the scene in creation (file) order.
    std::size_t kept = first;
    for (std::size_t i = first; i < staged_.size(); ++i) {
        auto& p = staged_[i];
        if (!members.count(p.get())) {
            staged_[kept++] = std::move(p);
            continue;
        }
        p->is_template_ = false;
        for (auto& c : p->components_) attach(*c);
        p->slot_ = objects_.size();
        objects_.push_back(std::move(p));
        ++live_objects_;
    }
    staged_.resize(kept);
    for (GameObject* r : roots) refresh_active(*r);
}

void Runtime::discard_staged(GameObject& root) {
    std::vector<GameObject*> tree;
    collect_tree(root, tree);
    if (root.parent_) {
        auto& sib = root.parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), &root), sib.end());
    }
    for (GameObject* o : tree) {
        o->mark_destroyed();
        for (auto& c : o->components_) c->mark_destroyed();
    }
    std::erase_if(staged_, [&](const auto& p) {
        return std::find(tree.begin(), tree.end(), p.get()) != tree.end();
    });
}

void Runtime::attach(Component& c) {
    const HookMask h = c.hooks_;
    if (has(h, Hook::physics_step)) ticking_[tick_physics].push_back(&c);
    if (has(h, Hook::frame)) ticking_[tick_frame].push_back(&c);
    if (has(h, Hook::after_frame)) ticking_[tick_after_frame].push_back(&c);
}

void Runtime::refresh_active(GameObject& o) {
    const bool want = !o.is_template_ && !o.destroying_ && o.active_self_ &&
                      (!o.parent_ || o.parent_->active_in_hierarchy_);
    if (want == o.active_in_hierarchy_) return;
    o.active_in_hierarchy_ = want;
    // Index loop: hooks may add components (at the end) or destroy one at
    // once (taking it out of the list), so step on only past the one called.
    for (std::size_t i = 0; i < o.components_.size();) {
        Component& c = *o.components_[i];
        if (!c.destroying_) {
            if (want && !c.created_) {
                c.created_ = true;
                if (has(c.hooks_, Hook::created)) guarded(c, [&] { c.on_created(); });
                // on_created may have deactivated or destroyed the object.
                if (!o.active_in_hierarchy_) return;
            }
            update_enabled(c);
            if (!want) scheduler_.stop_owner(c);
        }
        if (i < o.components_.size() && o.components_[i].get() == &c) ++i;
    }
    // A created hook may destroy its object at once, taking it out of this list.
    for (std::size_t i = 0; i < o.children_.size();) {
        GameObject* child = o.children_[i];
        refresh_active(*child);
        if (i < o.children_.size() && o.children_[i] == child) ++i;
    }
}

void Runtime::update_enabled(Component& c) {
    const bool want = c.enabled_ && !c.destroying_ && c.object_->active_in_hierarchy_;
    if (want == c.active_enabled_) return;
    c.active_enabled_ = want;
    c.ticking_ = want && c.started_;
    if (want) {
        if (!c.started_ && !c.start_pending_) {
            c.start_pending_ = true;
            pending_start_.push_back(&c);
        }
        if (has(c.hooks_, Hook::enabled)) guarded(c, [&] { c.on_enabled(); });
    } else {
        if (has(c.hooks_, Hook::disabled)) guarded(c, [&] { c.on_disabled(); });
    }
}

GameObject* Runtime::clone_tree(const GameObject& src, GameObject* parent,
                               std::vector<std::pair<const Object*, Object*>>& map) {
    GameObject& o = create_staged(src.name_, parent);
    map.emplace_back(&src, &o);
    o.tag_ = src.tag_;
    o.layer_ = src.layer_;
    o.active_self_ = src.active_self_;
    o.local_position_ = src.local_position_;
    o.local_rotation_ = src.local_rotation_;
    o.local_scale_ = src.local_scale_;
    o.touch_transform();
    for (const auto& sc : src.components_) {
        if (sc->destroying_) continue;
        const ComponentType& t = *sc->type_;
        auto c = t.create();
        c->object_ = &o;
        c->type_ = &t;
        c->hooks_ = t.hooks;
        c->enabled_ = sc->enabled_;
        for (const FieldInfo& f : t.fields) f.copy(f.address(*sc), f.address(*c));
        map.emplace_back(sc.get(), c.get());
        o.components_.push_back(std::move(c));
    }
    for (const GameObject* ch : src.children_)
        if (!ch->destroying_) clone_tree(*ch, &o, map);
    return &o;
}

namespace {
using CloneMap = std::vector<std::pair<const Object*, Object*>>;

Object* mapped(const CloneMap& map, Object* o) {
    for (const auto& [from, to] : map)
        if (from == o) return to;
    return o;
}

void remap_value(const FieldInfo& f, void* p, const CloneMap& map) {
    switch (f.kind) {
    case FieldKind::object_ref:
    case FieldKind::component_ref:
        if (Object* o = f.get_ref(p)) f.set_ref(p, mapped(map, o));
        break;
    case FieldKind::bindings:
        for (Binding& b : static_cast<Bindings*>(p)->items())
            if (Component* t = b.target.get()) b.target = Ref<Component>(static_cast<Component*>(mapped(map, t)));
        break;
    case FieldKind::list:
        for (std::size_t i = 0, n = f.list_size(p); i < n; ++i) remap_value(*f.element, f.list_at(p, i), map);
        break;
    case FieldKind::record:
        for (const FieldInfo& m : f.members) remap_value(m, m.member_at(p), map);
        break;
    default:
        break;
    }
}
} // namespace

GameObject& Runtime::clone_staged(const GameObject& original, GameObject* parent) {
    CloneMap map;
    GameObject* root = clone_tree(original, parent, map);
    for (const auto& [from, to] : map)
        if (auto* c = dynamic_cast<Component*>(to))
            for (const FieldInfo& f : c->type_->fields) remap_value(f, f.address(*c), map);
    return *root;
}

GameObject* Runtime::instantiate(const GameObject& original, vec3 position, quat rotation, GameObject* parent) {
    GameObject* root = &clone_staged(original, nullptr);
    root->set_local_position(position);
    root->set_local_rotation(rotation);
    if (parent) root->set_parent(parent, true);
    adopt({root});
    return root;
}

GameObject* Runtime::instantiate(const TemplateRef& t, vec3 position, quat rotation, GameObject* parent) {
    GameObject& root = t.root.checked();
    return instantiate(root, position, rotation, parent);
}

GameObject* Runtime::instantiate(const GameObject& original, GameObject* parent) {
    return instantiate(original, original.position(), original.rotation(), parent);
}

// ---- destruction ----------------------------------------------------------------
void Runtime::destroy(GameObject& object, float delay) {
    if (object.destroying_) return;
    pending_destroys_.push_back({Ref<Object>(static_cast<Object*>(&object)), time_.game_time() + std::max(0.f, delay)});
}

void Runtime::destroy(Component& component, float delay) {
    if (component.destroying_) return;
    pending_destroys_.push_back(
        {Ref<Object>(static_cast<Object*>(&component)), time_.game_time() + std::max(0.f, delay)});
}

void Runtime::destroy_now(GameObject& o) {
    if (o.destroying_) return;
    if (o.is_template_) {
        log_.warning(fmt::format("'{}' is a template and cannot be destroyed", o.path()));
        return;
    }
    std::vector<GameObject*> tree;
    collect_tree(o, tree);
    for (GameObject* t : tree) {
        t->destroying_ = true;
        for (auto& c : t->components_) c->destroying_ = true;
    }
    // Going inactive: on_disabled for live components, sequences stop.
    for (GameObject* t : tree) {
        t->active_in_hierarchy_ = false;
        for (std::size_t i = 0; i < t->components_.size(); ++i) {
            Component& c = *t->components_[i];
            update_enabled(c);
            scheduler_.stop_owner(c);
        }
    }
    for (GameObject* t : tree)
        for (std::size_t i = 0; i < t->components_.size(); ++i) {
            Component& c = *t->components_[i];
            if (c.created_ && has(c.hooks_, Hook::destroyed)) guarded(c, [&] { c.on_destroyed(); });
        }
    for (auto& s : systems_)
        for (GameObject* t : tree) s->object_destroyed(*t);
    if (o.parent_) {
        auto& sib = o.parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), &o), sib.end());
        o.parent_ = nullptr;
    }
    for (GameObject* t : tree) {
        t->mark_destroyed();
        for (auto& c : t->components_) {
            c->ticking_ = false;
            if (!missing_repeats_.empty()) flush_missing_repeats(c.get());
            c->mark_destroyed();
        }
        auto& slot = objects_[t->slot_];
        if (slot.get() == t) {
            graveyard_.push_back(std::move(slot));
            --live_objects_;
        }
    }
    lists_dirty_ = true;
}

void Runtime::destroy_now(Component& c) {
    if (c.destroying_) return;
    GameObject& o = *c.object_;
    if (o.destroying_) return;
    c.destroying_ = true;
    update_enabled(c);
    scheduler_.stop_owner(c);
    if (c.created_ && has(c.hooks_, Hook::destroyed)) guarded(c, [&] { c.on_destroyed(); });
    c.ticking_ = false;
    if (!missing_repeats_.empty()) flush_missing_repeats(&c);
    c.mark_destroyed();
    auto it = std::find_if(o.components_.begin(), o.components_.end(), [&](const auto& p) { return p.get() == &c; });
    if (it != o.components_.end()) {
        graveyard_.push_back(std::move(*it));
        o.components_.erase(it);
    }
    lists_dirty_ = true;
}

void Runtime::notify_scene_loaded() {
    for (auto& s : systems_) s->scene_loaded();
}

void Runtime::dont_destroy_on_load(GameObject& object) { object.root().survives_loads_ = true; }

void Runtime::destroy_scene_objects() {
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        GameObject* o = objects_[i].get();
        if (o && !o->parent_ && !o->survives_loads_) destroy_now(*o);
    }
    // Delayed destroys aimed at the old scene are moot now.
    std::erase_if(pending_destroys_, [](const PendingDestroy& p) { return p.target == nullptr; });
}

void Runtime::run_due_destroys() {
    if (pending_destroys_.empty()) return;
    const double now = time_.game_time() + 1e-6;
    // Take the due ones out first: destroy hooks may ask for more.
    std::vector<Ref<Object>> due;
    std::erase_if(pending_destroys_, [&](const PendingDestroy& p) {
        if (p.target == nullptr) return true;
        if (p.due > now) return false;
        due.push_back(p.target);
        return true;
    });
    for (const auto& r : due) {
        Object* t = r.get();
        if (!t) continue;
        if (auto* go = dynamic_cast<GameObject*>(t)) destroy_now(*go);
        else if (auto* c = dynamic_cast<Component*>(t)) destroy_now(*c);
    }
}

// ---- finding ----------------------------------------------------------------------
GameObject* Runtime::find_path_in(std::string_view path, bool active_only) const {
    const auto slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    for (const auto& p : objects_) {
        GameObject* o = p.get();
        if (!o || o->parent_ || o->name_ != head) continue;
        GameObject* hit = slash == std::string_view::npos ? o : o->find_child(path.substr(slash + 1));
        if (hit && (!active_only || hit->active_in_hierarchy_)) return hit;
    }
    return nullptr;
}

GameObject* Runtime::find(std::string_view name) const {
    if (name.find('/') != std::string_view::npos) return find_path_in(name, true);
    for (const auto& p : objects_)
        if (p && p->active_in_hierarchy_ && p->name_ == name) return p.get();
    return nullptr;
}

GameObject* Runtime::find_path(std::string_view path) const { return find_path_in(path, false); }

GameObject* Runtime::find_with_tag(std::string_view tag) const {
    for (const auto& p : objects_)
        if (p && p->active_in_hierarchy_ && p->tag_ == tag) return p.get();
    return nullptr;
}

std::vector<GameObject*> Runtime::find_all_with_tag(std::string_view tag) const {
    std::vector<GameObject*> out;
    find_all_with_tag(tag, out);
    return out;
}

void Runtime::find_all_with_tag(std::string_view tag, std::vector<GameObject*>& out) const {
    out.clear();
    for_each_with_tag(tag, [&](GameObject& o) { out.push_back(&o); });
}

std::vector<GameObject*> Runtime::root_objects() const {
    std::vector<GameObject*> out;
    for (const auto& p : objects_)
        if (p && !p->parent_) out.push_back(p.get());
    return out;
}

std::size_t Runtime::object_count() const { return live_objects_; }

// ---- the frame ----------------------------------------------------------------------
void Runtime::run_start_ups() { run_pending_starts(); }

void Runtime::run_pending_starts() {
    // Two buffers swapped back and forth, so a warm game allocates nothing here.
    while (!pending_start_.empty()) {
        std::vector<Component*>& batch = start_batch_;
        batch.swap(pending_start_);
        for (Component* c : batch) {
            c->start_pending_ = false;
            if (c->destroying_ || c->started_ || !c->active_enabled_) continue;
            c->started_ = true;
            c->ticking_ = true;
            if (has(c->hooks_, Hook::start)) guarded(*c, [&] { c->on_start(); });
        }
        batch.clear();
    }
}

void Runtime::dispatch(TickList list, void (Component::*hook)()) {
    auto& v = ticking_[list];
    // New components are not started yet, so they wait for the next pass.
    for (std::size_t i = 0, n = v.size(); i < n; ++i) {
        Component* c = v[i];
        if (!c->ticking_) continue;
        try {
            (c->*hook)();
        } catch (...) {
            report_exception(*c, std::current_exception());
        }
    }
}

void Runtime::collect_destroyed() {
    scheduler_.collect();
    if (lists_dirty_) {
        for (auto& v : ticking_) std::erase_if(v, [](Component* c) { return c->destroying_; });
        std::erase_if(pending_start_, [](Component* c) { return c->destroying_; });
        std::erase_if(objects_, [](const auto& p) { return !p; });
        for (std::size_t i = 0; i < objects_.size(); ++i) objects_[i]->slot_ = i;
        lists_dirty_ = false;
    }
    graveyard_.clear();
}

} // namespace engine
