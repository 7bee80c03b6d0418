// Text from decks, file names and model files on their way to a terminal.
#pragma once

#include <string>
#include <string_view>

namespace pngen {

/// `text` with every control character but the line feed written as \xNN:
/// C0 controls, DEL, the C1 controls (raw or UTF-8 encoded) and any byte
/// that is not part of well-formed UTF-8. A title or a file name then cannot
/// move the cursor, retitle the window or reprogram the terminal; other
/// UTF-8 text stays as it is.
std::string terminal_safe(std::string_view text);

/// False when terminal_safe would change `text`.
bool is_terminal_safe(std::string_view text);

}  // namespace pngen
