/*
 * Forwards a component's service calls through its owning object to the runtime, so a component
 * stores no service pointers of its own. The object and type pointers start null and are
 * dereferenced unchecked, so the accessors must not be called from a component's constructor.
 * Enabling and starting sequences add guards before handing over to the runtime or its scheduler.
 */
#include "platform/core/component.h"

#include <fmt/format.h>

#include "platform/core/runtime.h"
#include "platform/core/registry.h"

namespace engine {

Engine& Component::engine() const { return object_->engine(); }
Runtime& Component::runtime() const { return object_->runtime(); }
const std::string& Component::type_name() const { return type_->name; }

void Component::set_enabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // On a template only the flag changes; the runtime is not told.
    if (!object_->is_template()) runtime().update_enabled(*this);
}

SequenceHandle Component::start_sequence(Sequence sequence) {
    // A component on its way out (its on_disabled / on_destroyed) must not
    // leave a sequence behind that outlives it.
    if (destroying_) {
        log().warning(fmt::format("{} on '{}': cannot start a sequence on a destroyed component", type_name(),
                                  object_->path()));
        return {};
    }
    // Tests the object alone: a disabled component on an active object passes.
    if (!object_->active_in_hierarchy()) {
        log().warning(fmt::format("{} on '{}': cannot start a sequence on an inactive object", type_name(),
                                  object_->path()));
        return {};
    }
    Runtime& e = runtime();
    return e.scheduler().start(*this, std::move(sequence), e.time().game_time(), e.time().frame_count());
}

void Component::stop_all_sequences() { runtime().scheduler().stop_owner(*this); }

Time& Component::time() const { return runtime().time(); }
Input& Component::input() const { return runtime().input(); }
// The returned value holds references, so it must not outlive this component.
Component::SourcedLog Component::log() const { return {runtime().log(), *this}; }

void Component::SourcedLog::write(LogLevel level, std::string_view line) const {
    log_.write(level, line, c_.type_name(), c_.game_object().path());
}
Random& Component::random() const { return runtime().random(); }
Device& Component::device() const { return runtime().device(); }
PreferenceStore& Component::prefs() const { return runtime().prefs(); }
SceneManager& Component::scenes() const { return runtime().scenes(); }

} // namespace engine
