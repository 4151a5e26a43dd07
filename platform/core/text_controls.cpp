/*
 * Finds and escapes characters that act on how text is displayed, working on UTF-8 by code point.
 * Both the search and the escaping step through the string with one strict decoder, whose length
 * of 0 marks a byte that starts no valid sequence. They share one test for hidden characters, so
 * they agree on what counts, except that escaping can let tabs through.
 */
#include "platform/core/text_controls.h"

#include <fmt/format.h>

namespace engine {

namespace {

// Decodes one UTF-8 sequence at `text[i]`: its code point and length, or
// length 0 for invalid UTF-8 (overlong, surrogate, cut short, stray byte).
struct Decoded {
    char32_t c = 0;
    std::size_t length = 0;
};

Decoded decode(std::string_view text, std::size_t i) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) return {b0, 1};
    std::size_t n = 0;
    char32_t c = 0;
    // Lead bytes c0 and c1 could only spell values below 0x80, so starting at c2 rules out
    // overlong two-byte forms here.
    if (b0 >= 0xc2 && b0 <= 0xdf) {
        n = 2;
        c = b0 & 0x1f;
    } else if (b0 >= 0xe0 && b0 <= 0xef) {
        n = 3;
        c = b0 & 0x0f;
    } else if (b0 >= 0xf0 && b0 <= 0xf4) {
        n = 4;
        c = b0 & 0x07;
    } else {
        return {};
    }
    if (i + n > text.size()) return {};
    for (std::size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xc0) != 0x80) return {};
        // Each continuation byte adds six bits: e2 80 ae goes 0x2, 0x80, 0x202e, a bidi override.
        c = (c << 6) | (b & 0x3f);
    }
    const bool overlong = (n == 3 && c < 0x800) || (n == 4 && c < 0x10000);
    if (overlong || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) return {};
    return {c, n};
}

} // namespace

bool is_hidden_control(char32_t c) {
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) // C0, DEL, C1
           || c == 0x2028 || c == 0x2029         // line and paragraph separators
           || c == 0x061c || c == 0x200e || c == 0x200f // bidi marks
           || (c >= 0x202a && c <= 0x202e)              // embeddings and overrides
           || (c >= 0x2066 && c <= 0x2069);             // isolates
}

std::size_t find_hidden_control(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const Decoded d = decode(text, i);
        if (d.length == 0 || is_hidden_control(d.c)) return i;
        i += d.length;
    }
    return std::string_view::npos;
}

std::string show_hidden_controls(std::string_view text, bool keep_tabs) {
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size();) {
        const Decoded d = decode(text, i);
        if (d.length == 0) {
            out += fmt::format("\\x{:02x}", static_cast<unsigned char>(text[i]));
            // Skips one byte only, so valid text right after a broken sequence survives: e2
            // followed by 'A' gives \xe2A.
            ++i;
            continue;
        }
        if (!is_hidden_control(d.c) || (keep_tabs && d.c == '\t')) {
            out.append(text.substr(i, d.length));
        } else if (d.c < 0x80) {
            out += fmt::format("\\x{:02x}", static_cast<unsigned>(d.c));
        } else {
            out += fmt::format("\\u{{{:04x}}}", static_cast<unsigned>(d.c));
        }
        i += d.length;
    }
    return out;
}

} // namespace engine
