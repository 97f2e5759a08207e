// EPUB import from small packages built here: reading order, chapters at headings, page roles,
// the cover, pictures, lists and the failures the preparation turns into codes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "src/archive/zip_writer.hpp"
#include "src/import/assembly/manuscript_preparation.hpp"
#include "src/import/formats/epub_importer.hpp"
#include "tests/persistence/temp_folder.hpp"

namespace sorvel::importers {
namespace {

using persistence::testing::make_temp_folder;
using persistence::testing::read_text;
using persistence::testing::write_text;

// The length 33 has to be given: the bytes hold zeros, and a string built from the literal alone
// would end at the first of them. There is no pixel data after these bytes, so the tests using it
// rest on the size alone, 2 by 3, read from the header.
const std::string kPng("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x02\0\0\0\x03\x08\x06\0\0\0\0\0\0\0", 33);

// Builds one XHTML page around a body. The attributes go straight after "<body", so a caller
// starts them with a blank, as in " epub:type=\"backmatter\"". The epub prefix is declared here
// because bodies use epub:type, and an undeclared prefix is a namespace error. The head carries a
// title and a style that no expected outline shows, so text leaking out of the head would fail the
// comparisons.
std::string page(const std::string& body, const std::string& body_attributes = "") {
  return "<?xml version=\"1.0\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" "
         "xmlns:epub=\"http://www.idpf.org/2007/ops\"><head><title>x</title><style>p{}</style></head><body" +
         body_attributes + ">" + body + "</body></html>";
}

// Entry names are full paths in the archive, such as "OEBPS/c1.xhtml", while the hrefs in the
// package text are relative to the folder OEBPS.
struct Fixture {
  std::vector<std::pair<std::string, std::string>> entries;  // beside the container
  std::string opf;
};

// Turns a fixture into a real file and returns its path. The container always points at
// OEBPS/content.opf, which is why fixtures put their pages below OEBPS/. The file name matters to
// some tests: it supplies the title when the package has none, and it ends up in the error codes.
std::filesystem::path write_epub(const std::filesystem::path& folder, const Fixture& fixture,
                                 const std::string& name = "book.epub") {
  // The EPUB container format wants the mimetype entry first and uncompressed, so it is added
  // before the others and stored, not deflated.
  archive::ZipWriter writer;
  (void)writer.add_stored("mimetype", "application/epub+zip");
  (void)writer.add_deflated(
      "META-INF/container.xml",
      "<?xml version=\"1.0\"?><container><rootfiles><rootfile full-path=\"OEBPS/content.opf\" "
      "media-type=\"application/oebps-package+xml\"/></rootfiles></container>");
  (void)writer.add_deflated("OEBPS/content.opf", fixture.opf);
  // Entries go in as the fixture lists them. The reading order comes from the spine, so their
  // order here need not match it.
  for (const auto& [entry, bytes] : fixture.entries) (void)writer.add_deflated(entry, bytes);
  const auto path = folder / name;
  write_text(path, writer.finish());
  return path;
}

// The three pieces are pasted in unescaped. That lets a test put raw entities, end tags or
// repeated elements into the package, but a piece that is not well formed breaks the whole
// document.
std::string opf(const std::string& metadata, const std::string& manifest, const std::string& spine) {
  return "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><metadata>" +
         metadata + "</metadata><manifest>" + manifest + "</manifest><spine>" + spine + "</spine></package>";
}

// "kind:title[role]{nodes}" per section; nodes as "p", "h2", "img", "list3", "quote", "hr".
std::vector<std::string> outline(const model::Book& book) {
  std::vector<std::string> lines;
  // Each node adds its word and a blank, so one paragraph gives "p " and the section shows "{p }",
  // with the blank before the brace. A node of a kind not tested for here adds nothing, so a new
  // kind stays invisible in the outlines until it gets a branch.
  auto nodes_of = [](const std::vector<model::ContentNode>& nodes) {
    std::string out;
    for (const auto& node : nodes) {
      if (std::holds_alternative<model::Paragraph>(node))
        out += "p ";
      else if (auto* h = std::get_if<model::Heading>(&node))
        out += "h" + std::to_string(h->level) + " ";
      else if (std::holds_alternative<model::ImageNode>(node))
        out += "img ";
      else if (auto* l = std::get_if<model::ListBlock>(&node))
        out += "list" + std::to_string(l->items.size()) + " ";
      else if (std::holds_alternative<model::BlockQuote>(node))
        out += "quote ";
      else if (std::holds_alternative<model::SceneBreak>(node))
        out += "hr ";
    }
    return out;
  };
  // A chapter without a number shows as "chapter:", one with number 2 as "chapter2:". A part
  // without a number shows 0 instead. Front and back matter without a title leave the place before
  // the role empty, as in "front:[dedication]".
  for (const auto& section : book.sections) {
    if (auto* c = std::get_if<model::Chapter>(&section))
      lines.push_back("chapter" + (c->chapter_number ? std::to_string(*c->chapter_number) : "") + ":" +
                      c->title + "{" + nodes_of(c->nodes) + "}");
    else if (auto* f = std::get_if<model::FrontMatterBlock>(&section))
      lines.push_back("front:" + f->title.value_or("") + "[" + f->role + "]{" + nodes_of(f->nodes) + "}");
    else if (auto* b = std::get_if<model::BackMatterBlock>(&section))
      lines.push_back("back:" + b->title.value_or("") + "[" + b->role + "]{" + nodes_of(b->nodes) + "}");
    else if (auto* p = std::get_if<model::Part>(&section))
      lines.push_back("part" + std::to_string(p->part_number.value_or(0)) + ":" + p->title);
  }
  return lines;
}

// Imports without a progress callback and returns the book by value. The ASSERT macros need a
// function returning void, so a failed import is recorded with ADD_FAILURE and an empty book comes
// back. The caller runs on with that book, so it should check sizes before indexing into sections
// or nodes.
model::Book import_ok(const std::filesystem::path& path, const std::filesystem::path& staging) {
  auto result = import_epub(path, staging, nullptr);
  if (auto* failure = std::get_if<ImportError>(&result)) {
    ADD_FAILURE() << failure->text();
    return {};
  }
  return std::get<model::Book>(std::move(result));
}

// Takes one package through the whole import and checks the results against each other: the
// outline first, then the positions in it that the later lines index.
TEST(EpubImport, ReadsTheSpineIntoSectionsWithRolesCoverAndPictures) {
  const auto folder = make_temp_folder();
  Fixture f;
  // Two titles are given to show that the first one counts: its outer blanks go, but the double
  // blank inside stays. In the spine, "skip" is marked linear="no" and "missing" names no manifest
  // item; neither gives a section, and neither makes the import fail.
  f.opf = opf(
      "<dc:title> The  Book </dc:title><dc:title>Second</dc:title><dc:creator>Ann Author</dc:creator>"
      "<dc:language>nb</dc:language>",
      "<item id=\"cover\" href=\"Text/cover.xhtml\"/><item id=\"nav\" href=\"nav.xhtml\" properties=\"nav\"/>"
      "<item id=\"ded\" href=\"Text/ded.xhtml\"/><item id=\"c1\" href=\"Text/c1.xhtml\"/>"
      "<item id=\"skip\" href=\"Text/skip.xhtml\"/><item id=\"back\" href=\"Text/back.xhtml\"/>"
      "<item id=\"late\" href=\"Text/late.xhtml\"></item>",
      "<itemref idref=\"cover\"/><itemref idref=\"nav\"/><itemref idref=\"ded\" linear=\"yes\"/>"
      "<itemref idref=\"c1\"/><itemref idref=\"skip\" linear=\"no\"/><itemref idref=\"back\"/>"
      "<itemref idref=\"late\"/><itemref idref=\"missing\"/>");
  // The same picture is named in two ways, "../Images/my%20cover.png" and the same with "#x"
  // behind it. Both must resolve to the entry "OEBPS/Images/my cover.png", with the escape decoded
  // and the fragment dropped, or the book would not end up with a single asset.
  f.entries = {
      {"OEBPS/Text/cover.xhtml", page("<div><img src=\"../Images/my%20cover.png\" alt=\"\"/></div>")},
      {"OEBPS/nav.xhtml", page("<p>Contents</p>")},
      {"OEBPS/Text/ded.xhtml",
       page("<section epub:type=\"frontmatter dedication\"><p>For Mum.</p></section>")},
      {"OEBPS/Text/c1.xhtml",
       page("<h1>Part One</h1><h1>Chapter 1</h1><p>It was <b>very</b> dark&#8230;</p><hr/>"
            "<p><img src=\"../Images/my%20cover.png#x\" alt=\" A map \"/>Text</p>"
            "<h2>A scene</h2><blockquote><p>Quoted.</p></blockquote>"
            "<ul><li>one</li><li>two</li><li>three</li></ul><h1>Prologue</h1><p>Before.</p>")},
      {"OEBPS/Text/skip.xhtml", page("<h1>Skipped</h1>")},
      {"OEBPS/Text/back.xhtml", page("<h2>About the Author</h2><p>Ann lives by the sea.</p>")},
      {"OEBPS/Text/late.xhtml", page("<p>Late.</p>")},
      {"OEBPS/Images/my cover.png", kPng},
  };
  const auto path = write_epub(folder, f);
  // The callback copies each stage name into a string, as a string_view need not outlive the call.
  // The comparison below is exact, so a stage reported twice or out of order fails as well.
  std::vector<std::string> stages;
  auto result =
      import_epub(path, folder / "staging",
                  [&](std::string_view stage, std::uint32_t, std::uint32_t) { stages.emplace_back(stage); });
  // The message is evaluated only when the check fails, so std::get<ImportError> does not throw on
  // a good result. The check must come before the std::get<model::Book> below it.
  ASSERT_TRUE(std::holds_alternative<model::Book>(result)) << std::get<ImportError>(result).text();
  const model::Book& book = std::get<model::Book>(result);
  EXPECT_EQ(stages, (std::vector<std::string>{"reading", "parsing", "building"}));
  EXPECT_EQ(book.metadata.title, "The  Book");
  EXPECT_EQ(book.metadata.author_name, "Ann Author");
  EXPECT_EQ(book.metadata.language, "nb");
  // The h1 "Part One" has no text before the next h1 and becomes a part, while "Chapter 1" gives
  // its number to the chapter. As the page has h1 headings, its h2 "A scene" stays a node inside
  // the chapter. The picture inside a paragraph is lifted out, giving "img p" for that one
  // paragraph.
  EXPECT_EQ(outline(book), (std::vector<std::string>{
                               "front:[dedication]{p }",
                               "part1:Part One",
                               "chapter1:Chapter 1{p hr img p h2 quote list3 }",
                               "chapter:Prologue{p }",
                               "back:About the Author[about_the_author]{p }",
                           }));
  // One asset for the picture shown twice: as the cover and in the chapter.
  ASSERT_EQ(book.assets.size(), 1u);
  EXPECT_EQ(book.metadata.cover_image_asset_id, book.assets[0].id);
  EXPECT_EQ(book.assets[0].width_px, 2u);
  EXPECT_EQ(book.assets[0].height_px, 3u);
  EXPECT_TRUE(std::filesystem::exists(folder / "staging" / "assets" / book.assets[0].filename));
  // Section 2 follows the dedication and the part. Its nodes start p, hr, img, so node 2 is the
  // picture, and its alt text " A map " has lost its outer blanks.
  const auto& chapter = std::get<model::Chapter>(book.sections[2]);
  EXPECT_EQ(std::get<model::ImageNode>(chapter.nodes[2]).alt_text, "A map");
  // The bold word splits the sentence into three runs. The blanks beside it stay with the plain
  // runs, "It was " and " dark…", since trimming each run would glue the words together.
  const auto& runs = std::get<model::Paragraph>(chapter.nodes[0]).runs;
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].text, "It was ");
  EXPECT_EQ(runs[1].bold, true);
  EXPECT_EQ(runs[2].text, " dark\u2026");
  // "Prologue" holds no number, so the chapter has none and is marked as not numbered, rather than
  // counted on as chapter 2.
  EXPECT_FALSE(std::get<model::Chapter>(book.sections[3]).chapter_number.has_value());
  EXPECT_EQ(std::get<model::Chapter>(book.sections[3]).numbered, false);
  std::filesystem::remove_all(folder);
}

// A package that declares its cover (EPUB 3 by the item's property, EPUB 2 by a meta) and shows
// no cover page still gives the book its cover; a cover page of its own comes first.
TEST(EpubImport, TheCoverThePackageDeclaresAndItsDescription) {
  // The script element is there to be looked for later: the asset kept in staging must not contain
  // it. The width of 40 tells this cover apart from kPng, which is 2 wide.
  const std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"60\"><script>alert(1)</script>"
      "<rect width=\"40\" height=\"60\" fill=\"#224\"/></svg>";
  const std::string chapter = "<item id=\"c1\" href=\"c1.xhtml\"/>";
  // The manifest piece goes after the chapter's item and the spine piece before the chapter's
  // itemref, so a page added by a case is read first. The width says which picture became the
  // cover: the last case has both, and 2 shows that the page's picture won over the declared SVG.
  struct Case {
    std::string name, metadata, manifest, spine;
    std::map<std::string, std::string> entries;
    std::string media_type;  // of the cover asset; empty: no cover
    std::uint32_t width;
  };
  // The SVG cases expect image/png too, because a drawing is stored as a rendered picture and not
  // as its source. The case naming no item must still import, just without a cover.
  const std::vector<Case> cases = {
      {"an EPUB 3 SVG cover-image",
       "<dc:description>\n  A   story of\tmanners. </dc:description>",
       "<item id=\"cv\" href=\"images/cover.svg\" properties=\"cover-image\"/>",
       "",
       {{"OEBPS/images/cover.svg", svg}},
       "image/png",
       40},
      {"an EPUB 2 meta cover",
       "<meta name=\"cover\" content=\"cv\"/>",
       "<item id=\"cv\" href=\"cover.png\"/>",
       "",
       {{"OEBPS/cover.png", kPng}},
       "image/png",
       2},
      {"an EPUB 2 meta cover with an end tag",
       "<meta name=\"cover\" content=\"cv\"></meta>",
       "<item id=\"cv\" href=\"cover.png\"/>",
       "",
       {{"OEBPS/cover.png", kPng}},
       "image/png",
       2},
      {"a meta naming no item", "<meta name=\"cover\" content=\"none\"/>", "", "", {}, "", 0},
      {"a cover page before the declared one",
       "",
       "<item id=\"cv\" href=\"images/cover.svg\" properties=\"cover-image\"/><item id=\"page\" "
       "href=\"page.xhtml\"/>",
       "<itemref idref=\"page\"/>",
       {{"OEBPS/images/cover.svg", svg},
        {"OEBPS/page.xhtml", page("<img src=\"c.png\"/>")},
        {"OEBPS/c.png", kPng}},
       "image/png",
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a folder of its own, so no case can find an asset that an earlier one left in
    // staging.
    const auto folder = make_temp_folder();
    Fixture f;
    f.opf = opf("<dc:title>Manners</dc:title>" + c.metadata, chapter + c.manifest,
                c.spine + "<itemref idref=\"c1\"/>");
    f.entries = {{"OEBPS/c1.xhtml", page("<h2>I</h2><p>It is a truth.</p>")}};
    for (const auto& entry : c.entries) f.entries.push_back(entry);
    const model::Book book = import_ok(write_epub(folder, f), folder / "staging");
    if (c.media_type.empty()) {
      EXPECT_FALSE(book.metadata.cover_image_asset_id.has_value());
    } else {
      ASSERT_TRUE(book.metadata.cover_image_asset_id.has_value());
      // The lambda dereferences the optional id, which the assertion before it has shown to be
      // set. The next assertion guards the iterator in the same way before it is used.
      const auto cover = std::find_if(book.assets.begin(), book.assets.end(), [&](const auto& a) {
        return a.id == *book.metadata.cover_image_asset_id;
      });
      ASSERT_NE(cover, book.assets.end());
      EXPECT_EQ(cover->mime_type, c.media_type);
      EXPECT_EQ(cover->width_px, c.width);
      const std::string stored = read_text(folder / "staging" / "assets" / cover->filename);
      EXPECT_EQ(stored.find("script"), std::string::npos);
    }
    // The case is picked out by its name, so renaming it in the table sends it to the other
    // branch, which demands that there is no description. The expected text shows the line break,
    // the tab and the runs of blanks each becoming one blank, unlike the title, which keeps its
    // inner blanks.
    if (c.name == "an EPUB 3 SVG cover-image")
      EXPECT_EQ(book.metadata.description, "A story of manners.");
    else
      EXPECT_FALSE(book.metadata.description.has_value());
    std::filesystem::remove_all(folder);
  }
}

// A cover drawing too costly to draw, or a picture the pages show that is not in the package,
// was left out without a word; the preparation counts each as a picture not brought in.
TEST(EpubImport, APictureLeftOutIsToldNotDroppedUnsaid) {
  // The style puts the turbulence filter on each of the 500 squares. At 300 by 300 that makes 45
  // million filtered pixels, on a canvas of only 90,000. The first case needs this drawing
  // refused, so fewer squares or octaves could turn it into a book with a cover.
  std::string rects;
  for (int i = 0; i < 500; ++i) rects += "<rect width=\"300\" height=\"300\"/>";
  const std::string costly =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300\" height=\"300\"><style>rect { filter: url(#t) "
      "}</style><filter id=\"t\"><feTurbulence baseFrequency=\"0.05\" numOctaves=\"64\"/></filter>" +
      rects + "</svg>";
  const std::string plain =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"60\"><rect "
      "width=\"40\" height=\"60\"/></svg>";
  struct Case {
    std::string cover, page;
    std::uint32_t dropped;
    bool has_cover;
  };
  // The first case loses the cover itself, the second keeps its cover but shows a picture that no
  // entry holds, and the third loses nothing. The last one proves that the count is not simply 1
  // for each book with an SVG cover.
  for (const Case& c : {Case{costly, "<p>It is a truth.</p>", 1, false},
                        Case{plain, "<p>It is a truth.</p><img src=\"gone.png\"/>", 1, true},
                        Case{plain, "<p>It is a truth.</p>", 0, true}}) {
    const auto folder = make_temp_folder();
    Fixture f;
    f.opf = opf(
        "<dc:title>Manners</dc:title>",
        "<item id=\"c1\" href=\"c1.xhtml\"/><item id=\"cv\" href=\"cover.svg\" properties=\"cover-image\"/>",
        "<itemref idref=\"c1\"/>");
    f.entries = {{"OEBPS/c1.xhtml", page("<h2>I</h2>" + c.page)}, {"OEBPS/cover.svg", c.cover}};
    // These cases go through prepare_manuscript because the count of dropped pictures is read from
    // its result, beside the book.
    auto prepared = prepare_manuscript(write_epub(folder, f), folder / "staging", "epub",
                                       ChapterSplit::Automatic, nullptr);
    ASSERT_TRUE(prepared) << prepared.error();
    EXPECT_EQ(prepared->pictures_dropped, c.dropped) << c.page;
    EXPECT_EQ(prepared->book.metadata.cover_image_asset_id.has_value(), c.has_cover) << c.page;
    std::filesystem::remove_all(folder);
  }
}

// Pages the book marks as back matter stay at the back, whatever their role or heading says.
TEST(EpubImport, ColophonAndImprintMarkedAsBackMatterStayAtTheBack) {
  const auto folder = make_temp_folder();
  Fixture f;
  f.opf =
      opf("<dc:title>Manners</dc:title>",
          "<item id=\"cp\" href=\"cp.xhtml\"/><item id=\"c1\" href=\"c1.xhtml\"/>"
          "<item id=\"col\" href=\"col.xhtml\"/><item id=\"unc\" href=\"unc.xhtml\"/>",
          "<itemref idref=\"cp\"/><itemref idref=\"c1\"/><itemref idref=\"col\"/><itemref idref=\"unc\"/>");
  f.entries = {
      {"OEBPS/cp.xhtml", page("<section epub:type=\"copyright-page\"><p>All rights.</p></section>",
                              " epub:type=\"frontmatter\"")},
      {"OEBPS/c1.xhtml", page("<h2>I</h2><p>It is a truth.</p>", " epub:type=\"bodymatter\"")},
      {"OEBPS/col.xhtml",
       page("<section epub:type=\"colophon\"><h2>Colophon</h2><p>Set in 1813.</p></section>",
            " epub:type=\"backmatter\"")},
      {"OEBPS/unc.xhtml",
       page("<section epub:type=\"copyright-page\"><h2>Uncopyright</h2><p>Do good.</p></section>",
            " epub:type=\"backmatter\"")},
  };
  const model::Book book = import_ok(write_epub(folder, f), folder / "staging");
  EXPECT_EQ(outline(book),
            (std::vector<std::string>{"front:[copyright]{p }", "chapter1:I{p }",
                                      "back:Colophon[colophon]{p }", "back:Uncopyright[uncopyright]{p }"}));
  std::filesystem::remove_all(folder);
}

// A page with a front-matter role between chapters (a second part's epigraph) is front matter
// where it stands; only such a page with no chapter after it is back matter.
TEST(EpubImport, AnEpigraphBetweenChaptersIsNotOfferedAsBackMatter) {
  const auto folder = make_temp_folder();
  Fixture f;
  f.opf =
      opf("<dc:title>Manners</dc:title>",
          "<item id=\"c1\" href=\"c1.xhtml\"/><item id=\"ep\" href=\"ep.xhtml\"/>"
          "<item id=\"c2\" href=\"c2.xhtml\"/><item id=\"col\" href=\"col.xhtml\"/>",
          "<itemref idref=\"c1\"/><itemref idref=\"ep\"/><itemref idref=\"c2\"/><itemref idref=\"col\"/>");
  // No page here has an epub:type, so the roles come from the headings alone. "Epigraph" has the
  // chapter "II" after it and "Colophon" has none, and that is what parts front from back.
  f.entries = {
      {"OEBPS/c1.xhtml", page("<h2>I</h2><p>It is a truth.</p>")},
      {"OEBPS/ep.xhtml", page("<h2>Epigraph</h2><p>All things pass.</p>")},
      {"OEBPS/c2.xhtml", page("<h2>II</h2><p>It was not.</p>")},
      {"OEBPS/col.xhtml", page("<h2>Colophon</h2><p>Set in 1813.</p>")},
  };
  const model::Book book = import_ok(write_epub(folder, f), folder / "staging");
  EXPECT_EQ(outline(book), (std::vector<std::string>{"chapter1:I{p }", "front:Epigraph[epigraph]{p }",
                                                     "chapter2:II{p }", "back:Colophon[colophon]{p }"}));
  std::filesystem::remove_all(folder);
}

TEST(EpubImport, DocumentRulesFromThePageHead) {
  const auto folder = make_temp_folder();
  const std::string manifest = "<item id=\"a\" href=\"a.xhtml\"/><item id=\"b\" href=\"b.xhtml\"/>";
  const std::string spine = "<itemref idref=\"a\"/><itemref idref=\"b\"/>";
  // Each case holds page a, page b and the outline expected of the two together. Pages without a
  // heading become untitled chapters that still count on, hence "chapter1:" and "chapter2:". In
  // the last case the paragraph open at the XML error is dropped whole, with "bad " in it, and
  // only "ok" before it remains.
  const std::vector<std::tuple<std::string, std::string, std::vector<std::string>>> cases = {
      // A page with only h2 headings splits at h2; its role marker before the first <p> counts.
      {page("<h2>Copyright</h2><p>All rights.</p>", " epub:type=\"copyright-page\""),
       page("<h2>One</h2><p>a</p><h2>Two</h2><p>b</p>"),
       {"front:Copyright[copyright]{p }", "chapter1:One{p }", "chapter2:Two{p }"}},
      // The marker after the first paragraph is no marker; single quotes are none either.
      {page("<p>x</p><div epub:type=\"dedication\"><p>y</p></div>"),
       page("<p>z</p>", " epub:type='dedication'"),
       {"chapter1:{p p }", "chapter2:{p }"}},
      // Headings in other words: front matter by heading, back matter in another language.
      {page("<h1>Dédicace</h1><p>À toi.</p>"),
       page("<h1>Nachwort</h1><p>Danke.</p>"),
       {"front:Dédicace[dedication]{p }", "back:Nachwort[nachwort]{p }"}},
      // A list whose items hold paragraphs gives paragraphs; an inner list replaces the outer.
      {page("<ol><li><p>one</p></li></ol>"),
       page("<ul><li>a</li><ol><li>b</li></ol><li>c</li></ul>"),
       {"chapter1:{p }", "chapter2:{list1 p }"}},
      // An empty head hides nothing after it.
      {"<html><head/><body><p>shown</p></body></html>", page("<p>b</p>"), {"chapter1:{p }", "chapter2:{p }"}},
      // An entity no list names gives no text and the page reads on; an XML error ends the
      // page where it stands.
      {page("<p>kept</p><p>broken &unknown; </p>"),
       page("<p>ok</p><p>bad <b>nesting</p></b>"),
       {"chapter1:{p p }", "chapter2:{p }"}},
  };
  // All cases share one folder, so the counter gives each its own package and staging folder. It
  // is also the case number in a failure message, counted from 0.
  int n = 0;
  for (const auto& [a, b, expected] : cases) {
    Fixture f;
    f.opf = opf("<dc:title>T</dc:title>", manifest, spine);
    f.entries = {{"OEBPS/a.xhtml", a}, {"OEBPS/b.xhtml", b}};
    const auto path = write_epub(folder, f, "case" + std::to_string(n) + ".epub");
    // A failed import comes back as an empty book, whose outline is empty, so the case fails here
    // too and names its number.
    EXPECT_EQ(outline(import_ok(path, folder / ("s" + std::to_string(n)))), expected) << "case " << n;
    ++n;
  }
  std::filesystem::remove_all(folder);
}

TEST(EpubImport, NamedCharactersAndTitleFromFileName) {
  const auto folder = make_temp_folder();
  Fixture f;
  // The empty metadata leaves title and language to be filled in: the title from the file name,
  // the language with the default en-GB.
  f.opf = opf("", "<item id=\"a\" href=\"a.xhtml\"/>", "<itemref idref=\"a\"/>");
  f.entries = {{"OEBPS/a.xhtml",
                "<?xml version=\"1.0\"?><!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
                "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\"><html><body>"
                "<p>a&nbsp;b&mdash;c&hellip;&eacute;</p></body></html>"}};
  // Both the extension and the "(copy)" are taken off the file name, with the blank before it.
  const auto book = import_ok(write_epub(folder, f, "My Novel (copy).epub"), folder / "s");
  EXPECT_EQ(book.metadata.title, "My Novel");
  EXPECT_EQ(book.metadata.language, "en-GB");
  ASSERT_EQ(book.sections.size(), 1u);
  const auto& chapter = std::get<model::Chapter>(book.sections[0]);
  // The first three entities become U+00A0, U+2014 and U+2026, while &eacute; adds nothing to the
  // expected text. Using at() makes a missing node or run throw, which the test framework reports
  // as a failure.
  EXPECT_EQ(std::get<model::Paragraph>(chapter.nodes.at(0)).runs.at(0).text, "a\u00A0b\u2014c\u2026");
  // With only blanks before the extension the file name gives no title either, so the fixed one is
  // used.
  EXPECT_EQ(import_ok(write_epub(folder, f, "   .epub"), folder / "t").metadata.title, "Imported Book");
  // The same characters in pages that name no outside DTD, as EPUB 3 pages are written, and in
  // the package document's title.
  f.opf = opf("<dc:title>A&mdash;B&eacute;</dc:title>", "<item id=\"a\" href=\"a.xhtml\"/>",
              "<itemref idref=\"a\"/>");
  // The second paragraph, "next", checks that the page is read on after its entities: a parser
  // stopping at one of them would leave fewer than two nodes.
  for (const std::string doctype : {"<!DOCTYPE html>", ""}) {
    f.entries = {{"OEBPS/a.xhtml",
                  "<?xml version=\"1.0\"?>" + doctype +
                      "<html><body><p>a&nbsp;b&mdash;c&hellip;&eacute;</p><p>next</p></body></html>"}};
    // The staging folder is named after the length of the doctype, "u15" and "u0", so a doctype
    // added to this list needs a length of its own.
    const auto later =
        import_ok(write_epub(folder, f, "later.epub"), folder / ("u" + std::to_string(doctype.size())));
    EXPECT_EQ(later.metadata.title, "A\u2014B") << doctype;
    ASSERT_EQ(later.sections.size(), 1u) << doctype;
    const auto& nodes = std::get<model::Chapter>(later.sections[0]).nodes;
    ASSERT_EQ(nodes.size(), 2u) << doctype;
    EXPECT_EQ(std::get<model::Paragraph>(nodes[0]).runs.at(0).text, "a\u00A0b\u2014c\u2026") << doctype;
  }
  std::filesystem::remove_all(folder);
}

// A chapter title collapses every run of Unicode white space; a broken UTF-8 sequence is one
// replacement character, not one per byte.
TEST(EpubImport, TitleWhiteSpaceAndBrokenSequences) {
  const auto folder = make_temp_folder();
  Fixture f;
  f.opf = opf("<dc:title>T</dc:title>", "<item id=\"a\" href=\"a.xhtml\"/>", "<itemref idref=\"a\"/>");
  // Three different blanks stand between the two words and others at both ends; all of them have
  // to go but one. In the paragraph, \xe2\x80 opens a three-byte sequence that "z" cannot
  // complete, so the two bytes together give one U+FFFD and the "z" is kept.
  f.entries = {{"OEBPS/a.xhtml", page("<h1>\u00A0Chapter&#160;\u2003 One\u3000</h1><p>a\xe2\x80z</p>")}};
  const auto book = import_ok(write_epub(folder, f), folder / "s");
  ASSERT_EQ(book.sections.size(), 1u);
  const auto& chapter = std::get<model::Chapter>(book.sections[0]);
  EXPECT_EQ(chapter.title, "Chapter One");
  EXPECT_EQ(std::get<model::Paragraph>(chapter.nodes.at(0)).runs.at(0).text, "a\uFFFDz");
  std::filesystem::remove_all(folder);
}

// A file that is there but cannot be opened is a reading failure, not a file of another format.
TEST(EpubImport, AFileThatCannotBeOpenedIsUnreadable) {
  // The superuser opens a file whatever its mode, so the failure could not be brought about. The
  // skip comes before the folder is made, which leaves nothing to clean up.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop the superuser";
  const auto folder = make_temp_folder();
  Fixture f;
  f.opf = opf("", "", "");
  const auto path = write_epub(folder, f);
  // Taking all permissions off the file does not hinder the clean-up below, since deleting a file
  // depends on its folder's permissions.
  std::filesystem::permissions(path, std::filesystem::perms::none);
  auto result = import_epub(path, folder / "s", nullptr);
  ASSERT_TRUE(std::holds_alternative<ImportError>(result));
  EXPECT_EQ(std::get<ImportError>(result).kind, ImportError::Kind::Io);
  std::filesystem::remove_all(folder);
}

TEST(EpubImport, ResolvesHrefsInsideThePackage) {
  // Each case is the entry holding the link, the link and the entry it means. A link is resolved
  // from the folder of its entry, and a leading "/" changes nothing about that. Steps up past the
  // top are dropped: from "a/b.xhtml" the first ".." leaves "a", the other three have nowhere to
  // go, and "etc/passwd" stays a name inside the package.
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"OEBPS/Text/c1.xhtml", "../Images/a%20b.png#frag", "OEBPS/Images/a b.png"},
      {"OEBPS/content.opf", "Text/c1.xhtml", "OEBPS/Text/c1.xhtml"},
      {"content.opf", "./x.xhtml", "x.xhtml"},
      {"OEBPS/content.opf", "/x.xhtml", "OEBPS/x.xhtml"},
      {"a/b.xhtml", "../../../../etc/passwd", "etc/passwd"},
  };
  for (const auto& [base, href, expected] : cases) EXPECT_EQ(resolve_epub_href(base, href), expected) << href;
}

TEST(EpubImport, FailuresBecomeTheirCodes) {
  const auto folder = make_temp_folder();
  // Gives the error text, or "ok" when the preparation unexpectedly succeeds, so that a mismatch
  // shows in the comparison. The error is the code, a colon and the file name without its folder.
  auto code = [&](const std::filesystem::path& path) {
    auto prepared = prepare_manuscript(path, folder / "staging", "epub", ChapterSplit::Automatic, nullptr);
    return prepared ? std::string("ok") : prepared.error();
  };
  write_text(folder / "plain.epub", "not a zip");
  EXPECT_EQ(code(folder / "plain.epub"), "IMPORT_NOT_THIS_FORMAT:plain.epub");
  EXPECT_EQ(code(folder / "missing.epub"), "IMPORT_CANNOT_READ:missing.epub");

  // This is a readable archive without a container entry, which gives another code than a file
  // that is no archive at all.
  archive::ZipWriter bare;
  (void)bare.add_stored("mimetype", "application/epub+zip");
  write_text(folder / "bare.epub", bare.finish());
  EXPECT_EQ(code(folder / "bare.epub"), "IMPORT_FAILED:bare.epub");

  // Here the container is present but lists no package, so the import gets one step further than
  // with the bare archive and fails with a code of its own.
  archive::ZipWriter rootless;
  (void)rootless.add_deflated("META-INF/container.xml", "<container><rootfiles/></container>");
  write_text(folder / "rootless.epub", rootless.finish());
  EXPECT_EQ(code(folder / "rootless.epub"), "IMPORT_UNREADABLE_CONTENT:rootless.epub");

  // A package that climbs out of itself is no package of this format.
  archive::ZipWriter hostile;
  (void)hostile.add_deflated("../x", "x");
  // This archive has no container either, yet it must not get the code of the bare one: the entry
  // name alone has to turn it away.
  write_text(folder / "hostile.epub", hostile.finish());
  EXPECT_EQ(code(folder / "hostile.epub"), "IMPORT_NOT_THIS_FORMAT:hostile.epub");
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace sorvel::importers
