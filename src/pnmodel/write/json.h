// Text for JSON output, shared by dump, lint and the viewer page.
#pragma once

#include <string>
#include <string_view>

namespace pngen::inspect {

/// `s` as a JSON string. Quotes, backslashes, control characters and bytes
/// above 0x7e are escaped; a byte above 0x7e stands for the character of its
/// code, as the titles of old decks are not UTF-8. With `in_html`, '<', '>'
/// and '&' are escaped too, so that no "</script" can end the element the
/// JSON sits in.
std::string json_string(std::string_view s, bool in_html = false);

}  // namespace pngen::inspect
