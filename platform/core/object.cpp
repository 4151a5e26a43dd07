#include "platform/core/object.h"

#include <cstdlib>
#include <mutex>
#include <new>

namespace engine::token_pool {

namespace {
// Every block has the one size a token's shared state takes; another size
// (none today) goes to the heap as usual.
struct Free {
    Free* next;
};
std::mutex lock;
Free* head = nullptr;
std::size_t block_size = 0;
} // namespace

void* take(std::size_t bytes) {
    {
        std::lock_guard<std::mutex> g(lock);
        if (block_size == 0) block_size = bytes;
        if (bytes == block_size && head) {
            Free* f = head;
            head = f->next;
            return f;
        }
    }
    return ::operator new(bytes < sizeof(Free) ? sizeof(Free) : bytes);
}

void give_back(void* block, std::size_t bytes) noexcept {
    std::lock_guard<std::mutex> g(lock);
    if (bytes != block_size || bytes < sizeof(Free)) {
        ::operator delete(block);
        return;
    }
    auto* f = static_cast<Free*>(block);
    f->next = head;
    head = f;
}

} // namespace engine::token_pool
