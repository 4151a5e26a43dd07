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

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : token_(target ? target->life_token() : nullptr) {}
    Ref(T& target) : token_(target.life_token()) {}
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other) : token_(other.token()) {}

    // The target, or nullptr when unset or destroyed.
    T* get() const {
        if (!token_ || !token_->target) return nullptr;
        if constexpr (std::is_same_v<T, Object>) return token_->target;
        else return static_cast<T*>(token_->target);
    }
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

    void reset() { token_.reset(); }
    const std::shared_ptr<LifeToken>& token() const { return token_; }

private:
    std::shared_ptr<LifeToken> token_;
};

// Downcast a handle; null when the target is not a U.
template <class U, class T>
Ref<U> ref_cast(const Ref<T>& r) {
    return Ref<U>(dynamic_cast<U*>(r.get()));
}

} // namespace engine
