#pragma once
// Assets by name: clips, textures, meshes and the like, loaded once and
// shared. Each kind registers a loader; AssetRef<A> is the field type that
// scene files fill with an asset name.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace engine {

// A loaded asset of type A. A declares `static constexpr const char* asset_kind`.
template <class A>
struct AssetRef {
    std::string name;
    std::shared_ptr<const A> asset;

    const A* get() const { return asset.get(); }
    const A* operator->() const { return asset.get(); }
    explicit operator bool() const { return asset != nullptr; }
};

class Assets {
public:
    // Loads `name` of a kind from the assets root; on failure returns null and
    // fills `error`. The loader decides where under the root the kind lives.
    using Loader = std::function<std::shared_ptr<const void>(const std::filesystem::path& root,
                                                             const std::string& name, std::string& error)>;

    static void register_kind(const std::string& kind, Loader loader);

    explicit Assets(std::filesystem::path root) : root_(std::move(root)) {}
    const std::filesystem::path& root() const { return root_; }

    std::shared_ptr<const void> load(const std::string& kind, const std::string& name, std::string& error);

    template <class A>
    AssetRef<A> get(const std::string& name, std::string& error) {
        return {name, std::static_pointer_cast<const A>(load(A::asset_kind, name, error))};
    }

private:
    std::filesystem::path root_;
    std::map<std::pair<std::string, std::string>, std::shared_ptr<const void>> cache_;
};

} // namespace engine
