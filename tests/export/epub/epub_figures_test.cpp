// The EPUB markup of figures (pictures with their modifiers, map plates, tables) and of the
// navigation document's heading and heading lists.
#include <gtest/gtest.h>

#include "src/export/epub/chapters/chapter_design_styles.hpp"
#include "src/export/epub/figures/figure_markup.hpp"
#include "src/export/epub/figures/figure_style_rules.hpp"
#include "src/export/epub/node_markup.hpp"
#include "src/export/epub/package_documents.hpp"

namespace sorvel::exporting {
namespace {

// The file name follows from the id, so the asset "wide" is expected at images/wide.png in the
// markup below. The alternative text is left unset, which shows up as an empty alt attribute.
model::ImageAsset asset(std::string id, std::uint32_t w, std::uint32_t h) {
  model::ImageAsset a;
  a.id = id;
  a.filename = id + ".png";
  a.width_px = w;
  a.height_px = h;
  return a;
}

// Keeps two asset lists: the book's, with all five pictures, and the package's, without "gone".
// Comparing them lets a test tell a picture the book does not know from one that is known but was
// not packed.
class EpubFigures : public ::testing::Test {
 protected:
  void SetUp() override {
    book.assets = {asset("wide", 1000, 500), asset("tall", 800, 1600), asset("small", 200, 390),
                   asset("narrow", 500, 1000), asset("gone", 10, 10)};
    book.assets[0].alt_text = "Harbour";
    // The copy is taken after the alternative text is set, so both lists carry it. "gone" has to
    // stay last in the list above, since pop_back removes whatever stands there.
    packed = book.assets;
    packed.pop_back();  // the package does not carry "gone"
  }
  std::string image(const model::ImageNode& node, bool display_layout = false, const std::string& spacing = "") {
    return image_block_xhtml(node, book, packed, display_layout, spacing);
  }
  model::Book book;
  std::vector<model::ImageAsset> packed;
};

// A width left out stays unset, which differs from 100: an unset width still lets a tall captioned
// picture be narrowed.
model::ImageNode picture(std::string id, std::optional<float> width = std::nullopt) {
  model::ImageNode node;
  node.asset_id = std::move(id);
  node.width_pct = width;
  return node;
}

// The portrait rule narrows only pictures narrower than tall with both sizes known, and an image
// block never beyond its own width.
TEST(EpubFigureWidths, PortraitWidthsFollowTheAspect) {
  struct Case {
    model::ImageAsset asset;
    std::optional<float> width;
    std::optional<long> plate, image;
  };
  // The width is removed altogether here, while "zero" below has a width of 0; both count as
  // unknown and give no portrait width.
  model::ImageAsset unsized = asset("u", 0, 0);
  unsized.width_px.reset();
  // A picture half as wide as it is tall gets 45 %. The plate ignores the node's own width, but
  // the image block takes the smaller value, so a stored 30 gives 30. The sliver, 1 by 5000, comes
  // out as 1 and not 0, so it never vanishes.
  const Case cases[] = {
      {asset("tall", 800, 1600), std::nullopt, 45, 45},
      {asset("tall", 800, 1600), 30.0f, 45, 30},
      {asset("wide", 1000, 500), 30.0f, std::nullopt, std::nullopt},
      {asset("zero", 0, 500), std::nullopt, std::nullopt, std::nullopt},
      {asset("sliver", 1, 5000), std::nullopt, 1, 1},
      {unsized, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(portrait_plate_width_pct(c.asset), c.plate) << c.asset.id;
    // The node's id "x" matches no asset and need not: the asset is passed in directly, and only
    // the node's width is of interest.
    EXPECT_EQ(portrait_image_width_pct(picture("x", c.width), c.asset), c.image) << c.asset.id;
  }
  EXPECT_EQ(full_width_image_style(), " style=\"width:100%;height:auto;\"");
}

TEST_F(EpubFigures, PictureWidthsWrapAndModifiers) {
  struct Case {
    const char* what;
    model::ImageNode node;
    bool display_layout;
    std::string expected;
  };
  // Works on its own copy of the node, so each case is built in one expression and no change leaks
  // into another.
  auto with = [](model::ImageNode node, auto change) {
    change(node);
    return node;
  };
  // The tag is left open after the alternative text, so a case can go on with a style or close it
  // at once.
  const std::string wide = "<img src=\"images/wide.png\" alt=\"Harbour\"";
  // Stored widths are raised to at least 10, rounded to whole percents (33.5 gives 34) and left
  // out at 100. A picture floats only when it wraps left or right, is narrow enough (40 does, 60
  // does not) and stands outside a display layout; its width then moves from the picture to the
  // figure. The portrait narrowing needs a caption as well as the height: "small" is narrower than
  // tall but only 390 pixels high.
  const std::vector<Case> cases = {
      {"5 % is 10 %", picture("wide", 5), false,
       "<figure class=\"image-block image-block--plain\">" + wide + " style=\"width:10%\"/></figure>"},
      {"100 % has no width", picture("wide", 100), false,
       "<figure class=\"image-block image-block--plain\">" + wide + "/></figure>"},
      {"33.5 % rounds up", picture("wide", 33.5f), false,
       "<figure class=\"image-block image-block--plain\">" + wide + " style=\"width:34%\"/></figure>"},
      {"narrow picture floats, its width on the figure",
       with(picture("wide", 40), [](auto& n) { n.wrap = "right"; }), false,
       "<figure class=\"image-block image-block--plain image-block--wrap-right\" style=\"width:40%\">" + wide +
           "/></figure>"},
      {"a narrow centred picture does not wrap: its width stays on the picture",
       with(picture("wide", 40), [](auto& n) { n.wrap = "center"; }), false,
       "<figure class=\"image-block image-block--plain\">" + wide + " style=\"width:40%\"/></figure>"},
      {"an unknown wrap name does not wrap", with(picture("wide", 40), [](auto& n) { n.wrap = "centre"; }), false,
       "<figure class=\"image-block image-block--plain\">" + wide + " style=\"width:40%\"/></figure>"},
      {"wide picture does not float", with(picture("wide", 60), [](auto& n) { n.wrap = "right"; }), false,
       "<figure class=\"image-block image-block--plain\">" + wide + " style=\"width:60%\"/></figure>"},
      {"no float in a display layout", with(picture("wide", 40), [](auto& n) { n.wrap = "left"; }), true,
       "<figure class=\"image-block image-block--plain\">" + wide + " style=\"width:40%\"/></figure>"},
      {"border, alignment and display style",
       with(picture("wide"),
            [](auto& n) {
              n.display_style = "photograph";
              // A border style that is set but empty still adds its class, with nothing behind the
              // last hyphen; only "none" and an unset style add none.
              n.border_style = "";
              n.align = "left";
              // Blank alternative text on the node counts as none, so the asset's own "Harbour" is
              // used.
              n.alt_text = " ";
              n.caption_style = "normal";
              n.caption = "Dusk & dawn";
            }),
       false,
       "<figure class=\"image-block image-block--photograph image-block--border- image-block--align-left\">" + wide +
           "/><figcaption class=\"image-block__caption\" style=\"font-style: normal;\">Dusk &amp; dawn</figcaption>"
           "</figure>"},
      {"border none adds no class", with(picture("wide"), [](auto& n) { n.border_style = "none"; }), false,
       "<figure class=\"image-block image-block--plain\">" + wide + "/></figure>"},
      {"a tall captioned picture is narrowed", with(picture("tall"), [](auto& n) { n.caption = "C"; }), false,
       "<figure class=\"image-block image-block--plain\"><img src=\"images/tall.png\" alt=\"\" style=\"width:45%\"/>"
       "<figcaption class=\"image-block__caption\">C</figcaption></figure>"},
      {"below 400 pixels high it is not", with(picture("small"), [](auto& n) { n.caption = "C"; }), false,
       "<figure class=\"image-block image-block--plain\"><img src=\"images/small.png\" alt=\"\"/>"
       "<figcaption class=\"image-block__caption\">C</figcaption></figure>"},
      {"without a caption it is not", picture("tall"), false,
       "<figure class=\"image-block image-block--plain\"><img src=\"images/tall.png\" alt=\"\"/></figure>"},
      {"a file the package lacks keeps its caption", with(picture("gone"), [](auto& n) { n.caption = "C"; }), false,
       "<figure class=\"image-block image-block--plain\"><figcaption class=\"image-block__caption\">C</figcaption>"
       "</figure>"},
      {"nor anything without one", picture("gone"), false, ""},
      {"a picture the book lacks", picture("nowhere"), false, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(image(c.node, c.display_layout), c.expected) << c.what;

  // The block's spacing joins the figure's own style.
  model::ImageNode floating = picture("wide", 40);
  floating.wrap = "left";
  // The figure's width comes first and the spacing second, with a semicolon put between them
  // because the width was written without one.
  EXPECT_EQ(image(floating, false, "padding-top:1em;"),
            "<figure class=\"image-block image-block--plain image-block--wrap-left\" style=\"width:40%;padding-top:1em;\">" +
                wide + "/></figure>");
  // An existing style is extended inside its quotes. An attribute text that holds no style gives a
  // fresh style attribute alone, and the class passed in is not carried over.
  EXPECT_EQ(merge_style_attribute(" style=\"a;\"", "b;"), " style=\"a;b;\"");
  EXPECT_EQ(merge_style_attribute(" class=\"x\"", "b;"), " style=\"b;\"");
}

TEST_F(EpubFigures, MapPlates) {
  model::MapNode map;
  map.asset_id = "wide";
  map.caption = "The coast";
  // Without a purpose the figure gets no modifier class. The picture is wider than tall, so the
  // portrait rule gives nothing and the full-width style is used.
  EXPECT_EQ(map_plate_xhtml(map, book, packed),
            "<figure class=\"map-plate\" style=\"width:100%;\"><img src=\"images/wide.png\" alt=\"Harbour\" "
            "class=\"map-plate__image\" style=\"width:100%;height:auto;\"/><figcaption class=\"map-plate__caption\">"
            "The coast</figcaption></figure>");
  // At 500 by 1000 the portrait rule applies and the picture takes 45 %, while the figure around
  // it keeps the full width.
  map.asset_id = "narrow";
  map.purpose = "illustration";
  EXPECT_EQ(map_plate_xhtml(map, book, packed),
            "<figure class=\"map-plate map-plate--illustration\" style=\"width:100%;\"><img src=\"images/narrow.png\" "
            "alt=\"\" class=\"map-plate__image\" style=\"width:45%\"/><figcaption class=\"map-plate__caption\">"
            "The coast</figcaption></figure>");
  // With neither a packed file nor a caption there is nothing to show, so not even an empty figure
  // is written.
  map.asset_id = "gone";
  map.caption.reset();
  EXPECT_EQ(map_plate_xhtml(map, book, packed), "");

  // An illustration plate keeps its caption on the artwork's page; a sheet without one is left alone.
  std::vector<ChapterDocument> documents(1);
  std::string sheet = map_plate_and_picture_block_rules();
  // The sheet is changed in place. The one document is still empty, so the rules must come back
  // exactly as they were made.
  keep_plate_captions_with_artwork(sheet, documents);
  EXPECT_EQ(sheet, map_plate_and_picture_block_rules());
  documents[0].content = "<figure class=\"map-plate map-plate--illustration\" style=\"width:100%;\"></figure>";
  keep_plate_captions_with_artwork(sheet, documents);
  EXPECT_NE(sheet.find(".map-plate--illustration {\n"
                       "  /* Keep the reserved caption space on the same page as the artwork. */\n"
                       "  page-break-inside: avoid;\n  break-inside: avoid;\n  margin: 0;\n"),
            std::string::npos)
      << sheet;
  // The rule on long captions has to be gone: the keep-together rule replaces it and does not just
  // follow it, or the two would contradict each other.
  EXPECT_EQ(sheet.find("Let a long caption"), std::string::npos);
}

TEST_F(EpubFigures, TablesShareTheirWidthByTheirTexts) {
  // The longest row sets the number of columns, here three. The header row has two cells and is
  // filled up with an empty td, not a th, so no nameless column header is announced.
  model::TableBlock table;
  table.headers = {"A", "B"};
  table.rows = {{"1", "2", "3"}};
  // All texts are shorter than the smallest counted length, so the columns weigh the same: 100 /
  // 3, written with four decimals.
  const std::string third = " style=\"width:33.3333%;\"";
  EXPECT_EQ(table_figure_xhtml(table, {}),
            "<figure class=\"table-figure\"><table role=\"table\"><thead role=\"rowgroup\"><tr role=\"row\">"
            "<th role=\"columnheader\" scope=\"col\"" + third + ">A</th><th role=\"columnheader\" scope=\"col\"" +
                third + ">B</th><td role=\"cell\"" + third + "></td></tr></thead><tbody role=\"rowgroup\">"
                "<tr role=\"row\"><td role=\"cell\"" + third + ">1</td><td role=\"cell\"" + third +
                ">2</td><td role=\"cell\"" + third + ">3</td></tr></tbody></table></figure>");

  // 400 characters (800 bytes) count as 80 and weigh √80 against √12 for five: 61.0413 % and 38.9587 %.
  std::string long_text;
  // Each turn adds one character of two bytes, so a count by bytes and a count by characters would
  // differ.
  for (int i = 0; i < 400; ++i) long_text += "\xC3\xA9";
  model::TableBlock weighted;
  // The second row has a single cell; an empty one is added so that it matches the first row's two
  // columns.
  weighted.rows = {{long_text, "x & y"}, {"short"}};
  // A caption that is set but empty still writes its figcaption, whereas the table above, with
  // none set, has no such element.
  weighted.caption = "";
  const std::string markup = table_figure_xhtml(weighted, table_style_variant(nullptr));
  // The expected width is the mean of the weighted share and an equal share. √80 / (√80 + √12) is
  // 72.0825 %, and halfway between that and 50 % lies 61.0413 %. The other column gets the rest,
  // 38.9587 %. Both rows repeat the same widths.
  EXPECT_NE(markup.find("<tbody role=\"rowgroup\"><tr role=\"row\"><td role=\"cell\" style=\"width:61.0413%;\">"),
            std::string::npos);
  EXPECT_NE(markup.find("<td role=\"cell\" style=\"width:38.9587%;\">x &amp; y</td></tr><tr role=\"row\">"
                        "<td role=\"cell\" style=\"width:61.0413%;\">short</td><td role=\"cell\" "
                        "style=\"width:38.9587%;\"></td></tr></tbody></table><figcaption></figcaption></figure>"),
            std::string::npos);
  EXPECT_EQ(markup.find("<thead"), std::string::npos);
  // An ordinary table is weighted too: 20 characters weigh √20 against √12 for the short one.
  model::TableBlock ordinary;
  ordinary.rows = {{"twenty characters ok", "abc"}};
  // The same averaging applies: √20 / (√20 + √12) is 56.3508 %, and its mean with 50 % is 53.1754
  // %. "abc" has three characters but counts as 12.
  EXPECT_NE(table_figure_xhtml(ordinary, {}).find("<td role=\"cell\" style=\"width:53.1754%;\">twenty characters ok</td>"
                                                  "<td role=\"cell\" style=\"width:46.8246%;\">abc</td>"),
            std::string::npos);
  EXPECT_EQ(table_figure_xhtml(model::TableBlock{}, {}),
            "<figure class=\"table-figure\"><table role=\"table\"><tbody role=\"rowgroup\"></tbody></table></figure>");

  model::StyleProfile profile;
  profile.block_styles = model::BlockStyleRules{};
  // Names are trimmed but their case matters: " Grid " is not recognised and falls back to the
  // classic style, with a flag that tells this from a deliberate choice of classic.
  profile.block_styles->table = " Grid ";
  EXPECT_TRUE(table_style_variant(&profile).unrecognised);
  EXPECT_EQ(table_style_variant(&profile).style, TableStyle::classic);
  EXPECT_TRUE(table_style_variant(&profile).is_classic);
  profile.block_styles->table = " grid ";
  const TableStyleVariant grid = table_style_variant(&profile);
  EXPECT_EQ(grid.name, "grid");
  EXPECT_EQ(grid.index, 1);
  EXPECT_FALSE(grid.is_classic);
  EXPECT_EQ(grid.stored, "grid");
  // `rfind` from position 0 can only match at the very start, so this tests that the markup begins
  // with the grid figure.
  EXPECT_EQ(table_figure_xhtml(table, table_style_variant(&profile)).rfind("<figure class=\"table-figure table-figure--grid\">", 0), 0u);
  // No-break spaces are trimmed as well as ordinary ones, so the name still matches.
  profile.block_styles->table = "\u00A0boxed\u00A0";
  EXPECT_EQ(table_style_variant(&profile).style, TableStyle::boxed);
}

TEST(EpubVerse, LinesBreakAlignmentLineHeightAndLook) {
  model::VerseBlock verse;
  // The empty line in the middle is kept as a line of its own, which gives two breaks in a row.
  verse.lines = {"Roses & rue", "", "farewell"};
  verse.attribution = "Anon <1820>";
  verse.alignment = model::TextAlignment::center;
  verse.line_height_multiplier = 1.3f;
  model::StyleProfile profile;
  // Through the node writer, so the node's own line height and the style's look are both used.
  model::Book book;
  MarkupContext context;
  context.book = &book;
  context.style = &profile;
  // The multiplier is a float, which cannot hold 1.3 exactly; it must still be written in its
  // short form, not with a tail of digits.
  EXPECT_EQ(content_node_xhtml(model::ContentNode{verse}, context, false, false),
            "<div class=\"verse\" style=\"text-align:center;line-height:1.3;\">Roses &amp; rue<br/><br/>farewell<br/>"
            "<em class=\"verse-attribution\">&#8212; Anon &lt;1820&gt;</em></div>");

  struct Case {
    std::optional<std::string> stored;
    const char* suffix;
  };
  // The suffix begins with a space because it is appended straight after "verse" in the class.
  // Names are trimmed, no-break spaces included, and must match in case, so "Quiet" adds nothing;
  // neither does the default look, "classic".
  const std::vector<Case> looks = {{std::nullopt, ""},     {" indented ", " verse--indented"}, {"Quiet", ""},
                                   {"upright", " verse--upright"}, {"classic", ""},
                                   {"\u00A0quiet\u00A0", " verse--quiet"}};
  // Without an attribution the last line still ends in a break, and without a line height the
  // style is the alignment alone, with no semicolon after it.
  verse.attribution.reset();
  verse.line_height_multiplier.reset();
  verse.alignment = model::TextAlignment::justify;
  for (const Case& look : looks) {
    profile.block_styles = model::BlockStyleRules{};
    profile.block_styles->verse = look.stored;
    EXPECT_EQ(content_node_xhtml(model::ContentNode{verse}, context, false, false),
              std::string("<div class=\"verse") + look.suffix +
                  "\" style=\"text-align:justify\">Roses &amp; rue<br/><br/>farewell<br/></div>")
        << look.stored.value_or("(none)");
  }
}

TEST_F(EpubFigures, TheSheetTakesThePictureAndTableRulesOnlyWhenNeeded) {
  std::vector<ChapterDocument> documents(2);
  // A scene break without a picture and a picture tag in another paragraph do not add up to a
  // picture scene break, so no rule is wanted.
  documents[0].content = "<p class=\"scene-break\">* * *</p><p>An <img  later</p>";
  EXPECT_EQ(figure_feature_rules(documents), "");
  // Two picture scene breaks, but the expected rule appears once: the rules depend on whether a
  // feature occurs, not on how often.
  documents[1].content = "<p class=\"scene-break\"><img src=\"images/o.png\"/></p><p class=\"scene-break\"><img src=\"x\"/></p>";
  EXPECT_EQ(figure_feature_rules(documents), "\np.scene-break img.ornament {\n  max-height: none;\n  height: auto;\n}\n");
  documents[0].content += "<table role=\"table\"></table><table>";
  const std::string both = figure_feature_rules(documents);
  // The first comment in the added rules must be the one on table rows. If neither text were
  // found, the right side would wrap round to 0 and the check would still fail.
  EXPECT_EQ(both.find("/* Books/WebKit splits native table rows"), both.find("\n/*") + 1);
  EXPECT_EQ(both.find(".table-figure tr {"), both.rfind(".table-figure tr {"));
}

// The stored sheet takes its fragments after the profile's sheet, in one order: direction,
// provenance mark, playlists, apparatus, scene-break pictures, tables; each only when needed.
TEST(EpubSheetFragments, TheStoredSheetAddsWhatTheDocumentsNeedInOrder) {
  // Each document brings its own need: the first a playlist and a picture scene break, the second
  // the apparatus through its section id alone, the third a table. Direction and provenance mark
  // are asked for by the two flags.
  std::vector<ChapterDocument> documents(3);
  documents[0].content = "<div class=\"playlist playlist--mixtape\"></div><p class=\"scene-break\"><img src=\"o\"/></p>";
  documents[1].section_id = "__apparatus_index__";
  documents[2].content = "<table role=\"table\"></table>";
  const std::string sheet = package_style_sheet("SHEET\n", documents, true, true);
  // Each search starts where the previous fragment was found, so a fragment that stands too early
  // counts as not found. This is how the order is tested.
  std::size_t last = 0;
  for (const char* fragment :
       {"SHEET\n", "html[dir=rtl] body { text-align: right; }", "/* F1 provenance mark (copyright page) */",
        ".playlist { margin: 1.5em 0; text-align: left; }", "/* F4 apparatus (bibliography + index) */",
        "p.scene-break img.ornament {", "/* Books/WebKit splits native table rows"}) {
    const std::size_t at = sheet.find(fragment, last);
    ASSERT_NE(at, std::string::npos) << fragment << " missing or out of order\n" << sheet;
    last = at;
  }
  // Without the need, nothing is added.
  std::vector<ChapterDocument> plain(1);
  // Words that merely name the features must not trigger their rules; only real markup does.
  plain[0].content = "<p class=\"first-para\">A playlist, a listening-cue and a table mentioned</p>";
  EXPECT_EQ(package_style_sheet("SHEET\n", plain, false, false), "SHEET\n");
  EXPECT_FALSE(uses_playlist_markup(plain));
  plain[0].section_id = "__apparatus_bibliography__";
  EXPECT_TRUE(has_apparatus_section(plain));
}

TEST(EpubNavigation, HeadingInTheBooksLanguageAndHeadingsLinkedByAnchor) {
  model::Book book;
  book.metadata.language = "de-AT";
  book.metadata.title = "Buch";
  book.toc_settings = model::TocSettings{};
  book.toc_settings->include_subheadings = true;
  // Two levels means headings of level 2 and 3: the level 3 entry below is listed, the level 4 one
  // under the foreword is not.
  book.toc_settings->subheading_levels = 2;
  ChapterDocument foreword;
  foreword.file_name = "front_1.xhtml";
  foreword.title = "Vorwort";
  foreword.kind = DocumentKind::front_matter;
  foreword.subheadings = {{"Tief", 4}};  // deeper than the limit: the item still closes on its own line
  ChapterDocument chapter;
  chapter.file_name = "chapter_1.xhtml";
  chapter.title = "Eins";
  chapter.kind = DocumentKind::chapter;
  // The anchor is the heading in lower case with a hyphen for the space, and the é is kept. The
  // blank heading gets no entry at all. "!!!" leaves nothing to build an anchor from, and "Fn 1"
  // would clash with a note's name; both stay listed, with an empty fragment.
  chapter.subheadings = {{"Caf\u00e9 Noir", 2}, {"  ", 2}, {"!!!", 2}, {"Fn 1", 3}};
  const std::string nav = write_navigation_document(book, {foreword, chapter});
  EXPECT_NE(nav.find("    <h1>Inhalt</h1>\n"), std::string::npos);
  EXPECT_NE(nav.find("      <li><a href=\"front_1.xhtml\">Vorwort</a>\n      </li>\n"), std::string::npos) << nav;
  EXPECT_NE(nav.find("      <li><a href=\"chapter_1.xhtml\">Eins</a>\n        <ol>\n"
                     "          <li><a href=\"chapter_1.xhtml#caf\u00e9-noir\">Caf\u00e9 Noir</a></li>\n"
                     "          <li><a href=\"chapter_1.xhtml#\">!!!</a></li>\n"
                     "          <li><a href=\"chapter_1.xhtml#\">Fn 1</a></li>\n        </ol>\n      </li>\n"),
            std::string::npos)
      << nav;

  // The chapter's headings carry those anchors, once each; one that would take a note's name has none.
  MarkupContext context;
  // One context serves all the calls below because it remembers the anchors already given out. The
  // order counts: the first "Café Noir" gets the id and the second goes without, as ids must be
  // unique in a document.
  context.book = &book;
  model::Heading heading;
  heading.level = 2;
  heading.text = "Caf\u00e9 Noir";
  EXPECT_EQ(content_node_xhtml(heading, context, false), "<h2 id=\"caf\u00e9-noir\">Caf\u00e9 Noir</h2>");
  EXPECT_EQ(content_node_xhtml(heading, context, false), "<h2>Caf\u00e9 Noir</h2>");
  heading.text = "Fn 1";
  EXPECT_EQ(content_node_xhtml(heading, context, false), "<h2>Fn 1</h2>");
}

TEST(EpubNavigation, EntryLabelsByKindAndSubtitleSettings) {
  struct Case {
    DocumentKind kind;
    std::string title;
    std::optional<std::uint32_t> number;
    std::optional<std::string> subtitle;
    std::string label;
  };
  const std::vector<Case> cases = {
      {DocumentKind::chapter, "Arrival", 3, std::nullopt, "Arrival"},  // the title wins over the number
      {DocumentKind::chapter, "", 3, std::nullopt, "Chapter 3"},
      {DocumentKind::chapter, "", std::nullopt, std::nullopt, "Untitled Chapter"},
      {DocumentKind::chapter, "Arrival", std::nullopt, "Ann", "Arrival: Ann"},
      {DocumentKind::chapter, "Arrival", std::nullopt, " ", "Arrival:  "},  // present and not empty
      {DocumentKind::chapter, "Arrival", std::nullopt, "", "Arrival"},
      {DocumentKind::part, "Beginnings", std::nullopt, "Where", "Beginnings"},  // part subtitles off
      {DocumentKind::front_matter, "", std::nullopt, "Never", ""},
      {DocumentKind::back_matter, "Notes", std::nullopt, "Never", "Notes"},
  };
  for (const Case& c : cases) {
    ChapterDocument document;
    document.kind = c.kind;
    document.title = c.title;
    document.chapter_number = c.number;
    document.subtitle = c.subtitle;
    // The first flag governs subtitles of parts and volumes, the second those of chapters; front
    // and back matter show none under these settings. The word "Chapter" is put before the number
    // when the title is empty.
    EXPECT_EQ(navigation_entry_label(document, false, true, "Chapter", "en"), c.label) << c.title;
  }
  ChapterDocument part;
  // A volume follows the same flag as a part, so with the two flags swapped its subtitle appears.
  part.kind = DocumentKind::volume;
  part.title = "Book Two";
  part.subtitle = "Later";
  EXPECT_EQ(navigation_entry_label(part, true, false, "Chapter", "en"), "Book Two: Later");
}

}  // namespace
}  // namespace sorvel::exporting
