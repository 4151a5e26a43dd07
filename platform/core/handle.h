#pragma once
// Ref<T>: a handle to a scene object or component that knows when its target
// is gone. A handle to nothing or to a destroyed target equals nullptr;
// dereferencing it throws MissingReference, which the engine catches at the
// callback boundary (one log line, that callback stops, the game goes on).
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "platform/core/object.h"

namespace engine {

class MissingReference : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Readable type name for messages (demangled, namespace stripped).
std::string readable_type_name(const char* mangled);

[[noreturn]] void throw_missing_reference(const char* mangled_type, bool was_set);

// The target's own pointer is kept beside its life token, so reading a
// handle needs no cast: a Ref<T> works where T is only forward-declared
// (only making one from a T* needs the whole type).
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : token_(target ? target->life_token() : nullptr), target_(target) {}
    Ref(T& target) : token_(target.life_token()), target_(&target) {}
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other) : token_(other.token()), target_(other.target_unchecked()) {}

    // The target, or nullptr when unset or destroyed.
    T* get() const { return token_ && token_->target ? target_ : nullptr; }
    T* operator->() const { return &checked(); }
    T& operator*() const { return checked(); }
    T& checked() const {
        T* p = get();
        if (!p) throw_missing_reference(typeid(T).name(), token_ != nullptr);
        return *p;
    }
    explicit operator bool() const { return get() != nullptr; }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }
    template <class U>
    friend bool operator==(const Ref& a, const Ref<U>& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

    void reset() {
        token_.reset();
        target_ = nullptr;
    }
    const std::shared_ptr<LifeToken>& token() const { return token_; }
    // The pointer it was made with, destroyed or not: for conversions only.
    T* target_unchecked() const { return target_; }

private:
    std::shared_ptr<LifeToken> token_;
    T* target_ = nullptr;
};

// Downcast a handle; null when the target is not a U.
template <class U, class T>
Ref<U> ref_cast(const Ref<T>& r) {
    return Ref<U>(dynamic_cast<U*>(r.get()));
}

} // namespace engine
