#pragma once
// Base of everything a handle can point at (scene objects and components).
// A shared life token outlives the object; destroying the object clears the
// token, so every handle sees the target as gone instead of dangling.
//
// Tokens come from a free list rather than the general heap, so making and
// recycling objects (see Engine::instantiate_pooled) costs no allocation
// once warm.
#include <cstddef>
#include <memory>

namespace engine {

class Object;

struct LifeToken {
    Object* target = nullptr;
};

namespace token_pool {
// Blocks of one size (the token with its shared count), kept for reuse.
void* take(std::size_t bytes);
void give_back(void* block, std::size_t bytes) noexcept;

template <class T>
struct Allocator {
    using value_type = T;
    Allocator() = default;
    template <class U>
    Allocator(const Allocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(take(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { give_back(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const Allocator<U>&) const noexcept { return true; }
};
} // namespace token_pool

class Object {
public:
    Object() : token_(make_token()) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() { token_->target = nullptr; }

    const std::shared_ptr<LifeToken>& life_token() const { return token_; }
    // False once the engine has destroyed the object (its memory may linger
    // until the end of the frame).
    bool alive() const { return token_->target != nullptr; }

protected:
    // Called by the engine when destruction takes effect.
    void mark_destroyed() { token_->target = nullptr; }
    // A destroyed object brought back as a new one (a recycled copy): a fresh
    // token, so handles taken before still see it as gone.
    void renew_life_token() {
        token_->target = nullptr;
        token_ = make_token();
    }

private:
    friend class Engine;
    std::shared_ptr<LifeToken> make_token() {
        return std::allocate_shared<LifeToken>(token_pool::Allocator<LifeToken>{}, LifeToken{this});
    }
    std::shared_ptr<LifeToken> token_;
};

} // namespace engine
