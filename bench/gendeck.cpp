// Writes an input deck for a structured brick mesh of nx x ny x nz cells:
// node cards, one brick group (type 5) and a few hundred nodal loads over
// several load cases. The deck is the same byte for byte for the same options.
//
//   gendeck [--cells N | --dims NX NY NZ] [--fixed | --free] [--no-elements]
//           [--groups G] [--loads K] [--cases L] [--scatter] [--many-cases] -o DECK
//
// --groups G splits the bricks, in their order, into G groups of the same
// type and material (10,000 one-brick groups: --dims 100 10 10 --groups 10000).
// --scatter spreads the loads over the load cases in a scattered order
// instead of in turn. --many-cases is the many-load-case deck: 2 million
// loads over 32767 load cases (the most a load-case field holds), scattered.
//
// A fixed-format deck keeps its counts in 5-column fields, so it holds at most
// 99999 nodes and 99999 elements; larger meshes need --free (commas in the
// master control card, the group control card and the load cards), which
// makes the converter write the LONG model file.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Options {
  long nx = 10, ny = 10, nz = 10;
  bool free_format = false;
  bool elements = true;
  long groups = 1;
  long loads = 400;
  long cases = 4;
  bool scatter = false;
  std::string out;
};

[[noreturn]] void usage(const char* why) {
  std::fprintf(stderr,
               "gendeck: %s\n"
               "usage: gendeck [--cells N | --dims NX NY NZ] [--fixed | --free] [--no-elements]\n"
               "               [--groups G] [--loads K] [--cases L] [--scatter] [--many-cases] -o DECK\n",
               why);
  std::exit(2);
}

long to_long(const char* s) {
  char* end = nullptr;
  long v = std::strtol(s, &end, 10);
  if (end == s || *end != '\0' || v < 1) usage("counts must be positive whole numbers");
  return v;
}

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> const char* {
      if (i + 1 >= argc) usage(("missing value after " + a).c_str());
      return argv[++i];
    };
    if (a == "--cells") {
      // The nearest cube with at least N cells.
      long n = to_long(next());
      long side = static_cast<long>(std::cbrt(static_cast<double>(n)));
      while (side * side * side < n) ++side;
      o.nx = o.ny = o.nz = side;
    } else if (a == "--dims") {
      o.nx = to_long(next());
      o.ny = to_long(next());
      o.nz = to_long(next());
    } else if (a == "--fixed") {
      o.free_format = false;
    } else if (a == "--free") {
      o.free_format = true;
    } else if (a == "--no-elements") {
      o.elements = false;
    } else if (a == "--groups") {
      o.groups = to_long(next());
    } else if (a == "--loads") {
      o.loads = to_long(next());
    } else if (a == "--cases") {
      o.cases = to_long(next());
    } else if (a == "--scatter") {
      o.scatter = true;
    } else if (a == "--many-cases") {
      o.loads = 2000000;
      o.cases = 32767;
      o.scatter = true;
    } else if (a == "-o") {
      o.out = next();
    } else {
      usage(("unknown argument " + a).c_str());
    }
  }
  if (o.out.empty()) usage("no output path (-o DECK)");
  return o;
}

/// Buffered writer of card images.
class Out {
 public:
  explicit Out(std::FILE* f) : f_(f) {}
  ~Out() { flush(); }
  void line(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
    if (buf_.size() - n_ < 512) flush();
    va_list ap;
    va_start(ap, fmt);
    int k = std::vsnprintf(buf_.data() + n_, buf_.size() - n_, fmt, ap);
    va_end(ap);
    n_ += static_cast<std::size_t>(k);
    buf_[n_++] = '\n';
  }
  void flush() {
    if (n_ && std::fwrite(buf_.data(), 1, n_, f_) != n_) {
      std::perror("gendeck: write");
      std::exit(1);
    }
    n_ = 0;
  }

 private:
  std::FILE* f_;
  std::vector<char> buf_ = std::vector<char>(1 << 20);
  std::size_t n_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const Options o = parse(argc, argv);
  const long px = o.nx + 1, py = o.ny + 1, pz = o.nz + 1;
  const long nnodes = px * py * pz;
  const long nele = o.nx * o.ny * o.nz;
  const long ngroups = o.elements ? o.groups : 0;
  const long nloads = o.loads;
  const long ncases = o.cases;
  const bool fx = !o.free_format;

  if (fx && (nnodes > 99999 || (o.elements && nele > 99999))) {
    std::fprintf(stderr,
                 "gendeck: %ld nodes / %ld elements do not fit the 5-column fields of a fixed-format deck "
                 "(at most 99999 each); use --free\n",
                 nnodes, nele);
    return 2;
  }
  if (ncases > 32767) usage("more load cases than a load-case field holds (32767)");
  if (o.groups > nele) usage("more groups than bricks");

  std::FILE* f = std::fopen(o.out.c_str(), "wb");
  if (!f) {
    std::perror(("gendeck: " + o.out).c_str());
    return 1;
  }
  {
    Out out(f);
    // The title card holds 72 characters.
    char title[160];
    std::snprintf(title, sizeof title, "Bricks %ldx%ldx%ld: %ld nodes, %ld elements, %ld loads in %ld cases", o.nx,
                  o.ny, o.nz, nnodes, o.elements ? nele : 0L, nloads, ncases);
    out.line("%.72s", title);

    // Master control card: NUMNP NELTYP LL NF IGEO NDYN MODEX NAD KEQB N10S
    // IDEF IGST IEST IWT MINB IPLT NSRC GRAV.
    if (fx)
      out.line("%5ld%5ld%5ld%5d%3d%2d%5d%5d%5d%5d  %1d%1d%1d%5d%5d%5d%5d%10.1f", nnodes, ngroups, ncases, 0, 0, 0, 0, 0,
               0, 0, 0, 0, 0, 0, 0, 0, 0, 386.4);
    else
      out.line("%ld,%ld,%ld,0,0,0,0,0,0,0,0,0,0,0,0,0,0,386.4", nnodes, ngroups, ncases);

    // Node cards. The base (z = 0) is fixed; about one node in five has its
    // x translation slaved (code 2), which makes it a special node; rotations
    // are restrained everywhere, as bricks carry none.
    const double h = 0.25;
    long id = 0;
    for (long k = 0; k < pz; ++k)
      for (long j = 0; j < py; ++j)
        for (long i = 0; i < px; ++i) {
          ++id;
          int t = k == 0 ? 1 : 0;
          int sx = k == 0 ? 1 : (id % 5 == 0 ? 2 : 0);
          double temp = 20.0 + 0.5 * static_cast<double>(k);
          if (id == 1)
            out.line("%ld %d %d %d 1 1 1 %.4f %.4f %.4f 0 %.2f 0 0", id, sx, t, t, i * h, j * h, k * h, temp);
          else
            out.line("%ld %d %d %d 1 1 1 %.4f %.4f %.4f 0 %.2f", id, sx, t, t, i * h, j * h, k * h, temp);
        }

    if (o.elements) {
      auto group_cards = [&](long count) {
        // Element group control card: type 5, count, one material, no face entries.
        if (fx)
          out.line("%5d%5ld%5d%5d%5d%5d%5d%5d%5d%5d%5d%5d%5d%5d%5d%5d%5d%5d", 5, count, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                   0, 0, 0, 0, 0);
        else
          out.line("5,%ld,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0", count);
        // Material card "I5 *5f10": number, EE, Mu, weight density, Alpha, Gn.
        out.line("%5d%10.3e%10.4f%10.4f%10.3e%10.3e", 1, 3.0e7, 0.3, 0.283, 6.5e-6, 1.15e7);
        // Five factor cards "*4f10", rows 1 to 5.
        for (int r = 1; r <= 5; ++r)
          out.line("%10.4f%10.4f%10.4f%10.4f", r == 1 ? 1.0 : 0.0, 0.0, r == 2 ? 0.5 : 0.0, 0.0);
      };
      // Element cards: number, eight nodes, Iorder, Matid, a real, four
      // Sload values, two reals, Tref; group g holds bricks nele * g / G to
      // nele * (g + 1) / G.
      auto node = [&](long i, long j, long k) { return 1 + i + px * (j + py * k); };
      long e = 0, g = 0, first = 0;
      for (long k = 0; k < o.nz; ++k)
        for (long j = 0; j < o.ny; ++j)
          for (long i = 0; i < o.nx; ++i) {
            if (e == first) {
              const long next = nele * (g + 1) / o.groups;
              group_cards(next - first);
              first = next;
              ++g;
            }
            ++e;
            out.line("%ld. %ld %ld %ld %ld %ld %ld %ld %ld 0 1 0. %d 0 0 0 0. 0. %.1f", e, node(i, j, k),
                     node(i + 1, j, k), node(i + 1, j + 1, k), node(i, j + 1, k), node(i, j, k + 1),
                     node(i + 1, j, k + 1), node(i + 1, j + 1, k + 1), node(i, j + 1, k + 1), k + 1 == o.nz ? 1 : 0,
                     20.0 + 0.5 * static_cast<double>(k));
          }
    }

    // Nodal loads spread over the top face, load cases in turn; the first
    // card is read as "A5 i5 6f10", which the "%5ld" node field also fits.
    const long top = px * py;
    for (long l = 0; l < nloads; ++l) {
      long n = nnodes - top + 1 + (l * 7919) % top;
      long lc = 1 + (o.scatter ? (l * 7919 + l / ncases) % ncases : l % ncases);
      double fxv = 10.0 + static_cast<double>(l % 13), fy = 2.5 * static_cast<double>(l % 3) - 5.0, fz = -100.0;
      if (fx)
        out.line("%5ld%5ld%10.3f%10.3f%10.3f%10.3f%10.3f%10.3f", n, lc, fxv, fy, fz, 0.0, 0.0, 0.0);
      else
        out.line("%ld,%ld,%.3f,%.3f,%.3f,0,0,0", n, lc, fxv, fy, fz);
    }
    out.line("%s", "");  // a blank card ends the loads

    // One multiplier card "*4f10" per load case, then the reference point "3f10".
    for (long c = 1; c <= ncases; ++c) out.line("%10.4f%10.4f%10.4f%10.4f", 1.0, 0.0, 0.0, 0.0);
    out.line("%10.4f%10.4f%10.4f", 0.0, 0.0, 0.0);
  }
  if (std::fclose(f) != 0) {
    std::perror("gendeck: close");
    return 1;
  }
  return 0;
}
