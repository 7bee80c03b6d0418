// The messages of bad input: the reader's warnings and errors with their
// pointers, the input errors of a deck's content, values too wide for their
// fields, and lines left after the last card.
#include "cards/card_readers.h"

#include "cards/card_place.h"
#include "cards/reader_parts.h"
#include "cards/slips.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace pngen {

// The kind number serves twice: it picks the text, and its bits mark the warning as given in
// run.warned. Kinds 1 and 2 are separate bits, so one does not silence the other. A repeated
// warning still opens its finding, marked as not shown, so that the pointer the caller writes next
// has one to belong to.
void for_war(Run& run, std::int16_t errnum) {
  auto bits = static_cast<std::uint16_t>(errnum);
  const char* text = errnum == 1 ? "Premature End Of Line" : errnum == 2 ? "Float Run-together" : "Unknown warning";
  const bool shown = (bits & run.warned) == 0;
  if (shown) say(run, "\a** Warning, input line #%ld: %s\n", static_cast<long>(run.inpln), text);
  run.warned |= bits;
  // Its pointer, which follows, is shown with the console's warning only.
  open_finding(run, Severity::warning, "reader-warning", text, !shown);
}

namespace {

/// The pointer after input error 1: the card, or the value, that the deck
/// ended before.
void point_at_end(Run& run) {
  // No line has been read, so there is neither a last line to stand after nor a count to blame.
  if (run.inpln == 0) {
    pointer_line(run, 0, 0, 0, "the deck is empty");
    return;
  }
  std::string where = "after line " + std::to_string(run.inpln) + ", " + card_words(run);
  // While a reader seeks a value, place.value is that value's index from 0, so index 1 is told as
  // "value 2".
  if (run.place.seeking) {
    const std::string name = value_words(run, run.place.value);
    where += ", value " + std::to_string(run.place.value + 1) + (name.empty() ? "" : " (" + name + ")") +
             ": the deck ends before this value";
  } else {
    where += ": the deck ends before this card";
  }
  // The count that asked for the card, where it is plain which one did.
  const CardLayout* l = run.place.layout;
  // The general reason stands unless the layout tells which count asked for the card; then the
  // reason names that count and its value.
  std::string why = " (a card is missing, or a count on an earlier card is too large)";
  // Layouts are compared by address: a copy of a layout with the same content would not match
  // here.
  if (l == &kNodeCard || l == &kNodeSlaves || l == &kNodeAhead) {
    why = " (a node card is missing, or NUMNP on line 2, " + std::to_string(run.mhdr.l.nnodes) + ", is too large)";
  } else if (l && run.place.group > 0 && std::strncmp(l->card, "element card", 12) == 0) {
    // The 12 characters are the whole of "element card", so longer names that begin with it match
    // too. The group must be set, because the message quotes its control card.
    why = " (an element card is missing, or npar[1] of the group's control card on line " +
          std::to_string(run.place.group_line) + ", " + std::to_string(run.ghdr.l.nele) + ", is too large)";
  } else if (l == &kControlCard || l == &kControlFree) {
    why = " (a group is missing, or NELTYP on line 2, " + std::to_string(run.mhdr.l.ngroups) + ", is too large)";
  } else if ((l == &kMultiplierCard || l == &kReferenceCard || l == &kModalCard) && run.mhdr.l.ndyn == 0) {
    // The ndyn test holds for all three layouts; with ndyn other than 0 they keep the general
    // reason.
    why = " (a card is missing, or LL on line 2, " + std::to_string(run.mhdr.l.ll) + ", is too large)";
  }
  pointer_line(run, run.inpln, 0, 0, where + why);
}

}  // namespace

void for_err(Run& run, std::int16_t errnum) {
  static constexpr const char* texts[] = {"",
                                          "Premature End Of File",
                                          "Non-short value",
                                          "Non-long value",
                                          "Non-float value",
                                          "Non-double value",
                                          "Non-unsigned short value"};
  // The bound 6 is the last index of the table above; a new text needs both changed.
  const char* text = errnum >= 0 && errnum <= 6 ? texts[errnum] : "Unknown error";
  say(run, " ### Input error at line #%ld: %s\n     Use \"free format\" input if possible\n",
      static_cast<long>(run.inpln), text);
  open_finding(run, Severity::error, "input-error", text);
  // Errors 3 and 4 point one value before place.value, so the reader must have counted the bad
  // value before it calls. At the end of the deck place.value is still the value sought.
  if (errnum == 1)
    point_at_end(run);
  else if (errnum == 3 || errnum == 4)
    point_value(run, run.place.value - 1, errnum == 3 ? ": not a whole number" : ": not a number");
  abort_run(run);
}

namespace {

// A negative `value` means that no single value is at fault, and the pointer names the card alone.
// Text beyond 255 characters is cut.
[[noreturn]] void input_error_v(Run& run, long value, const char* fmt, va_list ap) {
  char text[256];
  std::vsnprintf(text, sizeof text, fmt, ap);
  say(run, " ### Input error at line #%ld: %s\n", static_cast<long>(run.inpln), text);
  open_finding(run, Severity::error, "input-error", text);
  if (value >= 0)
    point_value(run, static_cast<std::size_t>(value));
  else
    point(run, "");
  abort_run(run);
}

}  // namespace

void input_error(Run& run, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  input_error_v(run, -1, fmt, ap);
}

void input_error_at(Run& run, std::size_t value, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  input_error_v(run, static_cast<long>(value), fmt, ap);
}

// This reads the rest of the deck, so it must come after the last card has been read. A deck with
// only blank lines left gives no warning.
void check_unread_lines(Run& run) {
  char line[kCardBytes];
  std::int32_t first = 0, count = 0;
  std::string text;
  // A few thousand lines tell enough; a deck that goes on longer is said to.
  constexpr std::int32_t kLook = 4096;
  bool more = false;
  for (std::int32_t n = 1;; ++n) {
    bool end = false;
    const std::size_t got = run.fpin->gets(line, sizeof line, end);
    // A last line without a line end still has characters, so it is looked at before the loop
    // ends.
    if (got == 0 && end) break;
    if (n > kLook) {
      more = true;
      break;
    }
    std::size_t len = std::strlen(line);
    while (len > 0 && (line[len - 1] == '\n' || is_blank(line[len - 1]))) --len;
    bool blank = true;
    for (std::size_t i = 0; i < len; ++i) blank &= is_blank(line[i]);
    if (blank) continue;
    if (count++ == 0) {
      first = run.inpln + n;
      text.assign(line, len);
    }
  }
  if (count == 0) return;
  quiet_warning(run, kUnread,
                "the deck goes on after its last card: line " + std::to_string(first) +
                    (count > 1 || more ? " and " + std::string(more ? "more" : std::to_string(count - 1) + " more") +
                                             (more || count > 2 ? " lines are" : " line are")
                                       : " is") +
                    " not read");
  pointer_line(run, first, 0, 0, "line " + std::to_string(first) + ", not read: " + quoted(text));
  consider_slips(run);
}

void value_too_wide(Run& run, std::size_t k, std::int64_t v, int bits) {
  std::string name = short_name(value_words(run, k));
  if (name.empty()) name = "value " + std::to_string(k + 1);
  // The text counts values from 1 but the pointer takes `k` from 0: an unnamed `k` of 2 is told as
  // "value 3".
  input_error_at(run, k, "%s = %lld does not fit its %d-bit field", name.c_str(), static_cast<long long>(v), bits);
}

// `m` must hold a misfit, as check_short_fit makes sure before it calls. m.high is 32767 or 65535,
// depending on whether the SHORT field is signed.
void short_misfit_stop(Run& run, const ShortMisfit& m) {
  say(run, "\nValue %lld of %s inconsistent with short file format\n\n", static_cast<long long>(m.value),
      m.name.c_str());
  note(run, "short-limit", 0, 0, 0,
       "a SHORT model file keeps " + m.name + " in 16 bits, from -32768 to " + std::to_string(m.high) +
           "; /l writes the LONG variant, which holds more");
  open_finding(run, Severity::error, "short-limit",
               "Value " + std::to_string(m.value) + " of " + m.name + " inconsistent with short file format");
  // The value is found by name, with an array's index from 1 as find_misfit builds it: element 2
  // of "n" is sought as "n3".
  point_named(run, m.name.c_str());
  abort_run(run);
}

}  // namespace pngen
