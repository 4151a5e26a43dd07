#pragma once
// SceneResourceCache: the drawing backend's copies of assets (meshes and
// textures on the GPU), by asset, kept per scene. Each use marks the entry
// with the scene it was used in; once a new scene has drawn its first
// frames, begin_frame() frees every entry the new scene has not used, so a
// scene change gives back what the scene before needed and this one does not
// (an asset that comes back later in the scene is simply made again). No GL
// here: the backend makes and frees the GPU side through the two functions
// it gives, and tests count them.
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>

namespace engine {

template <class Asset, class Gpu>
class SceneResourceCache {
public:
    using Make = std::function<Gpu(const Asset&)>;
    using Free = std::function<void(Gpu&)>;

    // Frames a new scene draws before what it has not used goes: a scene
    // shows some things a moment after its first frame (a level's enemies,
    // the menu's panels sliding in).
    static constexpr int settle_frames = 30;

    SceneResourceCache(Make make, Free free) : make_(std::move(make)), free_(std::move(free)) {}
    ~SceneResourceCache() { clear(); }
    SceneResourceCache(const SceneResourceCache&) = delete;
    SceneResourceCache& operator=(const SceneResourceCache&) = delete;

    // The GPU copy of `asset`, made on first use; the cache holds the asset
    // so the key stays valid.
    Gpu& get(const std::shared_ptr<const Asset>& asset) {
        auto it = entries_.find(asset.get());
        if (it == entries_.end()) it = entries_.emplace(asset.get(), Entry{asset, make_(*asset), scene_}).first;
        it->second.scene = scene_;
        return it->second.gpu;
    }

    // Called at the start of every drawn frame, before any get(), with the
    // engine's scene-load counter. Returns how many entries it freed.
    std::size_t begin_frame(std::uint64_t scene) {
        if (scene != scene_) {
            scene_ = scene;
            frames_in_scene_ = 0;
            swept_ = false;
        }
        if (swept_ || frames_in_scene_++ < settle_frames) return 0;
        swept_ = true;
        std::size_t freed = 0;
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (it->second.scene != scene_) {
                free_(it->second.gpu);
                it = entries_.erase(it);
                ++freed;
            } else {
                ++it;
            }
        }
        return freed;
    }

    std::size_t size() const { return entries_.size(); }

    void clear() {
        for (auto& [k, e] : entries_) free_(e.gpu);
        entries_.clear();
    }

private:
    struct Entry {
        std::shared_ptr<const Asset> asset;
        Gpu gpu;
        std::uint64_t scene;
    };
    Make make_;
    Free free_;
    std::unordered_map<const Asset*, Entry> entries_;
    std::uint64_t scene_ = 0;
    int frames_in_scene_ = 0;
    bool swept_ = false;
};

} // namespace engine
