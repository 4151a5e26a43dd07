/*
 * Serves assets from a per-object cache keyed by kind and name, falling back to loaders held in
 * one table shared by all Assets objects.
 */
#include "platform/core/assets.h"

namespace engine {

namespace {
std::map<std::string, Assets::Loader>& loaders() {
    // Built on first use, so registration works even during static initialisation.
    static std::map<std::string, Assets::Loader> m;
    return m;
}
} // namespace

void Assets::register_kind(const std::string& kind, Loader loader) { loaders()[kind] = std::move(loader); }

std::shared_ptr<const void> Assets::load(const std::string& kind, const std::string& name, std::string& error) {
    const auto key = std::make_pair(kind, name);
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    auto l = loaders().find(kind);
    if (l == loaders().end()) {
        error = "no loader for assets of kind '" + kind + "'";
        return nullptr;
    }
    auto data = l->second(root_, name, error);
    // Failures are not cached: the next request runs the loader again.
    if (data) cache_.emplace(key, data);
    return data;
}

} // namespace engine
