// The single way out of a run: quit, and the fatal ends that go through it.
#include "run/console.h"
#include "run/run.h"

namespace pngen {

namespace {

/// What every end of the run shows first: the abort report after a fatal
/// error (errlev 2 to 255), then the elapsed time once the deck has been opened.
void end_report(Run& run, int errlev) {
  if (errlev > 1 && errlev < 256) {
    say(run, "\n!!!!!!!!!!!!!!!!!!!!!!!!!!!!\nProgram aborted due to error\n!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n\a\a");
    // Before the deck is open there is no input position to report.
    if (run.deck_opened) {
      std::uint64_t pos = run.fpin ? run.fpin->tell() : run.lastpos;
      say(run, "at position %llu in input file\n", static_cast<unsigned long long>(pos));
    }
  }
  if (run.sectimer != 0) {
    double secs = static_cast<double>(run.sys.now()) - static_cast<double>(run.sectimer);
    say(run, "** Total elapsed time = %10.4f minutes\n", secs / 60.0);
  }
}

/// The stop itself: colours restored, the stop message after an error, and
/// the exit status (errlev, less 1 after an error) thrown to run_program.
[[noreturn]] void stop(Run& run, int errlev) {
  textcolor(run, 7, 0);
  if (errlev != 0) {
    say(run, "\nStop - Program terminated.\n");
    --errlev;
  }
  run.sys.console().flush();
  throw RunEnd{errlev};
}

}  // namespace

void quit(Run& run, int errlev) {
  close_finding(run);
  end_report(run, errlev);
  if (errlev == 512) return;
  stop(run, errlev);
}

void abort_run(Run& run) {
  close_finding(run);
  end_report(run, 2);
  stop(run, 2);
}

void write_failed(Run& run) {
  say(run, "\a\a   Cannot write output file\n");
  if (run.fpout)
    if (const std::string why = run.fpout->failure(); !why.empty())
      run.sys.console().hint("pngen: cannot write " + run.fname + ": " + why + "\n");
  abort_run(run);
}

void too_big(Run& run) {
  say(run, "** Problem size is too big to fit in memory\n");
  open_finding(run, Severity::error, "too-big", "Problem size is too big to fit in memory");
  run.sys.console().hint("   Use --memory=SIZE for a larger work buffer\n");
  abort_run(run);
}

}  // namespace pngen
