// Worlds kept in packages of other tools: a Scrivener project made here, Word story bibles
// written by pandoc and by LibreOffice, each mapped into a new World; and hostile Word packages
// refused in bounded time.
#include <gtest/gtest.h>
#include <zlib.h>

#include <regex>
#include <set>

#include "model/world/world_document.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/world/markdown/outside/docx_package.hpp"
#include "src/persistence/world/markdown/outside/docx_world.hpp"
#include "src/persistence/world/markdown/outside/outside_world.hpp"
#include "src/persistence/world/markdown/outside/scrivener_project.hpp"
#include "tests/archive/zip_fixture.hpp"
#include "tests/support/command_output.hpp"
#include "tests/support/icu_default_locale.hpp"
#include "tests/world/store/world_command_fixture.hpp"

namespace sorvel::commands::testing {
namespace {

using archive::testing::FixtureEntry;
using archive::testing::make_zip;

// The source's report as the review shows it.
json::Value shown_report(const model::WorldSourceReport& report) {
  // Each kind of report is written to JSON text and parsed back, so the tests read members by name
  // whatever type the variant holds.
  return std::visit(
      [](const auto& held) {
        // The choice is made at compile time: writing as JSON is instantiated just for
        // alternatives other than monostate. Both branches give a json::Value, since std::visit
        // needs one return type for every alternative. An empty report therefore reads as JSON
        // null.
        if constexpr (std::is_same_v<std::decay_t<decltype(held)>, std::monostate>)
          return json::Value();
        else
          return *json::parse(json::write_compact(held));
      },
      report);
}

// Builds one PNG chunk in the order the format fixes: length, four-letter type, data, checksum.
// png() joins three of them behind the signature.
std::string chunk(const std::string& type, const std::string& data) {
  const std::string body = type + data;
  // The length counts the data alone, without the type or the checksum. For the 13 bytes of an
  // IHDR it is written as 00 00 00 0D.
  const std::uint32_t n = static_cast<std::uint32_t>(data.size());
  // PNG stores its numbers with the most significant byte first, so the bytes are shifted out by
  // hand and the result does not depend on the machine's byte order.
  std::string out = {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                     static_cast<char>(n)};
  out += body;
  // The checksum covers the type and the data but not the length, which is why `body` is kept
  // apart from `out`.
  const std::uint32_t crc =
      crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
  out += {static_cast<char>(crc >> 24), static_cast<char>(crc >> 16), static_cast<char>(crc >> 8),
          static_cast<char>(crc)};
  return out;
}

// A real PNG of one colour, width × height pixels, that any image reader opens.
std::string png(std::uint32_t width, std::uint32_t height, unsigned char shade) {
  // Width and height take four bytes each; with the five fixed bytes added below, the header comes
  // to the 13 bytes an IHDR must have.
  std::string header;
  for (const std::uint32_t v : {width, height})
    header += {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
               static_cast<char>(v)};
  // The length is given because the literal holds zero bytes; built from the bare pointer, the
  // string would end at the first of them.
  header += std::string("\x08\x02\x00\x00\x00", 5);
  std::string raw;
  // Each row starts with its filter byte, zero for unfiltered, followed by three bytes a pixel. A
  // 40 × 20 picture gives 20 × (1 + 120) = 2,420 bytes before compression.
  for (std::uint32_t y = 0; y < height; ++y) raw += '\0' + std::string(width * 3, static_cast<char>(shade));
  // `size` goes in as the room available, the worst case for this input, and comes out of
  // compress() as the number of bytes written.
  uLongf size = compressBound(raw.size());
  std::string packed(size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
           raw.size());
  // Cuts off the unused rest of the worst-case buffer; left in, it would end up inside the IDAT
  // chunk and be covered by its length and checksum.
  packed.resize(size);
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", packed) +
         chunk("IEND", "");
}

class OutsidePackagesTest : public WorldCommandTest {
 protected:
  // Lets a test look entries up by name instead of by position. The map is a copy, so it stays
  // usable whatever becomes of the parsed World.
  std::map<std::string, json::Value> entities_by_name(const json::Value& world) {
    std::map<std::string, json::Value> out;
    // Two entries of one name would leave just the later one here, so a check of the map's size
    // also shows that the names differ. Reading a missing name with [] yields a null value and
    // adds it to the map; absence has to be tested with contains().
    for (const auto& entity : world["entities"].as_array()) out[entity["name"].as_string()] = entity;
    return out;
  }
};

// ---- Scrivener ----

std::string binder_item(const std::string& id, const std::string& type, const std::string& title,
                        const std::string& children = "") {
  // Id, type and title go into the XML unescaped, so callers must pass text without markup
  // characters. `children` is ready-made XML from nested calls, which is how the tests build a
  // binder tree from the inside out; an item without children gets no Children element.
  return "<BinderItem UUID=\"" + id + "\" Type=\"" + type + "\"><Title>" + title + "</Title>" +
         (children.empty() ? "" : "<Children>" + children + "</Children>") + "</BinderItem>";
}

// Writes a project folder holding nothing but its binder file. Documents are added afterwards by
// scrivener_document(), matched to the binder items by id; an item may be left without a document.
fs::path scrivener_project(const fs::path& root, const std::string& items) {
  const fs::path project = root / "Saga.scriv";
  fs::create_directories(project);
  write_text(project / "Saga.scrivx",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ScrivenerProject><Binder>" + items +
                 "</Binder></ScrivenerProject>");
  return project;
}

// `id` must equal the UUID given to binder_item(), as the folder name is the sole tie between a
// binder item and its text.
void scrivener_document(const fs::path& project, const std::string& id, const std::string& rtf,
                        const std::string& synopsis = "") {
  const fs::path folder = project / "Files" / "Data" / id;
  fs::create_directories(folder);
  write_text(folder / "content.rtf", rtf);
  // No synopsis means no file at all, rather than an empty one.
  if (!synopsis.empty()) write_text(folder / "synopsis.txt", synopsis);
}

// Folders are listed from the outermost in. "Minor" is no known name, so the search goes outward
// to "Characters" and gives person; with "Places" inside "Characters" the inner one wins and gives
// place. Case, surrounding spaces, and hyphens or underscores between words make no difference.
// Without a known name, or without folders, the kind is lore.
TEST(ScrivenerKinds, TheInnermostFolderWithAKnownNameDecides) {
  const struct {
    std::vector<std::string> folders;
    const char* kind;
  } cases[] = {
      {{"Research", "Characters", "Minor"}, "person"},
      {{"Research", "Characters", "Places"}, "place"},
      {{"Character-Sketches"}, "person"},
      {{" character_sketches "}, "person"},
      {{"World_Building"}, "place"},
      {{"Research"}, "lore"},
      {{}, "lore"},
  };
  // A failure prints the number of folders, not their names.
  for (const auto& c : cases)
    EXPECT_EQ(persistence::scrivener_entry_kind(c.folders), c.kind) << c.folders.size();
}

// Folder tags and kinds do not depend on the process's locale: under a Turkish one "INDEX" must
// still be the same tag as "index", and "LOCATIONS" still a place.
TEST_F(OutsidePackagesTest, ScrivenerFolderTagsAreOneWhateverTheCaseInAnyLocale) {
  const std::string items =
      binder_item("D", "DraftFolder", "Draft", binder_item("ch", "Text", "One")) +
      binder_item("I", "Folder", " INDEX ",
                  binder_item("i2", "Folder", "index",
                              binder_item("p", "Folder", "LOCATIONS", binder_item("n", "Text", "Note"))));
  const fs::path project = scrivener_project(root(), items);
  scrivener_document(project, "n", R"({\rtf1 Words.\par})");
  // Only the mapping runs under the Turkish locale; the project is written before it and the
  // results are compared after it.
  auto mapped = test_support::with_icu_default_locale(
      icu::Locale("tr", "TR"), [&] { return persistence::map_scrivener_documents(project); });
  ASSERT_TRUE(mapped) << mapped.error();
  ASSERT_EQ(mapped->entries.size(), 1u);
  // Of two tags that differ in case alone, the first met on the way in, the outermost, keeps its
  // spelling, with the spaces around it trimmed.
  EXPECT_EQ(mapped->entries[0].tags, (std::vector<std::string>{"INDEX", "LOCATIONS"}));
  EXPECT_EQ(mapped->entries[0].kind, "place");
}

// One binder with each case side by side: a written chapter in the draft, sheets at different
// depths under Research, an item that is not text, a sheet whose file cannot be read, and a sheet
// in the trash. Four entries are expected: Mara, Harbor, Mill and The Tides.
TEST_F(OutsidePackagesTest, AScrivenerProjectsSheetsOutsideTheDraftBecomeEntries) {
  const std::string items =
      binder_item("D", "DraftFolder", "Draft", binder_item("ch", "Text", "Chapter One")) +
      binder_item("R", "Folder", "Research",
                  binder_item("C", "Folder", "Characters",
                              binder_item("M", "Folder", "Minor", binder_item("mara", "Text", "Mara"))) +
                      binder_item("P", "Folder", " Places ", binder_item("port", "Text", "Harbor")) +
                      binder_item("P2", "Folder", "places", binder_item("mill", "Text", "Mill")) +
                      binder_item("scan", "PDF", "Map scan") + binder_item("lore", "Text", "The Tides")) +
      binder_item("T", "TrashFolder", "Trash", binder_item("old", "Text", "Old Sheet"));
  const fs::path project = scrivener_project(root(), items);
  scrivener_document(project, "ch", R"({\rtf1 It began.\par})");
  scrivener_document(project, "mara", R"({\rtf1 Tall, with a {\b sea} voice.\par Born at sea.\par})",
                     "The captain.");
  scrivener_document(project, "port", R"({\rtf1 Ships dock here.\par})");
  scrivener_document(project, "mill", R"({\rtf1 A wheel.\par})");
  // The file exists but is not RTF. The sheet still becomes an entry, and its title is listed as
  // unreadable in the report, so the author learns that the text did not come over.
  scrivener_document(project, "lore", "not rich text at all");

  // Unlike map_scrivener_documents(), which gives the bare entries, this call answers with a whole
  // World as JSON text together with its folders, files and report.
  auto whole = persistence::map_scrivener_project(project);
  ASSERT_TRUE(whole) << whole.error();
  // The text is read twice: here as plain JSON for looking at single members, and below through
  // the World model, to compare the written form byte for byte.
  auto replaced = json::parse(whole->world_json);
  ASSERT_TRUE(replaced);
  // Written in the stored form of world.json, the World writer's own key order.
  auto read = model::world_from_json_text(whole->world_json);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(whole->world_json, model::world_to_pretty_json(*read));
  auto by_name = entities_by_name(*replaced);
  // Must be checked before the lookups below, since each lookup of a missing name would add to the
  // map.
  ASSERT_EQ(by_name.size(), 4u) << whole->world_json;
  // The id comes from the binder item's UUID and not from its title or text, so renaming or
  // editing the sheet in Scrivener leaves the id as it was.
  EXPECT_EQ(by_name["Mara"]["id"].as_string(), "scrivener-" + persistence::content_hash_hex("mara"));
  EXPECT_EQ(by_name["Mara"]["kind"].as_string(), "person");
  EXPECT_EQ(by_name["Mara"]["summary"].as_string(), "The captain.");
  // Character formatting is dropped and its words kept, so the bold "sea" comes in plain. Each
  // paragraph end becomes a blank line, and the last one leaves nothing behind.
  EXPECT_EQ(by_name["Mara"]["body"].as_string(), "Tall, with a sea voice.\n\nBorn at sea.");
  // Every folder on the way to the sheet is a tag, "Minor" included, although the kind was decided
  // by "Characters".
  EXPECT_EQ(json::write_compact(by_name["Mara"]["tags"]), R"(["Research","Characters","Minor"])");
  EXPECT_EQ(by_name["Harbor"]["kind"].as_string(), "place");
  EXPECT_EQ(json::write_compact(by_name["Harbor"]["tags"]), R"(["Research","Places"])");
  EXPECT_EQ(by_name["The Tides"]["kind"].as_string(), "lore");
  // The chapter has a readable document on disk, so it is left out for its place in the draft and
  // not for lack of text.
  EXPECT_FALSE(by_name.contains("Chapter One"));
  EXPECT_FALSE(by_name.contains("Old Sheet"));

  // Read back as the review's JSON is, members looked up by name.
  const json::Value report = shown_report(whole->report);
  EXPECT_EQ(report["project"].as_string(), "Saga.scriv");
  EXPECT_EQ(json::write_compact(report["unreadable"]), R"(["The Tides"])");
  // An item that is not text gives no entry, but is named in the report instead of vanishing
  // silently.
  EXPECT_EQ(json::write_compact(report["notText"]), R"(["Map scan"])");
  // Documents are reported in binder order, and each carries the id of the entry made from it.
  // Mara is the first sheet outside the draft.
  EXPECT_EQ(report["documents"][0]["entryId"].as_string(), by_name["Mara"]["id"].as_string());
  EXPECT_TRUE(report["documents"][0]["hasSynopsis"].as_bool());

  // The World is named by the project's title.
  EXPECT_EQ((*replaced)["id"].as_string(), "scrivener-" + persistence::content_hash_hex(project.string()));
  EXPECT_EQ((*replaced)["name"].as_string(), "Saga");
  // The entries of the World follow the binder's order too, so Mara is again the first.
  ASSERT_EQ((*replaced)["entities"].size(), 4u);
  EXPECT_EQ((*replaced)["entities"][0]["id"].as_string(), by_name["Mara"]["id"].as_string());
  EXPECT_EQ((*replaced)["entities"][0]["summary"].as_string(), "The captain.");
  // The "world" folder is listed even though a Scrivener import brings no files to put in it.
  EXPECT_EQ(whole->folders, std::vector<std::string>{"world"});
  EXPECT_TRUE(whole->files.empty());

  // The binder file names the same project.
  auto by_binder = persistence::map_scrivener_project(project / "Saga.scrivx");
  // Naming the .scrivx file inside the folder is as good as naming the folder; the report still
  // gives the folder's name.
  ASSERT_TRUE(by_binder) << by_binder.error();
  EXPECT_EQ(shown_report(by_binder->report)["project"].as_string(), "Saga.scriv");
}

// The draft holds a written chapter, so the refusal is about where the sheets lie and not about an
// empty project.
TEST_F(OutsidePackagesTest, AScrivenerProjectWithNothingOutsideTheDraftIsRefused) {
  const fs::path project =
      scrivener_project(root(), binder_item("D", "DraftFolder", "Draft", binder_item("ch", "Text", "One")));
  scrivener_document(project, "ch", R"({\rtf1 It began.\par})");
  auto mapped = persistence::map_scrivener_project(project);
  // An unexpected success becomes an empty string, which fails the comparison; error() is called
  // just when there is an error.
  EXPECT_EQ(mapped ? std::string() : mapped.error(), "WORLD_SCRIVENER_NOTHING_OUTSIDE_DRAFT");
}

// ---- Word story bibles ----

const char kBible[] = R"(# Characters

## Mara Vell

Mara is the **harbour master** of *Kessen*, and she keeps the tide tables.[^1]

- Born at sea
- Speaks three languages

## Tobin

1. Apprentice
2. Mapmaker

# Places

| Place | Region |
|-------|--------|
| Kessen | South |
| Old Mill | North |

![The harbour at dawn](harbour.png)

[^1]: Written in her own hand.
)";

// The imported blocks as the World's own Markdown: escaped text, asterisks around the words of
// bold and italic runs, numbered lists counted from 1 in each list, table cells as escaped JSON
// strings, notes behind their escaped marker.
TEST(DocxMarkdown, BlocksAreWrittenByTheirOwnRules) {
  // Sets a mark only when it is asked for, so an unmarked run keeps the model's default for bold
  // and italic.
  const auto run = [](std::string text, bool bold = false, bool italic = false) {
    model::TextRun r;
    r.text = std::move(text);
    if (bold) r.bold = true;
    if (italic) r.italic = true;
    return r;
  };
  // The reference turns the run into a note marker: its text "1" is written as an escaped [1], so
  // that Markdown does not take it for the start of a link.
  model::TextRun note = run("1");
  note.footnote_ref = "n1";
  // Asterisks work in Markdown only when they touch the words, so white space at the edges of a
  // run moves outside them: "bold " gives "**bold** ". A run of nothing but white space gets no
  // marks at all, since "** **" would show as asterisks.
  const std::pair<model::TextRun, std::string> runs[] = {
      {run("bold ", true), "**bold** "},
      {run(" both", true, true), " ***both***"},
      {run("it-em", false, true), "*it\\-em*"},
      {run("  ", true), "  "},
      // No-break and ideographic spaces stay outside the marks, as any other white space.
      {run("\u00A0Bonjour\u3000", true), "\u00A0**Bonjour**\u3000"},
      {run("\u00A0", false, true), "\u00A0"},
      {note, "\\[1\\]"},
  };
  for (const auto& [r, expected] : runs) EXPECT_EQ(persistence::markdown_text_run(r), expected) << r.text;
  // A row is filled with empty cells up to the width asked for, here from two to three. Each cell
  // is first quoted as a JSON string and then escaped; the escaped bar in "a|b" cannot split the
  // cell in two.
  EXPECT_EQ(persistence::markdown_table_row(3, {"Name", "a|b"}),
            "| \\\"Name\\\" | \\\"a\\|b\\\" | \\\"\\\" |\n");

  // The chapter's title does not appear in the expected text, whereas the title of a Part is
  // written as a heading.
  model::Chapter chapter;
  chapter.title = "Unwritten";
  const auto heading = [](int level, std::string text) {
    model::Heading h;
    h.level = static_cast<std::uint8_t>(level);
    h.text = std::move(text);
    return model::ContentNode(h);
  };
  // Levels outside the range of Markdown are brought to its nearest end: 0 is written as level 1
  // and 9 as level 6.
  for (int level : {0, 1, 6, 9}) chapter.nodes.push_back(heading(level, "H" + std::to_string(level) + "."));
  model::ListBlock numbered;
  numbered.list_type = "numbered";
  // The second item holds a line break; its next line is indented by two spaces so that it still
  // belongs to the item.
  numbered.items = {{{run("one")}, {}}, {{run("two\nlines")}, {}}};
  chapter.nodes.push_back(numbered);
  // The same list a second time: its numbers must start again from 1 and not go on with 3.
  chapter.nodes.push_back(numbered);
  model::TableBlock table;
  table.headers = {"A", "B"};
  // The row is wider than the headers. The table takes the width of its widest row, so the header
  // line gets an empty third cell and the rule under it three columns.
  table.rows = {{"1", "2", "3"}};
  chapter.nodes.push_back(table);
  model::FootnoteNode footnote;
  // A footnote carries runs and an endnote a plain string, yet both come out alike: the marker in
  // bold brackets, then the escaped text.
  footnote.marker = "1";
  footnote.content = {run("Said.")};
  chapter.nodes.push_back(footnote);
  model::EndnoteNode endnote;
  endnote.marker = "ii";
  endnote.content = "Later.";
  chapter.nodes.push_back(endnote);
  // The brackets in the title are escaped, as they would be in any other text.
  model::Part part;
  part.title = "Book (one)";
  persistence::DocxImportReport report;
  auto text = persistence::docx_sections_to_markdown({part, chapter}, {}, "s.docx", report);
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(
      *text,
      "# Book \\(one\\)\n\n# H0\\.\n\n# H1\\.\n\n###### H6\\.\n\n###### H9\\.\n\n"
      "1. one\n2. two\n  lines\n\n1. one\n2. two\n  lines\n\n"
      "| \\\"A\\\" | \\\"B\\\" | \\\"\\\" |\n| --- | --- | --- |\n| \\\"1\\\" | \\\"2\\\" | \\\"3\\\" |\n\n"
      "**\\[1\\]** Said\\.\n\n**\\[ii\\]** Later\\.\n\n");
  // The four heading blocks of the chapter are counted; the heading written for the Part's title
  // is not.
  EXPECT_EQ(report.headings, 4u);
  EXPECT_EQ(report.lists, 2u);
  EXPECT_EQ(report.tables, 1u);
  // Footnotes and endnotes share one count.
  EXPECT_EQ(report.notes, 2u);

  // A picture without an alternative text is named by the source file; an empty one stays empty.
  model::Chapter pictures;
  // The null pointer stands for a picture whose alternative text was never set, which must stay
  // distinct from one set to an empty string. The cast gives all three values one type, without
  // which the braced list would not compile.
  for (const char* alt : {static_cast<const char*>(nullptr), "", "Map"}) {
    model::ImageNode image;
    image.asset_id = "a";
    if (alt) image.alt_text = std::string(alt);
    pictures.nodes.push_back(image);
  }
  // The map leads from asset ids to file names, so three pictures of asset "a" all show the same
  // file. The third argument supplies the name used where there is no alternative text.
  auto shown = persistence::docx_sections_to_markdown({pictures}, {{"a", "docx-1.png"}}, "s.docx", report);
  ASSERT_TRUE(shown) << shown.error();
  EXPECT_EQ(*shown, "![s\\.docx](<docx-1.png>)\n\n![](<docx-1.png>)\n\n![Map](<docx-1.png>)\n\n");

  model::Chapter quoted;
  // A kind of block the writer has no rule for ends the conversion with an error, so no part of a
  // document is lost without a word.
  quoted.nodes.push_back(model::BlockQuote{});
  EXPECT_EQ(persistence::docx_sections_to_markdown({quoted}, {}, "s.docx", report).error(),
            "DOCX produced an unsupported content block; the original and current World are unchanged.");
}

// A GIF picture comes in as PNG, counted as a simplified image format.
TEST_F(OutsidePackagesTest, AGifPictureOfAWordFileBecomesAPng) {
  // The length is given because the picture's bytes include zeros, at which a string built from
  // the bare literal would end.
  write_text(root() / "dot.gif",
             std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04"
                         "\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02"
                         "D\x01\x00;",
                         43));
  write_text(root() / "dot.md", "A dot:\n\n![The dot](dot.gif)\n");
  // Needs pandoc on the machine. The command runs inside the test's own folder, from where the
  // picture's relative name is found.
  test_support::run("cd '" + root().string() + "' && pandoc -f markdown -o dot.docx dot.md");
  ASSERT_TRUE(fs::exists(root() / "dot.docx"));
  auto whole = persistence::map_docx_world(root() / "dot.docx");
  ASSERT_TRUE(whole) << whole.error();
  std::vector<std::string> pictures;
  // The files hold the Word document itself, under world/docx-source/, beside the pictures;
  // whatever lies elsewhere is a picture.
  for (const auto& [name, bytes] : whole->files)
    if (!name.starts_with("world/docx-source/")) {
      pictures.push_back(name);
      // Looks at the bytes too, since a GIF under a new name would pass the check of the extension
      // below.
      EXPECT_TRUE(bytes.starts_with("\x89PNG")) << name;
    }
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_TRUE(pictures[0].ends_with(".png")) << pictures[0];
  EXPECT_EQ(shown_report(whole->report)["simplified"]["imageFormat"].as_uint(), 1u)
      << json::write_pretty(shown_report(whole->report));
  auto world = json::parse(whole->world_json);
  ASSERT_TRUE(world);
  const std::string body = (*world)["entities"][0]["body"].as_string();
  // The body names pictures relative to the World folder, while the file list starts from its
  // parent, so the six characters of "world/" are cut off.
  EXPECT_NE(body.find("](<" + pictures[0].substr(6) + ">)"), std::string::npos) << body;

  // A GIF whose header reads but whose picture does not decode refuses the import with the
  // picture reader's code.
  write_text(root() / "media.bin", std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13));
  // Copies the package entry by entry and replaces the GIF by the cut one, leaving everything else
  // as pandoc wrote it. The 13 bytes reach to the end of the GIF's screen description, so its size
  // can be read but there is no picture data to decode. Needs python3 on the machine.
  test_support::run("cd '" + root().string() +
                    "' && python3 -c 'import zipfile\n"
                    "src=zipfile.ZipFile(\"dot.docx\"); out=zipfile.ZipFile(\"cut.docx\",\"w\")\n"
                    "for i in src.infolist(): out.writestr(i, open(\"media.bin\",\"rb\").read() "
                    "if i.filename.endswith(\".gif\") else src.read(i))\n"
                    "out.close()'");
  auto cut = persistence::map_docx_world(root() / "cut.docx");
  // "mapped" stands for an unexpected success and makes the failure message plain.
  EXPECT_EQ(cut ? std::string("mapped") : cut.error(), "Could not convert a DOCX image: imageUnsupported");
}

TEST_F(OutsidePackagesTest, AStoryBibleWrittenByPandocBecomesOneLoreEntryWithItsPicture) {
  // The picture must lie beside bible.md under the name the text uses, or pandoc has nothing to
  // put into the package.
  write_text(root() / "harbour.png", png(40, 20, 90));
  write_text(root() / "bible.md", kBible);
  test_support::run("cd '" + root().string() + "' && pandoc -f markdown -o bible.docx bible.md");
  ASSERT_TRUE(fs::exists(root() / "bible.docx"));

  auto whole = persistence::map_docx_world(root() / "bible.docx");
  ASSERT_TRUE(whole) << whole.error();
  auto saved = *json::parse(whole->world_json);
  auto read = model::world_from_json_text(whole->world_json);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(whole->world_json, model::world_to_pretty_json(*read));
  const json::Value report = shown_report(whole->report);
  EXPECT_EQ(report["file"].as_string(), "bible.docx");
  EXPECT_EQ(json::write_compact(report["blocked"]), "[]");
  EXPECT_EQ(json::write_compact(report["missingMedia"]), "[]");
  // Characters, Mara Vell, Tobin and Places.
  EXPECT_EQ(report["headings"].as_uint(), 4u) << json::write_pretty(report);
  EXPECT_EQ(report["lists"].as_uint(), 2u);
  EXPECT_EQ(report["tables"].as_uint(), 1u);
  EXPECT_EQ(report["notes"].as_uint(), 1u);
  EXPECT_EQ(report["images"].as_uint(), 1u);
  // The report lists the style sheet among the retained parts but not the numbering part, whose
  // lists did come into the body as lists.
  EXPECT_NE(json::write_compact(report["retainedParts"]).find("word/styles.xml"), std::string::npos);
  EXPECT_EQ(json::write_compact(report["retainedParts"]).find("word/numbering.xml"), std::string::npos);

  // The whole document is one entry, however many headings it has; they stay headings within its
  // body.
  ASSERT_EQ(saved["entities"].size(), 1u);
  const json::Value& entry = saved["entities"][0];
  EXPECT_EQ(entry["id"].as_string(), report["entryId"].as_string());
  // The hash is taken of the file's path and not of its contents. An edited document at the same
  // path keeps its entry id, while the same document moved elsewhere gets another.
  EXPECT_EQ(entry["id"].as_string(),
            "docx-entry-" + persistence::content_hash_hex((root() / "bible.docx").string()));
  EXPECT_EQ(entry["kind"].as_string(), "lore");
  // The entry is named by the file name without its extension.
  EXPECT_EQ(entry["name"].as_string(), "bible");
  const std::string body = entry["body"].as_string();
  // The fragments are in their escaped form: a full stop in running text is written with a
  // backslash, and the cells of a table are quoted strings. The note appears twice, as a marker
  // behind "tide tables" and as a paragraph of its own with the bold marker.
  for (const char* expected :
       {"# Characters\n", "## Mara Vell\n", "**harbour master**", "*Kessen*", "- Born at sea\n",
        "1. Apprentice\n2. Mapmaker\n", "| --- | --- |", "Old Mill", "**\\[1\\]** Written in her own hand\\.",
        "tide tables\\.\\[1\\]", "| \\\"Place\\\" | \\\"Region\\\" |\n"})
    EXPECT_NE(body.find(expected), std::string::npos) << expected << "\n" << body;
  // The picture is a World picture file, and the body shows it; the source is kept beside it.
  EXPECT_NE(body.find("![The harbour at dawn](<"), std::string::npos) << body;
  const std::string digest = persistence::content_hash_hex((root() / "bible.docx").string());
  EXPECT_EQ(whole->folders, (std::vector<std::string>{"world", "world/docx-source"}));
  ASSERT_EQ(whole->files.size(), 2u);
  // The source is kept byte for byte, under a name made from the hash of its path, so two
  // documents with the same file name in different folders do not collide.
  EXPECT_EQ(whole->files.at("world/docx-source/" + digest + ".docx"), read_text(root() / "bible.docx"));
  EXPECT_TRUE(std::next(whole->files.begin())->first.starts_with("world/docx-"));
  std::string picture;
  // Finds the picture by leaving out the kept source, without relying on the order in which the
  // map holds the two.
  for (const auto& [name, bytes] : whole->files)
    if (!name.starts_with("world/docx-source/")) picture = name;
  EXPECT_NE(body.find("](<" + picture.substr(6) + ">)"), std::string::npos) << body;
  EXPECT_EQ(saved["id"].as_string(), "docx-" + digest);
}

TEST_F(OutsidePackagesTest, AStoryBibleWrittenByLibreOfficeComesIn) {
  write_text(root() / "bible.html",
             "<html><body><h1>Factions</h1><p>The <b>Tide Guild</b> keeps the charts.</p>"
             "<h2>Members</h2><ul><li>Mara</li><li>Tobin</li></ul>"
             "<table><tr><th>Rank</th><th>Name</th></tr><tr><td>First</td><td>Mara</td></tr></table>"
             "</body></html>");
  // LibreOffice keeps its profile under HOME, so a folder of the test's own stands in for the
  // user's and no running office or personal setting gets in the way. The time limit ends a
  // conversion that hangs, which the check for the file then shows as a failure.
  test_support::run(
      "cd '" + root().string() + "' && HOME='" + (root() / "lo-home").string() +
      "' timeout 120 soffice --headless --convert-to 'docx:MS Word 2007 XML' --outdir lo bible.html");
  const fs::path docx = root() / "lo" / "bible.docx";
  ASSERT_TRUE(fs::exists(docx));

  auto whole = persistence::map_docx_world(docx);
  ASSERT_TRUE(whole) << whole.error();
  auto saved = *json::parse(whole->world_json);
  const json::Value report = shown_report(whole->report);
  EXPECT_EQ(json::write_compact(report["blocked"]), "[]") << json::write_pretty(report);
  // The h1 and the h2 of the page; the cells of the table's header row are not counted as
  // headings.
  EXPECT_EQ(report["headings"].as_uint(), 2u) << json::write_pretty(report);
  EXPECT_EQ(report["tables"].as_uint(), 1u);
  ASSERT_EQ(saved["entities"].size(), 1u);
  const std::string body = saved["entities"][0]["body"].as_string();
  // The fragments are looser than for pandoc: they show that headings, bold text, a list item and
  // a table cell arrived, without fixing how the list and the table are written.
  for (const char* expected : {"# Factions\n", "## Members\n", "**Tide Guild**", "Tobin", "First"})
    EXPECT_NE(body.find(expected), std::string::npos) << expected << "\n" << body;
}

// ---- hostile Word packages ----

const char kContentTypes[] =
    R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)";
// `prologue` goes between the XML declaration and the root element, the one place where a document
// type may stand. The body is put in as it is, so that a test can pass broken markup on purpose.
std::string document_xml(const std::string& body, const std::string& prologue = "") {
  return R"(<?xml version="1.0" encoding="UTF-8"?>)" + prologue +
         R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)" +
         body + "</w:body></w:document>";
}
// The smallest package the reader takes: the content types and the main document. The tests add
// one thing to it at a time.
std::vector<FixtureEntry> package(const std::string& document) {
  return {{.name = "[Content_Types].xml", .content = kContentTypes},
          {.name = "word/document.xml", .content = document}};
}

TEST_F(OutsidePackagesTest, HostileWordPackagesAreRefused) {
  // This document is read without complaint when nothing is added, so each refusal below that
  // builds on it comes from the one entry its case adds.
  const std::string plain = document_xml("<w:p><w:r><w:t>Hi</w:t></w:r></w:p>");
  // The "billion laughs": ten levels of entities, each ten of the one before.
  std::string laughs = "<!DOCTYPE w:document [<!ENTITY a \"lol\">";
  // Entity a is three letters and each of b to j is ten of the one before, so &j; would grow to
  // 10^9 times "lol", about 3 GB. The expected refusal names the declaration itself, which is
  // reached without any of that growth.
  for (char c = 'b'; c <= 'j'; ++c) {
    laughs += std::string("<!ENTITY ") + c + " \"";
    for (int i = 0; i < 10; ++i) laughs += std::string("&") + static_cast<char>(c - 1) + ";";
    laughs += "\">";
  }
  laughs += "]>";
  const struct {
    const char* name;
    std::vector<FixtureEntry> entries;
    const char* refusal;  // the whole message, or its beginning when it ends in "…"
  } cases[] = {
      {"a picture that unpacks past its limit",
       [&] {
         auto e = package(plain);
         // 20u << 20 is 20 MiB, stated truthfully in the package, in contrast to the next case.
         e.push_back({.name = "word/media/big.png", .content = std::string(20u << 20, '\0')});
         return e;
       }(),
       "DOCX exceeds an expanded package size limit."},
      {"a bomb that lies about its size",
       [&] {
         auto e = package(plain);
         // The entry claims 100 bytes but unpacks to 40 MiB, so the limit has to hold for the
         // bytes that really come out and not for the size the package states.
         e.push_back(
             {.name = "word/media/lie.png", .content = std::string(40u << 20, '\0'), .declared_size = 100});
         return e;
       }(),
       "DOCX exceeds an expanded package size limit."},
      {"an entry climbing out",
       [&] {
         auto e = package(plain);
         e.push_back({.name = "word/../../evil.xml", .content = "<a/>"});
         return e;
       }(),
       "DOCX contains an unsafe, duplicate or symbolic-link package entry."},
      {"a link entry",
       [&] {
         auto e = package(plain);
         // The mode is that of a symbolic link in Unix terms, and the content of such an entry is
         // the path it points to.
         e.push_back({.name = "word/media/passwd", .content = "/etc/passwd", .unix_mode = 0120777});
         return e;
       }(),
       "DOCX contains an unsafe, duplicate or symbolic-link package entry."},
      {"an absolute entry",
       [&] {
         auto e = package(plain);
         e.push_back({.name = "/etc/evil.xml", .content = "<a/>"});
         return e;
       }(),
       "DOCX contains an unsafe, duplicate or symbolic-link package entry."},
      {"an entry naming a drive",
       [&] {
         auto e = package(plain);
         e.push_back({.name = "C:evil.xml", .content = "<a/>"});
         return e;
       }(),
       "DOCX contains an unsafe, duplicate or symbolic-link package entry."},
      {"two main documents",
       [&] {
         auto e = package(plain);
         // The second entry is identical to the first and still refused: which of two entries with
         // one name counts would depend on the reader.
         e.push_back({.name = "word/document.xml", .content = plain});
         return e;
       }(),
       "DOCX contains an unsafe, duplicate or symbolic-link package entry."},
      {"an empty segment",
       [&] {
         auto e = package(plain);
         e.push_back({.name = "word//styles.xml", .content = "<a/>"});
         return e;
       }(),
       "DOCX contains an unsafe, duplicate or symbolic-link package entry."},
      {"1,001 entries",
       [&] {
         auto e = package(plain);
         // With the two entries of the plain package this makes 1,001, one past the limit. The
         // names end in a slash, so folder entries count as well.
         for (int i = 0; i < 999; ++i)
           e.push_back({.name = "word/f" + std::to_string(i) + "/", .content = ""});
         return e;
       }(),
       "DOCX exceeds 1,000 package entries."},
      {"entities of its own", package(document_xml("<w:p><w:r><w:t>&j;</w:t></w:r></w:p>", laughs)),
       "DOCX XML cannot contain a document type or entity declarations."},
      {"an outside entity",
       package(document_xml("<w:p><w:r><w:t>&x;</w:t></w:r></w:p>",
                            "<!DOCTYPE w:document [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>")),
       "DOCX XML cannot contain a document type or entity declarations."},
      {"a bare document type", package(document_xml("<w:p/>", "<!DOCTYPE w:document>")),
       "DOCX XML cannot contain a document type or entity declarations."},
      {"an undefined entity", package(document_xml("<w:p><w:r><w:t>a&nbsp;b</w:t></w:r></w:p>")),
       "DOCX XML contains an undefined entity or invalid character reference."},
      {"nesting past 64", package(document_xml([] {
         // The 70 elements lie within the document and its body, which makes 72 open at once.
         std::string deep;
         for (int i = 0; i < 70; ++i) deep += "<w:x>";
         for (int i = 0; i < 70; ++i) deep += "</w:x>";
         return deep;
       }())),
       "DOCX XML exceeds 64 nested elements."},
      {"not a Word document",
       {{.name = "[Content_Types].xml", .content = kContentTypes}},
       "Choose a DOCX document containing a supported Word main document part."},
  };
  // `hostile` has to stay a reference: its address less that of the array gives the case's index,
  // which keeps the file names apart.
  for (const auto& hostile : cases) {
    SCOPED_TRACE(hostile.name);
    const fs::path docx = root() / (std::string("hostile-") + std::to_string(&hostile - cases) + ".docx");
    write_text(docx, make_zip(hostile.entries));
    auto mapped = persistence::map_docx_world(docx);
    const std::string refused = mapped ? std::string() : mapped.error();
    const std::string expected = hostile.refusal;
    // An ellipsis takes three bytes in UTF-8, so three are cut to get the beginning that is
    // compared.
    if (expected.ends_with("…"))
      EXPECT_TRUE(refused.starts_with(expected.substr(0, expected.size() - 3))) << refused;
    else
      EXPECT_EQ(refused, expected);
  }
}

// These documents are not refused. The mapping succeeds and its report says what stood in the way,
// while the World it gives has no entry.
TEST_F(OutsidePackagesTest, ATrackedChangeOrAMissingPictureIsReportedAsBlockedAndBringsNoEntry) {
  const struct {
    const char* name;
    std::vector<FixtureEntry> entries;
    const char* blocked;
    const char* missing;
  } cases[] = {
      {"tracked insertion", package(document_xml("<w:p><w:ins><w:r><w:t>new</w:t></w:r></w:ins></w:p>")),
       R"(["trackedChanges"])", "[]"},
      {"a footnote that names a separator",
       [] {
         // In Word a note of type separator is the line drawn above the notes and holds no text of
         // the author. A reference to it therefore counts as a missing note, although the id
         // exists.
         auto e = package(document_xml("<w:p><w:r><w:footnoteReference w:id=\"0\"/></w:r></w:p>"));
         e.push_back(
             {.name = "word/footnotes.xml",
              .content =
                  R"(<w:footnotes xmlns:w="u"><w:footnote w:id="0" w:type="separator"><w:p><w:r><w:separator/></w:r></w:p></w:footnote></w:footnotes>)"});
         return e;
       }(),
       R"(["missingNotes"])", "[]"},
      {"a picture too wide and an outside one",
       [] {
         auto e = package(document_xml(
             R"(<w:p><w:r><w:drawing><a:blip xmlns:a="u" r:embed="rWide" xmlns:r="v"/></w:drawing></w:r></w:p>)"));
         // rWeb is reported although nothing in the document shows it. A picture outside the
         // package is named by its relationship id, one inside by its path.
         e.push_back(
             {.name = "word/_rels/document.xml.rels",
              .content =
                  R"(<Relationships xmlns="r"><Relationship Id="rWide" Type="x/image" Target="media/wide.png"/><Relationship Id="rWeb" Type="x/image" Target="http://example.com/a.png" TargetMode="External"/></Relationships>)"});
         // One row of 9,000 pixels: the file is small and valid, and it is the width that makes
         // the picture unusable.
         e.push_back({.name = "word/media/wide.png", .content = png(9000, 1, 0)});
         return e;
       }(),
       "[]", R"(["rWeb","word/media/wide.png"])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path docx = root() / (std::string("blocked-") + std::to_string(&c - cases) + ".docx");
    write_text(docx, make_zip(c.entries));
    auto whole = persistence::map_docx_world(docx);
    ASSERT_TRUE(whole) << whole.error();
    const json::Value report = shown_report(whole->report);
    EXPECT_EQ(json::write_compact(report["blocked"]), c.blocked);
    EXPECT_EQ(json::write_compact(report["missingMedia"]), c.missing);
    const json::Value entities = (*json::parse(whole->world_json))["entities"];
    // Both forms of having no entries are accepted, the member left out or an empty list.
    EXPECT_TRUE(entities.is_null() || entities.as_array().empty());
  }
}

// The pictures' limit counts every picture the document shows, one repeated under another name
// too, though the World then holds its bytes once. Shown with a small limit in place of 256 MiB.
TEST_F(OutsidePackagesTest, ARepeatedPictureCountsTowardsTheAssetLimit) {
  // "ID" is a placeholder that `shown` replaces by a relationship id. The letters must occur
  // nowhere else in this text, as every occurrence is replaced.
  const std::string drawing =
      R"(<w:r><w:drawing><a:blip xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" )"
      R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" r:embed="ID"/></w:drawing></w:r>)";
  const auto shown = [&](const std::string& id) { return std::regex_replace(drawing, std::regex("ID"), id); };
  auto entries =
      package(document_xml("<w:p><w:r><w:t>Twice:</w:t></w:r>" + shown("rA") + shown("rB") + "</w:p>"));
  const std::string image = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
  entries.push_back(
      {.name = "word/_rels/document.xml.rels",
       .content = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                  R"(<Relationship Id="rA" Type=")" +
                  image +
                  R"(" Target="media/a.png"/>)"
                  R"(<Relationship Id="rB" Type=")" +
                  image + R"(" Target="media/b.png"/></Relationships>)"});
  // Both parts hold the very same bytes, so any difference in what is counted comes from their
  // being shown twice.
  const std::string picture = png(4, 4, 9);
  entries.push_back({.name = "word/media/a.png", .content = picture});
  entries.push_back({.name = "word/media/b.png", .content = picture});
  const fs::path docx = root() / "twice.docx";
  write_text(docx, make_zip(entries));
  // The Word file itself is kept in the World and counts towards the limit, so the limits below
  // start from its size.
  const std::uint64_t source = fs::file_size(docx);

  // The exact sum, the source and the picture twice, must still pass: the limit is the largest
  // total allowed.
  auto both = persistence::map_docx_document(docx, source + 2 * picture.size());
  ASSERT_TRUE(both) << both.error();
  EXPECT_EQ(both->pictures.size(), 1u);
  ASSERT_TRUE(both->body);
  const std::string name = both->pictures.begin()->first;
  std::size_t shows = 0;
  // Searches on from one character behind each hit, until there is none. The body must show the
  // single stored file twice.
  for (std::size_t at = both->body->find(name); at != std::string::npos; at = both->body->find(name, at + 1))
    ++shows;
  EXPECT_EQ(shows, 2u) << *both->body;
  // One byte below the sum is refused, and so is room for the source and one picture, which would
  // be enough if the repeat went uncounted. The message gives its fixed figure whatever limit was
  // passed in.
  for (const std::uint64_t limit : {source + 2 * picture.size() - 1, source + picture.size()}) {
    auto refused = persistence::map_docx_document(docx, limit);
    ASSERT_FALSE(refused) << limit;
    EXPECT_EQ(refused.error(), "Mapped DOCX assets exceed 256 MiB.");
  }
}

// Only Word's own prefix marks a tracked change; an element of another vocabulary named "ins" does not.
TEST(DocxPackage, OnlyTheWordPrefixMarksATrackedChange) {
  persistence::DocxImportReport report;
  auto parts = persistence::read_docx_package(
      make_zip(package(document_xml("<w:p><x:ins xmlns:x=\"u\"/><w:r><w:t>a</w:t></w:r></w:p>"))), report);
  ASSERT_TRUE(parts) << parts.error();
  EXPECT_TRUE(report.blocked.empty());
  EXPECT_EQ(report.simplified.size(), 0u);
}

// Bold, italic and highlighting are not reported as simplified formatting; underline and size are.
TEST(DocxPackage, OnlyFormattingTheMarkdownDropsIsSimplified) {
  // Underline and size are counted one by one under the same key, so the second case gives 2; the
  // bold mark beside them adds nothing.
  const std::pair<const char*, std::map<std::string, std::uint64_t>> cases[] = {
      {"<w:b/><w:i/><w:highlight w:val=\"yellow\"/>", {}},
      {"<w:b/><w:u w:val=\"single\"/><w:sz w:val=\"28\"/>", {{"formatting", 2}}},
  };
  for (const auto& [marks, simplified] : cases) {
    persistence::DocxImportReport report;
    auto parts = persistence::read_docx_package(
        make_zip(package(
            document_xml(std::string("<w:p><w:r><w:rPr>") + marks + "</w:rPr><w:t>a</w:t></w:r></w:p>"))),
        report);
    ASSERT_TRUE(parts) << parts.error();
    // Copied into an ordered map of plain strings, so that the comparison does not depend on the
    // container the report uses.
    const std::map<std::string, std::uint64_t> counted(report.simplified.begin(), report.simplified.end());
    EXPECT_EQ(counted, simplified) << marks;
  }
}

// With 64 elements open (the document and its body among them) an empty element still fits; a
// 65th open element does not.
TEST(DocxPackage, AnEmptyElementOpensNothing) {
  const auto nested = [](const std::string& innermost) {
    std::string deep;
    // 62 elements with the document and its body around them make 64 open, exactly the limit.
    for (int i = 0; i < 62; ++i) deep += "<w:x>";
    deep += innermost;
    for (int i = 0; i < 62; ++i) deep += "</w:x>";
    return make_zip(package(document_xml(deep)));
  };
  persistence::DocxImportReport report;
  auto fits = persistence::read_docx_package(nested("<w:y/>"), report);
  EXPECT_TRUE(fits) << fits.error();
  // Written with a start and an end tag, the same empty element counts as opened and becomes the
  // 65th.
  auto deeper = persistence::read_docx_package(nested("<w:y></w:y>"), report);
  ASSERT_FALSE(deeper);
  EXPECT_EQ(deeper.error(), "DOCX XML exceeds 64 nested elements.");
}

// A fault of a reference or of an attribute has its own sentence, also where the XML reader is the
// one that stops; a character reference may carry any number of leading zeros.
TEST(DocxPackage, ReferencesAndAttributesAreRefusedByTheirOwnRules) {
  const std::string entity = "DOCX XML contains an undefined entity or invalid character reference.";
  const std::string attribute = "Invalid DOCX attribute in word/document.xml: ";
  const std::string xml = "Invalid DOCX XML in word/document.xml: ";
  // An empty refusal means the document is read, and one ending in a colon and a space is just the
  // beginning of the message, as the XML reader adds its own words. Refused as references are the
  // character zero, a capital X and a reference without digits; a missing semicolon is left to the
  // XML reader. The last case, with padded numbers and a character above U+FFFF, is valid.
  const std::pair<std::string, std::string> cases[] = {
      {R"(<w:p w:rsidR="1" w:rsidR="2"><w:r><w:t>a</w:t></w:r></w:p>)", attribute},
      {"<w:p a><w:r><w:t>a</w:t></w:r></w:p>", attribute},
      {"<w:p>\r\n<w:r a=1><w:t>a</w:t></w:r></w:p>", attribute},
      {"<w:p><w:r><w:t>\u00e9&#0;</w:t></w:r></w:p>", entity},
      {"<w:p><w:r><w:t>a&#X41;</w:t></w:r></w:p>", entity},
      {"<w:p><w:r><w:t>&#;</w:t></w:r></w:p>", entity},
      {"<w:p><w:r><w:t>&#65</w:t></w:r></w:p>", xml},
      {"<w:p><w:r><w:t>&#x0000000041;&#x1F600;&#0065;</w:t></w:r></w:p>", ""},
  };
  for (const auto& [body, refusal] : cases) {
    persistence::DocxImportReport report;
    auto parts = persistence::read_docx_package(make_zip(package(document_xml(body))), report);
    if (refusal.empty()) {
      EXPECT_TRUE(parts) << body << ": " << parts.error();
      continue;
    }
    ASSERT_FALSE(parts) << body;
    // Such a refusal is a prefix; the others have to match in full.
    if (refusal.ends_with(": "))
      EXPECT_TRUE(parts.error().starts_with(refusal)) << body << ": " << parts.error();
    else
      EXPECT_EQ(parts.error(), refusal) << body;
  }
}

// What lies outside the root element is refused by the rule it breaks, though the XML reader is the
// one that stops there; white space and comments around the root pass.
TEST(DocxPackage, TextCdataAndASecondRootOutsideTheRootHaveTheirOwnSentences) {
  const std::string root = R"(<w:document xmlns:w="u"><w:body/></w:document>)";
  const std::string text = "Text outside the DOCX XML root is invalid.";
  const std::string cdata = "CDATA outside the DOCX XML root is invalid.";
  // Text and CDATA are refused both before and behind the root, CDATA even when it holds a single
  // space. A second root gives the sentence for incomplete XML, and an unquoted version in the
  // declaration the XML reader's own. The last case passes, including the ">" inside its comment.
  const std::pair<std::string, std::string> cases[] = {
      {"x" + root, text},
      {"<?xml version=\"1.0\"?>\n  abc" + root, text},
      {root + "\n z", text},
      {"<![CDATA[ ]]>" + root, cdata},
      {root + "<![CDATA[x]]>", cdata},
      {root + root, "Incomplete DOCX XML in word/document.xml"},
      {"<?xml version=1?>" + root, "Invalid DOCX XML in word/document.xml: "},
      {" \t\r\n<!-- a > b -->" + root + "\n\t ", ""},
  };
  for (const auto& [document, refusal] : cases) {
    persistence::DocxImportReport report;
    auto parts = persistence::read_docx_package(make_zip(package(document)), report);
    if (refusal.empty()) {
      EXPECT_TRUE(parts) << document << ": " << parts.error();
      continue;
    }
    ASSERT_FALSE(parts) << document;
    if (refusal.ends_with(": "))
      EXPECT_TRUE(parts.error().starts_with(refusal)) << document << ": " << parts.error();
    else
      EXPECT_EQ(parts.error(), refusal) << document;
  }
}

// The header of a TIFF picture: its first directory with the width as a SHORT and the height as a
// LONG, in the byte order given.
std::string tiff(bool little, std::uint16_t width, std::uint32_t height) {
  // Writes the lowest `bytes` bytes of a value in the order asked for. 9000 is 0x2328, so two
  // bytes come out as 28 23 with little set and as 23 28 without.
  const auto number = [&](std::uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * (little ? i : bytes - 1 - i)));
    return out;
  };
  // A directory entry is 12 bytes: tag, type, a count of one and a field of four bytes for the
  // value. A SHORT (type 3) fills the first two and is padded behind; written as four bytes in
  // big-endian order it would land in the wrong half and read as zero.
  const auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t value) {
    return number(tag, 2) + number(type, 2) + number(1, 4) +
           (type == 3 ? number(value, 2) + number(0, 2) : number(value, 4));
  };
  // The mark of the byte order is followed by the number 42, '*', in that same order, which is why
  // the fourth byte differs. The directory starts at byte 8, right behind this header, and holds
  // two entries, tag 256 for the width and 257 for the height; the closing zero says that no
  // further directory follows.
  return std::string(little ? "II*" : "MM\0", 3) + (little ? '\0' : '*') + number(8, 4) + number(2, 2) +
         entry(256, 3, width) + entry(257, 4, height) + number(0, 4);
}

// A TIFF picture is measured like any other: within the limits it is usable, beyond them it is not.
TEST(DocxPackage, TiffPicturesAreMeasured) {
  const struct {
    std::string picture;
    std::vector<std::string> missing;
  } cases[] = {
      {tiff(true, 2, 3), {}},
      {tiff(false, 640, 480), {}},
      {tiff(false, 9000, 1), {"word/media/scan.tif"}},
  };
  for (const auto& [picture, missing] : cases) {
    auto entries = package(document_xml("<w:p><w:r><w:t>a</w:t></w:r></w:p>"));
    entries.push_back({.name = "word/media/scan.tif", .content = picture});
    persistence::DocxImportReport report;
    auto parts = persistence::read_docx_package(make_zip(entries), report);
    ASSERT_TRUE(parts) << parts.error();
    // The document shows no picture at all, so a file in the media folder is measured whether or
    // not anything refers to it.
    EXPECT_EQ(report.missing_media, missing);
  }
}

// Past 1,000 entries the count is the refusal, however many there are.
TEST(DocxPackage, EveryPackageOfMoreThanAThousandEntriesGetsTheEntryLimit) {
  // The two entries of the base package come on top, 1,003 and 100,003 in all. The larger count
  // does not fit the 16-bit field of a plain zip end record, which stops at 65,535, and must not
  // lead to a different message.
  for (const int count : {1'001, 100'001}) {
    auto entries = package(document_xml("<w:p/>"));
    for (int i = 0; i < count; ++i) entries.push_back({.name = "f" + std::to_string(i) + "/", .content = ""});
    persistence::DocxImportReport report;
    auto parts = persistence::read_docx_package(make_zip(entries), report);
    ASSERT_FALSE(parts);
    EXPECT_EQ(parts.error(), "DOCX exceeds 1,000 package entries.") << count;
  }
}

// A part within its size limit is read however well it compresses.
TEST(DocxPackage, AVeryCompressiblePartWithinItsLimitIsRead) {
  auto entries = package(document_xml("<w:p><w:r><w:t>a</w:t></w:r></w:p>"));
  // 4 MiB of one letter packs down to almost nothing. A limit on the ratio of compression would
  // refuse this part; a limit on the unpacked size lets it through, and the text must come back
  // whole.
  const std::string styles = "<w:styles xmlns:w=\"u\">" + std::string(4u << 20, 'x') + "</w:styles>";
  entries.push_back({.name = "word/styles.xml", .content = styles});
  persistence::DocxImportReport report;
  auto parts = persistence::read_docx_package(make_zip(entries), report);
  ASSERT_TRUE(parts) << parts.error();
  EXPECT_EQ(parts->at("word/styles.xml"), styles);
}

// Of two attributes with one local name on a picture, the later one in the document names it.
TEST(DocxPackage, TheLaterOfTwoAttributesWithOneLocalNameWins) {
  // The prefixes stand for different namespaces, so the two attributes are valid XML and share
  // just the local name "embed". rPic has a relationship and rNone has none. With rPic last
  // nothing is missing; with rNone last the picture is reported under that id.
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {R"(r:embed="rNone" m:embed="rPic")", {}},
      {R"(r:embed="rPic" m:embed="rNone")", {"rNone"}},
  };
  for (const auto& [attributes, missing] : cases) {
    auto entries = package(
        document_xml(std::string(R"(<w:p><w:r><w:drawing><a:blip xmlns:a="u" xmlns:r="v" xmlns:m="w" )") +
                     attributes + "/></w:drawing></w:r></w:p>"));
    entries.push_back(
        {.name = "word/_rels/document.xml.rels",
         .content =
             R"(<Relationships xmlns="r"><Relationship Id="rPic" Type="x/image" Target="media/pic.png"/></Relationships>)"});
    // The picture itself is present and small, so a missing entry in the report can come from
    // nothing but the id that was looked up.
    entries.push_back({.name = "word/media/pic.png", .content = png(4, 4, 0)});
    persistence::DocxImportReport report;
    auto parts = persistence::read_docx_package(make_zip(entries), report);
    ASSERT_TRUE(parts) << parts.error();
    EXPECT_EQ(report.missing_media, missing) << attributes;
  }
}

TEST(DocxPackagePaths, OnlyPlainRelativeNamesAreSafe) {
  // A slash at the end is allowed, since that is how a package names a folder.
  for (const char* safe : {"word/document.xml", "word/media/", "customXml/item1.xml"})
    EXPECT_TRUE(persistence::is_safe_package_path(safe)) << safe;
  // Besides absolute and climbing paths this covers "." and empty segments, a colon as in a drive
  // name, the backslash that Windows takes for a separator, and control characters. The last name
  // holds U+0085, a control character beyond ASCII, which a check of single bytes below 0x20 would
  // not notice.
  for (const char* unsafe : {"", "/word/a.xml", "word/../a.xml", "word/./a.xml", "word//a.xml", "c:a.xml",
                             "word\\a.xml", "word/\x01.xml", "word/\xC2\x85.xml"})
    EXPECT_FALSE(persistence::is_safe_package_path(unsafe)) << unsafe;
}

}  // namespace
}  // namespace sorvel::commands::testing
