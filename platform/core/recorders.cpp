/*
 * Keeps a bounded ring of text lines and a table of named readers that return such lines. Storing
 * a line drops the oldest when the ring is full, packs the shared buffer when its end is reached,
 * then appends. Spans hold offsets rather than pointers, so they survive a regrown buffer.
 */
#include "platform/core/recorders.h"

#include <algorithm>
#include <map>

namespace engine {

namespace {
// Built on first call, so static initializers in other source files can register readers in
// whatever order they run.
std::map<std::string, RecorderReader>& readers() {
    static std::map<std::string, RecorderReader> m;
    return m;
}
} // namespace

namespace {
// What a line usually takes; the buffer is reserved for cap lines of it.
constexpr std::size_t usual_line_bytes = 64;
} // namespace

void RecordedLines::store(std::string_view line) {
    if (spans_.empty()) {
        spans_.resize(cap_);
        text_.reserve(cap_ * usual_line_bytes);
    }
    // With cap_ 4 and first_ 0, a fifth line moves first_ to 1 and lands in slot (1 + 3) % 4 = 0,
    // the one just freed.
    if (count_ == cap_) { // the oldest goes
        first_ = (first_ + 1) % cap_;
        --count_;
    }
    if (count_ == 0) text_.clear();
    if (text_.size() + line.size() > text_.capacity()) pack(line.size());
    // The offset is the text's end before the append below, so this must come first.
    spans_[(first_ + count_) % cap_] = Span{text_.size(), line.size()};
    ++count_;
    text_.append(line);
}

void RecordedLines::pack(std::size_t needed) {
    const std::size_t from = count_ ? spans_[first_].offset : text_.size();
    const std::size_t kept = text_.size() - from;
    text_.erase(0, from);
    // Offsets shift by the bytes erased in front: 300 becomes 100 when `from` is 200.
    for (std::size_t i = 0; i < count_; ++i) spans_[(first_ + i) % cap_].offset -= from;
    // Packing when less than an eighth is free would pack on every few lines.
    const std::size_t want = kept + needed;
    if (want + text_.capacity() / 8 > text_.capacity()) text_.reserve(std::max(want * 2, text_.capacity() * 2));
}

std::vector<std::string> RecordedLines::lines() const {
    std::vector<std::string> out;
    out.reserve(count_);
    for (std::size_t i = 0; i < count_; ++i) {
        const Span& s = spans_[(first_ + i) % cap_];
        out.emplace_back(text_, s.offset, s.size);
    }
    return out;
}

bool register_recorder(const std::string& name, RecorderReader reader) {
    readers()[name] = std::move(reader);
    return true;
}

// Leaves `lines` untouched when the name is unknown; otherwise replaces its contents.
bool read_recorder(Engine& engine, const std::string& name, std::vector<std::string>& lines) {
    auto it = readers().find(name);
    if (it == readers().end()) return false;
    lines = it->second(engine);
    return true;
}

std::vector<std::string> recorder_names() {
    std::vector<std::string> out;
    for (const auto& [n, _] : readers()) out.push_back(n);
    return out;
}

} // namespace engine
