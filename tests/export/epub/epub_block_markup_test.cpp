// The EPUB markup of scene breaks (page break, ornament picture, glyph) and social posts
// (header forms, framed picture, comments).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "src/domain/layout/pictures/ornament_files.hpp"
#include "src/domain/layout/pictures/raster/raster_codec.hpp"
#include "src/export/epub/epub_package.hpp"
#include "src/export/epub/node_markup.hpp"
#include "src/export/epub/pictures/epub_pictures.hpp"

namespace sorvel::exporting {
namespace {

namespace fs = std::filesystem;

model::ImageAsset asset(std::string id, std::string filename, std::uint32_t w, std::uint32_t h) {
  model::ImageAsset a;
  a.id = std::move(id);
  a.filename = std::move(filename);
  a.width_px = w;
  a.height_px = h;
  return a;
}

class EpubBlockMarkup : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A built-in ornament three times as wide as it is high.
    fs::create_directories(folder);
    domain::RgbaPicture leaf{30, 10, std::vector<std::uint8_t>(30 * 10 * 4, 255)};
    std::ofstream(folder / "leaf.png", std::ios::binary) << *domain::encode_png(leaf);
    domain::set_ornament_folder(folder);
  }
  static void TearDownTestSuite() { fs::remove_all(folder); }
  static inline const fs::path folder =
      fs::temp_directory_path() / ("sorvel-epub-blocks-" + std::to_string(::getpid()));

  void SetUp() override {
    book.metadata.language = "en";
    book.assets = {asset("wide", "wide.png", 300, 100), asset("photo", "photo.png", 10, 10)};
    book.assets[1].alt_text = "A harbour at dusk";
    style.scene_break_glyph = "* * *";
    context.book = &book;
    context.style = &style;
    context.ornaments = &ornaments;
    context.social_images = &framed;
  }

  std::string markup(const model::ContentNode& node) { return content_node_xhtml(node, context, false); }
  static std::string markup_in(const model::ContentNode& node, MarkupContext& in) {
    return content_node_xhtml(node, in, false);
  }

  model::Book book;
  model::StyleProfile style;
  std::vector<domain::EpubPictureFile> ornaments;
  std::vector<model::ImageAsset> framed;
  MarkupContext context;
};

TEST_F(EpubBlockMarkup, SceneBreaksDrawTheirOrnamentOrTheGlyph) {
  auto scene = [](std::optional<std::string> variant, std::optional<std::string> asset) {
    model::SceneBreak s;
    s.style_variant = std::move(variant);
    s.ornament_asset_id = std::move(asset);
    return s;
  };
  EXPECT_EQ(markup(scene("page", "wide")),
            "<div class=\"page-break\" "
            "style=\"break-after:page;page-break-after:always;height:0;margin:0;padding:0;"
            "border:0;\"></div>");
  // Only "page" breaks the page; any other variant is a class of the glyph.
  EXPECT_EQ(markup(scene("Page", std::nullopt)), "<p class=\"scene-break scene-break--Page\">* * *</p>");
  // The break's own picture, sized by its aspect (a fifteenth of the line, times 3).
  style.scene_break_ornament_scale = 4.0f;  // clamped to 2
  EXPECT_EQ(markup(scene(std::nullopt, "wide")),
            "<p class=\"scene-break\"><img src=\"images/wide.png\" alt=\"\" role=\"presentation\" "
            "class=\"ornament\" "
            "style=\"width:40.00%;height:auto\"/></p>");
  style.scene_break_ornament_scale.reset();
  // A picture the book does not hold falls back to the style's ornament.
  style.scene_break_ornament_id = "leaf";
  style.scene_break_ornament_color = "#336699";
  EXPECT_EQ(
      markup(scene(std::nullopt, "gone")),
      "<p class=\"scene-break\"><img src=\"images/ornament-leaf-336699.png\" alt=\"\" role=\"presentation\" "
      "class=\"ornament\" style=\"width:20.00%;height:auto\"/></p>");
  ASSERT_EQ(ornaments.size(), 1u);  // made once for the package, however often referred to
  markup(scene(std::nullopt, std::nullopt));
  EXPECT_EQ(ornaments.size(), 1u);
  EXPECT_EQ(ornaments[0].name, "ornament-leaf-336699.png");
  // A style picture the book lacks gives the glyph, not the built-in ornament.
  style.scene_break_ornament_asset_id = "missing";
  model::SceneBreak spaced = scene(std::nullopt, std::nullopt);
  spaced.space_before_em = 0.13f;
  spaced.space_after_em = 20.0f;
  EXPECT_EQ(markup(spaced),
            "<p class=\"scene-break\" style=\"padding-top:0.25em;padding-bottom:12em;\">* * *</p>");
  // An unknown built-in ornament is the glyph too.
  style.scene_break_ornament_asset_id.reset();
  style.scene_break_ornament_id = "no-such";
  style.scene_break_glyph = "<>";
  EXPECT_EQ(markup(scene(std::nullopt, std::nullopt)), "<p class=\"scene-break\">&lt;&gt;</p>");
}

TEST_F(EpubBlockMarkup, SceneBreakPicturesAreThoseThePackageCarries) {
  // The book's record has no pixel size; the package's copy has it read from the file.
  book.assets[0].width_px.reset();
  book.assets[0].height_px.reset();
  const EpubImageList carried = {asset("wide", "wide.png", 300, 100)};
  context.images = &carried;
  model::SceneBreak own;
  own.ornament_asset_id = "wide";
  EXPECT_EQ(markup(own),
            "<p class=\"scene-break\"><img src=\"images/wide.png\" alt=\"\" role=\"presentation\" "
            "class=\"ornament\" style=\"width:20.00%;height:auto\"/></p>");
  // A style picture the package does not carry gives the glyph, although the book holds it.
  style.scene_break_ornament_asset_id = "photo";
  EXPECT_EQ(markup(model::SceneBreak{}), "<p class=\"scene-break\">* * *</p>");
}

TEST_F(EpubBlockMarkup, HeadingRunsAreWrittenOnlyWhileTheySpellTheHeading) {
  const auto run = [](std::string text, bool italic) {
    model::TextRun r;
    r.text = std::move(text);
    if (italic) r.italic = true;
    return r;
  };
  const auto heading = [](std::string text, std::optional<std::vector<model::TextRun>> runs) {
    model::Heading h;
    h.text = std::move(text);
    h.level = 1;
    if (runs) h.runs = std::move(*runs);
    return h;
  };
  const std::string italic = markup(heading("A Storm", std::vector{run("A ", false), run("Storm", true)}));
  EXPECT_NE(italic.find("<em>Storm</em>"), std::string::npos) << italic;
  // Stale runs (the text was edited since) and runs without formatting give the escaped text.
  for (const model::Heading& h :
       {heading("The Storm & After", std::vector{run("A ", false), run("Storm", true)}),
        heading("The Storm & After", std::vector{run("The Storm & After", false)})}) {
    const std::string out = markup(h);
    EXPECT_NE(out.find(">The Storm &amp; After</h"), std::string::npos) << out;
    EXPECT_EQ(out.find("<em>"), std::string::npos) << out;
  }
}

TEST_F(EpubBlockMarkup, HeadingsCarryTheirSpacingAndAlignment) {
  model::Heading h;
  h.text = "Storm";
  h.level = 1;
  struct Case {
    std::optional<float> before, after;
    std::optional<std::string> align;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, std::nullopt, "<h1 id=\"storm\">Storm</h1>"},
      {1.0f, 0.1f, "center", "<h1 id=\"storm\" style=\"padding-top:1em;text-align:center;\">Storm</h1>"},
      {std::nullopt, std::nullopt, "right", "<h1 id=\"storm\" style=\"text-align:right;\">Storm</h1>"},
      // Only left, center and right are heading alignments; the case counts.
      {std::nullopt, 0.5f, "Center", "<h1 id=\"storm\" style=\"padding-bottom:0.5em;\">Storm</h1>"},
      {std::nullopt, std::nullopt, "justify", "<h1 id=\"storm\">Storm</h1>"},
  };
  for (const Case& c : cases) {
    h.space_before_em = c.before;
    h.space_after_em = c.after;
    h.text_align = c.align;
    context.ids.clear();
    EXPECT_EQ(markup(h), c.expected);
  }
  // Levels past 2 share h3, which the sheet's third heading look styles.
  h.level = 4;
  context.ids.clear();
  EXPECT_EQ(markup(h).rfind("<h3 id=\"storm\">", 0), 0u);
}

// A playlist track shows its artwork only when the package carries the picture; else its number.
TEST_F(EpubBlockMarkup, PlaylistArtworkComesFromThePicturesThePackageCarries) {
  model::PlaylistBlock playlist;
  playlist.id = "pl";
  playlist.ebook.show_artwork = true;
  model::PlaylistTrack track;
  track.id = "t1";
  track.title = "Tide";
  track.artist = "Ann";
  track.artwork_asset_id = "photo";
  playlist.tracks = {track};
  const std::vector<model::ImageAsset> carried = {book.assets[0]};  // not "photo"
  context.images = &carried;
  std::string markup_text = markup(playlist);
  EXPECT_EQ(markup_text.find("playlist-artwork\" src="), std::string::npos) << markup_text;
  EXPECT_NE(markup_text.find("playlist-number-tile"), std::string::npos) << markup_text;
  const std::vector<model::ImageAsset> all = book.assets;
  context.images = &all;
  context.ids.clear();
  markup_text = markup(playlist);
  EXPECT_NE(markup_text.find("<img class=\"playlist-artwork\" src=\"images/photo.png\""), std::string::npos)
      << markup_text;
}

TEST_F(EpubBlockMarkup, BlockQuotesTakeTheStylesLookAndAFooterAttribution) {
  model::TextRun said;
  said.text = "Go & see.";
  model::BlockQuote quote;
  quote.runs = {said};
  quote.attribution = "Ma";
  EXPECT_EQ(markup(quote), "<blockquote><p>Go &amp; see.</p><footer>&#8212; Ma</footer></blockquote>");
  // A blank attribution is still an attribution.
  quote.attribution = " ";
  EXPECT_EQ(markup(quote), "<blockquote><p>Go &amp; see.</p><footer>&#8212;  </footer></blockquote>");
  quote.attribution.reset();
  style.block_styles = model::BlockStyleRules{};
  for (const auto& [stored, open] : std::vector<std::pair<std::string, std::string>>{
           {" ruled ", "<blockquote class=\"quote--ruled\">"},
           {"panel", "<blockquote class=\"quote--panel\">"},
           {"Ruled", "<blockquote>"},
           {"classic", "<blockquote>"},
           // Trimmed of Unicode white space, as the printed book trims it.
           {"\u00A0ruled\u2003", "<blockquote class=\"quote--ruled\">"}}) {
    style.block_styles->quote = stored;
    EXPECT_EQ(markup(quote), open + "<p>Go &amp; see.</p></blockquote>") << stored;
  }
}

// The e-book numbers only a "numbered" list; "ordered" and every other type are bulleted.
TEST_F(EpubBlockMarkup, OnlyNumberedListsAreNumbered) {
  model::TextRun one;
  one.text = "one";
  model::ListBlock list;
  model::TextRun two;
  two.text = "two & three";
  list.items = {model::ListItem{{one}, {}}, model::ListItem{{two}, {}}};
  for (const auto& [type, tag] : {std::pair{"numbered", "ol"}, std::pair{"ordered", "ul"},
                                  std::pair{"Numbered", "ul"}, std::pair{"bullet", "ul"}}) {
    list.list_type = type;
    const std::string expected =
        std::string("<") + tag + "><li>one</li><li>two &amp; three</li></" + tag + ">";
    EXPECT_EQ(markup(list), expected) << type;
    EXPECT_EQ(list_xhtml(list, context), expected) << type;
  }
}

// An endnote block leaves its reference where it stands: into the book's endnotes page for a
// book-end note, into its own document otherwise; the anchor the backlink returns to is given once.
TEST_F(EpubBlockMarkup, EndnoteBlocksWriteTheirReference) {
  struct Case {
    std::optional<std::string> placement;
    std::string target;
  };
  for (const Case& c : std::vector<Case>{{"book_end", "endnotes.xhtml#en-e1"},
                                         {"chapter_end", "#en-e1"},
                                         {std::nullopt, "#en-e1"},
                                         {"Book_End", "#en-e1"}}) {
    MarkupContext fresh = context;
    model::EndnoteNode note;
    note.id = "e1";
    note.marker = "<i>";
    note.content = "The body is printed elsewhere.";
    note.placement = c.placement;
    EXPECT_EQ(markup_in(note, fresh),
              "<sup id=\"enref-e1\"><a class=\"noteref\" epub:type=\"noteref\" href=\"" + c.target +
                  "\" role=\"doc-noteref\">&lt;i&gt;</a></sup>")
        << c.placement.value_or("(none)");
    EXPECT_EQ(fresh.note_refs, std::set<std::string>{"e1"});
    EXPECT_EQ(markup_in(note, fresh), "<sup><a class=\"noteref\" epub:type=\"noteref\" href=\"" + c.target +
                                          "\" role=\"doc-noteref\">&lt;i&gt;</a></sup>")
        << "a second reference carries no second id";
  }
}

// Called from its sentence, the endnote's block writes no second call.
TEST_F(EpubBlockMarkup, AnEndnoteCalledFromTheTextWritesNoSecondCall) {
  model::Paragraph p;
  model::TextRun text, call;
  text.text = "Text";
  call.text = "1";
  call.endnote_ref = "e1";
  p.runs = {text, call};
  context.endnotes_here.insert("e1");
  model::EndnoteNode note;
  note.id = "e1";
  note.marker = "1";
  EXPECT_NE(markup_in(p, context).find("href=\"#en-e1\""), std::string::npos);
  EXPECT_EQ(markup_in(note, context), "");
}

TEST_F(EpubBlockMarkup, NoteReferencesCarryTheClassTheSheetStyles) {
  model::TextRun ref;
  ref.text = "1";
  ref.footnote_ref = "n1";
  context.footnotes_here.insert("n1");
  EXPECT_EQ(
      note_refs_to_xhtml(ref, context),
      "<a class=\"noteref\" epub:type=\"noteref\" href=\"#fn-n1\" role=\"doc-noteref\"><sup>1</sup></a>");
  // A call its run already raises (a citation's) is raised once, not twice.
  ref.superscript = true;
  ref.italic = true;
  EXPECT_EQ(note_refs_to_xhtml(ref, context),
            "<a class=\"noteref\" epub:type=\"noteref\" href=\"#fn-n1\" "
            "role=\"doc-noteref\"><sup><em>1</em></sup></a>");
}

TEST_F(EpubBlockMarkup, InternalLinksKeepTheirFragmentOutsideTheDocumentName) {
  for (const auto& [target, href] :
       {std::pair{"intro#p3", "section_intro.xhtml#p3"}, std::pair{"intro#", "section_intro.xhtml"},
        std::pair{"intro", "section_intro.xhtml"}, std::pair{"", "section_.xhtml"}}) {
    model::Paragraph p;
    model::TextRun run;
    run.text = "see";
    run.internal_link_target = target;
    p.runs = {run};
    EXPECT_NE(markup(p).find(std::string("<a href=\"") + href + "\">see</a>"), std::string::npos)
        << markup(p);
  }
}

TEST_F(EpubBlockMarkup, LineFeedsInARunAreLineBreaks) {
  model::Paragraph p;
  model::TextRun run;
  run.text = "a < b\nc";
  p.runs = {run};
  EXPECT_EQ(markup(p), "<p>a &lt; b<br/>c</p>");
}

TEST_F(EpubBlockMarkup, SocialPostsShowTheirHeaderPictureAndComments) {
  model::SocialPostBlock post;
  post.variant = "Story";  // not a variant: a plain post
  post.display_name = "north  wind  rising";
  post.handle = "@nw";
  post.image_asset_id = "photo";
  post.runs = {model::TextRun{}};
  post.runs[0].text = "Out at sea";
  post.like_count = 1200;
  post.comments.resize(1);
  post.comments[0].display_name = "Ada";
  post.comments[0].text = "one\ntwo";
  post.space_before_em = 1.0f;

  // Without the framed copy, the picture is described in the source picture's words.
  std::string out = markup(post);
  EXPECT_EQ(out.rfind("<div class=\"social-post-block\" style=\"padding-top:1em;\"><div class=\"social-post "
                      "social-post--post\"><div class=\"social-post-header social-post-header--compact\">",
                      0),
            0u)
      << out;
  EXPECT_NE(out.find("<span>NW</span>"), std::string::npos) << out;
  EXPECT_NE(out.find("<p class=\"social-post-image-description\">A harbour at dusk</p>"), std::string::npos);
  EXPECT_NE(
      out.find("<p class=\"social-post-caption\">Out at sea</p><p class=\"social-post-counts\">1,200 likes"),
      std::string::npos)
      << out;
  EXPECT_NE(
      out.find("<p class=\"social-post-comment-author\">Ada</p><p class=\"social-post-comment-text\">one<br/>"
               "two</p>"),
      std::string::npos)
      << out;

  // With it, the post shows the copy cut for its variant.
  model::ImageAsset copy = asset(domain::social_media_asset_id("photo", "post"), "", 1200, 1200);
  copy.filename = copy.id + ".png";
  framed = {copy};
  out = markup(post);
  EXPECT_NE(
      out.find("<div class=\"social-post-media\"><img src=\"images/" + copy.filename + "\" alt=\"\"/></div>"),
      std::string::npos)
      << out;

  // A story opens with its progress bars; a 41-character name takes the full header; hidden
  // comments are left out.
  post.variant = "story";
  post.display_name = std::string(41, 'x');
  post.show_comments = false;
  out = markup(post);
  EXPECT_NE(
      out.find(
          "social-post--story\"><div class=\"social-post-progress\" aria-hidden=\"true\"><span></span>"
          "<span></span><span></span></div><div class=\"social-post-header\"><p class=\"social-post-name\">"),
      std::string::npos)
      << out;
  EXPECT_EQ(out.find("social-post-media"), std::string::npos);  // no copy cut for the story frame
  EXPECT_EQ(out.find("social-post-comments"), std::string::npos);

  // Only a timestamp: the full header with just that.
  model::SocialPostBlock bare;
  bare.timestamp = "2h";
  EXPECT_NE(
      markup(bare).find("<div class=\"social-post-header\"><p class=\"social-post-timestamp\">2h</p></div>"),
      std::string::npos);
}

// White space is the Unicode set: a text of no-break and ideographic spaces has no content, and
// such spaces part the words the initials come from.
TEST_F(EpubBlockMarkup, SocialPostsTakeUnicodeWhiteSpaceAsBlank) {
  struct Case {
    std::string name, initials;
  };
  for (const Case& c : std::vector<Case>{{"north\u00A0wind rising", "NW"},
                                         {"\u3000\u00E9mile\u3000zola", "\u00C9Z"},
                                         {"a\u2003b\u2003c", "AB"},
                                         {"\u00A0\u3000", ""}}) {
    model::SocialPostBlock post;
    post.display_name = c.name;
    post.handle = "@h";
    EXPECT_NE(markup(post).find("<span>" + c.initials + "</span>"), std::string::npos) << c.name;
  }
  model::SocialPostBlock post;
  post.location = "\u00A0\u3000";
  post.engagement = "\u2003";
  post.timestamp = "\u00A0";
  const std::string out = markup(post);
  for (const char* left_out : {"social-post-location", "social-post-engagement", "social-post-timestamp"})
    EXPECT_EQ(out.find(left_out), std::string::npos) << left_out << "\n" << out;
}

// A comment's author line is its name and handle that are not blank, as in every other product.
TEST_F(EpubBlockMarkup, SocialPostCommentAuthorsLeaveOutBlankParts) {
  struct Case {
    std::optional<std::string> name, handle;
    std::string author;  // empty: no author paragraph
  };
  for (const Case& c : std::vector<Case>{
           {"Ada", "@ada", "Ada @ada"}, {" ", "@bo", "@bo"}, {"\u00A0", std::nullopt, ""}, {"", "", ""}}) {
    model::SocialPostBlock post;
    post.comments.resize(1);
    post.comments[0].display_name = c.name;
    post.comments[0].handle = c.handle;
    post.comments[0].text = "hi";
    const std::string out = markup(post);
    const std::string opening = "<div class=\"social-post-comment\">";
    const std::string expected =
        opening + (c.author.empty() ? "" : "<p class=\"social-post-comment-author\">" + c.author + "</p>") +
        "<p class=\"social-post-comment-text\">hi</p></div>";
    EXPECT_NE(out.find(expected), std::string::npos) << c.name.value_or("(none)") << "\n" << out;
  }
}

// The package is built from the book as a text export sees it: a text frame that reads into a
// chapter the book lacks stops it with the frame's own message.
TEST_F(EpubBlockMarkup, PackagesReadTextFramesIntoTheirChapters) {
  style.id = "s";
  book.style_profiles = {style};
  book.active_style_profile_id = "s";
  model::Chapter chapter;
  chapter.id = "c1";
  chapter.title = "One";
  book.sections = {chapter};
  model::PrintPageObject::Text frame;
  frame.id = "aside";
  frame.reading_section = "c1";
  frame.runs = {model::TextRun{}};
  frame.runs[0].text = "From the margin";
  book.export_settings.print.page_objects = {model::PrintPageObject{frame}};
  EpubPackageRequest request;
  request.book = &book;
  request.project = fs::temp_directory_path();
  ASSERT_TRUE(build_epub_package(request)) << "a frame with its chapter";
  std::get<model::PrintPageObject::Text>(book.export_settings.print.page_objects[0]).reading_section = "gone";
  auto refused = build_epub_package(request);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Choose a reading chapter for the text frame aside before exporting.");
}

}  // namespace
}  // namespace sorvel::exporting
