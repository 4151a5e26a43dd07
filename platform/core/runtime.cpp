/*
 * Keeps the objects of a running scene: builds them, switches them on and off, starts and ticks
 * their components, and destroys or pools them. A tree is made either directly in objects_ or in
 * staged_, where no hooks run until adopt moves it into the scene, lists its components for
 * ticking and activates it. Destruction runs the hooks at once but leaves the memory in graveyard_
 * and null slots in objects_, so loops already under way keep valid pointers and indices.
 * collect_destroyed later compacts the lists and frees the graveyard. Pooled copies take a side
 * path: destroying the root parks the tree in its record, and instantiate_pooled brings it back
 * after a compaction has removed its old list entries.
 */
#include "platform/core/runtime.h"

#include <algorithm>
#include <chrono>
#include <unordered_set>
#include <cstdio>

#include <fmt/format.h>

#include "platform/core/pooled_copy.h"

namespace engine {

// ---- system registry --------------------------------------------------------
namespace {
struct SystemEntry {
    int order;
    SystemFactory factory;
};
// A function-local static is built on first use, so registrations made by static initialisers in
// other source files work whatever order those files are initialised in.
std::vector<SystemEntry>& system_entries() {
    static std::vector<SystemEntry> v;
    return v;
}

// Plain function with a context pointer, in the form the scheduler takes. The constructor passes
// the Runtime as context, which is what makes the cast valid.
void sequence_error_sink(void* context, Component& owner, std::exception_ptr error) {
    static_cast<Runtime*>(context)->report_exception(owner, error);
}
} // namespace

// The result is constant, so a call can serve as the initialiser of a static variable and register
// the system before main runs.
bool register_system(int order, SystemFactory factory) {
    system_entries().push_back({order, factory});
    return true;
}

std::vector<SystemFactory> system_factories() {
    // Sorts a copy, so the registry itself stays in registration order.
    auto entries = system_entries();
    // Stable, so equal orders keep the order of registration: entries A(10), B(5), C(10) come out
    // as B, A, C.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const SystemEntry& a, const SystemEntry& b) { return a.order < b.order; });
    std::vector<SystemFactory> out;
    for (const auto& e : entries) out.push_back(e.factory);
    return out;
}

// ---- construction -----------------------------------------------------------
Runtime::Runtime(Engine& engine, std::uint64_t seed, std::filesystem::path assets_root)
    : random_(seed), assets_(std::move(assets_root)), engine_(&engine) {
    // The sink is handed this object's address, so the runtime must not change its address while
    // the scheduler can still report errors.
    scheduler_.set_error_sink(&sequence_error_sink, this);
}

// After an earlier explicit shut_down the containers cleared here are simply empty.
Runtime::~Runtime() { shut_down(); }

// Clears the containers directly instead of going through destroy_now, so on_disabled and
// on_destroyed are not called for what is still live.
void Runtime::shut_down() {
    // Null flushes the repeat counts of every component, which would otherwise be lost with the
    // objects.
    flush_missing_repeats(nullptr);
    // Sequences first: their frames may hold handles into objects.
    scheduler_.stop_all();
    scheduler_.collect();
    pooled_.clear();
    objects_.clear();
    staged_.clear();
    graveyard_.clear();
    systems_.clear();
}

// ---- errors at the callback boundary ------------------------------------------
void Runtime::report_exception(Component& c, std::exception_ptr error) noexcept {
    // Rethrowing is how the stored exception gets its type back for the catch clauses. The method
    // is noexcept, so an exception escaping from a handler would end the program.
    try {
        std::rethrow_exception(error);
    } catch (const MissingReference& e) {
        // Built before the search because the text is part of the key: one component with two
        // different missing references gets two records, each with its own count.
        std::string line = fmt::format("{} on '{}': missing reference: {}", c.type_name(), c.game_object().path(), e.what());
        for (MissingRepeat& r : missing_repeats_)
            if (r.component == &c && r.line == line) {
                // Counted instead of logged. A hook that fails the same way in 100 frames gives
                // one full line now and "repeated 99 times" at the flush.
                ++r.repeats;
                return;
            }
        log_.error(line);
        // The record holds a raw component pointer. That is sound because both destroy paths flush
        // a component's records before it is marked destroyed, and shut_down flushes the rest
        // first.
        missing_repeats_.push_back({&c, std::move(line), 0});
    } catch (const std::exception& e) {
        log_.error(fmt::format("{} on '{}': {}", c.type_name(), c.game_object().path(), e.what()));
    } catch (...) {
        log_.error(fmt::format("{} on '{}': unknown error", c.type_name(), c.game_object().path()));
    }
}

// Null means all components. The predicate does the logging as it removes: other components'
// records are kept, and a record with no repeats goes silently because its line was logged when it
// was made.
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
    // slot_ must equal the object's index in objects_: destruction uses it to find the owning
    // pointer without a search, and collect_destroyed renumbers it after compacting.
    o.slot_ = objects_.size();
    objects_.push_back(std::move(owned));
    ++live_objects_;
    if (parent) o.set_parent(parent, false);
    // Comes last because being active depends on the parent just set. This is also where children
    // of an inactive parent stay inactive.
    refresh_active(o);
    return o;
}

// Links the parent by hand and does not call refresh_active, so building a staged tree runs no
// hooks. Objects are appended, parent before child, so a freshly cloned tree is the tail of
// staged_; reserve_pooled relies on that.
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
// Parents come before their children, and callers run hooks in this order. It appends without
// clearing, so the caller must supply an empty list if it wants one tree.
void collect_tree(GameObject& root, std::vector<GameObject*>& out) {
    out.push_back(&root);
    for (GameObject* c : root.children()) collect_tree(*c, out);
}
} // namespace

// Turns staged trees into live ones. The roots must still be owned by staged_, and whole trees
// move, not just the roots.
void Runtime::adopt(const std::vector<GameObject*>& roots) {
    std::vector<GameObject*> tree;
    for (GameObject* r : roots) collect_tree(*r, tree);
    const std::unordered_set<GameObject*> members(tree.begin(), tree.end());
    // What is adopted was staged last (a copy or a scene just built), after
    // the templates that stay: only the tail from its first member is touched,
    // so instantiating costs nothing per template kept.
    std::size_t first = staged_.size();
    // Walks back from the end until all members are found, leaving first at the lowest one. With
    // staged_ holding T0, T1, A, B and members A, B, it stops at index 2 and does not look at T0
    // or T1.
    for (std::size_t i = staged_.size(), found = 0; i-- > 0 && found < members.size();)
        if (members.count(staged_[i].get())) {
            first = i;
            ++found;
        }
    // Move ownership from staging to the scene in creation (file) order.
    std::size_t kept = first;
    // Compacts in place: members move out and the others slide down to kept. The entry at first is
    // a member, so kept is already behind i when something slides and nothing is moved onto
    // itself. A, T, B becomes T, and resize drops the two empty entries.
    for (std::size_t i = first; i < staged_.size(); ++i) {
        auto& p = staged_[i];
        if (!members.count(p.get())) {
            staged_[kept++] = std::move(p);
            continue;
        }
        p->is_template_ = false;
        // Joining the tick lists before activation is harmless, since dispatch skips components
        // until ticking_ is set.
        for (auto& c : p->components_) attach(*c);
        p->slot_ = objects_.size();
        objects_.push_back(std::move(p));
        ++live_objects_;
    }
    staged_.resize(kept);
    // Activated only after the whole batch is in objects_, so an on_created hook can find objects
    // from later in the same batch.
    for (GameObject* r : roots) refresh_active(*r);
}

// Drops a staged tree without hooks. Staged components have not been created or enabled, so there
// is nothing for on_disabled or on_destroyed to undo.
void Runtime::discard_staged(GameObject& root) {
    std::vector<GameObject*> tree;
    collect_tree(root, tree);
    // Unlinked first, or a parent that stays would keep a pointer to freed memory.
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

// Adds the component once for each tick hook it has, whether or not it is enabled. Call it once
// per life: a second entry in a list would run the hook twice a pass.
void Runtime::attach(Component& c) {
    const HookMask h = c.hooks_;
    if (has(h, Hook::physics_step)) ticking_[tick_physics].push_back(&c);
    if (has(h, Hook::frame)) ticking_[tick_frame].push_back(&c);
    if (has(h, Hook::after_frame)) ticking_[tick_after_frame].push_back(&c);
}

// Brings the object's effective state in line with its own flag, its parent's state and its
// destroying and template flags, then does the same for its children. Parents are settled before
// children because each child reads its parent's result.
void Runtime::refresh_active(GameObject& o) {
    const bool want = !o.is_template_ && !o.destroying_ && o.active_self_ &&
                      (!o.parent_ || o.parent_->active_in_hierarchy_);
    // An unchanged result ends the walk: the children depend on this flag and on their own, so
    // this object gives them no reason to change.
    if (want == o.active_in_hierarchy_) return;
    o.active_in_hierarchy_ = want;
    // Index loop: hooks may add components (at the end) or destroy one at
    // once (taking it out of the list), so step on only past the one called.
    for (std::size_t i = 0; i < o.components_.size();) {
        Component& c = *o.components_[i];
        if (!c.destroying_) {
            if (want && !c.created_) {
                // Set before the hook, so a hook that switches its object off and on again does
                // not get on_created twice.
                c.created_ = true;
                if (has(c.hooks_, Hook::created)) guarded(c, [&] { c.on_created(); });
                // on_created may have deactivated or destroyed the object.
                if (!o.active_in_hierarchy_) return;
            }
            // Runs for each component in turn, so one component gets on_created and on_enabled
            // before the next gets its on_created.
            update_enabled(c);
            // Sequences stop when the object goes inactive. Disabling just the component goes
            // through update_enabled, which leaves them running.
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

// Compares the wanted state with the state last announced, so it can be called freely: hooks run
// only on a real change. A component counts as enabled when its own flag is set, it is not being
// destroyed and its object is active.
void Runtime::update_enabled(Component& c) {
    const bool want = c.enabled_ && !c.destroying_ && c.object_->active_in_hierarchy_;
    if (want == c.active_enabled_) return;
    // Recorded before the hooks, so a hook that changes the state again is compared with the new
    // value.
    c.active_enabled_ = want;
    // A component does not tick before its start: on first enabling started_ is false, and
    // run_pending_starts turns ticking on.
    c.ticking_ = want && c.started_;
    if (want) {
        // start_pending_ keeps the queue free of duplicates: enabling, disabling and enabling
        // again before the starts run leaves one entry.
        if (!c.started_ && !c.start_pending_) {
            c.start_pending_ = true;
            pending_start_.push_back(&c);
        }
        if (has(c.hooks_, Hook::enabled)) guarded(c, [&] { c.on_enabled(); });
    } else {
        if (has(c.hooks_, Hook::disabled)) guarded(c, [&] { c.on_disabled(); });
    }
}

// Copies the tree into staging and records each original with its copy in map. Parts being
// destroyed are left out. References in the copied fields still lead to the originals until
// clone_staged remaps them.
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
        // Set up by hand and not passed to attach; the copy joins the tick lists when it is
        // adopted or revived.
        c->hooks_ = t.hooks;
        c->enabled_ = sc->enabled_;
        // Only fields listed in the component type are copied. Other members keep the values
        // create() gave them.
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

// An object outside the copied tree is returned unchanged. If a door refers to its own hinge, the
// copy refers to the copied hinge; if it refers to a lamp elsewhere, both doors share that lamp.
Object* mapped(const CloneMap& map, Object* o) {
    for (const auto& [from, to] : map)
        if (from == o) return to;
    return o;
}

// Rewrites the references in one field value, going down through lists and records, so a reference
// inside a record inside a list is found too. Null references are left alone.
void remap_value(const FieldInfo& f, void* p, const CloneMap& map) {
    switch (f.kind) {
    case FieldKind::object_ref:
    case FieldKind::component_ref:
        if (Object* o = f.get_ref(p)) f.set_ref(p, mapped(map, o));
        break;
    case FieldKind::bindings:
        // The map pairs components with components, and an unmatched target comes back as itself,
        // so the downcast holds.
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

// Works in two passes because a field may refer to something cloned later, such as a parent
// pointing at its child; remapping during the first pass would miss it.
GameObject& Runtime::clone_staged(const GameObject& original, GameObject* parent) {
    CloneMap map;
    GameObject* root = clone_tree(original, parent, map);
    for (const auto& [from, to] : map)
        if (auto* c = dynamic_cast<Component*>(to))
            for (const FieldInfo& f : c->type_->fields) remap_value(f, f.address(*c), map);
    return *root;
}

GameObject* Runtime::instantiate(const GameObject& original, vec3 position, quat rotation, GameObject* parent) {
    // Cloned without a parent, then placed and parented while still staged, so on_created and
    // on_enabled already see the final position and parent.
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

// Runs the hooks before returning, but the memory stays until collect_destroyed. The root of a
// pooled copy is parked if possible, an inner part of one is retired, and the rest goes to the
// graveyard.
void Runtime::destroy_now(GameObject& o) {
    if (o.destroying_) return;
    if (o.is_template_) {
        log_.warning(fmt::format("'{}' is a template and cannot be destroyed", o.path()));
        return;
    }
    // freeing_pools_ is set while a scene is cleared and switches off both parking and retiring,
    // so pooled objects are then destroyed like plain ones.
    if (o.pooled_ && !freeing_pools_) {
        if (o.pooled_->root != &o) {
            retire_object(o);
            return;
        }
        // Parking fails when the template is gone or the copy no longer has its shape. The code
        // below then frees it as an ordinary object.
        if (park(o)) return;
    }
    // Gives up the pool record first, so nothing in the tree still points to it.
    if (o.pooled_ && o.pooled_->root == &o) release_pooled(o);
    // Pooled copies under it (a sound carrier on a monster) go back to their
    // pools rather than being freed with it.
    if (!freeing_pools_) park_pooled_descendants(o);
    TreeBuffer buffer(*this);
    std::vector<GameObject*>& tree = buffer.tree;
    collect_tree(o, tree);
    // The object is still linked to its parent here, so the hooks can look up the hierarchy.
    destroy_hooks(tree);
    if (o.parent_) {
        auto& sib = o.parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), &o), sib.end());
        o.parent_ = nullptr;
    }
    for (GameObject* t : tree) {
        auto& slot = objects_[t->slot_];
        // Moves only what objects_ still owns; a part whose ownership went elsewhere has left a
        // null slot.
        if (slot.get() == t) {
            graveyard_.push_back(std::move(slot));
            --live_objects_;
        }
    }
    // The null slots stay for now, since removing them would shift indices under loops that are
    // still running.
    lists_dirty_ = true;
}

// What destruction does to a tree, short of freeing it. Parts already
// destroyed (kept by a pooled copy) are passed over.
void Runtime::destroy_hooks(const std::vector<GameObject*>& tree) {
    // The whole tree is marked before the first hook, so a hook that asks to destroy another part
    // of it returns at once instead of starting over.
    for (GameObject* t : tree) {
        t->destroying_ = true;
        for (auto& c : t->components_) c->destroying_ = true;
    }
    // Going inactive: on_disabled for live components, sequences stop.
    for (GameObject* t : tree) {
        t->active_in_hierarchy_ = false;
        for (std::size_t i = 0; i < t->components_.size(); ++i) {
            Component& c = *t->components_[i];
            // destroying_ is set by now, so this can only switch the component off, and
            // on_disabled goes to those that were enabled.
            update_enabled(c);
            scheduler_.stop_owner(c);
        }
    }
    for (GameObject* t : tree)
        for (std::size_t i = 0; i < t->components_.size(); ++i) {
            Component& c = *t->components_[i];
            // A component whose object was never active had no on_created, so it gets no
            // on_destroyed either.
            if (c.alive() && c.created_ && has(c.hooks_, Hook::destroyed)) guarded(c, [&] { c.on_destroyed(); });
        }
    // Systems are told after all components have had on_destroyed, but before anything is marked
    // destroyed.
    for (auto& s : systems_)
        for (GameObject* t : tree)
            if (t->alive()) s->object_destroyed(*t);
    for (GameObject* t : tree) {
        t->mark_destroyed();
        for (auto& c : t->components_) {
            c->ticking_ = false;
            if (!missing_repeats_.empty()) flush_missing_repeats(c.get());
            c->mark_destroyed();
        }
    }
}

// The same steps as destroy_hooks, for one component. If the whole object is already being
// destroyed it does nothing, since that destruction covers its components.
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
    // Looked up after the hooks, because they may have added or removed components and moved this
    // one.
    auto it = std::find_if(o.components_.begin(), o.components_.end(), [&](const auto& p) { return p.get() == &c; });
    if (it != o.components_.end()) {
        std::unique_ptr<Component> owned = std::move(*it);
        // Taken before the erase, which invalidates the iterator. A pooled copy needs the position
        // to put the component back when it is parked.
        const auto index = static_cast<std::size_t>(it - o.components_.begin());
        o.components_.erase(it);
        if (o.pooled_ && !freeing_pools_) o.pooled_->retired_components.push_back({&o, index, std::move(owned)});
        else graveyard_.push_back(std::move(owned));
    }
    lists_dirty_ = true;
}

void Runtime::notify_scene_loaded() {
    for (auto& s : systems_) s->scene_loaded();
}

// Marks the root because destroy_scene_objects looks at that flag on roots only; the rest of the
// tree survives with it.
void Runtime::dont_destroy_on_load(GameObject& object) { object.root().survives_loads_ = true; }

void Runtime::destroy_scene_objects() {
    // A new scene: pooled copies are freed with the scene (their templates
    // may go with it), and kept ones with them.
    freeing_pools_ = true;
    // An index loop that rereads the size: hooks may create objects, and new roots appended on the
    // way are cleared too unless marked to survive.
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        GameObject* o = objects_[i].get();
        if (o && !o->parent_ && !o->survives_loads_) destroy_now(*o);
    }
    clear_pools();
    freeing_pools_ = false;
    // Delayed destroys aimed at the old scene are moot now.
    std::erase_if(pending_destroys_, [](const PendingDestroy& p) { return p.target == nullptr; });
}

void Runtime::run_due_destroys() {
    if (pending_destroys_.empty()) return;
    // The margin absorbs rounding: an entry due at 12.5 already runs at game time 12.4999995.
    const double now = time_.game_time() + 1e-6;
    // Take the due ones out first: destroy hooks may ask for more. The list
    // is kept for its capacity (this is not re-entered: only end_frame calls it).
    std::vector<Ref<Object>>& due = due_;
    due.clear();
    // Sorts the entries three ways: dead targets are dropped, later ones stay, and due ones move
    // to the batch. A destroy requested by a hook below lands in pending_destroys_ and waits for
    // the next call.
    std::erase_if(pending_destroys_, [&](const PendingDestroy& p) {
        if (p.target == nullptr) return true;
        if (p.due > now) return false;
        due.push_back(p.target);
        return true;
    });
    for (const auto& r : due) {
        Object* t = r.get();
        // An earlier destroy in this batch may have taken this one with it, as when a parent and
        // its child are both due.
        if (!t) continue;
        if (auto* go = dynamic_cast<GameObject*>(t)) destroy_now(*go);
        else if (auto* c = dynamic_cast<Component*>(t)) destroy_now(*c);
    }
    due.clear();
}

// ---- finding ----------------------------------------------------------------------
GameObject* Runtime::find_path_in(std::string_view path, bool active_only) const {
    // The first part names a root and find_child resolves the rest: "level/door/handle" splits
    // into "level" and "door/handle". If several roots share the name, the search goes on to the
    // next when one lacks the remaining path.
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

// A plain name matches active objects at any depth, while a name with a slash is followed from the
// roots. Both forms pass over inactive objects.
GameObject* Runtime::find(std::string_view name) const {
    if (name.find('/') != std::string_view::npos) return find_path_in(name, true);
    for (const auto& p : objects_)
        if (p && p->active_in_hierarchy_ && p->name_ == name) return p.get();
    return nullptr;
}

// Unlike find, this also returns inactive objects, and a name without a slash matches roots only.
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
    // Replaces the caller's contents but keeps the capacity, so a reused list need not allocate
    // each time.
    out.clear();
    for_each_with_tag(tag, [&](GameObject& o) { out.push_back(&o); });
}

std::vector<GameObject*> Runtime::root_objects() const {
    std::vector<GameObject*> out;
    for (const auto& p : objects_)
        if (p && !p->parent_) out.push_back(p.get());
    return out;
}

// The size of objects_ would be too high, since it includes null slots until the next compaction.
std::size_t Runtime::object_count() const { return live_objects_; }

// ---- the frame ----------------------------------------------------------------------
void Runtime::run_start_ups() { run_pending_starts(); }

void Runtime::run_pending_starts() {
    // Two buffers swapped back and forth, so a warm game allocates nothing here.
    while (!pending_start_.empty()) {
        std::vector<Component*>& batch = start_batch_;
        // Leaves pending_start_ empty, so hooks can queue more without disturbing the loop over
        // the batch.
        batch.swap(pending_start_);
        for (Component* c : batch) {
            // Cleared before the checks, so a component skipped because it was disabled meanwhile
            // can be queued again when it is next enabled.
            c->start_pending_ = false;
            if (c->destroying_ || c->started_ || !c->active_enabled_) continue;
            c->started_ = true;
            // Set before the hook, so an on_start that disables its own component has the last
            // word.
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
        // Tested just before the call, so a component disabled or destroyed by an earlier hook in
        // this pass is skipped.
        if (!c->ticking_) continue;
        try {
            (c->*hook)();
        } catch (...) {
            report_exception(*c, std::current_exception());
        }
    }
}

// Must not run inside a loop over objects_ or the tick lists, because it shifts their entries and
// frees components that such a loop may still point to.
void Runtime::collect_destroyed() {
    scheduler_.collect();
    if (lists_dirty_) {
        // The predicates read destroying_ from the components themselves, so these lists must be
        // cleaned before graveyard_ is cleared below.
        for (auto& v : ticking_) std::erase_if(v, [](Component* c) { return c->destroying_; });
        std::erase_if(pending_start_, [](Component* c) { return c->destroying_; });
        std::erase_if(objects_, [](const auto& p) { return !p; });
        for (std::size_t i = 0; i < objects_.size(); ++i) objects_[i]->slot_ = i;
        lists_dirty_ = false;
        // Tells instantiate_pooled that tick entries of copies parked earlier are gone.
        ++compactions_;
    }
    graveyard_.clear();
}

// ---- pooled copies ----------------------------------------------------------------------
Runtime::TreeBuffer::TreeBuffer(Runtime& r)
    : runtime(r), tree([&]() -> std::vector<GameObject*>& {
          // One buffer per nesting level: a hook may destroy a second tree while the first is
          // being walked, so depth 0 uses buffer 0 and the nested call buffer 1. Buffers sit
          // behind unique_ptr, so adding one does not move those in use.
          if (r.tree_buffers_.size() <= r.tree_depth_)
              r.tree_buffers_.push_back(std::make_unique<std::vector<GameObject*>>());
          auto& v = *r.tree_buffers_[r.tree_depth_++];
          v.clear();
          return v;
      }()) {}

Runtime::TreeBuffer::~TreeBuffer() {
    // Emptied but not freed, so the next user at this depth gets the capacity. Buffers must be
    // released in reverse order of creation, as scoped locals are.
    tree.clear();
    --runtime.tree_depth_;
}


GameObject* Runtime::instantiate_pooled(const TemplateRef& t, vec3 position, quat rotation, GameObject* parent) {
    GameObject& source = t.root.checked();
    // Both source checks matter: the pointer tells which template it was, and the Ref that it
    // still lives. A copy parked at compaction 7 is usable from 8 on; before that its components
    // are still in the tick lists, and attach would add them twice.
    for (auto& p : pooled_)
        if (p->parked && p->source_ptr == &source && p->source && (p->never_live || compactions_ > p->parked_after))
            return revive(*p, position, rotation, parent);
    GameObject* root = &clone_staged(source, nullptr);
    auto record = std::make_unique<PooledCopy>();
    record->source = Ref<GameObject>(&source);
    record->source_ptr = &source;
    record->root = root;
    {
        TreeBuffer buffer(*this);
        collect_tree(*root, buffer.tree);
        // Every part names the record, so destroying an inner part is recognised as belonging to a
        // pooled copy and retired.
        for (GameObject* o : buffer.tree) o->pooled_ = record.get();
        // Room for what parking and reuse keep, now, while making it allocates anyway.
        record->kept.reserve(buffer.tree.size());
        record->retired_components.reserve(8);
        record->retired_objects.reserve(8);
        record->spares.reserve(4);
    }
    // Stored before adopt, because a hook run there may already destroy the copy, which then needs
    // its record in the pool.
    pooled_.push_back(std::move(record));
    root->set_local_position(position);
    root->set_local_rotation(rotation);
    if (parent) root->set_parent(parent, true);
    adopt({root});
    return root;
}

void Runtime::reserve_pooled(const TemplateRef& t, std::size_t count) {
    GameObject* source = t.root.get();
    if (!source) return;
    const PoolCount now = pool_count(t);
    // Counts parked and in-use copies together: with 3 parked, 2 in use and a count of 8, it makes
    // 3 more.
    for (std::size_t have = now.kept + now.in_use; have < count; ++have) {
        // A staged copy goes straight into the pool: never live, no hooks,
        // reusable at once (it was never in the frame's lists).
        const std::size_t first = staged_.size();
        GameObject* root = &clone_staged(*source, nullptr);
        auto record = std::make_unique<PooledCopy>();
        record->source = Ref<GameObject>(source);
        record->source_ptr = source;
        record->root = root;
        record->kept.reserve(staged_.size() - first);
        for (std::size_t i = first; i < staged_.size(); ++i) {
            staged_[i]->pooled_ = record.get();
            record->kept.push_back(std::move(staged_[i]));
        }
        staged_.resize(first);
        record->retired_components.reserve(8);
        record->retired_objects.reserve(8);
        record->spares.reserve(4);
        record->parked = true;
        record->never_live = true;
        pooled_.push_back(std::move(record));
    }
}

Runtime::PoolCount Runtime::pool_count(const TemplateRef& t) const {
    PoolCount n;
    // A dead template gives null, which matches no record, so both counts keep their initial
    // values.
    const GameObject* source = t.root.get();
    for (const auto& p : pooled_)
        if (p->source_ptr == source) (p->parked ? n.kept : n.in_use) += 1;
    return n;
}

// Finds roots of other pooled copies below o and destroys them on their own, which normally parks
// them. The rest is searched deeper. The index moves on only if the child is still in place, since
// a parked one has left the list.
void Runtime::park_pooled_descendants(GameObject& o) {
    for (std::size_t i = 0; i < o.children_.size();) {
        GameObject* c = o.children_[i];
        if (c->pooled_ && c->pooled_->root == c && c->pooled_ != o.pooled_ && !c->destroying_) destroy_now(*c);
        else park_pooled_descendants(*c);
        if (i < o.children_.size() && o.children_[i] == c) ++i;
    }
}

// Takes off the children added at run time (after the template's own) and
// says whether what is left has the template's shape.
bool Runtime::trim_to_template(const GameObject& source, GameObject& copy) {
    const std::size_t n = source.children_.size();
    while (copy.children_.size() > n) {
        GameObject* extra = copy.children_.back();
        // A child already being destroyed cannot be removed from here, so the copy is given up for
        // pooling.
        if (extra->destroying_) return false;
        destroy_now(*extra);
        // If the child is still there after destroy_now, the loop would not end.
        if (!copy.children_.empty() && copy.children_.back() == extra) return false;
    }
    if (copy.children_.size() != n || copy.name_ != source.name_) return false;
    // Extra components are allowed, because park takes them off later; missing ones are not.
    if (copy.components_.size() < source.components_.size()) return false;
    // Compared position by position, because reset_to_template later pairs components and children
    // by index without checking.
    for (std::size_t i = 0; i < source.components_.size(); ++i)
        if (copy.components_[i]->type_ != source.components_[i]->type_) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (!trim_to_template(*source.children_[i], *copy.children_[i])) return false;
    return true;
}

// Destroys the copy as far as hooks can tell, but keeps its memory in the record. Returns false if
// it cannot be reused, and the caller then frees it.
bool Runtime::park(GameObject& root) {
    PooledCopy& p = *root.pooled_;
    if (!p.source) return false;
    // What was destroyed inside it goes back in place (still marked
    // destroyed), so the copy has the template's shape again.
    for (auto it = p.retired_components.rbegin(); it != p.retired_components.rend(); ++it) {
        auto& list = it->owner->components_;
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(it->index, list.size())),
                    std::move(it->component));
    }
    p.retired_components.clear();
    for (auto it = p.retired_objects.rbegin(); it != p.retired_objects.rend(); ++it) {
        auto& list = it->parent->children_;
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(it->index, list.size())), it->object);
    }
    p.retired_objects.clear();
    // Done before the shape test, since copies from other pools hanging here are not part of the
    // template.
    park_pooled_descendants(root);
    if (!trim_to_template(*p.source, root)) return false;

    TreeBuffer buffer(*this);
    std::vector<GameObject*>& tree = buffer.tree;
    collect_tree(root, tree);
    destroy_hooks(tree);
    if (root.parent_) {
        auto& sib = root.parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), &root), sib.end());
        root.parent_ = nullptr;
    }
    // Components added at run time come off, kept for add_component.
    const auto take_extras = [&](auto&& self, const GameObject& source, GameObject& copy) -> void {
        // Runs after the hooks, so components they added are taken off too. Extras sit at the end,
        // as trim_to_template has matched the leading ones by type.
        while (copy.components_.size() > source.components_.size()) {
            p.spares.push_back(std::move(copy.components_.back()));
            copy.components_.pop_back();
        }
        for (std::size_t i = 0; i < source.children_.size(); ++i) self(self, *source.children_[i], *copy.children_[i]);
    };
    take_extras(take_extras, *p.source, root);
    for (GameObject* t : tree) {
        auto& slot = objects_[t->slot_];
        if (slot.get() == t) {
            // Ownership passes from the scene to the record, in parent-first order.
            p.kept.push_back(std::move(slot));
            --live_objects_;
        }
    }
    p.parked = true;
    // Together with lists_dirty_ this makes the copy wait for the next collect_destroyed, which
    // raises compactions_ above this value.
    p.parked_after = compactions_;
    lists_dirty_ = true;
    return true;
}

// Destroys an inner part of a pooled copy, hooks included, but frees nothing, so that park can
// restore the template's shape without allocating.
void Runtime::retire_object(GameObject& o) {
    park_pooled_descendants(o);
    TreeBuffer buffer(*this);
    std::vector<GameObject*>& tree = buffer.tree;
    collect_tree(o, tree);
    destroy_hooks(tree);
    // It stays in the object list and keeps its parent pointer (so it is
    // no root), out of its parent's children until the copy is parked.
    if (o.parent_) {
        auto& sib = o.parent_->children_;
        const auto it = std::find(sib.begin(), sib.end(), &o);
        if (it != sib.end()) {
            // The position must be noted before the erase; park inserts the part there again.
            o.pooled_->retired_objects.push_back({&o, o.parent_, static_cast<std::size_t>(it - sib.begin())});
            sib.erase(it);
        }
    }
    lists_dirty_ = true;
}

// Gives back a component taken off when the copy was last parked, or null if none has this exact
// type. It joins the object but no tick list, and no hook runs here.
Component* Runtime::reuse_spare(GameObject& o, const ComponentType& type) {
    PooledCopy* p = o.pooled_;
    if (!p) return nullptr;
    for (auto it = p->spares.begin(); it != p->spares.end(); ++it) {
        if ((*it)->type_ != &type) continue;
        std::unique_ptr<Component> c = std::move(*it);
        p->spares.erase(it);
        // Fresh values: the type's own, as a new component would have.
        const Component* fresh = nullptr;
        for (const auto& [t, d] : defaults_)
            if (t == &type) fresh = d.get();
        // One untouched instance per type is made on first need and kept as the source of fresh
        // values for later reuses.
        if (!fresh) {
            defaults_.emplace_back(&type, type.create());
            fresh = defaults_.back().second.get();
        }
        for (const FieldInfo& f : type.fields) f.copy(f.address(const_cast<Component&>(*fresh)), f.address(*c));
        // Parking marked this component as destroyed, so its life is renewed before it is handed
        // out again.
        c->renew_life_token();
        c->object_ = &o;
        c->enabled_ = true;
        c->created_ = c->started_ = c->start_pending_ = false;
        c->active_enabled_ = c->ticking_ = c->destroying_ = false;
        Component* out = c.get();
        o.components_.push_back(std::move(c));
        return out;
    }
    return nullptr;
}

// Does clone_tree's work on existing memory: same values, same pairs in the map, no new objects.
// The copy must have the template's shape, which park has checked for copies that were live and
// cloning gives to reserved ones.
void Runtime::reset_to_template(const GameObject& source, GameObject& copy) {
    copy.renew_life_token();
    copy.destroying_ = false;
    copy.is_template_ = false;
    copy.survives_loads_ = false;
    copy.active_in_hierarchy_ = false;
    copy.name_ = source.name_;
    copy.tag_ = source.tag_;
    copy.layer_ = source.layer_;
    copy.active_self_ = source.active_self_;
    copy.local_position_ = source.local_position_;
    copy.local_rotation_ = source.local_rotation_;
    copy.local_scale_ = source.local_scale_;
    copy.world_.stamp = 0;
    copy.touch_transform();
    pool_map_.emplace_back(&source, &copy);
    for (std::size_t i = 0; i < source.components_.size(); ++i) {
        const Component& sc = *source.components_[i];
        Component& c = *copy.components_[i];
        c.renew_life_token();
        c.enabled_ = sc.enabled_;
        c.created_ = c.started_ = c.start_pending_ = false;
        c.active_enabled_ = c.ticking_ = c.destroying_ = false;
        for (const FieldInfo& f : sc.type_->fields) f.copy(f.address(const_cast<Component&>(sc)), f.address(c));
        pool_map_.emplace_back(&sc, &c);
    }
    for (std::size_t i = 0; i < source.children_.size(); ++i)
        reset_to_template(*source.children_[i], *copy.children_[i]);
}

// Follows the path of a new copy: into objects_, reset, remap, place, attach, activate. Callers
// must have checked that the copy is parked and its template alive.
GameObject* Runtime::revive(PooledCopy& p, vec3 position, quat rotation, GameObject* parent) {
    GameObject& root = *p.root;
    for (auto& k : p.kept) {
        // Old slots were given up at parking, so parts get new ones at the end of the list.
        k->slot_ = objects_.size();
        objects_.push_back(std::move(k));
        ++live_objects_;
    }
    p.kept.clear();
    // Cleared before hooks run, so one that instantiates the same template cannot be given this
    // copy again.
    p.parked = false;
    p.never_live = false;
    pool_map_.clear();
    reset_to_template(*p.source, root);
    for (const auto& [from, to] : pool_map_)
        if (auto* c = dynamic_cast<Component*>(to))
            for (const FieldInfo& f : c->type_->fields) remap_value(f, f.address(*c), pool_map_);
    root.set_local_position(position);
    root.set_local_rotation(rotation);
    if (parent) root.set_parent(parent, true);
    for (const auto& [from, to] : pool_map_)
        if (auto* c = dynamic_cast<Component*>(to)) attach(*c);
    // Last, once pool_map_ is no longer needed: a hook run here may revive another copy, which
    // clears and refills that shared map.
    refresh_active(root);
    return &root;
}

// Makes a pooled copy plain again. What the record kept aside goes to the graveyard, while the
// live tree stays with its caller.
void Runtime::release_pooled(GameObject& root) {
    PooledCopy* p = root.pooled_;
    if (!p) return;
    // Parts it kept were destroyed already: freed without hooks.
    for (auto& r : p->retired_components) graveyard_.push_back(std::move(r.component));
    for (auto& r : p->retired_objects) {
        TreeBuffer buffer(*this);
        collect_tree(*r.object, buffer.tree);
        // Retired parts stayed in objects_, so they are taken out by slot just as in destroy_now.
        for (GameObject* t : buffer.tree) {
            auto& slot = objects_[t->slot_];
            if (slot.get() == t) {
                graveyard_.push_back(std::move(slot));
                --live_objects_;
            }
        }
    }
    for (auto& c : p->spares) graveyard_.push_back(std::move(c));
    {
        TreeBuffer buffer(*this);
        collect_tree(root, buffer.tree);
        for (GameObject* t : buffer.tree)
            if (t->pooled_ == p) t->pooled_ = nullptr;
    }
    // A part moved out of the copy still names the record: no more.
    for (const auto& o : objects_)
        if (o && o->pooled_ == p) o->pooled_ = nullptr;
    // Deletes the record, so it must follow the loops that compare against it.
    std::erase_if(pooled_, [&](const auto& q) { return q.get() == p; });
    lists_dirty_ = true;
}

// Ends all pooling at a scene change, after the old scene's roots have been destroyed. No hooks
// run here: parked copies had theirs when they were parked, and reserved ones were never live.
void Runtime::clear_pools() {
    for (auto& p : pooled_) {
        if (p->parked) {
            for (auto& k : p->kept) graveyard_.push_back(std::move(k));
            for (auto& c : p->spares) graveyard_.push_back(std::move(c));
            continue;
        }
        // In use and kept through the load: a plain copy from now on.
        GameObject* root = p->root;
        p->root = nullptr;
        for (auto& r : p->retired_components) graveyard_.push_back(std::move(r.component));
        for (auto& c : p->spares) graveyard_.push_back(std::move(c));
        TreeBuffer buffer(*this);
        collect_tree(*root, buffer.tree);
        for (GameObject* t : buffer.tree) t->pooled_ = nullptr;
        for (auto& r : p->retired_objects) {
            buffer.tree.clear();
            collect_tree(*r.object, buffer.tree);
            for (GameObject* t : buffer.tree) {
                auto& slot = objects_[t->slot_];
                if (slot.get() == t) {
                    graveyard_.push_back(std::move(slot));
                    --live_objects_;
                }
            }
        }
    }
    // Catches parts that were moved out of their copy's tree. It must precede the clear, which
    // deletes the records they point to.
    for (const auto& o : objects_)
        if (o) o->pooled_ = nullptr;
    pooled_.clear();
    lists_dirty_ = true;
}

} // namespace engine
