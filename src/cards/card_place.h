// Where the reading stands, told to the user: the pointer lines that follow
// input messages on standard error, and the warnings of standard error alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cards/card_layouts.h"
#include "run/run.h"

namespace pngen {

/// Starts a card of `layout` (nullptr: a card without a name); a part
/// layout starts a further line of the current card.
void begin_card(Run& run, const CardLayout* layout);
/// Keeps the text of the card's key while it still stands in the current line.
void keep_key(Run& run);
/// Keeps the current line of the card, which a further line replaces now.
void leave_line(Run& run);
/// The cards are numbered anew from here: a section of the deck begins.
void start_section(Run& run);
/// The group the following cards belong to (0 and nullptr: none).
void set_group(Run& run, std::int32_t group, const char* name);

/// What the current card is: "node card 11 (node 10)", "material card 2 of
/// group 3 (3-D Truss), second line".
std::string card_words(const Run& run);
/// The name of value `k` (from 0) of the current line's layout, empty when it has none.
std::string value_words(const Run& run, std::size_t k);

/// The same as card_words, with `part` as the line of the card (nullptr: its first).
std::string card_words_as(const Run& run, const CardLayout* part);
/// Writes "pngen: line L, <card><rest>" and a line end to standard error.
void point(Run& run, const std::string& rest);
/// Points at value `k` of the current card: its free-field value, its
/// column-bound field or its free-format entry, with the text found there;
/// `tail` follows it.
void point_value(Run& run, std::size_t k, const std::string& tail = {});
/// Points at the value called `name` on the current card (the card alone
/// when it has none of that name).
void point_named(Run& run, const char* name, const std::string& tail = {});
/// The current line of the card, kept to point at it after later cards.
CardPlace::Line keep_line(const Run& run);
/// Points at value `k` of the card `kept` of layout `layout` (of the current
/// group), read earlier; `tail` follows.
void point_kept(Run& run, const CardPlace::Line& kept, const CardLayout& layout, std::size_t k,
                const std::string& tail = {});
/// Points at the columns `first` to `last` of the last column-bound card.
void point_columns(Run& run, std::size_t first, std::size_t last, const std::string& names);

/// Text in double quotes, with control characters shown as \xNN.
std::string quoted(const std::string& text);

/// The entries of a free-format card: the words between commas and blanks,
/// and an empty entry where two commas hold nothing between them.
std::vector<std::string> free_entries(const char* text);
/// Where they stand: the offsets of each entry's first character and of the
/// one after it (an empty entry at the comma that ends it).
std::vector<std::pair<std::size_t, std::size_t>> free_entry_spans(const char* text);

/// One field of a column-bound format.
struct FormatField {
  std::size_t first = 1;  ///< its first column, from 1
  std::size_t width = 1;
  char letter = ' ';  ///< its descriptor: I i F f A a, or a letter of columns passed over
  long value = -1;    ///< the value it gives, from 0; -1 for columns passed over
};
/// The fields of a column-bound format, in column order.
std::vector<FormatField> format_fields(const char* format);
/// The columns (from 1) of value `k` of a format; false when it has fewer values.
bool value_columns(const char* format, std::size_t k, std::size_t& first, std::size_t& width);

/// Notes in the run's trace, when it keeps one, the line just read, which
/// began at byte `offset` of the deck.
void trace_line(Run& run, std::uint64_t offset);

/// The kinds of the warnings of standard error alone; each is shown a few
/// times a run, then left out.
enum QuietWarning { kFieldText, kShiftedColumn, kFreeEntry, kTab, kTakenFrom, kUnread, kDecimalComma, kQuietKinds };
/// Writes "pngen: warning: <text>" unless the kind has been shown often, and
/// opens its finding: the caller's pointer completes it (and stays off
/// standard error when the warning did).
/// @return : true when it was written.
bool quiet_warning(Run& run, QuietWarning kind, const std::string& text);

/// The advice after a count that a SHORT file cannot hold.
void short_limit_hint(Run& run, const char* what, long limit);

}  // namespace pngen
