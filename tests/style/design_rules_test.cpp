// The exporters' rules beside the design records: artwork scope, box and mirroring, overlay
// fades, running heads and page furniture, page background and ink, story-block looks.
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <vector>

#include "src/domain/style/artwork.hpp"
#include "src/domain/style/block_rules.hpp"
#include "src/domain/style/page_design.hpp"

namespace sorvel::domain {
namespace {

using model::PrintArtworkLayer;

// Sets a mode and the few descriptive fields; everything else keeps its default, so a test changes
// only what it is about.
PrintArtworkLayer layer_with_mode(std::string mode) {
  PrintArtworkLayer l;
  l.id = "l";
  l.name = "L";
  l.layer_type = "background";
  l.scope.mode = std::move(mode);
  return l;
}

// The colour of a text's byte values, as the reader gives it.
Colour of_bytes(int r, int g, int b) { return Colour{r / 255.0f, g / 255.0f, b / 255.0f}; }

TEST(Artwork, ColourText) {
  // Any number of leading "#" signs is accepted, and white space is trimmed at both ends,
  // including characters of more than one byte.
  for (const char* white : {"#fff", "fff", "##FFFFFF", "  #ffffff \t", "\xc2\xa0#fff\xe2\x80\x83"}) {
    EXPECT_EQ(read_colour_text(white), (Colour{1, 1, 1})) << white;
  }
  // After the signs exactly three or six hex digits must remain; four, seven or none give no
  // colour rather than a guess.
  for (const char* none : {"#ffff", "#fffffff", "", "#ggg", "#"})
    EXPECT_FALSE(read_colour_text(none)) << none;
  // Each digit of the short form is doubled, so "333" means "333333".
  EXPECT_EQ(read_colour_text("#333"), read_colour_text("333333"));
  // Components are fractions of one, not byte values.
  const auto colour = read_colour_text("#3366cC");
  ASSERT_TRUE(colour);
  // 0x33 is 51, and 51 / 255 = 0.2; likewise 102 gives 0.4 and 204 gives 0.8. Upper and lower case
  // digits may be mixed.
  EXPECT_FLOAT_EQ(colour->r, 0.2f);
  EXPECT_FLOAT_EQ(colour->g, 0.4f);
  EXPECT_FLOAT_EQ(colour->b, 0.8f);
}

TEST(Artwork, ScopeDecidesThePages) {
  // The role word, chapter id and section id come first, then a row of flags. They are set by
  // position, so reordering the flags in the struct would still compile and quietly change what
  // these pages are.
  ArtworkPageRole chapter_open{"chapter", "c1", "c1", true, true, false, false, false, true};
  ArtworkPageRole chapter_inner{"chapter", "c1", "c1", false, false, false, false, false, true};
  ArtworkPageRole part_page{"part", std::nullopt, "p1", true, true, false, false, false, true};
  ArtworkPageRole front{"dedication", std::nullopt, "f1", false, true, false, true, false, false};
  ArtworkPageRole blank{"blank", std::nullopt, std::nullopt, false, false, true, false, false, true};

  auto layer = layer_with_mode("entire-print-edition");
  EXPECT_TRUE(page_object_scope_applies(layer, chapter_inner));
  // Even the widest mode leaves blank pages out until the layer asks for them.
  EXPECT_FALSE(page_object_scope_applies(layer, blank));
  layer.apply_to_blank_pages = true;
  EXPECT_TRUE(page_object_scope_applies(layer, blank));

  auto body = layer_with_mode("body-pages");
  // An excluded role cuts pages out of what the mode allows: the part page stays, the chapter page
  // goes, and the front page was never a body page.
  body.scope.excluded_page_roles = std::vector<std::string>{"chapter"};
  EXPECT_TRUE(page_object_scope_applies(body, part_page));
  EXPECT_FALSE(page_object_scope_applies(body, chapter_open));
  EXPECT_FALSE(page_object_scope_applies(body, front));

  auto opening = layer_with_mode("chapter-opening");
  EXPECT_TRUE(page_object_scope_applies(opening, chapter_open));
  EXPECT_FALSE(page_object_scope_applies(opening, chapter_inner));
  EXPECT_FALSE(page_object_scope_applies(opening, part_page));  // belongs to no chapter
  // A section list narrows this mode as well: the page opens a chapter, but "c1" is not listed.
  opening.scope.section_ids = std::vector<std::string>{"c2"};
  EXPECT_FALSE(page_object_scope_applies(opening, chapter_open));

  auto selected = layer_with_mode("selected-chapters");
  // An empty list selects no chapter; it does not mean "no restriction".
  selected.scope.chapter_ids = std::vector<std::string>{};
  EXPECT_FALSE(page_object_scope_applies(selected, chapter_inner));
  // The section list can select the page by itself while the chapter list is empty.
  selected.scope.section_ids = std::vector<std::string>{"c1"};
  EXPECT_TRUE(page_object_scope_applies(selected, chapter_inner));
  // Exclusion beats inclusion when the same id stands in both lists.
  selected.scope.excluded_section_ids = std::vector<std::string>{"c1"};
  EXPECT_FALSE(page_object_scope_applies(selected, chapter_inner));

  // Mode words are compared exactly, so a capital letter makes an unknown mode, which does not
  // apply to this page.
  EXPECT_FALSE(page_object_scope_applies(layer_with_mode("Front-matter"), front));
  EXPECT_TRUE(page_object_scope_applies(layer_with_mode("front-matter"), front));
  EXPECT_TRUE(page_object_scope_applies(layer_with_mode("left-pages"), chapter_inner));
}

TEST(Artwork, TargetListsMatchTheChapterOrTheSection) {
  using Ids = std::optional<std::vector<std::string>>;
  // The page of section "s1" in chapter "c1".
  const ArtworkPageRole page{"chapter", "c1", "s1", false, false, false, false, false, true};
  // Absent ids must not be confused with empty ones: the case using this page lists "" in both
  // lists and still expects no match.
  const ArtworkPageRole no_ids{"chapter", std::nullopt, std::nullopt, false, false,
                               false,     false,        false,        true};
  const struct {
    const char* name;
    Ids chapters, sections;
    // A reference, so the two pages above have to outlive the table.
    const ArtworkPageRole& page;
    bool match;
  } cases[] = {
      {"neither list", std::nullopt, std::nullopt, page, false},
      {"both lists empty", std::vector<std::string>{}, std::vector<std::string>{}, page, false},
      {"the chapter listed", std::vector<std::string>{"c1"}, std::nullopt, page, true},
      {"the section listed among the chapters", std::vector<std::string>{"s1"}, std::nullopt, page, true},
      {"the section listed only in sectionIds", std::vector<std::string>{"c9"},
       std::vector<std::string>{"s1"}, page, true},
      {"a listed id in other letter case", std::vector<std::string>{"C1"}, std::vector<std::string>{"S1"},
       page, false},
      {"a page without ids", std::vector<std::string>{""}, std::vector<std::string>{""}, no_ids, false},
  };
  // A page matches through either list. Its section id is also looked up among the chapter ids,
  // which is why {"s1"} there is enough.
  for (const auto& c : cases) {
    model::PrintArtworkScope scope;
    scope.chapter_ids = c.chapters;
    scope.section_ids = c.sections;
    EXPECT_EQ(page_object_target_lists_match(scope, c.page), c.match) << c.name;
  }
}

TEST(Artwork, EffectiveNumbers) {
  // Opacity is held at zero from below.
  EXPECT_EQ(artwork_opacity(-1.0), 0.0);
  // Turns wrap into 0 to 3 in both directions. The plain C++ remainder of -1 by 4 is -1, so
  // negative values need folding to reach 3.
  EXPECT_EQ(artwork_quarter_turns(std::int64_t{-1}), 3);
  EXPECT_EQ(artwork_quarter_turns(std::int64_t{6}), 2);
}

TEST(Artwork, BoxPresets) {
  // Rectangles are x, y, width and height; page and trim differ here, so a mix-up of the boxes
  // shows.
  const PageFrame frame{{0, 0, 10, 12}, {0.5, 0.5, 9, 11}, {1.5, 1.5, 7, 9}};
  auto layer = layer_with_mode("entire-print-edition");
  // Without an anchor the artwork fills the whole page.
  EXPECT_EQ(artwork_box(layer, frame, false), frame.page);
  layer.anchor = "trim-box";
  EXPECT_EQ(artwork_box(layer, frame, false), frame.trim);
  layer.anchor = "custom-box";
  // A custom frame is given in fractions of the page: 0.1 × 10 = 1, 0.5 × 12 = 6, 0.5 × 10 = 5 and
  // 0.25 × 12 = 3.
  layer.custom_frame = model::PrintArtworkRect{0.1, 0.5, 0.5, 0.25};
  EXPECT_EQ(artwork_box(layer, frame, false), (Rect{1, 6, 5, 3}));
  // With the last argument true the custom frame is passed over and the whole page is used.
  EXPECT_EQ(artwork_box(layer, frame, true), frame.page);
  // A frame without width has no area to draw in, so the page takes its place.
  layer.custom_frame = model::PrintArtworkRect{0.1, 0.5, 0, 0.25};
  EXPECT_EQ(artwork_box(layer, frame, false), frame.page);
}

TEST(Artwork, Mirroring) {
  auto border = layer_with_mode("x");
  border.layer_type = "border";
  // This preset mirrors by itself, with neither flip field set, and only when the second argument
  // is false.
  border.border_preset = "mirrored-facing";
  EXPECT_TRUE(artwork_mirrored(border, false));
  EXPECT_FALSE(artwork_mirrored(border, true));
  auto both = layer_with_mode("x");
  both.flip_horizontal = true;
  // The two settings cancel rather than add up. With false both apply and undo each other; with
  // true only the plain flip is left.
  both.mirror_on_facing_pages = true;
  EXPECT_FALSE(artwork_mirrored(both, false));  // mirrored twice
  EXPECT_TRUE(artwork_mirrored(both, true));
}

TEST(Artwork, FadeCodesAreExactWords) {
  // Both spellings of "center" share code 4. An unset, empty, capitalised or padded word gets 0,
  // the same as an unknown one.
  const std::pair<std::optional<std::string>, int> cases[] = {
      {"top", 1},        {"bottom", 2}, {"edges", 3}, {"center", 4}, {"centre", 4}, {"text-area", 5},
      {std::nullopt, 0}, {"Top", 0},    {" top", 0},  {"", 0},       {"middle", 0}};
  for (const auto& [fade, code] : cases)
    EXPECT_EQ(print_artwork_fade_type_code(fade), code) << fade.value_or("none");
}

TEST(Artwork, OverlayFades) {
  const Rect box{0, 0, 10, 10};
  const Rect none{};
  model::PrintArtworkOverlay o;
  o.colour = "#000000";
  // A feather of 1 makes the strength follow the position in a straight line, so the expected
  // values can be worked out by hand.
  o.feather = 1;
  struct Case {
    // `u` and `v` run from 0 to 1 across the box, with `v` 0 at the top. "center" at `u` 0.25 lies
    // 0.25 from the middle out of a possible 0.5, giving 0.5; "edges" is the reverse, 0 in the
    // middle and 1 at the border. An unknown word gives full strength everywhere.
    const char* fade;
    double u, v, expected;
  };
  for (const Case& c : std::vector<Case>{{"top", 0.5, 0, 1},
                                         {"top", 0.5, 1, 0},
                                         {"bottom", 0.5, 0.75, 0.75},
                                         {"edges", 0.5, 0.5, 0},
                                         {"edges", 0, 0.5, 1},
                                         {"centre", 0.5, 0.5, 1},
                                         {"center", 0.25, 0.5, 0.5},
                                         {"Top", 0.5, 1, 1},
                                         {"", 0.3, 0.3, 1}}) {
    o.fade_type = std::string(c.fade);
    EXPECT_NEAR(overlay_strength(o, c.u, c.v, box, none), c.expected, 1e-12)
        << c.fade << " " << c.u << "," << c.v;
  }
  // No feather turns the fade into a step where t passes 0.5.
  o.fade_type = std::string("bottom");
  o.feather.reset();
  EXPECT_EQ(overlay_strength(o, 0.5, 0.49, box, none), 0.0);
  EXPECT_EQ(overlay_strength(o, 0.5, 0.51, box, none), 1.0);
  // Text area: full inside, falling off with the distance outside it.
  o.fade_type = std::string("text-area");
  o.feather = 1;
  // The text spans 2 to 8 both ways. The point (0.5, 0) is (5, 0) in the box, 2 above the text, so
  // the strength is 1 - 2 / 5 = 0.6.
  const Rect text{2, 2, 6, 6};
  EXPECT_EQ(overlay_strength(o, 0.5, 0.5, box, text), 1.0);
  EXPECT_NEAR(overlay_strength(o, 0.5, 0.0, box, text), 0.6, 1e-12);  // 2 out, half side 5
  // With an empty text rectangle there is nothing to measure from, and the overlay keeps its full
  // strength.
  EXPECT_EQ(overlay_strength(o, 0.5, 0.0, box, none), 1.0);

  // The factors multiply, 0.5 × 0.5, with the overlay's own opacity, not set so far, counting as
  // one.
  EXPECT_EQ(overlay_alpha(o, 0.5, 0.5), 0.25);
  // An opacity above one is accepted, but the resulting alpha is held at 1.
  o.opacity = 2;
  EXPECT_EQ(overlay_alpha(o, 1, 1), 1.0);
  // Five digits are no colour, and the result is then empty instead of an alpha of zero.
  o.colour = "#12345";
  EXPECT_FALSE(overlay_alpha(o, 1, 1));
  // Halfway between 255 and 0 is 127.5, which rounds up to 128; truncation would give 127.
  EXPECT_EQ(blend_overlay(Rgb{255, 255, 255}, Rgb{0, 0, 0}, 0.5), (Rgb{128, 128, 128}));
}

TEST(PageDesign, RunningHeadWords) {
  using Opt = std::optional<std::string>;
  struct Case {
    Opt left, legacy, right, right_text;
    std::string author, section;
    std::string left_head, right_head;
  };
  // An unset word and an unknown one differ on the right: unset gives the chapter's title, unknown
  // the book's. "custom" without a text gives an empty head and does not fall back to a title.
  const Case cases[] = {
      // Nothing set: the book's title on the left, the chapter's on the right.
      {{}, {}, {}, {}, "Ann Wren", "", "The Book", "Chapter One"},
      // The author's name is the author's name, and nothing when the book has none.
      {{}, Opt("author_name"), Opt("author_name"), {}, "Ann Wren", "", "Ann Wren", "Ann Wren"},
      {Opt("author_name"), {}, {}, {}, "", "", "", "Chapter One"},
      // The left word wins over the legacy one; a chapter without subheads names itself.
      {Opt("section_title"),
       Opt("author_name"),
       Opt("section_title"),
       {},
       "",
       "",
       "Chapter One",
       "Chapter One"},
      {{}, {}, Opt("section_title"), {}, "", "The Harbour", "The Book", "The Harbour"},
      {{}, {}, Opt("custom"), {}, "", "", "The Book", ""},
      {{}, {}, Opt("custom"), Opt("  Mine \n"), "", "", "The Book", "Mine"},
      // Trimmed of Unicode white space: a no-break or ideographic space is not part of the head.
      {{}, {}, Opt("custom"), Opt("\u00A0Mine\u3000"), "", "", "The Book", "Mine"},
      {Opt("none"), {}, Opt("none"), {}, "Ann Wren", "", "", ""},
      {Opt("anything"), {}, Opt("anything"), {}, "Ann Wren", "", "The Book", "The Book"},
  };
  for (const Case& c : cases) {
    model::PrintExportSettings print;
    print.running_header_left = c.left;
    // The legacy word stands in for the left side only; the right side never takes it, as the
    // second case from the top needs its own right word.
    print.running_header_content = c.legacy;
    print.running_header_right = c.right;
    print.running_header_right_text = c.right_text;
    const RunningHeadContext heads{"The Book", "Chapter One", c.section, c.author};
    SCOPED_TRACE(c.left.value_or("-") + "/" + c.legacy.value_or("-") + "/" + c.right.value_or("-"));
    EXPECT_EQ(running_head_text(print, false, heads), c.left_head);
    EXPECT_EQ(running_head_text(print, true, heads), c.right_head);
  }

  model::PrintExportSettings print;
  // With no alignment set, the head follows the page number's position: centred for
  // "bottom_center", at the outer edge for "top_outside".
  EXPECT_EQ(running_head_alignment(print, true, "bottom_center"), HeadAlignment::center);
  EXPECT_EQ(running_head_alignment(print, true, "top_outside"), HeadAlignment::outer_edge);
  // An alignment set for the side wins over the one taken from the position.
  print.running_header_right_align = "left";
  EXPECT_EQ(running_head_alignment(print, true, "top_outside"), HeadAlignment::left);
}

TEST(PageDesign, FurnitureOverThePrintSettings) {
  model::PrintExportSettings print = model::default_print_export_settings();
  // Without a furniture style the print settings answer, and both rules are drawn.
  std::optional<model::PageFurnitureStyle> none;
  EXPECT_TRUE(page_numbers_shown(print, none));
  EXPECT_FALSE(running_heads_shown(print, none));
  EXPECT_EQ(page_number_position(print, none), "bottom_center");
  EXPECT_TRUE(footer_rule_drawn(none));
  // Each field that is set overrides the matching print setting, even when it turns something off.
  model::PageFurnitureStyle f;
  f.show_page_numbers = false;
  f.show_running_headers = true;
  f.page_number_position = "top_outside";
  // The two rules are separate: switching off the header's leaves the footer's drawn.
  f.header_rule = false;
  EXPECT_FALSE(page_numbers_shown(print, f));
  EXPECT_TRUE(running_heads_shown(print, f));
  EXPECT_EQ(page_number_position(print, f), "top_outside");
  EXPECT_FALSE(header_rule_drawn(f));
  EXPECT_TRUE(footer_rule_drawn(f));
  EXPECT_EQ(to_bengali_digits("109"), "\u09e7\u09e6\u09ef");
  // The raw bytes pin the output to UTF-8, independent of the character set the compiler uses for
  // the escapes in the line above.
  EXPECT_EQ(to_bengali_digits("2019"), "\xe0\xa7\xa8\xe0\xa7\xa6\xe0\xa7\xa7\xe0\xa7\xaf");
}

TEST(PageDesign, BackgroundColourInkAndOpenerImage) {
  model::PageDecoration d;
  // This scope colours the page only when the second argument is true, while "book" further down
  // does so for false as well.
  d.background_scope = "chapter";
  d.background_color = "1a1a1a";
  EXPECT_EQ(page_background_colour(d, true), (of_bytes(0x1a, 0x1a, 0x1a)));
  EXPECT_FALSE(page_background_colour(d, false));
  // A dark background gets a light default ink; a white one gets none, so the usual text colour
  // can stay.
  EXPECT_EQ(page_background_ink(d, of_bytes(0x1a, 0x1a, 0x1a)), "#F5EFE3");
  EXPECT_FALSE(page_background_ink(d, of_bytes(255, 255, 255)));
  EXPECT_EQ(page_background_ink(d, of_bytes(0x80, 0x80, 0x80)), "#F5EFE3");  // luminance about 0.216
  // Luminance 0.35000002 in single precision (0.34999995 in double): at the threshold, so no ink.
  EXPECT_FALSE(page_background_ink(d, of_bytes(79, 177, 140)));
  // An ink of white space alone counts as unset, and the default is used.
  d.background_ink = " ";
  EXPECT_EQ(page_background_ink(d, of_bytes(0x1a, 0x1a, 0x1a)), "#F5EFE3");
  // An ink that is set comes back as the text it was given, not expanded to six digits.
  d.background_ink = "#000";
  EXPECT_EQ(page_background_ink(d, of_bytes(0x1a, 0x1a, 0x1a)), "#000");
  d.background_scope = "Chapter";
  EXPECT_FALSE(page_background_colour(d, true));
  d.background_scope = "book";
  EXPECT_TRUE(page_background_colour(d, false));

  // No image from either the decoration or the chapter means no opener background, whatever else
  // is set.
  EXPECT_FALSE(opener_background(d, false, std::nullopt, std::nullopt));
  d.background_asset_id = "bg";
  d.background_opacity = 7;
  auto o = opener_background(d, false, std::nullopt, std::nullopt);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->asset_id, "bg");
  EXPECT_EQ(o->opacity, 1.0);
  EXPECT_FALSE(o->contain);
  // The chapter's own image and opacity each replace the decoration's.
  auto own = opener_background(d, false, std::string("mine"), 0.5f);
  EXPECT_EQ(own->asset_id, "mine");
  EXPECT_EQ(own->opacity, 0.5);
  // The second argument switches the image off entirely, even one the chapter names itself.
  EXPECT_FALSE(opener_background(d, true, std::string("mine"), 0.5f));
  // With no decoration and no opacity given, the image is drawn faintly at 0.14.
  auto fallback = opener_background(std::nullopt, false, std::string("mine"), std::nullopt);
  EXPECT_NEAR(fallback->opacity, 0.14, 1e-12);
  // An opacity past the float range (read from a parsed value as an infinity) is clamped too.
  d.background_opacity = std::numeric_limits<float>::infinity();
  EXPECT_EQ(opener_background(d, false, std::nullopt, std::nullopt)->opacity, 1.0);
  // The chapter's opacity applies to the decoration's image too, and negative infinity is held at
  // 0.
  EXPECT_EQ(opener_background(d, false, std::nullopt, -std::numeric_limits<float>::infinity())->opacity, 0.0);
}

// An opener's background placement is clamped, unset or non-finite parts take the identity's,
// and the identity itself gives nothing.
TEST(BlockRules, OpenerBackgroundPlacementIsClampedAndTheIdentityGivesNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::optional<model::OpenerBackgroundPlacement> placement;
    std::optional<std::array<float, 3>> expected;
  };
  // The identity is offsets 0 and 0 with scale 100, so the NaN in the third case becomes 0 and
  // nothing is left to apply. Offsets are held within -25 to 25 and scale within 50 to 200: 40,
  // -30, 300 becomes 25, -25, 200.
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {model::OpenerBackgroundPlacement{}, std::nullopt},
      {model::OpenerBackgroundPlacement{0.0f, nan, 100.0f}, std::nullopt},
      {model::OpenerBackgroundPlacement{40.0f, -30.0f, 300.0f}, std::array<float, 3>{25, -25, 200}},
      {model::OpenerBackgroundPlacement{std::nullopt, 5.0f, 10.0f}, std::array<float, 3>{0, 5, 50}},
  };
  for (const auto& c : cases) {
    model::Chapter chapter;
    if (c.placement) chapter.opener_background_placement = *c.placement;
    const auto placement = opener_background_placement(chapter);
    // Must stop the test on a mismatch, since the lines below dereference both optionals.
    ASSERT_EQ(placement.has_value(), c.expected.has_value());
    if (!placement) continue;
    EXPECT_EQ(placement->offset_x_pct, (*c.expected)[0]);
    EXPECT_EQ(placement->offset_y_pct, (*c.expected)[1]);
    EXPECT_EQ(placement->scale_pct, (*c.expected)[2]);
  }
}

TEST(BlockRules, NumbersHeadingsAndImages) {
  // Zero is written as a digit, not left out, and the script word has to match in letter case.
  EXPECT_EQ(format_number_for_script(0, "bengali"), "\u09E6");
  EXPECT_EQ(format_number_for_script(0, "Bengali"), "0");
  EXPECT_EQ(format_number_for_script(120, std::nullopt), "120");

  model::HeadingStyleRule rule;
  rule.text_align = "right";
  model::Heading heading;
  // "justify" is not taken as a heading's own alignment, so the rule's "right" stands; "center"
  // is, and beats the rule.
  heading.text_align = std::string("justify");
  EXPECT_EQ(heading_alignment(&rule, &heading), "right");
  heading.text_align = std::string("center");
  EXPECT_EQ(heading_alignment(&rule, &heading), "center");
  // Both pointers may be null, and the result is then empty, not a default alignment.
  EXPECT_EQ(heading_alignment(nullptr, nullptr), std::nullopt);

  struct Case {
    std::optional<float> width;
    bool forbidden;
    std::optional<std::string_view> side;
  };
  // The limit falls between 50.4 and 50.5, not at 50 exactly, so a width slightly over half still
  // wraps. An image without a width does not wrap, and the forbidding flag overrules a width that
  // would fit.
  const Case cases[] = {{50.4f, false, "left"},
                        {50.5f, false, std::nullopt},
                        {5.0f, false, "left"},
                        {std::nullopt, false, std::nullopt},
                        {30.0f, true, std::nullopt}};
  for (const auto& c : cases) {
    model::ImageNode image;
    image.wrap = std::string("left");
    image.width_pct = c.width;
    EXPECT_EQ(image_wrap_side(image, c.forbidden), c.side) << c.width.value_or(-1);
    // The class and the side must agree on whether the image wraps at all.
    EXPECT_EQ(image_wrap_class(image, c.forbidden).has_value(), c.side.has_value());
  }
  model::ImageNode image;
  image.wrap = std::string("right");
  image.width_pct = 40;
  EXPECT_EQ(image_wrap_class(image, false), "image-block--wrap-right");
  // Unlike the fade words, an image's alignment does not accept this spelling and yields no name.
  image.align = std::string("centre");
  EXPECT_EQ(image_align_name(image), std::nullopt);
  // An unset caption style counts as not normal; only the word itself turns this off.
  EXPECT_TRUE(caption_style_not_normal(image));
  image.caption_style = std::string("normal");
  EXPECT_FALSE(caption_style_not_normal(image));
  EXPECT_EQ(image_display_kind("portrait"), ImageDisplayKind::portrait);
  // Kinds are matched by exact word, and unknown ones fall into `other`.
  EXPECT_EQ(image_display_kind("Photograph"), ImageDisplayKind::other);
}

}  // namespace
}  // namespace sorvel::domain
