// What Emscripten 3.1.6's C++ library lacks of C++20, forced into every
// file of the browser build: std::bit_cast, and std::from_chars for floating
// point (a call picks a deleted overload): the two overloads the game uses, with from_chars's rules on top of
// strtod (the page's C library has only the "C" locale, so the decimal
// point is always '.'): no leading space or '+', no hex, nothing changed
// on a failure, out of range reported as such.
#pragma once
#ifdef __cplusplus
#include <cerrno>
#include <charconv>
#include <cstring>
#include <type_traits>
#include <cstdlib>
#include <string>
#include <system_error>

namespace std {

#ifndef __cpp_lib_bit_cast
template <class To, class From>
    requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>)
To bit_cast(const From& from) noexcept {
    To to;
    std::memcpy(&to, &from, sizeof(To));
    return to;
}
#endif

namespace fps_compat {
template <class T, class Parse>
from_chars_result parse_float(const char* first, const char* last, T& value, Parse parse) {
    const char* p = first;
    if (p != last && *p == '-') ++p;
    if (p == last || *p == ' ' || *p == '+' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
        return {first, errc::invalid_argument};
    // "0x1p3" reads as 0 followed by the rest, as from_chars does.
    std::string text(first, last);
    if (p + 1 < last && *p == '0' && (p[1] == 'x' || p[1] == 'X')) text.resize(static_cast<size_t>(p - first) + 1);
    char* end = nullptr;
    errno = 0;
    const T v = parse(text.c_str(), &end);
    if (end == text.c_str()) return {first, errc::invalid_argument};
    const char* stop = first + (end - text.c_str());
    if (errno == ERANGE) return {stop, errc::result_out_of_range};
    value = v;
    return {stop, errc{}};
}
} // namespace fps_compat

inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format = chars_format::general) {
    return fps_compat::parse_float(first, last, value, [](const char* s, char** e) { return std::strtof(s, e); });
}
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
    return fps_compat::parse_float(first, last, value, [](const char* s, char** e) { return std::strtod(s, e); });
}

} // namespace std
#endif
