#pragma once
// Bindings: calls of public operations set in scene data, such as a button's
// click list: target component, operation, its arguments.
#include <string>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/math.h"

namespace engine {

class Component;
struct OperationInfo;

// One argument of an operation: `number`, `vector` or `flag`, as the
// operation's parameter kind says.
struct OperationArg {
    float number = 0.f;
    vec3 vector{0.f};
    bool flag = false;
};

struct Binding {
    Ref<Component> target;
    const OperationInfo* operation = nullptr;
    // One per parameter of the operation, in order.
    std::vector<OperationArg> arguments;
    // As written in the file, for messages when the target is gone.
    std::string target_path;
};

class Bindings {
public:
    // Calls each binding in order; a gone target is skipped with a log line,
    // an error in one call is logged and the rest still run. A chain of calls
    // that comes back to this list while it runs (a button whose click
    // clicks itself, A clicks B clicks A) is cut there with one log line.
    // `owner` (the button, say) names the list in those lines.
    void invoke(const Component* owner = nullptr) const;
    void add(Binding b) { items_.push_back(std::move(b)); }
    void clear() { items_.clear(); }
    bool empty() const { return items_.empty(); }
    std::vector<Binding>& items() { return items_; }
    const std::vector<Binding>& items() const { return items_; }

private:
    std::vector<Binding> items_;
    mutable bool running_ = false;
};

} // namespace engine
