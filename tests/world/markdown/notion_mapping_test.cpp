// A Notion "Markdown & CSV" export mapped into a new World: page names from headings or file
// names, databases as Markdown tables within their limits, links and pictures carried over, the
// report, and every refusal in the author's words.
#include "src/persistence/world/markdown/outside/notion/notion_mapping.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "json/record.hpp"
#include "json/text.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/world/markdown/outside/notion/notion_csv.hpp"
#include "src/persistence/world/markdown/vault/vault_links.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::persistence::notion {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

// Thirty-two hex digits with the second half in capitals, so the tests can see that an id is
// lowered before it is reported or built into an entry id.
const std::string kId = "0123456789abcdef0123456789ABCDEF";
// The length must be given, because the bytes hold zeros: 8 of signature, 4 of chunk length and 4
// of chunk type make 16. Built from the literal alone, the string would end after the first 8.
const std::string kPng("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);

// Hands the mapper its files in memory, as path and bytes, so the tables below need no folder on
// disk.
Result<NotionMapping> mapped(Files files) {
  return map_notion_files("/exports/Saga", "Saga", std::move(files), {"world", "world/notion-source"}, {});
}

// Success answers "mapped", which lets one table hold texts just inside a limit next to texts just
// past it.
std::string failure(Files files) {
  auto out = mapped(std::move(files));
  return out ? "mapped" : out.error();
}

// Reads the parse result unchecked, so call it only with a mapping that succeeded.
json::Value world_of(const NotionMapping& mapping) { return *json::parse(mapping.world_json); }

TEST(NotionTitles, PagesAreNamedByAnOpeningLevelOneHeadingElseByTheirFileName) {
  struct Case {
    std::string path, text, name;
    std::optional<std::string> source_id;
  };
  const std::string lower = "0123456789abcdef0123456789abcdef";
  // A heading counts when it opens the page at level one, has words and is not too long; 513
  // letters send the name back to the file. In the file name an id is 32 hex digits after a space:
  // 31 digits, 33 digits or a missing space leave the whole stem as the name. When nothing but the
  // space comes before the id, the id is still read, but the name keeps the full stem, since
  // cutting it would leave nothing.
  const Case cases[] = {
      {"p.md", "# Harbour Town\nText", "Harbour Town", {}},
      {"p.md", "\n\n#  Harbour *Town* `code` ##\n", "Harbour Town code", {}},
      {"p.md", "Harbour\nTown\n===\n", "Harbour Town", {}},
      {"Page.md", "A paragraph first.\n# Later", "Page", {}},
      {"Page.md", "## Second level\n", "Page", {}},
      {"Page.md", "#   \n", "Page", {}},
      {"Page.md", "    # indented code\n", "Page", {}},
      {"Page.md", "# " + std::string(513, 'x') + "\n", "Page", {}},
      {"Harbour Town " + kId + ".md", "no heading", "Harbour Town", lower},
      {"Harbour Town " + kId.substr(1) + ".md", "", "Harbour Town " + kId.substr(1), {}},
      {"Harbour Town " + kId + "0.md", "", "Harbour Town " + kId + "0", {}},
      {"HarbourTown" + kId + ".md", "", "HarbourTown" + kId, {}},
      {" " + lower + ".md", "", " " + lower, lower},
      {"sub/Ships " + kId + ".CSV", "Name\n", "Ships", lower},
  };
  for (const auto& c : cases) {
    auto out = mapped({{c.path, c.text}});
    ASSERT_TRUE(out) << c.path << ": " << out.error();
    const NotionPage& page = out->report.pages.at(0);
    EXPECT_EQ(page.name, c.name) << c.path << " / " << c.text;
    EXPECT_EQ(page.source_id, c.source_id) << c.path;
    // The entry id comes from the page's Notion id when its file name has one, and otherwise from
    // its path.
    EXPECT_EQ(page.entry_id, c.source_id ? "notion-page-" + *c.source_id : notion_entry_id(c.path));
    EXPECT_EQ(world_of(*out)["entities"][0]["name"].as_string(), c.name);
  }
}

TEST(NotionTitles, AHeadingNamesThePageWithTheWordsAReaderSeesInIt) {
  // Brackets without a definition and a lone star are plain text and stay. Known character
  // references are decoded, so &#x41;&#66; gives AB, while &bogus; is kept as written. Tags go but
  // the words between them remain, and a hard line break becomes one space.
  const std::pair<std::string, std::string> cases[] = {
      {"# [Draft] Harbour Town\n", "[Draft] Harbour Town"},
      {"# Caf&eacute; Royal\n", "Caf\xC3\xA9 Royal"},
      {"# 5 * 3 rule\n", "5 * 3 rule"},
      {"# Fort &#x41;&#66; &bogus; <b>bold</b> \\# one\n", "Fort AB &bogus; bold # one"},
      {"Two\\\nlines\n=====\n", "Two lines"},
  };
  for (const auto& [text, name] : cases) {
    auto out = mapped({{"Page.md", text}});
    ASSERT_TRUE(out) << text << ": " << out.error();
    EXPECT_EQ(out->report.pages.at(0).name, name) << text;
  }
}

TEST(NotionHtml, APageIsListedWhenAndOnlyWhenCommonMarkSeesRawHtmlInIt) {
  // HTML counts inside link labels, picture descriptions, quotes and list items too. The rows
  // answered false look like tags but are text by CommonMark's rules: malformed openings, an
  // attribute whose quote never closes, autolinks, code, and an escaped bracket.
  const std::pair<std::string, bool> cases[] = {
      {"The wheel <b>turns</b>.\n", true},
      {"<div>\nblock\n</div>\n", true},
      {"[<b>x</b>](https://e.com)\n", true},
      {"![<i>a</i>](p.png)\n", true},
      {"> <div>\n", true},
      {"- item <!-- note -->\n", true},
      {"a <!> b\n", false},
      {"a <? x > b\n", false},
      {"a <b !> c\n", false},
      {"a <b x=\"1> c\n", false},
      {"See <https://e.com> and <ann@e.com>.\n", false},
      {"`<b>` and \\<b>\n", false},
      {"    <div>\n", false},
  };
  for (const auto& [text, html] : cases) {
    // The check is made on the function itself and again through the report, where a page with
    // HTML must be listed once.
    EXPECT_EQ(has_raw_html(text), html) << text;
    auto out = mapped({{"Page.md", text}});
    ASSERT_TRUE(out) << text << ": " << out.error();
    EXPECT_EQ(out->report.html_notes.size(), html ? 1u : 0u) << text;
  }
}

TEST(NotionTables, CellsReadAsJsonLiteralsWithEveryPunctuationCharacterEscaped) {
  // A cell is first written as a JSON string, then its ASCII punctuation is escaped for Markdown.
  // A line break thus becomes a backslash and an n, and the backslash is doubled, which keeps the
  // cell on one table line.
  EXPECT_EQ(notion_table_cell_text("a|b"), R"(\"a\|b\")");
  EXPECT_EQ(notion_table_cell_text(""), R"(\"\")");
  EXPECT_EQ(notion_table_cell_text("two\nlines"), R"(\"two\\nlines\")");
  // Four bytes: the control character, a space and the two bytes of é. The control character takes
  // its JSON form, while é is not ASCII and stays as it is.
  EXPECT_EQ(notion_table_cell_text(std::string("\x01 é", 4)), "\\\"\\\\u0001 é\\\"");
  EXPECT_EQ(notion_table_row({"a", "b"}), "| \\\"a\\\" | \\\"b\\\" |\n");

  // The quoted cell holds a comma, doubled quotes and a line break. The break does not start a new
  // record, so the table has one row.
  auto out = mapped({{"Ships.csv", "\xEF\xBB\xBFName,Name,Kind\r\nGull,,\"Fast, \"\"lucky\"\"\nship\"\r\n"}});
  ASSERT_TRUE(out) << out.error();
  const NotionTable& table = out->report.tables.at(0);
  EXPECT_EQ(table.rows, 1u);
  EXPECT_EQ(table.columns, (std::vector<std::string>{"Name", "Name", "Kind"}));
  // Positions count from one: the 2 is the second Name column, not Kind.
  EXPECT_EQ(table.duplicate_columns, (std::vector<std::uint64_t>{2}));
  EXPECT_EQ(world_of(*out)["entities"][0]["body"].as_string(),
            "| \\\"Name\\\" | \\\"Name\\\" | \\\"Kind\\\" |\n| --- | --- | --- |\n"
            "| \\\"Gull\\\" | \\\"\\\" | \\\"Fast\\, \\\\\\\"lucky\\\\\\\"\\\\nship\\\" |\n");
}

TEST(NotionTables, BrokenDatabasesAreRefusedWithTheirMessageAndPath) {
  const std::string quoting = "Notion CSV has invalid quoting or record endings: d.csv";
  // The quoting rows are a carriage return without a line feed, inside and at the end, a quote
  // inside a bare cell, a quote never closed, and text after a closing quote. Blank lines alone
  // give no header, and a record must have as many cells as the header, neither fewer nor more.
  const std::pair<std::string, std::string> cases[] = {
      {"a\rb\n", quoting},
      {"a,b\r", quoting},
      {"a,b\"c\n", quoting},
      {"a,\"b\n", quoting},
      {"\"a\"b\n", quoting},
      {"\n\n", "Notion CSV has no header: d.csv"},
      {"a,b\n1\n", "Notion CSV has an invalid record or inconsistent column count: d.csv"},
      {"a\n1,2\n", "Notion CSV has an invalid record or inconsistent column count: d.csv"},
  };
  for (const auto& [text, message] : cases) EXPECT_EQ(failure({{"d.csv", text}}), message) << text;
  EXPECT_EQ(failure({{"d.csv", ""}}), "Notion CSV has no header: d.csv");
  EXPECT_EQ(failure({{"d.csv", "a,b\r\n\"1\",\"2\"\r\n"}}), "mapped");
}

// Texts of commas, quotes, line endings and letters, drawn with a fixed seed; those the quoting
// check accepts must read as Python's csv module reads them.
TEST(NotionTables, AcceptedTextsReadAsPythonsCsvModuleReadsThem) {
  const char* pieces[] = {"a", "b", ",", "\"", "\"\"", "\n", "\r\n", " ", "é"};
  std::uint32_t seed = 20261220;
  // The unsigned multiplication wraps at 32 bits by definition, so the sequence is the same on
  // every machine. The shift drops the low bits, which in such a generator repeat soonest and
  // would otherwise decide the remainders taken below.
  const auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  std::vector<std::string> texts;
  json::Array cases;
  // At most 4,000 draws of 0 to 13 pieces each, ending early once 400 texts are accepted.
  for (int i = 0; i < 4000 && texts.size() < 400; ++i) {
    std::string text;
    for (std::uint32_t n = next() % 14; n > 0; --n) text += pieces[next() % std::size(pieces)];
    if (text.empty() || !notion_csv_quoting_is_valid(text)) continue;
    texts.push_back(text);
    cases.push_back(json::Value(text));
  }
  // Guards against an empty proof: if the quoting check turned nearly everything away, the
  // comparison below would pass with little compared.
  ASSERT_GT(texts.size(), 200u);
  // The process id keeps test runs that go on at the same time from writing to the same file.
  const fs::path file =
      fs::path(::testing::TempDir()) / ("notion-csv-" + std::to_string(::getpid()) + ".json");
  // The unnamed stream is closed at the end of this statement, so the whole file is on disk before
  // Python opens it.
  std::ofstream(file, std::ios::binary) << json::write_compact(json::Value(std::move(cases)));
  const auto judged = json::parse(test_support::run_python_script(
      SORVEL_SOURCE_DIR "/tests/world/markdown/notion_csv_records.py", "'" + file.string() + "'"));
  fs::remove(file);
  // The counts must agree before the loop, which takes the same index from both lists.
  ASSERT_TRUE(judged && judged->is_array() && judged->size() == texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    std::vector<std::vector<std::string>> expected;
    for (const auto& row : (*judged)[i].as_array()) {
      expected.emplace_back();
      for (const auto& cell : row.as_array()) expected.back().push_back(cell.as_string());
    }
    // The text is printed as JSON on failure, which makes line endings and quotes visible.
    EXPECT_EQ(read_notion_csv_records(texts[i]), expected) << json::write_compact(json::Value(texts[i]));
  }
}

// Makes one header line of distinct names: columns(3) is c0,c1,c2 and a line feed.
std::string columns(std::size_t count) {
  std::string header;
  for (std::size_t i = 0; i < count; ++i) header += (i ? ",c" : "c") + std::to_string(i);
  return header + "\n";
}

// Makes records of equal width: rows(2, 3) is the line x,x,x twice.
std::string rows(std::size_t count, std::size_t fields) {
  std::string line;
  for (std::size_t i = 0; i < fields; ++i) line += i ? ",x" : "x";
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += line + "\n";
  return out;
}

TEST(NotionTables, TheLimitsHoldExactlyAtTheirEdges) {
  const std::string wide = "Notion CSV exceeds 64 columns: d.csv";
  const std::string many = "Notion CSV exceeds 1,000 rows or 10,000 cells: d.csv";
  const std::string cell = "Notion CSV cell exceeds 64 KiB: d.csv";
  // The header is not counted as a row but its cells do count: 10 columns with 999 rows make
  // 10,000 cells and pass, while 20 columns with 500 rows make 10,020 and fail well below the row
  // limit. The 64 KiB of a cell are 65,536 bytes of content, in headers and values alike, and
  // quotes around a value do not change the outcome.
  const std::pair<std::string, std::string> cases[] = {
      {columns(64), "mapped"},
      {columns(65), wide},
      {"c\n" + rows(1000, 1), "mapped"},
      {"c\n" + rows(1001, 1), many},
      {columns(10) + rows(999, 10), "mapped"},  // 10,000 cells with the header
      {columns(20) + rows(499, 20) + rows(1, 20), many},
      {std::string(65'536, 'h') + "\n", "mapped"},
      {std::string(65'537, 'h') + "\n", cell},
      {"c\n" + std::string(65'536, 'v') + "\n", "mapped"},
      {"c\n\"" + std::string(65'537, 'v') + "\"\n", cell},
  };
  for (const auto& [text, message] : cases)
    EXPECT_EQ(failure({{"d.csv", text}}), message) << text.substr(0, 40) << "… (" << text.size() << " bytes)";

  // 100,000 cells over a whole export are the most it takes.
  Files export_files;
  // Ten databases of 10,000 cells each reach the total exactly. The map is copied into failure, so
  // it can be used again, and the lone header cell of e.csv then makes 100,001.
  for (int i = 0; i < 10; ++i) export_files["d" + std::to_string(i) + ".csv"] = columns(10) + rows(999, 10);
  EXPECT_EQ(failure(export_files), "mapped");
  export_files["e.csv"] = "c\n";
  EXPECT_EQ(failure(export_files), "Notion export exceeds 100,000 CSV cells.");
}

TEST(NotionExport, RefusalsNameWhatIsWrong) {
  EXPECT_EQ(failure({{"a.md", "fine"}, {"b.md", "\xFF"}}), "Notion text file is not UTF-8: b.md");
  EXPECT_EQ(failure({{"map.png", kPng}, {"notes.txt", "x"}}),
            "That folder contains no Notion Markdown pages or CSV databases. Extract a Markdown & CSV export "
            "first.");
  std::string links;
  // None of these links leads to a page, so the limit counts links that cannot be resolved too.
  // Cutting the text at the last link leaves exactly 10,000, which pass.
  for (int i = 0; i < 10'001; ++i) links += "[x](nowhere" + std::to_string(i) + ".md) ";
  EXPECT_EQ(failure({{"a.md", links}}),
            "Notion export exceeds 10,000 note links. Import a smaller export copy.");
  links.erase(links.rfind("[x]"));
  EXPECT_EQ(failure({{"a.md", links}}), "mapped");
}

// Creates the parent folders first, since opening a stream for writing does not make them.
void write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(NotionExport, AnExportFolderBecomesAWorldWithItsReportAssetsAndFolders) {
  // The export sits one level down, in a folder named Saga, because the World takes that name. The
  // level above is the test's own: it is cleared first of anything an earlier run left, and later
  // holds files that must stay out of the export.
  const fs::path root = fs::path(::testing::TempDir()) / ("notion-" + std::to_string(::getpid())) / "Saga";
  fs::remove_all(root.parent_path());
  const std::string page = "Harbour " + kId;
  const std::string ships = "Ships 00000000000000000000000000000001";
  // One page with a link of each outcome: converted, missing, unsupported because its label is
  // formatted, and a web address that is left alone. It adds a picture with a title, a lost
  // picture, and double brackets that the author meant as plain text.
  const std::string home =
      "# Harbour\nSee [the mill](" + std::string("Harbour%20") + kId +
      "/Mill.md), [gone](Nope.md), "
      "[*styled*](Ships%2000000000000000000000000000000001.csv) and [web](https://example.com).\n\n"
      "![A *map*](Harbour%20" +
      kId +
      "/map.png \"The \\\"big\\\" & map\") ![lost](none.png)\n\n"
      "see [[x]], `[[y]]` and \\[[z]]\n";
  write(root / (page + ".md"), home);
  write(root / page / "Mill.md", "The wheel <b>turns</b>.\n[Back](../Harbour%20" + kId + ".md)\n");
  write(root / page / "map.png", kPng);
  const std::string crew =
      "Name,Crew,Notes\r\nGull,\"Ann, Bob\",\"a|b \\\\ \"\"q\"\" *x* `c`\nnext\"\r\nTern,,\r\n";
  write(root / (ships + ".csv"), crew);
  write(root / ships / "Gull.md", "# Gull\n");
  write(root / "notes.txt", "plain");
  write(root / ".DS_Store", "hidden");

  auto out = map_notion_export(root);
  ASSERT_TRUE(out) << out.error();
  // The report is written with its keys in this order.
  const std::string written = json::write_compact(out->report);
  std::size_t last = 0;
  // Each key is looked for from the start of the text, and its place must not come before the last
  // one found. A missing key leaves that place unchanged, so it fails once without failing the
  // keys after it.
  for (const char* key : {"pages", "tables", "excluded", "otherFiles", "htmlNotes", "convertedLinks",
                          "unresolvedLinks", "unresolvedImages"}) {
    const std::size_t found = written.find("\"" + std::string(key) + "\":");
    EXPECT_TRUE(found != std::string::npos && found >= last) << key << " in " << written;
    last = found == std::string::npos ? last : found;
  }
  // The review gets the same order, inside its objects too.
  auto read = read_notion_world(root);
  ASSERT_TRUE(read) << read.error();
  const std::string shown = json::write_compact(std::get<NotionImportReport>(read->report));
  EXPECT_TRUE(shown.starts_with(R"({"pages":[{"path":")")) << shown;
  EXPECT_NE(shown.find(R"(.md","name":"Harbour","sourceId":")"), std::string::npos) << shown;
  EXPECT_NE(shown.find(R"({"path":")" + ships + R"(.csv","rows":2,"columns":[)"), std::string::npos) << shown;
  EXPECT_NE(shown.find(R"(.md","target":"Nope.md","reason":"missing"})"), std::string::npos) << shown;
  EXPECT_NE(shown.find(R"(],"excluded":[".DS_Store"],"otherFiles":[)"), std::string::npos) << shown;
  const json::Value report = json::to_value(out->report);
  const std::string mill = page + "/Mill.md", map = page + "/map.png";
  EXPECT_EQ(json::write_compact(report["excluded"]), R"([".DS_Store"])");
  // The picture is listed here although the World also shows it; this list holds the exported
  // files that became no entry.
  EXPECT_EQ(out->report.other_files, (std::vector<std::string>{map, "notes.txt"}));
  EXPECT_EQ(out->report.html_notes, (std::vector<std::string>{mill}));
  // These are the mill link and the link back from Mill.md. The web link counts neither as
  // converted nor as unresolved.
  EXPECT_EQ(out->report.converted_links, 2u);
  // The keys stand in alphabetical order here because the report went through a JSON value;
  // written directly, as checked above, target comes before reason.
  EXPECT_EQ(json::write_compact(report["unresolvedLinks"]),
            R"([{"note":")" + page + R"(.md","reason":"missing","target":"Nope.md"},{"note":")" + page +
                R"(.md","reason":"unsupported","target":"Ships%2000000000000000000000000000000001.csv"}])");
  // A lost picture is reported by the page that shows it, not by its own file name.
  EXPECT_EQ(out->report.unresolved_images, (std::vector<std::string>{page + ".md"}));
  ASSERT_EQ(out->report.pages.size(), 4u);
  // Pages follow the byte order of their paths. A dot sorts before a slash, so a page comes ahead
  // of the files in the folder named after it. The World's entities below are read by the same
  // positions.
  EXPECT_EQ(out->report.pages[0].path, page + ".md");
  EXPECT_EQ(out->report.pages[1].path, mill);
  EXPECT_EQ(out->report.pages[2].path, ships + ".csv");
  EXPECT_EQ(out->report.pages[2].name, "Ships");
  EXPECT_EQ(out->report.pages[3].name, "Gull");

  const json::Value world = world_of(*out);
  EXPECT_EQ(world["id"].as_string(), "notion-" + persistence::content_hash_hex(root.string()));
  EXPECT_EQ(world["name"].as_string(), "Saga");
  EXPECT_EQ(world["schemaVersion"].as_uint(), 37u);
  const std::string mill_id = notion_entry_id(mill);
  // The hash is taken from the picture's path within the export, not from its bytes.
  const std::string picture = "notion-" + persistence::content_hash_hex(map) + ".png";
  EXPECT_EQ(world["entities"][0]["kind"].as_string(), "lore");
  // The bare [[x]] gets a backslash so that it does not turn into a link in the World, while the
  // one in code and the one already escaped stay as they are. The rewritten picture has a plain
  // description, a destination in angle brackets and a title with its quotes and ampersand as
  // character references.
  EXPECT_EQ(world["entities"][0]["body"].as_string(),
            "# Harbour\nSee [[" + mill_id +
                "|the mill]], [gone](Nope.md), "
                "[*styled*](Ships%2000000000000000000000000000000001.csv) and [web](https://example.com).\n\n"
                "![A map](<" +
                picture +
                "> \"The &quot;big&quot; &amp; map\") ![lost](none.png)\n\n"
                "see \\[[x]], `[[y]]` and \\[[z]]\n");
  // The link uses the page's Notion id in lower case, so the capital half of the id is spelled out
  // again in small letters.
  EXPECT_EQ(world["entities"][1]["body"].as_string(),
            "The wheel <b>turns</b>.\n[[notion-page-" + kId.substr(0, 16) + "0123456789abcdef|Back]]\n");

  // Every file kept byte for byte, the picture once more as a World picture.
  EXPECT_EQ(out->assets.at("world/" + picture), kPng);
  for (const std::string& file :
       {page + ".md", mill, map, ships + ".csv", ships + "/Gull.md", std::string("notes.txt")})
    EXPECT_TRUE(out->assets.contains("world/notion-source/" + file)) << file;
  // Six files kept as sources and one picture for the World; the hidden file is not among them.
  EXPECT_EQ(out->assets.size(), 7u);
  // Parents come before their children, so the folders can be made in this order.
  EXPECT_EQ(out->folders,
            (std::vector<std::string>{"world", "world/notion-source", "world/notion-source/" + page,
                                      "world/notion-source/" + ships}));

  // Python reads the World as JSON and writes it back with two-space indentation unchanged, and
  // its csv module reads the database's cells as the table shows them.
  const fs::path world_path = root.parent_path() / "world.json";
  write(world_path, out->world_json);
  // The comparison happens inside Python, which prints True when its own two-space output equals
  // the file's text exactly.
  EXPECT_EQ(
      test_support::run("/usr/bin/python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); "
                        "print(json.dumps(d, indent=2, ensure_ascii=False) == open(sys.argv[1]).read())' '" +
                        world_path.string() + "'"),
      "True\n");
  const fs::path table = root.parent_path() / "table.md";
  // The third entity is the Ships database, so its body is the table to compare with the CSV.
  write(table, world["entities"][2]["body"].as_string());
  EXPECT_EQ(test_support::run_python_script(
                SORVEL_SOURCE_DIR "/tests/world/markdown/notion_table_cells.py",
                "'" + (root / (ships + ".csv")).string() + "' '" + table.string() + "'"),
            "same\n");
  // A folder reached through "." or ".." has no name of its own to give the World.
  for (const fs::path& unnamed : {root / ".", root / ships / "..", root / ships / "../"}) {
    auto refused = map_notion_export(unnamed);
    // The message reads the mapping only when the call wrongly succeeded, which is the one case
    // where there is a mapping to read.
    ASSERT_FALSE(refused) << unnamed << " named " << world_of(*refused)["name"].as_string();
    EXPECT_EQ(refused.error(), "Choose a named Notion export folder.") << unnamed;
  }
  // Removing the level above also takes away world.json and table.md, which lie beside the export.
  fs::remove_all(root.parent_path());
}

}  // namespace
}  // namespace sorvel::persistence::notion
