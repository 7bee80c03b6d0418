// The state of one conversion, shared by the passes, and the single way out.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "run/deck_stream.h"
#include "run/diagnostics.h"
#include "run/services.h"
#include "run/trace.h"
#include "model/records.h"

namespace pngen {

/// Thrown by quit() to end the run; main turns it into the exit status.
struct RunEnd {
  int status;
};

struct CardLayout;  // cards/card_layouts.h

/// Where the reading of the deck stands: which card of which layout, which
/// value, for the pointers that follow input messages and for --explain.
struct CardPlace {
  const CardLayout* layout = nullptr;  ///< the card being read; nullptr: unnamed
  const CardLayout* part = nullptr;    ///< a further line of that card, or nullptr
  std::int32_t ordinal = 0;            ///< the card's number among the cards of its layout
  std::int32_t first_line = 0;         ///< the line the card began on
  std::int32_t group = 0;              ///< element group being read, from 1; 0 outside the groups
  const char* group_name = nullptr;    ///< printed name of the group's element type
  std::int32_t group_line = 0;         ///< the line of the group's control card
  std::size_t value = 0;               ///< free-field values taken from the card so far
  /// Where each free-field value began in its line; the values from
  /// `line_first` on are on the current line.
  static constexpr std::size_t kValues = 32;
  std::uint16_t value_at[kValues] = {};
  std::size_t line_first = 0;
  /// The text of the value that names the card, when it has been kept (a
  /// free-field card's key is otherwise read from its line).
  char key[24] = {};
  char image[256] = {};          ///< the last card read by the column-bound reader
  const char* format = nullptr;  ///< its format
  bool fixed = false;            ///< the card was read by the column-bound reader
  bool seeking = false;          ///< a free-field reader looks for the next value
  /// An earlier line of the current card: one it ran on from, or the line
  /// before a further line of it began. Pointers at its values use it.
  struct Line {
    std::int32_t line = 0;
    const CardLayout* part = nullptr;  ///< the layout of its values; nullptr: the card's own
    bool fixed = false;                ///< read by the column-bound reader, by `format`
    const char* format = nullptr;
    std::size_t first_value = 0, end_value = 0;  ///< the values on it
    std::vector<std::uint16_t> at;               ///< where each free-field value began in it
    std::string text;
  };
  std::vector<Line> earlier;
  /// The line the card ran on to, while its values are taken from there; 0 otherwise.
  std::int32_t taken_from = 0;
  /// The values already told as taken from a later line: (line, part, value).
  std::set<std::tuple<std::int32_t, const CardLayout*, std::size_t>> taken_noted;
  /// Cards counted per layout since the section began.
  std::vector<std::pair<const CardLayout*, std::int32_t>> counts;
  /// Warnings of standard error only, per kind, to stop repeating them.
  std::uint32_t quiet[8] = {};
  /// Lines read free-field are checked for a decimal comma up to this one
  /// (a line read again is not told twice).
  std::int32_t comma_through = 0;
};

/// The cards a count of an earlier card asks for (the node cards NUMNP asks
/// for, the element cards of a group), followed so that a count one off can
/// be told from the cards around it.
struct CountedCards {
  const CardLayout* layout = nullptr;  ///< the cards; nullptr: the first numbered card begun
  const CardLayout* next = nullptr;    ///< what is read after them, where that is plain
  const char* name = nullptr;          ///< the count as messages name it ("NUMNP", "the element count")
  std::int32_t count = 0;
  std::int32_t line = 0;             ///< the line of the count
  std::int32_t first = 0, last = 0;  ///< its columns (0: not known)
  std::int32_t group = 0;            ///< the group the cards belong to
  const char* group_name = nullptr;
  std::int32_t read = 0;       ///< cards of them begun
  std::int32_t last_line = 0;  ///< the first line of the latest one
  /// The first line of the first of them that ran on to a later line, 0 for
  /// none: the cards after it then stand one line on, whatever the count.
  std::int32_t ran_on = 0;
  /// Where the first lines of the last two of them stand in the deck (read
  /// back only when a note is weighed); kNowhere: no such card.
  static constexpr std::uint64_t kNowhere = UINT64_MAX;
  std::uint64_t last_at = kNowhere, before_at = kNowhere;
  // Once they are read:
  std::int32_t after = 0;                    ///< the first line of the card after them
  const CardLayout* after_layout = nullptr;  ///< what that card was read as
  std::uint64_t after_at = kNowhere;         ///< where that line stands
  std::uint32_t serial = 0;                  ///< their place among the counted cards of the run
};

/// What the reading of counted cards has seen, for the notes on a count one off.
struct SlipWatch {
  CountedCards now;                  ///< the counted cards being read; name nullptr: none
  std::vector<CountedCards> ending;  ///< counted cards read to their count (or of none), ending at the next card
  std::vector<CountedCards> done;    ///< the counted cards read last, the latest last (a few)
  std::uint64_t card_at = CountedCards::kNowhere;  ///< where the first line of the card being read stands
  std::uint32_t serial = 0;                        ///< counted cards so far
  std::uint32_t told_through = 0;  ///< counted cards up to this one are not weighed again (all, once a note is out)
  bool now_told = false;           ///< a note on `now` ending early is out
  CardPlace::Line master;          ///< the master control card, for the place of its counts
};

/// Size of the work buffer when the first request is granted.
inline constexpr std::uint32_t kFirstRequestBytes = 64000;
/// The largest work buffer that can be asked for: offsets stay within 31 bits.
inline constexpr std::uint64_t kMaxMemory = std::uint64_t{1} << 30;

struct Run {
  explicit Run(System& s) : sys(s) { diag.sink = s.diagnostics(); }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;
  ~Run();

  System& sys;

  std::int16_t out_long = 0;          ///< 1: write the LONG variant
  std::int16_t in_long = 0;           ///< 1: the deck is in free format
  std::string fname;                  ///< input name, then output name, then base name
  std::optional<std::string> output;  ///< the model file's name when the command line gives it
  std::unique_ptr<DeckReader> fpin;   ///< the open input deck
  std::unique_ptr<ModelSink> fpout;   ///< the model file being written
  std::uint8_t* membuf = nullptr;     ///< the work buffer of the run
  std::uint32_t memsize = 0;          ///< its size in bytes
  std::int32_t inpln = 0;             ///< number of the last input line read
  std::int32_t sectimer = 0;          ///< start of the run timer; 0 until the deck is open
  std::uint64_t lastpos = 0;          ///< input position once the deck is closed
  bool deck_opened = false;

  /// The main header, kept for the whole run and written again at its end.
  struct {
    LONG_MAIN_HDR l;
  } mhdr;
  /// The header of the group being read.
  struct {
    LONG_FGROUP_HDR l;
  } ghdr;
  /// The element factor record of the group; its npar holds the control card.
  struct {
    LONG_ELFACTOR l;
  } elfr;
  /// The thermal element factor record of the group; npar as in elfr.
  struct {
    LONG_TELFACTOR l;
  } telf;

  /// What the material pass of a group leaves for its element record pass.
  struct {
    CardPlace::Line control;        ///< the group's control card, for pointers at its counts later on
    std::int16_t nmat = 0;          ///< material sets of the group
    std::vector<std::int32_t> ia2;  ///< rigid element node lists, 32-bit
  } group;

  // free-field reader
  char for_line[256] = {};   ///< the free-field reader's current line
  std::size_t for_ptr = 0;   ///< where in for_line the next value starts
  std::uint16_t warned = 0;  ///< reader warnings already printed, one bit per kind

  /// Work buffer size asked for first; the search below it runs only when refused.
  std::uint32_t first_request = kFirstRequestBytes;

  /// --explain: an account of every input line goes to standard error.
  bool explain = false;
  /// The input lines the account covers (--explain=FROM-TO).
  std::int32_t explain_from = 0, explain_to = INT32_MAX;

  CardPlace place;
  SlipWatch watch;
  /// What the next card is read as, for the account ("node card", ...).
  std::string card = "card";

  /// --strict: a warning, or an input error the run would pass over, ends the run.
  bool strict = false;
  /// The findings told so far.
  Diagnostics diag;
  /// What the run is doing, for a message when memory runs out.
  const char* doing = "starting";

  /// Where the model's parts came from in the deck, for an editor; nullptr
  /// in a plain run. Owned by whoever asked for it.
  DeckTrace* trace = nullptr;
};

/// One line of the --explain account (standard error); nothing without --explain.
void explain(Run& run, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

/// True when the account covers input line `line`.
inline bool explains_line(const Run& run, std::int32_t line) {
  return run.explain && line >= run.explain_from && line <= run.explain_to;
}
/// True when an account line written now would be shown: the text of one
/// is put together only then, so that an account of a few lines costs
/// little more than a run without one.
inline bool explaining(const Run& run) { return explains_line(run, run.inpln); }

/// Names what the following cards are read as, for the --explain account.
inline void reading(Run& run, const char* what) {
  if (run.explain) run.card = what;
}

/// For --explain, reports each field of a record whose value a SHORT file
/// cannot hold, and what it is stored as.
template <class L>
void explain_narrowing(Run& run, const L& rec);

/// Adds `n` bytes to a 32-bit running byte count of the file (lchoff,
/// propoff), wrapping at 32 bits as the field does.
inline void add_bytes(std::int32_t& count, std::uint64_t n) {
  count = static_cast<std::int32_t>(static_cast<std::uint32_t>(count) + static_cast<std::uint32_t>(n));
}

/// Starts a finding whose message is out already (on the console or on
/// standard error); the pointer line that follows completes it. `hidden`:
/// the kind has been shown often enough, and its pointer stays off standard error.
void open_finding(Run& run, Severity severity, const char* code, std::string message, bool hidden = false);
/// Writes "pngen: <text>" to standard error unless the open finding is
/// hidden, completes the open finding with the place (`line`, columns
/// `first` to `last`, 0 for the whole line) and hands it on. With no finding
/// open, the line is a note of its own.
void pointer_line(Run& run, std::int32_t line, std::int32_t first, std::int32_t last, const std::string& text);
/// Writes the note "pngen: <text>" to standard error and hands it on;
/// `shown` false: a kind shown often enough, only handed on.
void note(Run& run, const char* code, std::int32_t line, std::int32_t first, std::int32_t last, const std::string& text,
          std::optional<DeckEdit> fix = std::nullopt, bool shown = true);
/// Hands on the open finding, which has no pointer.
void close_finding(Run& run);
/// With --strict, ends the run once a warning has been told; hands on an
/// open finding that has no pointer.
void strict_end(Run& run);
inline void strict_check(Run& run) {
  if (run.diag.is_open || run.strict) strict_end(run);
}

/// Ends the run (status 0 or 1 to the caller of the run) unless errlev is 512.
void quit(Run& run, int errlev);

/// Ends the run after a fatal error, as quit(2) does; never returns.
[[noreturn]] void abort_run(Run& run);

/// printf-style output to the console, formats kept as the messages have them.
void say(Run& run, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

/// Writes bytes to the model file; a failure ends the run.
void put_bytes(Run& run, const std::uint8_t* data, std::size_t n);

/// Writes one record's byte image to the model file.
template <class R>
void put_record(Run& run, const R& rec) {
  std::uint8_t buf[wire_size<R>()];
  encode(rec, buf);
  put_bytes(run, buf, sizeof buf);
}

/// Writes a record in the variant of the run: LONG as it is, SHORT narrowed.
template <class L>
void put_variant(Run& run, const L& rec) {
  if (run.out_long) {
    put_record(run, rec);
  } else {
    if (explaining(run)) explain_narrowing(run, rec);
    put_record(run, narrow<typename record_traits<L>::pair>(rec));
  }
}

template <class L>
void explain_narrowing(Run& run, const L& rec) {
  using Def = typename record_traits<L>::pair;
  const auto s = narrow<Def>(rec);
  std::apply(
      [&](const auto&... f) {
        (
            [&] {
              const auto& lv = rec.*(f.lmember);
              const auto& sv = s.*(f.smember);
              using LT = std::decay_t<decltype(lv)>;
              using ST = std::decay_t<decltype(sv)>;
              if constexpr (std::is_same_v<LT, std::int32_t> && !std::is_same_v<ST, std::int32_t>) {
                if (static_cast<std::int64_t>(lv) != static_cast<std::int64_t>(sv))
                  explain(run, "  SHORT %s.%s: %ld does not fit 16 bits, stored as %ld", Def::name, f.name,
                          static_cast<long>(lv), static_cast<long>(sv));
              } else if constexpr (is_i32_array<LT>::value && !std::is_same_v<ST, LT>) {
                for (std::size_t i = 0; i < lv.size(); ++i)
                  if (static_cast<std::int64_t>(lv[i]) != static_cast<std::int64_t>(sv[i]))
                    explain(run, "  SHORT %s.%s[%zu]: %ld does not fit 16 bits, stored as %ld", Def::name, f.name, i,
                            static_cast<long>(lv[i]), static_cast<long>(sv[i]));
              }
            }(),
            ...);
      },
      Def::fields);
}

/// Bytes of the work buffer that a pass fills with records it writes out as
/// it goes (node, special-node and element records). A larger buffer would
/// hold more of them at a time and write the same bytes, so it is used up to
/// the standard buffer's size only, and the memory a run touches follows
/// what the deck needs; under --explain all of it, as the account tells of
/// each block's records when they are written.
inline std::uint32_t block_bytes(const Run& run) {
  return run.explain ? run.memsize : std::min(run.memsize, kFirstRequestBytes);
}

/// The "Problem size is too big to fit in memory" end of the run.
[[noreturn]] void too_big(Run& run);

/// The "Cannot write output file" end of the run.
[[noreturn]] void write_failed(Run& run);

}  // namespace pngen
