// `pnmodel html`: the page is its shell (web/page.html) with the data filled
// in: the title, the styles, the import map of the embedded modules, the
// model's description and its arrays. What the page draws is worked out
// before (page_data.h), so that the page carries only that.
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "pnmodel/html/html.h"
#include "pnmodel/html/page_data.h"
#include "pnmodel/html/web_assets.h"
#include "pnmodel/read/input.h"
#include "pnmodel/write/json.h"
#include "pnmodel/write/output.h"

namespace pngen::pnmodel {

namespace {

/// Text for the page's title: markup characters as entities, other bytes outside ASCII as '?'.
std::string html_text(std::string_view s) {
  std::string o;
  for (char c : s) {
    switch (c) {
      case '<': o += "&lt;"; break;
      case '>': o += "&gt;"; break;
      case '&': o += "&amp;"; break;
      case '"': o += "&quot;"; break;
      default: o += (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) ? '?' : c;
    }
  }
  return o;
}

/// Appends `in` in base64 to `out`.
void base64(std::string_view in, std::string& out) {
  static constexpr char k[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const std::size_t at = out.size();
  out.resize(at + (in.size() + 2) / 3 * 4);
  char* o = out.data() + at;
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  std::size_t i = 0;
  for (; i + 3 <= in.size(); i += 3, o += 4) {
    const unsigned v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
    o[0] = k[v >> 18], o[1] = k[(v >> 12) & 63], o[2] = k[(v >> 6) & 63], o[3] = k[v & 63];
  }
  if (i + 1 == in.size()) {
    const unsigned v = p[i] << 16;
    o[0] = k[v >> 18], o[1] = k[(v >> 12) & 63], o[2] = '=', o[3] = '=';
  } else if (i + 2 == in.size()) {
    const unsigned v = (p[i] << 16) | (p[i + 1] << 8);
    o[0] = k[v >> 18], o[1] = k[(v >> 12) & 63], o[2] = k[(v >> 6) & 63], o[3] = '=';
  }
}

/// The embedded web file `name`; empty when there is none.
std::string_view asset(std::string_view name) {
  for (const WebAsset& a : web_assets())
    if (a.name == name) return a.text;
  return {};
}

/// The import map of the page's modules (every embedded file but the shell and the styles),
/// each inlined as a data: URL, one to a line.
std::string import_map() {
  std::string map;
  JsonWriter w(map, true);
  w.object().key("imports").object().lines();
  for (const WebAsset& a : web_assets()) {
    if (a.name.ends_with(".css") || a.name.ends_with(".html")) continue;
    std::string url = "data:text/javascript;base64,";
    base64(a.text, url);
    w.field(a.name, url);
  }
  w.end().end();
  return map;
}

/// A value of the page's shell, by the name of its {{mark}}.
struct Fill {
  std::string_view name;
  std::string_view text;
};

/// Writes the page's shell with its marks filled in; the shell's opening comment is left out.
void fill_shell(std::string_view shell, std::initializer_list<Fill> fills, std::ostream& page) {
  if (shell.starts_with("<!--")) shell.remove_prefix(shell.find("-->\n") + 4);
  for (;;) {
    const std::size_t open = shell.find("{{");
    page << shell.substr(0, open);
    if (open == std::string_view::npos) return;
    const std::size_t close = shell.find("}}", open);
    const std::string_view name = shell.substr(open + 2, close - open - 2);
    const Fill* fill = nullptr;
    for (const Fill& f : fills)
      if (f.name == name) fill = &f;
    if (!fill) throw std::logic_error("page.html: no value for {{" + std::string(name) + "}}");
    page << fill->text;
    shell.remove_prefix(close + 2);
  }
}

}  // namespace

namespace page {

bool read_page_model(PageData& d) {
  // The material records (first property array) of each group, for the picked element's values,
  // and the beams' cross-section records (A1, I2, I3, T1 of each).
  d.m = read_model(
      d.file,
      [&](const RecordRef& r) {
        if (r.section != Section::Table || r.group < 1) return;
        const auto g = static_cast<std::size_t>(r.group);
        if (std::strcmp(r.kind->name, "TY2_GR1") == 0) {
          if (d.sections.size() < g) d.sections.resize(g);
          const auto s = decode<TY2_GR1>(d.bytes + r.offset);
          if (d.sections[g - 1].size() < kMaxMaterialsShown) d.sections[g - 1].push_back({s.A1, s.I2, s.I3, s.T1});
        }
        if (r.array != 1) return;
        if (d.mats.size() < g) d.mats.resize(g);
        auto& v = d.mats[g - 1];
        if (v.size() < kMaxMaterialsShown) v.push_back(r);
      },
      Runs::Whole);
  if (!d.m.complete) {
    d.err << "pnmodel: " << describe(d.m.faults.front()) << "\n";
    return false;
  }
  if (!d.m.faults.empty()) d.err << "pnmodel: warning: " << describe(d.m.faults.front()) << " (see pnmodel check)\n";
  d.nn = d.m.nnodes;
  return true;
}

}  // namespace page

namespace {

/// Where the page goes, asked for once the page is made: nullptr when it cannot be had (and
/// the reason told).
using PageTarget = std::function<std::ostream*()>;

/// Makes the page and writes it to what `target` gives; 1 when the file cannot be read to its
/// end (the target is not asked for then) or the target cannot be had.
int make_page(std::string_view file, const std::string& name, const HtmlOptions& options, const PageTarget& target,
              std::ostream& err, const ReleaseFn& release) {
  page::PageData d(file, err, release);
  d.options = options;
  if (!page::read_page_model(d)) return 1;
  RangeWorkers workers;
  page::gather_elements(d, workers);
  page::gather_nodes(d);
  page::gather_loads(d);
  if (options.lint) page::gather_findings(d);
  const page::Blob blob = page::page_arrays(d);
  const std::string meta = page::page_meta(d, name, blob);
  std::string data;
  base64(blob.bytes, data);
  std::ostream* out = target();
  if (!out) return 1;
  if (!options.viewer) {
    *out << meta << "\n" << data << "\n";
  } else {
    fill_shell(asset("page.html"),
               {{"title", html_text(d.m.title.empty() ? name : d.m.title)},
                {"page.css", asset("page.css")},
                {"importmap", import_map()},
                {"meta", meta},
                {"data", data}},
               *out);
  }
  if (d.reported > 20) err << "pnmodel: " << d.reported - 20 << " more node references outside the model\n";
  return 0;
}

}  // namespace

int html(std::string_view file, const std::string& name, const HtmlOptions& options, std::ostream& out,
         std::ostream& err, const ReleaseFn& release) {
  return make_page(
      file, name, options, [&out] { return &out; }, err, release);
}

int html_export(MappedInput& in, const std::string& name, const HtmlOptions& options, const std::string& target,
                std::ostream& err) {
  // The file is opened once the page is made, so that it is created only for a model that
  // could be read; the page is written straight into it. An older page is replaced only by a
  // complete one; on any failure it stays as it was.
  FdBuf buf(-1);
  std::ostream page(&buf);
  const int status = make_page(
      in.view(), name, options,
      [&]() -> std::ostream* {
        if (buf.open(target)) return &page;
        err << "pnmodel: cannot create " << target << ": " << error_text(buf.error()) << "\n";
        return nullptr;
      },
      err, [&in](std::size_t from, std::size_t to) { in.release(from, to); });
  if (status != 0) return status;
  page.flush();
  if (!page || !buf.commit()) {
    err << "pnmodel: cannot write " << target << ": " << error_text(buf.error() ? buf.error() : EIO) << "\n";
    return 1;
  }
  return 0;
}

}  // namespace pngen::pnmodel
