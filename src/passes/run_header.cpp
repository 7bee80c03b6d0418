#include "passes/run_header.h"

#include <cstring>

#include "cards/card_readers.h"
#include "run/console.h"

namespace pngen {

namespace {

/// The 18 values of the master control card.
struct Master {
  std::int32_t numnp = 0, ngroup = 0, ll = 0, nf = 0, igeo = 0, ndyn = 0, modex = 0, nad = 0, keqb = 0, n10s = 0,
               idef = 0, igst = 0, iest = 0, iwt = 0, minb = 0, iplt = 0, nsrc = 0;
  double grav = 0;
};

void open_deck(Run& run, std::optional<std::string>& parm) {
  for (;;) {
    if (parm) {
      run.fname = *parm;
      parm.reset();
    } else {
      say(run, "** Please enter BRANNIC FEA input file name: ([CR] to quit) >> ");
      run.sys.console().flush();
      std::string line;
      if (!run.sys.console().read_line(line)) line.clear();
      run.fname = line;
    }
    if (run.fname.empty()) quit(run, 1);
    if (auto src = run.sys.open_input(run.fname)) {
      run.fpin = std::make_unique<DeckReader>(std::move(src));
      run.deck_opened = true;
      return;
    }
    say(run, "\a\a   Input file [%s] does not exist\n", run.fname.c_str());
  }
}

void negative_count(Run& run, const char* name, std::int32_t value) {
  input_error(run, "Negative count (%s = %ld)", name, static_cast<long>(value));
}

}  // namespace

void dopnhdr(Run& run, std::optional<std::string> parm) {
  open_deck(run, parm);
  savetime(run);

  char title[73];
  char master[81];
  reading(run, "title card (first look)");
  for_fscanf(run, "A72", Target::string(title));
  reading(run, "master control card (first look)");
  for_fscanf(run, "A80", Target::string(master));
  if (const char* comma = std::strchr(master, ',')) {
    run.in_long = 1;
    run.out_long = 1;
    explain(run, "free format: the master control card holds a comma in column %ld; the deck's control and load cards "
            "are read comma-separated and the model file is LONG", static_cast<long>(comma - master + 1));
  } else {
    explain(run, "fixed columns: the master control card holds no comma");
  }

  if (!run.fpin->seek(0)) quit(run, 2);
  run.inpln = 0;
  reading(run, "title card");
  for_fscanf(run, "A72", Target::string(title));
  reading(run, "master control card");

  Master m;
  if (run.in_long) {
    read_free_card(run, master);
    FreeScan(master)
        .ld(m.numnp).ld(m.ngroup).ld(m.ll).ld(m.nf).ld(m.igeo).ld(m.ndyn).ld(m.modex).ld(m.nad).ld(m.keqb)
        .ld(m.n10s).ld(m.idef).ld(m.igst).ld(m.iest).ld(m.iwt).ld(m.minb).ld(m.iplt).ld(m.nsrc).lf(m.grav);
  } else {
    for_fscanf(run, "4I5 I3 I2 4I5 X2 3I1 4I5 F10", &m.numnp, &m.ngroup, &m.ll, &m.nf, &m.igeo, &m.ndyn, &m.modex,
               &m.nad, &m.keqb, &m.n10s, &m.idef, &m.igst, &m.iest, &m.iwt, &m.minb, &m.iplt, &m.nsrc, &m.grav);
  }

  if (m.numnp > 32767 && run.out_long == 0) {
    say(run, "\nNumber of nodes %d inconsistent with short file format\n\n", static_cast<int>(m.numnp));
    quit(run, 2);
  }
  if (m.grav <= 1.0e-10) m.grav = 386.4;

  say(run,
      "   Number of nodes (NUMNP)          = %5ld\n"
      "   Number of element types (NELTYP) = %5ld\n"
      "   Number of load cases (LL)        = %5ld\n"
      "   Number of frequencies (NF)       = %5ld\n"
      "   Analysis code (NDYN)             = %5ld\n"
      "   Gravitational constant (GRAV)    = %11.5f\n",
      static_cast<long>(m.numnp), static_cast<long>(m.ngroup), static_cast<long>(m.ll), static_cast<long>(m.nf),
      static_cast<long>(m.ndyn), m.grav);

  // Negative counts would drive the later passes' loops and sizes.
  if (m.numnp < 0) negative_count(run, "NUMNP", m.numnp);
  if (m.ngroup < 0) negative_count(run, "NELTYP", m.ngroup);
  if (m.ll < 0) negative_count(run, "LL", m.ll);

  run.fname.replace(extension_start(run.fname), std::string::npos, model_extension(m.ndyn));
  say(run, "** Opening output file [%s] ...\n", run.fname.c_str());
  run.fpout = run.sys.open_output(run.fname);
  if (!run.fpout) {
    say(run, "\a\a   Cannot open output file\n");
    quit(run, 2);
  }

  LONG_MAIN_HDR& h = run.mhdr.l;
  h = LONG_MAIN_HDR{};
  if (run.out_long) {
    h.len = 84, h.version = -20, h.ghlen = 32;
  } else {
    h.len = 64, h.version = 20, h.ghlen = 16;
  }
  std::int32_t txtlen = static_cast<std::int32_t>(std::strlen(title)) + 1;
  h.txtlen = txtlen;
  h.nsnodes = 0;
  h.nnodes = m.numnp;
  h.ngroups = m.ngroup;
  h.nlcase = m.ndyn == 1 ? 2 : m.ll;
  h.nfmlc = 0;
  h.flaux = m.ndyn == 1 ? 2 : 0;
  h.dview = 7;
  h.nfreq = static_cast<std::int16_t>(m.nf);
  int flags = 0;
  if (m.igeo == 1) flags += 1;
  if (m.idef == 1) flags += 4;
  if (m.igst == 1) flags += 8;
  if (m.iest == 1) flags += 16;
  if (m.iwt == 1) flags += 32;
  if (m.iwt == 2) flags += 64;
  if (m.minb >= 0) flags += 128;
  h.flags = static_cast<std::int16_t>(flags);
  h.ndyn = static_cast<std::int16_t>(m.ndyn);
  h.nad = 0;
  h.keqb = m.keqb;
  h.nrsc = 0;
  h.grav = static_cast<float>(m.grav);
  h.xref = {};
  h.bcmask = 63;
  h.idmax = 0;
  h.lchoff = h.len + txtlen;
  h.runid = 0;
  h.ll = m.ll;

  put_variant(run, h);
  put_bytes(run, reinterpret_cast<const std::uint8_t*>(title), static_cast<std::size_t>(txtlen));
}

void redohdr(Run& run) {
  if (!run.fpout->rewind()) write_failed(run);
  put_variant(run, run.mhdr.l);
  say(run, "\n** Output file name   = %s\n", run.fname.c_str());
  if (!run.fpout->commit()) write_failed(run);
  run.fpout.reset();
}

}  // namespace pngen
