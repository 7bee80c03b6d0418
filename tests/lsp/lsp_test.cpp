// `pngen --lsp` driven over pipes as an editor drives it: the handshake,
// diagnostics with their ranges, hover, outline, go to, quick fixes, the
// preview command, and what the server does with malformed messages, decks
// that end the run, shutdown and exit.
#include <gtest/gtest.h>

#ifdef PNGEN_TEST_LSP

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "lsp/lsp_client.h"
#include "support/harness.h"

using namespace pngen::test;

namespace {

/// A folder of its own for a test's files, removed at the end.
struct TempDir {
  std::string path;
  TempDir() {
    char name[] = "/tmp/pngen-lsp-XXXXXX";
    path = mkdtemp(name);
  }
  ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
  std::string uri(const std::string& file) const { return "file://" + path + "/" + file; }
};

/// One diagnostic as "severity code range: message", for comparisons.
std::string brief(const json& d) {
  std::string s = std::to_string(d["severity"].get<int>()) + " " + d["code"].get<std::string>() + " " +
                  range_text(d["range"]) + ": " + d["message"].get<std::string>();
  if (d.contains("relatedInformation"))
    for (const json& r : d["relatedInformation"])
      s += "\n  related " + range_text(r["location"]["range"]) + ": " + r["message"].get<std::string>();
  return s;
}

/// A deck of one truss whose control card's count is shifted a column, whose
/// material card's modulus has a letter after it, an inverted brick, a load
/// card of a load case the deck does not have and a load on a held node.
const char* const kFaultyDeck =
    "INVERTED BRICK, SHIFTED TRUSS COUNT\n"
    "    9    2    1\n"
    "1 1 1 1 1 1 1 0. 0. 0. 0 0. 0 0\n"
    "2 1 1 1 1 1 1 1. 0. 0. 0 0.\n"
    "3 1 1 1 1 1 1 1. 1. 0. 0 0.\n"
    "4 1 1 1 1 1 1 0. 1. 0. 0 0.\n"
    "5 0 0 0 0 0 0 0. 0. 1. 0 0.\n"
    "6 0 0 0 0 0 0 1. 0. 1. 0 0.\n"
    "7 0 0 0 0 0 0 1. 1. 1. 0 0.\n"
    "8 0 0 0 0 0 0 0. 1. 1. 0 0.\n"
    "9 0 1 1 0 0 0 2. 0. 0. 0 0.\n"
    "    1    11\n"                                    // line 12
    "    1    2.9e7x       0.0       0.0       1.0\n"  // line 13
    "\n\n\n\n"                                         // lines 14-17
    "1 1 9 1 0.\n"                                     // line 18
    "    5    1    1    0\n"                           // line 19
    "    1    3600.0      0.15     0.150   5.5E-06    1500.0\n"
    "\n\n\n\n\n"                                       // lines 21-25
    "1 5 6 7 8 1 2 3 4 2 1 0.0 0 0 0 0 0.0 0.0 0.0\n"  // line 26: top face first
    "    9    1     100.0\n"                           // line 27
    "    9    2     100.0\n"                           // line 28: load case 2 of 1
    "    1    1     100.0\n"                           // line 29: node 1 is held in x
    "\n"
    "       1.0       0.0       0.0       0.0\n"
    "       0.0       0.0       0.0\n";

TEST(Lsp, InitializeTellsWhatTheServerDoes) {
  LspServer s;
  const json r = s.initialize({{"capabilities", {{"general", {{"positionEncodings", {"utf-16"}}}}}}});
  ASSERT_TRUE(r.contains("result")) << r.dump();
  const json& c = r["result"]["capabilities"];
  EXPECT_EQ(c["positionEncoding"], "utf-16");
  EXPECT_EQ(c["textDocumentSync"]["change"], 2);  // incremental
  EXPECT_EQ(c["textDocumentSync"]["openClose"], true);
  for (const char* p : {"hoverProvider", "documentSymbolProvider", "definitionProvider", "referencesProvider"})
    EXPECT_EQ(c[p], true) << p;
  EXPECT_EQ(c["semanticTokensProvider"]["legend"]["tokenTypes"],
            json({"keyword", "variable", "enumMember", "number", "string", "parameter"}));
  EXPECT_EQ(c["codeActionProvider"]["codeActionKinds"], json({"quickfix"}));
  EXPECT_EQ(c["executeCommandProvider"]["commands"], json({"pngen.preview"}));
  EXPECT_EQ(r["result"]["serverInfo"]["name"], "pngen");
  // A client that speaks UTF-8 positions gets them.
  LspServer u;
  EXPECT_EQ(
      u.initialize({{"capabilities",
                     {{"general",
                       {{"positionEncodings", {"utf-8", "utf-16"}}}}}}})["result"]["capabilities"]["positionEncoding"],
      "utf-8");
  EXPECT_EQ(s.request("shutdown", nullptr)["result"], nullptr);
  s.notify("exit", nullptr);
  EXPECT_EQ(s.finish(), 0);
}

TEST(Lsp, DiagnosticsOfAFaultyDeckStandWhereTheyArise) {
  TempDir dir;
  LspServer s;
  s.initialize();
  s.notify("textDocument/didOpen", text_document(dir.uri("faulty.dat"), kFaultyDeck, 7));
  const json p = s.diagnostics();
  EXPECT_EQ(p["uri"], dir.uri("faulty.dat"));
  EXPECT_EQ(p["version"], 7);
  std::vector<std::string> got;
  for (const json& d : p["diagnostics"]) got.push_back(brief(d));
  const std::vector<std::string> want = {
      // "    1    11": the count runs from column 10 into 11; the pointer names columns 6-15.
      "2 shifted-column 11:5-11:11: a number runs across columns 10 and 11, the boundary of two fields: likely a "
      "shifted "
      "column\nelement group control card of group 1, columns 6-15 (npar[1] and npar[2]): \"    11\"",
      // E in columns 6-15 of the material card, with the group's control card beside it.
      "2 field-text 12:5-12:15: the field is not a number as it stands: it is read as 29000000, the rest of it is "
      "dropped\nmaterial card 1 of group 1 (3-D Truss), columns 6-15 (E): \"2.9e7x\"\n"
      "  related 11:4-11:11: the control card of group 1 (3-D Truss)",
      // The load case in columns 6-10 of line 28.
      "2 data-ignored 27:5-27:10: Error in L.C. number at line #28, data ignored.\nnodal load card 2 (node 9), "
      "columns 6-10 (load case number): \"2\": beyond the model's load cases (1)",
      // The model checks: the brick at its element card, the load at its load card.
      "2 inverted 25:0-25:45: group 2 (type 5, 3-D Brick) element 1: the brick is inverted: scaled Jacobian -1, "
      "limit > 0 (volume -1)\n  related 18:4-18:20: the control card of group 2 (3-D Brick)",
      "2 load-restrained 28:4-28:20: node 1: load 2 of load case 1 on node 1: the node is restrained in x, where the "
      "load does nothing\n  related 2:0-2:31: node 1",
  };
  EXPECT_EQ(got, want);
  for (const json& d : p["diagnostics"])
    EXPECT_EQ(d["source"], d["code"] == "inverted" || d["code"] == "load-restrained" ? "pngen lint" : "pngen");
}

json at(const std::string& uri, int line, int character) {
  return {{"textDocument", {{"uri", uri}}}, {"position", {{"line", line}, {"character", character}}}};
}

TEST(Lsp, ManyFindingsOfOneKindAreCountedPastTheSettingsLimit) {
  TempDir dir;
  LspServer s;
  s.initialize({{"initializationOptions", {{"pngen", {{"maxFindings", 2}}}}}});
  // Four load cards whose x force has a letter after it (columns 11-20).
  std::string deck =
      "T\n    2    1    1\n1 1 1 1 1 1 1 0. 0. 0. 0 0. 0 0\n2 0 1 1 0 0 0 1. 0. 0. 0 0.\n    1    1    1\n"
      "    1   29000.0       0.0       0.0       1.0\n\n\n\n\n1 1 2 1 0.\n";
  for (int k = 1; k <= 4; ++k) deck += "    2    1     " + std::to_string(k) + ".0x\n";
  deck += "\n       1.0\n       0.0\n";
  s.notify("textDocument/didOpen", text_document(dir.uri("many.dat"), deck));
  const json p = s.diagnostics();
  ASSERT_EQ(p["diagnostics"].size(), 2u) << p.dump();
  EXPECT_EQ(range_text(p["diagnostics"][0]["range"]), "11:10-11:19");
  const std::string last = p["diagnostics"][1]["message"];
  EXPECT_NE(last.find("\n(and 2 more like it further on, not shown: pngen.maxFindings)"), std::string::npos) << last;
}

TEST(Lsp, TheVariantComesFromTheServersSwitchesAndTheSettings) {
  TempDir dir;
  // keqb 70000 in columns 36-40 of the master control card: a SHORT file keeps it in 16 bits.
  const std::string deck =
      "T\n    2    0    0    0  0 0    0    070000\n1 1 1 1 1 1 1 0. 0. 0. 0 0. 0 0\n2 1 1 1 1 1 1 1. 0. 0. 0 0.\n\n"
      "       0.0\n";
  const std::string uri = dir.uri("keqb.dat");
  auto codes = [](const json& p) {
    std::vector<std::string> v;
    for (const json& d : p["diagnostics"]) v.push_back(d["code"].get<std::string>() + " " + range_text(d["range"]));
    return v;
  };
  {
    LspServer s;
    s.initialize();
    s.notify("textDocument/didOpen", text_document(uri, deck));
    const std::vector<std::string> short_file = codes(s.diagnostics());
    ASSERT_EQ(short_file.size(), 1u);
    EXPECT_EQ(short_file[0].substr(short_file[0].find(' ')), " 1:35-1:40");
    // The settings ask for the LONG variant: the same deck converts.
    s.notify("workspace/didChangeConfiguration", {{"settings", {{"pngen", {{"variant", "long"}}}}}});
    EXPECT_EQ(codes(s.diagnostics()), std::vector<std::string>{});
    // By the deck's name instead.
    s.notify("workspace/didChangeConfiguration",
             {{"settings", {{"pngen", {{"variant", ""}, {"deckSwitches", {{"keq*.dat", {"/l"}}}}}}}}});
    EXPECT_EQ(codes(s.diagnostics()), std::vector<std::string>{});
    s.notify("workspace/didChangeConfiguration",
             {{"settings", {{"pngen", {{"deckSwitches", {{"other*.dat", {"/l"}}}}}}}}});
    EXPECT_EQ(codes(s.diagnostics()).size(), 1u);
  }
  // The switches given to pngen --lsp.
  LspServer l({"/l"});
  l.initialize();
  l.notify("textDocument/didOpen", text_document(uri, deck));
  EXPECT_EQ(codes(l.diagnostics()), std::vector<std::string>{});
}

TEST(Lsp, ADeckTooBigForTheWorkBufferConvertsWithTheMemoryTheSettingsGive) {
  TempDir dir;
  // 2 200 nodal loads: the 64000-byte buffer holds (64000 - 28) / 30 - 1 = 2131 of them with
  // their case numbers, so the run ends at the 2132nd load card, line 2136.
  std::string deck = "T\n    2    0    1\n1 1 1 1 1 1 1 0. 0. 0. 0 0. 0 0\n2 1 1 1 1 1 1 1. 0. 0. 0 0.\n";
  for (int k = 0; k < 2200; ++k) deck += "    2    1       1.0\n";
  deck += "\n       1.0\n       0.0\n";
  LspServer s;
  s.initialize();
  s.notify("textDocument/didOpen", text_document(dir.uri("loads.dat"), deck));
  const json p = s.diagnostics();
  ASSERT_EQ(p["diagnostics"].size(), 1u) << p.dump();
  EXPECT_EQ(brief(p["diagnostics"][0]),
            "1 too-big 2135:4-2135:20: Problem size is too big to fit in memory\nGive it a larger work buffer: the "
            "setting pngen.switches [\"--memory=16M\"], or pngen.deckSwitches for this deck alone");
  s.notify("workspace/didChangeConfiguration", {{"settings", {{"pngen", {{"switches", {"--memory=1M"}}}}}}});
  const json q = s.diagnostics();
  for (const json& d : q["diagnostics"]) EXPECT_NE(d["code"], "too-big") << q.dump();
}

TEST(Lsp, HoverGivesTheAccountOfTheValueUnderTheCursor) {
  TempDir dir;
  const std::string uri = dir.uri("frame.dat");
  LspServer s;
  s.initialize();
  s.notify("textDocument/didOpen", text_document(uri, sample_deck()));
  struct Case {
    const char* name;
    int line, character;
    const char* markdown;
    const char* range;
  };
  const Case cases[] = {
      // Line 3 "  1  1 1 1 1 1 1     0.0     0.0     0.0 ...": the y coordinate stands in columns 30-32.
      {"y of a node card", 2, 30,
       "**node card 1 (node 1)**, line 3\n\n**y coordinate** (value 9, columns 30-32)\n\ntext `0.0`, stored `0`",
       "2:29-2:32"},
      // Line 26 " 1  1  5  9 ...": node j of the first beam is 5, at (0, 0, 144) and free.
      {"node of an element card", 25, 7,
       "**element card 1 (element 1) of group 1 (3-D Beam)**, line 26\n\n**j, end node j** (value 3, column 8)\n\n"
       "text `5`, stored `5`\n\n**node 5**: x 0, y 0, z 144; free; node card 5 (node 5), line 7",
       "25:7-25:8"},
      // Node 9 ("  9  0 0 2 0 0 0 ...") is slaved in z (code 2) and free otherwise.
      {"a slaved node", 25, 10,
       "**element card 1 (element 1) of group 1 (3-D Beam)**, line 26\n\n**k, third node** (value 4, column 11)\n\n"
       "text `9`, stored `9`\n\n**node 9**: x 120, y 120, z 144; slaved in z translation (code 2); node card 9 "
       "(node 9), line 11",
       "25:10-25:11"},
      // Line 20 "    2    4    1    0    1    0": the type code in columns 1-5.
      {"type code", 19, 4,
       "**element group control card of group 1 (3-D Beam)**, line 20\n\n**npar[0], element type code** (value 1, "
       "columns 1-5)\n\ntext `    2`, stored `2`\n\ntype 2: 3-D Beam, 2 nodes per element",
       "19:0-19:5"},
  };
  for (const Case& c : cases) {
    const json r = s.request("textDocument/hover", at(uri, c.line, c.character));
    ASSERT_TRUE(r["result"].is_object()) << c.name << ": " << r.dump();
    EXPECT_EQ(r["result"]["contents"]["kind"], "markdown") << c.name;
    EXPECT_EQ(r["result"]["contents"]["value"], c.markdown) << c.name;
    EXPECT_EQ(range_text(r["result"]["range"]), c.range) << c.name;
  }
  // Past the last card there is nothing to tell.
  EXPECT_EQ(s.request("textDocument/hover", at(uri, 200, 0))["result"], nullptr);
  // A free-format control card with an empty entry: "1,,1,1" gives npar[1] from its third entry.
  const std::string free = dir.uri("free.dat");
  s.notify("textDocument/didOpen",
           text_document(free,
                         "T\n2,1,1\n1 1 1 1 1 1 1 0. 0. 0. 0 0. 0 0\n2 0 1 1 0 0 0 1. 0. 0. 0 0.\n1,,1,1\n"
                         "    1   29000.0       0.0       0.0       1.0\n\n\n\n\n1 1 2 1 0.\n2,1,100.\n0\n"
                         "       1.0\n       0.0\n"));
  const json r = s.request("textDocument/hover", at(free, 4, 3));
  ASSERT_TRUE(r["result"].is_object()) << r.dump();
  EXPECT_EQ(r["result"]["contents"]["value"],
            "**element group control card of group 1 (3-D Truss)**, line 5\n\n**npar[1], number of elements** (value "
            "2, column 4)\n\ntext `1`, stored `1`");
  EXPECT_EQ(range_text(r["result"]["range"]), "4:3-4:4");
}

/// The outline as indented lines "name | detail | kind | first line-last line".
void outline(const json& symbols, int depth, std::string& out) {
  for (const json& s : symbols) {
    out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + s["name"].get<std::string>() + " | " +
           s.value("detail", "") + " | " + std::to_string(s["kind"].get<int>()) + " | " +
           std::to_string(s["range"]["start"]["line"].get<int>()) + "-" +
           std::to_string(s["range"]["end"]["line"].get<int>()) + "\n";
    if (s.contains("children")) outline(s["children"], depth + 1, out);
  }
}

TEST(Lsp, OutlineOfTheSampleDeck) {
  TempDir dir;
  const std::string uri = dir.uri("frame.dat");
  LspServer s;
  s.initialize();
  s.notify("textDocument/didOpen", text_document(uri, sample_deck()));
  const json r = s.request("textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}});
  std::string got;
  outline(r["result"], 0, got);
  // Lines from 0: title 0, master 1, nodes 2-18, the beams 19-28, the trusses 29-38, the plate
  // 39-47 (its material card on two lines), the brick 48-55, loads 56-61, multipliers 62-63,
  // the reference point 64. Kinds: 3 namespace, 5 class, 7 property, 13 variable, 14 constant,
  // 15 string, 16 number, 18 array, 19 object, 23 struct, 24 event.
  std::string want =
      "PORTAL FRAME WITH FLOOR PLATE, BRACING AND FOOTING - TWO LOAD CASES | title card | 15 | 0-0\n"
      "master control card | NUMNP 17, NELTYP 4, LL 2 | 23 | 1-1\n"
      "nodes | 17 node cards | 18 | 2-18\n";
  for (int n = 1; n <= 17; ++n)
    want += "  node " + std::to_string(n) + " | node card " + std::to_string(n) + " (node " + std::to_string(n) +
            ") | 13 | " + std::to_string(n + 1) + "-" + std::to_string(n + 1) + "\n";
  auto group = [&](int g, const char* name, int type, int first, int last) {
    want += "group " + std::to_string(g) + ": " + name + " | type " + std::to_string(type) + " | 5 | " +
            std::to_string(first) + "-" + std::to_string(last) + "\n";
  };
  auto card = [&](const std::string& name, int kind, int first, int last, const std::string& detail = "") {
    want += "  " + name + " | " + detail + " | " + std::to_string(kind) + " | " + std::to_string(first) + "-" +
            std::to_string(last) + "\n";
  };
  auto elements = [&](int count, int first, int number_from) {
    card("element cards", 18, first, first + count - 1, std::to_string(count) + " cards");
    for (int e = 0; e < count; ++e)
      want += "    element card " + std::to_string(e + 1) + " (element " + std::to_string(number_from + e) +
              ") |  | 19 | " + std::to_string(first + e) + "-" + std::to_string(first + e) + "\n";
  };
  group(1, "3-D Beam", 2, 19, 28);
  card("control card", 7, 19, 19, "type 2, 4 elements");
  card("material card 1", 23, 20, 20);
  card("cross-section card 1", 23, 21, 21);
  for (int f = 1; f <= 3; ++f) card("factor card " + std::to_string(f), 16, 21 + f, 21 + f);
  elements(4, 25, 1);
  group(2, "3-D Truss", 1, 29, 38);
  card("control card", 7, 29, 29, "type 1, 4 elements");
  card("material card 1", 23, 30, 30);
  for (int f = 1; f <= 4; ++f) card("factor card " + std::to_string(f), 16, 30 + f, 30 + f);
  elements(4, 35, 1);
  group(3, "3-D Plate/Shell", 6, 39, 47);
  card("control card", 7, 39, 39, "type 6, 1 elements");
  card("material card 1", 23, 40, 41);
  for (int f = 1; f <= 5; ++f) card("factor card " + std::to_string(f), 16, 41 + f, 41 + f);
  elements(1, 47, 1);
  group(4, "3-D Brick", 5, 48, 55);
  card("control card", 7, 48, 48, "type 5, 1 elements");
  card("material card 1", 23, 49, 49);
  for (int f = 1; f <= 5; ++f) card("factor card " + std::to_string(f), 16, 49 + f, 49 + f);
  elements(1, 55, 1);
  want +=
      "loads |  | 3 | 56-61\n"
      "  load case 1 | 2 loads | 24 | 56-57\n"
      "    node 5 | first load card (centrifugal card or nodal load) | 13 | 56-56\n"
      "    node 6 | nodal load card 2 (node 6) | 13 | 57-57\n"
      "  load case 2 | 3 loads | 24 | 58-60\n"
      "    node 9 | nodal load card 3 (node 9) | 13 | 58-58\n"
      "    node 7 | nodal load card 4 (node 7) | 13 | 59-59\n"
      "    node 8 | nodal load card 5 (node 8) | 13 | 60-60\n"
      "  end of the load cards | node 0 | 14 | 61-61\n"
      "load-case multipliers | 2 cards | 18 | 62-63\n"
      "  load case 1 | load-case multiplier card 1 | 16 | 62-62\n"
      "  load case 2 | load-case multiplier card 2 | 16 | 63-63\n"
      "reference point card | 120.0, 120.0, 72.0 | 14 | 64-64\n";
  EXPECT_EQ(got, want);
  // A blank field is read as 0: a blank reference point card is the origin.
  std::string deck = sample_deck();
  const std::size_t last = deck.rfind('\n', deck.size() - 2) + 1;
  deck.replace(last, std::string::npos, "\n");
  const std::string blank = dir.uri("blank.dat");
  s.notify("textDocument/didOpen", text_document(blank, deck));
  const json b = s.request("textDocument/documentSymbol", {{"textDocument", {{"uri", blank}}}});
  ASSERT_FALSE(b["result"].empty()) << b.dump();
  EXPECT_EQ(b["result"].back()["name"], "reference point card");
  EXPECT_EQ(b["result"].back()["detail"], "0, 0, 0");
}

TEST(Lsp, DefinitionAndReferencesOfANode) {
  TempDir dir;
  const std::string uri = dir.uri("frame.dat");
  LspServer s;
  s.initialize();
  s.notify("textDocument/didOpen", text_document(uri, sample_deck()));
  // Node 5, as node j of the first beam (line 26, column 8): its card is line 7.
  const json d = s.request("textDocument/definition", at(uri, 25, 7));
  ASSERT_TRUE(d["result"].is_object()) << d.dump();
  EXPECT_EQ(d["result"]["uri"], uri);
  EXPECT_EQ(range_text(d["result"]["range"]), "6:0-6:50");
  // Its uses: beam 1 (line 26, column 8), trusses 1 and 4 (line 36 column 6, line 39 column 9),
  // the plate (line 48 column 6), the first load card (line 57, columns 1-5), and its own card.
  json r = s.request("textDocument/references", {{"textDocument", {{"uri", uri}}},
                                                 {"position", {{"line", 25}, {"character", 7}}},
                                                 {"context", {{"includeDeclaration", true}}}});
  std::vector<std::string> got;
  for (const json& l : r["result"]) got.push_back(range_text(l["range"]));
  EXPECT_EQ(got,
            (std::vector<std::string>{"6:2-6:3", "25:7-25:8", "35:5-35:6", "38:8-38:9", "47:5-47:6", "56:0-56:5"}));
  // From the node card itself, without it.
  r = s.request("textDocument/references", {{"textDocument", {{"uri", uri}}},
                                            {"position", {{"line", 6}, {"character", 2}}},
                                            {"context", {{"includeDeclaration", false}}}});
  EXPECT_EQ(r["result"].size(), 5u) << r.dump();
  // A value that names no node has no definition.
  EXPECT_EQ(s.request("textDocument/definition", at(uri, 2, 30))["result"], nullptr);
}

/// Applies a code action's edits to `text` (positions of one line each, ASCII).
std::string apply(std::string text, const json& action) {
  for (const auto& [uri, edits] : action["edit"]["changes"].items()) {
    for (auto e = edits.rbegin(); e != edits.rend(); ++e) {
      auto offset = [&](const json& p) {
        std::size_t o = 0;
        for (int l = 0; l < p["line"].get<int>(); ++l) o = text.find('\n', o) + 1;
        return o + p["character"].get<std::size_t>();
      };
      const std::size_t a = offset((*e)["range"]["start"]), b = offset((*e)["range"]["end"]);
      text.replace(a, b - a, (*e)["newText"].get<std::string>());
    }
  }
  return text;
}

TEST(Lsp, QuickFixesMendTheDeck) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string deck;
    int line;           ///< where the fault is (from 0)
    const char* title;  ///< the fix, with the line as it reads after it
  };
  const std::string material = "    1   29000.0       0.0       0.0       1.0\n";
  const std::string rest = "\n\n\n\n1 1 2 1 0.\n2,1,100.\n0\n       1.0\n       0.0\n";
  const std::string truss_tail = material + rest;
  // A truss from a held node to one held across its axis: a model lint has nothing to say of.
  const std::string nodes = "1 1 1 1 1 1 1 0. 0. 0. 0 0. 0 0\n2 0 1 1 0 0 0 1. 0. 0. 0 0.\n";
  // A fixed-format deck of twelve trusses in a line from a held node, each node held across the
  // line, whose control card is `control`.
  std::string chain = "1 1 1 1 1 1 1 0. 0. 0. 0 0. 0 0\n", twelve;
  for (int k = 2; k <= 13; ++k) chain += std::to_string(k) + " 0 1 1 0 0 0 " + std::to_string(k - 1) + ". 0. 0. 0 0.\n";
  for (int k = 1; k <= 12; ++k)
    twelve += std::to_string(k) + " " + std::to_string(k) + " " + std::to_string(k + 1) + " 1 0.\n";
  auto trusses = [&](const char* control) {
    return "T\n   13    1    1\n" + chain + control + "\n" + material + "\n\n\n\n" + twelve +
           "    2    1     100.0\n\n       1.0\n       0.0\n";
  };
  const Case cases[] = {
      // "    1    12   1": 12 from column 10, one late, reads as 1 element and 2 material sets.
      {"a number shifted one column", trusses("    1    12   1"), 15,
       "Move 12 back one column, into npar[1]: \"    1   12    1\""},
      // The twelfth element card is read as the first load card (line 33).
      {"a count one too low", trusses("    1   11    1"), 32, "Raise the count by one: \"    1   12    1\""},
      {"an empty entry", "T\n2,1,1\n" + nodes + "1,,1,1\n" + truss_tail, 4, "Remove the empty entry: \"1,1,1\""},
      // The TAB in column 6 stands for the blanks up to column 9, where E begins to be read.
      {"a TAB", "T\n2,1,1\n" + nodes + "1,1,1\n    1\t29000.0       0.0       0.0       1.0\n" + rest, 5,
       "Replace the TAB by blanks up to the next tab stop: \"    1   29000.0       0.0       0.0       1.0\""},
  };
  LspServer s;
  s.initialize();
  int version = 1;
  for (const Case& c : cases) {
    const std::string uri = dir.uri("fix.dat");
    s.notify("textDocument/didOpen", text_document(uri, c.deck, version));
    const json p = s.diagnostics();
    ASSERT_FALSE(p["diagnostics"].empty()) << c.name;
    const json r = s.request(
        "textDocument/codeAction",
        {{"textDocument", {{"uri", uri}}},
         {"range", {{"start", {{"line", c.line}, {"character", 0}}}, {"end", {{"line", c.line}, {"character", 0}}}}},
         {"context", {{"diagnostics", p["diagnostics"]}}}});
    ASSERT_EQ(r["result"].size(), 1u) << c.name << ": " << r.dump();
    const json& action = r["result"][0];
    EXPECT_EQ(action["title"], c.title) << c.name;
    EXPECT_EQ(action["kind"], "quickfix") << c.name;
    // The deck as mended converts without a word.
    const std::string mended = apply(c.deck, action);
    s.notify("textDocument/didChange",
             {{"textDocument", {{"uri", uri}, {"version", ++version}}}, {"contentChanges", {{{"text", mended}}}}});
    const json after = s.diagnostics();
    EXPECT_EQ(after["version"], version) << c.name;
    EXPECT_EQ(after["diagnostics"], json::array()) << c.name << ": " << after.dump();
    s.notify("textDocument/didClose", {{"textDocument", {{"uri", uri}}}});
    EXPECT_EQ(s.diagnostics()["diagnostics"], json::array());
    ++version;
  }
}

TEST(Lsp, PreviewWritesTheModelsPageBesideTheDeck) {
  TempDir dir;
  const std::string uri = dir.uri("frame.dat");
  LspServer s;
  s.initialize();
  s.notify("textDocument/didOpen", text_document(uri, sample_deck()));
  const json r = s.request("workspace/executeCommand", {{"command", "pngen.preview"}, {"arguments", {uri}}});
  ASSERT_TRUE(r.contains("result")) << r.dump();
  EXPECT_EQ(r["result"]["path"], dir.path + "/frame.html");
  EXPECT_EQ(r["result"]["uri"], dir.uri("frame.html"));
  const std::string page = read_file(dir.path + "/frame.html");
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u) << page.substr(0, 100);
  EXPECT_NE(page.find("PORTAL FRAME WITH FLOOR PLATE"), std::string::npos);
  // Nothing else was written beside the deck: no model file, no scratch file.
  EXPECT_EQ(std::system(("test \"$(ls '" + dir.path + "')\" = frame.html").c_str()), 0);
  // A deck that does not convert has no page.
  s.notify("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 2}}},
                                      {"contentChanges", {{{"text", "T\n    1    0    0\n"}}}}});
  const json f = s.request("workspace/executeCommand", {{"command", "pngen.preview"}, {"arguments", {uri}}});
  EXPECT_EQ(f["error"]["code"], -32803) << f.dump();
}

TEST(Lsp, MalformedMessagesAndDecksThatEndTheRunLeaveTheServerServing) {
  TempDir dir;
  LspServer s;
  // Before initialize, requests are refused.
  EXPECT_EQ(s.request("textDocument/hover", at(dir.uri("x.dat"), 0, 0))["error"]["code"], -32002);
  s.initialize();
  // Malformed JSON: a parse error with a null id.
  s.raw("Content-Length: 9\r\n\r\n{\"id\": 1,");
  json m = s.next();
  EXPECT_EQ(m["error"]["code"], -32700) << m.dump();
  EXPECT_EQ(m["id"], nullptr);
  // A header block without Content-Length.
  s.raw("Content-Type: x\r\n\r\n");
  EXPECT_EQ(s.next()["error"]["code"], -32700);
  // JSON that is not a request, and an unknown method.
  s.raw("Content-Length: 2\r\n\r\n[]");
  EXPECT_EQ(s.next()["error"]["code"], -32600);
  EXPECT_EQ(s.request("pngen/nothing", json::object())["error"]["code"], -32601);
  // A request about a deck that is not open, and one without its position.
  EXPECT_EQ(s.request("textDocument/hover", at(dir.uri("x.dat"), 0, 0))["error"]["code"], -32602);
  // A deck whose run ends in an input error: one error at the value, and the server goes on.
  const std::string uri = dir.uri("stop.dat");
  s.notify("textDocument/didOpen", text_document(uri, "T\n    2    0    0\n1 0 0 0 0 0 0 1.5x 0. 0. 0 0. 0 0\n"));
  const json p = s.diagnostics();
  ASSERT_EQ(p["diagnostics"].size(), 1u) << p.dump();
  EXPECT_EQ(brief(p["diagnostics"][0]),
            "1 input-error 2:14-2:18: Input error: Non-float value\nfirst node card, read ahead for the coordinate "
            "system code (node 1), value 8 (x coordinate), columns 15-18: \"1.5x\": not a number");
  // A deck that ends before its last node card: the count that asked for it is named.
  s.notify("textDocument/didChange",
           {{"textDocument", {{"uri", uri}, {"version", 2}}},
            {"contentChanges", {{{"text", "T\n    2    0    0\n1 0 0 0 0 0 0 0. 0. 0. 0 0. 0 0\n"}}}}});
  const json q = s.diagnostics();
  ASSERT_EQ(q["diagnostics"].size(), 1u) << q.dump();
  EXPECT_EQ(brief(q["diagnostics"][0]),
            "1 input-error 2:0-2:31: Input error: Premature End Of File\nnode card 2: the deck ends before this card "
            "(a node card is missing, or NUMNP on line 2, 2, is too large)\n  related 1:0-1:5: NUMNP, the number of "
            "node cards, asked for this card");
  EXPECT_TRUE(s.request("textDocument/hover", at(uri, 2, 0))["result"].is_object());
  EXPECT_EQ(s.request("shutdown", nullptr)["result"], nullptr);
  // After shutdown only exit is taken.
  EXPECT_EQ(s.request("textDocument/hover", at(uri, 2, 0))["error"]["code"], -32600);
  s.notify("exit", nullptr);
  EXPECT_EQ(s.finish(), 0);
}

TEST(Lsp, ExitWithoutShutdownAndTheEndOfInputEndTheServer) {
  LspServer a;
  a.initialize();
  a.notify("exit", nullptr);
  EXPECT_EQ(a.finish(), 1);
  LspServer b;
  b.initialize();
  EXPECT_EQ(b.finish(), 1);  // input ends without shutdown
}

TEST(Lsp, IncrementalChangesAreConvertedAsTheyCome) {
  TempDir dir;
  const std::string uri = dir.uri("frame.dat");
  LspServer s;
  s.initialize();
  s.notify("textDocument/didOpen", text_document(uri, sample_deck()));
  EXPECT_EQ(s.diagnostics()["diagnostics"], json::array());
  // Line 7 "  5  0 0 0 0 0 0     0.0     0.0   144.0 ...": a letter after the z coordinate.
  s.notify("textDocument/didChange",
           {{"textDocument", {{"uri", uri}, {"version", 2}}},
            {"contentChanges",
             {{{"range", {{"start", {{"line", 6}, {"character", 40}}}, {"end", {{"line", 6}, {"character", 40}}}}},
               {"text", "q"}}}}});
  const json p = s.diagnostics();
  EXPECT_EQ(p["version"], 2);
  ASSERT_EQ(p["diagnostics"].size(), 1u) << p.dump();
  EXPECT_EQ(range_text(p["diagnostics"][0]["range"]), "6:35-6:41");
  // And taken back.
  s.notify("textDocument/didChange",
           {{"textDocument", {{"uri", uri}, {"version", 3}}},
            {"contentChanges",
             {{{"range", {{"start", {{"line", 6}, {"character", 40}}}, {"end", {{"line", 6}, {"character", 41}}}}},
               {"text", ""}}}}});
  EXPECT_EQ(s.diagnostics()["diagnostics"], json::array());
}

TEST(Lsp, SemanticTokensColourEachValueByWhatItIs) {
  TempDir dir;
  const std::string uri = dir.uri("frame.dat");
  LspServer s;
  s.initialize();
  s.notify("textDocument/didOpen", text_document(uri, sample_deck()));
  const json r =
      s.request("textDocument/semanticTokens/range",
                {{"textDocument", {{"uri", uri}}},
                 {"range", {{"start", {{"line", 1}, {"character", 0}}}, {"end", {{"line", 1}, {"character", 0}}}}}});
  // Line 2 "   17    4    2": three counts (keyword, 0) in columns 1-5, 6-10, 11-15, then the
  // master card's other fields, which the line does not reach.
  EXPECT_EQ(r["result"]["data"], json({1, 0, 5, 0, 0, 0, 5, 5, 0, 0, 0, 5, 5, 0, 0})) << r.dump();
  const json e =
      s.request("textDocument/semanticTokens/range",
                {{"textDocument", {{"uri", uri}}},
                 {"range", {{"start", {{"line", 35}, {"character", 0}}}, {"end", {{"line", 35}, {"character", 0}}}}}});
  // Line 36 " 1   5  6  1  70.0": the element number (parameter 5) in column 2, the nodes (variable 1)
  // in columns 6 and 9, Matid (parameter) in 12, Tref (number 3) in 15-18.
  EXPECT_EQ(e["result"]["data"], json({35, 1, 1, 5, 0, 0, 4, 1, 1, 0, 0, 3, 1, 1, 0, 0, 3, 1, 5, 0, 0, 3, 4, 3, 0}));
}

TEST(Lsp, InlayHintsNameTheValuesWhenAsked) {
  TempDir dir;
  const std::string uri = dir.uri("frame.dat");
  LspServer s;
  s.initialize({{"initializationOptions", {{"pngen", {{"inlayHints", true}}}}}});
  s.notify("textDocument/didOpen", text_document(uri, sample_deck()));
  const json r =
      s.request("textDocument/inlayHint",
                {{"textDocument", {{"uri", uri}}},
                 {"range", {{"start", {{"line", 1}, {"character", 0}}}, {"end", {{"line", 1}, {"character", 9}}}}}});
  std::vector<std::string> got;
  for (const json& h : r["result"])
    got.push_back(std::to_string(h["position"]["character"].get<int>()) + " " + h["label"].get<std::string>());
  // "   17    4    2": NUMNP before the 1 of 17 (column 4), NELTYP and LL before their digits.
  EXPECT_EQ(got, (std::vector<std::string>{"3 NUMNP:", "9 NELTYP:", "14 LL:"}));
}

}  // namespace

#else

TEST(Lsp, BuiltWithoutTheEditorService) {
  GTEST_SKIP() << "pngen is built without --lsp: nlohmann-json (nlohmann-json3-dev) is missing";
}

#endif
