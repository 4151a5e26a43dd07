#pragma once
// Base of everything a handle can point at (scene objects and components).
// A shared life token outlives the object; destroying the object clears the
// token, so every handle sees the target as gone instead of dangling.
#include <memory>

namespace engine {

class Object;

struct LifeToken {
    Object* target = nullptr;
};

class Object {
public:
    Object() : token_(std::make_shared<LifeToken>(LifeToken{this})) {}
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

private:
    std::shared_ptr<LifeToken> token_;
};

} // namespace engine
