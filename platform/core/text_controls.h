#pragma once
// Characters that change how text is shown or split rather than being seen:
// C0 and C1 controls, DEL, the line and paragraph separators, and the bidi
// marks, embeddings, overrides and isolates. Text from data (an address, a
// scene's string, a file name) that holds one can forge a log line, move a
// terminal's cursor or show itself reversed; invalid UTF-8 can be taken for
// any of them by a reader that guesses.
#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// True for a code point listed above (tab included: callers that allow it say so).
bool is_hidden_control(char32_t c);

// The first such character in `text` (or the first byte of invalid UTF-8),
// as the byte offset; npos when there is none.
std::size_t find_hidden_control(std::string_view text);

// `text` with each such character shown as \xHH (a control byte or an
// invalid one) or \u{HHHH} (a longer one); tabs are kept when `keep_tabs`.
std::string show_hidden_controls(std::string_view text, bool keep_tabs = true);

} // namespace engine
