// A social post the style does not draw styled prints as a card of its own: size, colours and
// items by variant, the runs it keeps on one page, and the card split into boxed segments
// (pdftotext's word boxes, pdftoppm's pixels, qpdf's check on the exported book).
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <set>

#include "src/domain/layout/page/page_geometry.hpp"
#include "src/export/print/blocks/social/social_post_card.hpp"
#include "src/export/print/blocks/social/social_post_items.hpp"
#include "src/export/print/blocks/social/social_post_pages.hpp"
#include "tests/print/book_fixtures.hpp"
#include "tests/print/printed_blocks.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

namespace fs = std::filesystem;
using test_support::every_word_box;
using test_support::run;

model::TextRun run_of(std::string text) {
  model::TextRun r;
  r.text = std::move(text);
  return r;
}

// A page without fonts (widths by the 0.45 em estimate), 10 pt type on a single leading.
struct Page {
  model::StyleProfile style;
  fonts::FontTable fonts;
  std::unique_ptr<PdfWriterContext> context;
  fs::path project = fs::temp_directory_path() / ("sorvel-social-items-" + std::to_string(::getpid()));
  std::unique_ptr<PictureSource> pictures;
  model::Book book;

  explicit Page(float inside = 22, float outside = 15) {
    style.typography.base_font_size_pt = 10;
    style.typography.line_height_multiplier = 1;
    context = make_writer_context("t", {152.4f, 228.6f, 20, 20, inside, outside, 0}, style, fonts);
    fs::create_directories(project / "assets");
    std::ofstream(project / "assets" / "harbour.png", std::ios::binary) << test_support::banded_png(40, 30);
    book.assets = {
        {"harbour", "harbour.png", "image/png", std::nullopt, std::nullopt, std::nullopt},
        {"gone", "gone.png", "image/png", std::string("The quay at dusk"), std::nullopt, std::nullopt},
        {"blank", "blank.png", "image/png", std::string(" "), std::nullopt, std::nullopt}};
    pictures = std::make_unique<PictureSource>(project, book.assets);
  }
  ~Page() {
    std::error_code ignored;
    fs::remove_all(project, ignored);
  }
  SocialPostItems items(const model::SocialPostBlock& post, float size = 10) {
    return build_social_post_items(*context, post, book, *pictures, size);
  }
};

std::vector<SocialItemKind> kinds(const SocialPostItems& card) {
  std::vector<SocialItemKind> out;
  for (const auto& item : card.items) out.push_back(item.kind);
  return out;
}

TEST(SocialPostCard, VariantsSetWidthPaddingColoursAndOutline) {
  struct Case {
    const char* name;
    std::optional<std::string> variant;
    float inside, outside, size;
    float width, pad;
    Rgb8 fill;
    bool outlined;
  };
  const Case cases[] = {
      {"no variant is a post", std::nullopt, 22, 15, 10, 103.71667f, 3.5277778f, {255, 255, 255}, true},
      {"an unknown variant keeps the colours, not the outline",
       "Post",
       22,
       15,
       10,
       103.71667f,
       3.5277778f,
       {255, 255, 255},
       false},
      {"a post narrows to a 90 mm measure", "post", 32.4f, 30, 10, 90, 3.5277778f, {255, 255, 255}, true},
      {"a story stays at its own width", "story", 32.4f, 30, 10, 69.85f, 3.5277778f, {23, 38, 56}, false},
      {"small type pads by the 2 mm floor", "quote", 22, 15, 4, 103.71667f, 2, {57, 43, 59}, false},
  };
  for (const auto& c : cases) {
    Page page(c.inside, c.outside);
    model::SocialPostBlock post;
    post.variant = c.variant;
    post.runs = {run_of("Fog.")};
    const auto card = page.items(post, c.size);
    EXPECT_NEAR(card.width, c.width, 0.001) << c.name;
    EXPECT_NEAR(card.pad, c.pad, 0.001) << c.name;
    EXPECT_EQ(card.variant.fill, c.fill) << c.name;
    EXPECT_EQ(card.variant.outlined, c.outlined) << c.name;
  }
  EXPECT_TRUE(social_variant("quote").accent_avatar);
  EXPECT_FALSE(social_variant("story").accent_avatar);
}

TEST(SocialPostCard, ItemsFollowTheHeaderPictureCountsAndCommentsRules) {
  using K = SocialItemKind;
  Page page;
  model::SocialPostBlock post;
  post.display_name = "Gullwing Watch";
  post.handle = "@gull";
  post.timestamp = "Tuesday 14 March 2023, 06:45, the quay!!";  // 40 characters: one row
  post.runs = {run_of("Fog.")};
  EXPECT_EQ(kinds(page.items(post)), (std::vector<K>{K::header_row, K::gap, K::text_line}));

  post.timestamp = *post.timestamp + "!";  // 41 characters: stacked
  EXPECT_EQ(kinds(page.items(post)),
            (std::vector<K>{K::text_line, K::text_line, K::text_line, K::gap, K::text_line}));

  // A picture file that is missing, without any alternative text: no picture, no gap for it.
  model::SocialPostBlock pictured;
  pictured.image_asset_id = "nowhere";
  pictured.runs = {run_of("Fog.")};
  EXPECT_EQ(kinds(page.items(pictured)), (std::vector<K>{K::gap, K::text_line}));
  // The asset's own alternative text stands in for its unreadable file.
  pictured.image_asset_id = "gone";
  auto card = page.items(pictured);
  ASSERT_EQ(kinds(card), (std::vector<K>{K::gap, K::text_line, K::gap, K::text_line}));
  EXPECT_EQ(card.items[1].spans.front().face, domain::face_italic);
  EXPECT_NEAR(card.items[2].height, 0.7f * card.pad, 1e-4);
  // A blank text, the post's or the asset's, is no text: no line and no gap for it.
  pictured.image_asset_id = "blank";
  pictured.alt_text = "  ";
  EXPECT_EQ(kinds(page.items(pictured)), (std::vector<K>{K::gap, K::text_line}));
  pictured.alt_text.reset();
  EXPECT_EQ(kinds(page.items(pictured)), (std::vector<K>{K::gap, K::text_line}));
  // A blank text of the post's own leaves the asset's to stand in.
  pictured.image_asset_id = "gone";
  pictured.alt_text = " ";
  EXPECT_EQ(kinds(page.items(pictured)), (std::vector<K>{K::gap, K::text_line, K::gap, K::text_line}));
  pictured.alt_text.reset();

  // A story's picture is 1.25 times as high as the inner width, after the story's first rule.
  pictured.variant = "story";
  pictured.image_asset_id = "harbour";
  card = page.items(pictured);
  ASSERT_EQ(kinds(card), (std::vector<K>{K::rule, K::gap, K::picture, K::gap, K::text_line}));
  EXPECT_NEAR(card.items[0].height, 2.5f, 1e-4);
  EXPECT_NEAR(card.items[2].height, 1.25f * card.inner_width, 1e-3);
  EXPECT_EQ(card.header_end, 4u);

  // Counts with their rule; engagement takes a rule only when there are no counts at all.
  model::SocialPostBlock counted;
  counted.like_count = 3;
  counted.engagement = "Shared 4 times";
  counted.comments = {model::SocialPostComment{}, model::SocialPostComment{}};
  counted.comments[0].display_name = "Ann";
  counted.comments[0].text = "Lovely.";
  counted.comments[1].handle = "@bo";
  counted.comments[1].timestamp = "1h";
  counted.comments[1].text = "Cold.";
  card = page.items(counted);
  // A post without text keeps its one empty text line between the header and the counts.
  EXPECT_EQ(kinds(card), (std::vector<K>{K::gap, K::text_line, K::gap, K::rule, K::text_line, K::gap,
                                         K::text_line,                        // counts, engagement
                                         K::gap, K::rule, K::text_line,       // comments heading
                                         K::gap, K::text_line, K::text_line,  // Ann
                                         K::gap, K::text_line, K::text_line, K::text_line}));  // @bo, 1h
  ASSERT_EQ(card.comments.size(), 2u);
  EXPECT_EQ(card.comments[0].start, card.comments_start);
  EXPECT_TRUE(card.items[1].spans.empty());
  EXPECT_EQ(card.text_end, 2u);
  EXPECT_EQ(card.comments[0].header_end, 12u);
  EXPECT_EQ(card.comments[1].start, 13u);
  EXPECT_EQ(card.comments[1].header_end, 16u);
  counted.show_comments = false;
  card = page.items(counted);
  EXPECT_EQ(card.comments_shown, 0u);
  EXPECT_EQ(card.comments_start, card.items.size());
  model::SocialPostBlock engaged;
  engaged.engagement = "Shared 4 times";
  EXPECT_EQ(kinds(page.items(engaged)), (std::vector<K>{K::gap, K::text_line, K::gap, K::rule, K::text_line}));
}

// A card of plain items of the given heights and kinds ("g" gap, "r" rule, "t" text line).
SocialPostItems card_of(const std::string& shape, float height, float room) {
  SocialPostItems card;
  card.segment_room = room;
  card.text_area = room + 4;
  card.pad = 2;
  for (char c : shape) {
    SocialPostItem item;
    item.kind = c == 'g' ? SocialItemKind::gap : c == 'r' ? SocialItemKind::rule : SocialItemKind::text_line;
    item.height = height;
    card.items.push_back(item);
  }
  card.comments_start = card.text_end = card.items.size();
  return card;
}

TEST(SocialPostCard, StandsOffByTheStylesBaseSizeAboveAndBelowEvenInLargePrint) {
  // The style sets 10 pt; large print sets the card's own type at 16 pt.
  for (const bool large : {false, true}) {
    Page page;
    page.context->large_print = large;
    model::SocialPostBlock post;
    post.display_name = "Gullwing Watch";
    post.runs = {run_of("Fog rolling in.")};
    const float size = large ? 16 : 10;
    const SocialPostItems card = page.items(post, size);
    const float box = items_height(card.items, 0, card.items.size()) + 2 * card.pad;
    const float top = page.context->cursor_y_mm;
    draw_social_post_card(*page.context, post, page.book, *page.pictures, size);
    EXPECT_NEAR(top - page.context->cursor_y_mm, box + 2 * 0.6f * 10 * 0.35277778f, 1e-3) << large;
    EXPECT_EQ(page.context->page_count, 1u) << large;
  }
}

TEST(SocialPostCard, SegmentsKeepGroupsWholeAndLeaveTrailingRulesToTheNext) {
  auto card = card_of("ttttttrgtt", 5, 100);
  // Six lines fit the room; the group of lines 4 to 7 would be cut, so the segment ends at 4.
  EXPECT_EQ(segment_end(card, {{0, 2}, {4, 8}}, 0, 30), 4u);
  // A group taller than a segment does not hold the segment back.
  card.segment_room = 10;
  EXPECT_EQ(segment_end(card, {{0, 2}, {4, 8}}, 0, 30), 6u);
  // The rule and gap at the end of a segment go to the next one; the card's end keeps them.
  EXPECT_EQ(segment_end(card, {}, 0, 40), 6u);
  EXPECT_EQ(segment_end(card_of("ttrg", 5, 100), {}, 0, 40), 4u);
  // No room at all still takes one item; a group that fits sets the segment's minimum.
  EXPECT_EQ(segment_end(card, {}, 3, -5), 4u);
  card.segment_room = 100;
  EXPECT_FLOAT_EQ(segment_minimum(card, {{4, 8}}, 4), 20);
  EXPECT_FLOAT_EQ(segment_minimum(card, {{4, 8}}, 5), 5);
}

TEST(SocialPostCard, CommentsKeepTheirOpeningAndLastTwoLines) {
  // Post text of one line, then one comment: gap, byline, timestamp and eight lines.
  auto card = card_of(
      "t"
      "gtt"
      "tttttttt",
      5, 30);
  card.text_end = 1;
  card.comments_start = 1;
  card.comments = {{1, 1, 4, 12}};
  card.comments_shown = 1;
  const auto groups = social_keep_groups(card, 1000);
  // The whole comment (55 mm) is taller than a segment (30): its header and two lines stay
  // together, and so do its last two lines.
  EXPECT_EQ(groups, (std::vector<KeepGroup>{{0, 1}, {1, 6}, {10, 12}}));
  // A comment short enough stays whole; the opening block takes in everything before the
  // comments when that fits the page.
  card.segment_room = 60;
  EXPECT_EQ(social_keep_groups(card, 1000), (std::vector<KeepGroup>{{0, 1}, {1, 12}, {10, 12}}));
  // An opening too tall for a segment splits into the first six items and the header's end
  // with two lines.
  card.segment_room = 20;
  EXPECT_EQ(social_keep_groups(card, 1000), (std::vector<KeepGroup>{{0, 1}, {1, 7}, {3, 6}, {10, 12}}));
}

TEST(SocialPostCard, APictureShrinksToKeepTheCardOnItsPageButNeverGrows) {
  SocialPostItems card = card_of("gpgtt", 5, 120);
  card.items[1].kind = SocialItemKind::picture;
  card.items[1].height = 80;
  card.text_area = 124;
  card.pad = 2;
  card.header_end = 3;
  card.text_end = card.comments_start = 5;
  const KeepGroup first{0, 5};
  // The rest takes 20 mm + 2 × pad; 70 mm of space leaves 70 − 24 − 0.25 for the picture.
  EXPECT_NEAR(fitted_picture_height(card, first, 70), 45.75f, 1e-3);
  // Plenty of room: the picture keeps its height.
  EXPECT_NEAR(fitted_picture_height(card, first, 500), 80, 1e-3);
  // Too little room even for the smallest picture (28 mm): sized for a fresh page, which takes it whole.
  EXPECT_NEAR(fitted_picture_height(card, first, 30), 80, 1e-3);
  EXPECT_NEAR(smallest_picture_height(80), 28, 1e-4);
  EXPECT_NEAR(smallest_picture_height(40), 20, 1e-4);
  EXPECT_NEAR(smallest_picture_height(12), 12, 1e-4);
}

// Words of the page that begin with the prefix, with the top of their line (points).
std::map<std::string, double> words_on(const std::string& pdf, int page, const std::string& prefix) {
  std::map<std::string, double> out;
  for (const auto& [word, box] : every_word_box(pdf, page))
    if (word.rfind(prefix, 0) == 0) out.emplace(word, box.y_min);
  return out;
}

// The first page (from 1) whose text holds the words, each page read once.
struct PageTexts {
  std::vector<std::string> pages;
  explicit PageTexts(const test_support::PrintedBlocks& printed) {
    for (std::size_t p = 1; p <= printed.exported->pages.size(); ++p) {
      const std::string n = std::to_string(p);
      pages.push_back(run("pdftotext -f " + n + " -l " + n + " '" + printed.pdf.string() + "' -"));
    }
  }
  int page_with(const std::string& words) const {
    for (std::size_t p = 0; p < pages.size(); ++p)
      if (pages[p].find(words) != std::string::npos) return static_cast<int>(p + 1);
    return 0;
  }
};

TEST(SocialPostCard, ALongThreadBreaksBetweenCommentsAndCardsWithoutCommentsMoveWhole) {
  std::vector<model::ContentNode> blocks;
  // Cards without comments, each shorter than a page: none is ever split.
  for (int k = 0; k < 8; ++k) {
    model::SocialPostBlock post;
    post.id = "short-" + std::to_string(k);
    post.display_name = "anna  maria lind";
    post.handle = "@anna";
    std::string text = "s" + std::to_string(k) + "first";
    for (int w = 0; w < 60; ++w) text += " words";
    post.runs = {run_of(text + " s" + std::to_string(k) + "last")};
    blocks.push_back(model::ContentNode{post});
  }
  model::SocialPostBlock thread;
  thread.id = "thread";
  thread.display_name = "Harbour Watch";
  thread.runs = {run_of("Storm tonight.")};
  // Comments of one to five lines, so that the page ends fall at every place in a comment.
  const auto words_of_comment = [](int k) { return 6 + (k * 7) % 60; };
  for (int k = 0; k < 60; ++k) {
    model::SocialPostComment comment;
    comment.display_name = "Reader" + std::to_string(k);
    std::string text;
    for (int w = 0; w < words_of_comment(k); ++w)
      text += (w ? " c" : "c") + std::to_string(k) + "w" + std::to_string(w);
    comment.text = text;
    thread.comments.push_back(comment);
  }
  blocks.push_back(model::ContentNode{thread});
  // Inside and outside margins far apart: a card's segments follow the measure from page to
  // page (the outside margin takes the bleed too).
  float shift_pt = 0;
  const test_support::PrintedBlocks printed("social-thread", blocks, [&](model::Book& book) {
    auto& print = book.export_settings.print;
    print.page_settings.margin_inside_in = 1.0f;
    print.page_settings.margin_outside_in = 0.5f;
    const auto geometry = domain::page_geometry_from_settings(print.page_settings, print.bleed);
    ASSERT_TRUE(geometry);
    shift_pt =
        std::abs(geometry->margin_inside_mm - geometry->margin_outside_mm - geometry->bleed_mm) * 2.834646f;
  });
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const std::string pdf = printed.pdf.string();
  const PageTexts texts(printed);
  EXPECT_NE(run("qpdf --check '" + pdf + "' 2>&1").find("No syntax or stream encoding errors"),
            std::string::npos);

  // Initials: the first letters of the first two words, upper-cased, whatever the spacing.
  const int first = texts.page_with("s0first");
  ASSERT_GT(first, 0);
  EXPECT_EQ(words_on(pdf, first, "AM").count("AM"), 1u);
  std::set<int> short_pages;
  for (int k = 0; k < 8; ++k) {
    const std::string n = std::to_string(k);
    EXPECT_EQ(texts.page_with("s" + n + "first"), texts.page_with("s" + n + "last")) << "card " << k;
    short_pages.insert(texts.page_with("s" + n + "first"));
  }
  EXPECT_GT(short_pages.size(), 1u) << "the cards should run over more than one page";

  // Every comment keeps its byline with its first line and its last line with the one before.
  std::set<int> thread_pages;
  for (int k = 0; k < 60; ++k) {
    const std::string n = std::to_string(k);
    const int byline = texts.page_with("Reader" + n + "\n");
    ASSERT_GT(byline, 0) << k;
    EXPECT_EQ(byline, texts.page_with("c" + n + "w0 ")) << "comment " << k;
    const int last = texts.page_with("c" + n + "w" + std::to_string(words_of_comment(k) - 1) + "\n");
    std::size_t lines = 0, last_page_lines = 0;
    for (int page = byline; page <= last; ++page) {
      std::set<double> tops;
      for (const auto& [word, top] : words_on(pdf, page, "c" + n + "w")) tops.insert(top);
      lines += tops.size();
      last_page_lines = tops.size();
    }
    if (lines >= 2) {
      EXPECT_GE(last_page_lines, 2u) << "comment " << k << " leaves its last line alone";
    }
    thread_pages.insert(byline);
  }
  ASSERT_GT(thread_pages.size(), 1u) << "the thread should run over more than one page";
  std::vector<double> lefts;  // the bylines' left edge on each page of the thread
  for (int page : thread_pages) {
    double left = 1e9;
    for (const auto& [word, box] : every_word_box(pdf, page))
      if (word.rfind("Reader", 0) == 0) left = std::min(left, box.x_min);
    lefts.push_back(left);
  }
  for (std::size_t i = 1; i < lefts.size(); ++i)
    EXPECT_NEAR(std::abs(lefts[i] - lefts[i - 1]), shift_pt, 1.0) << "page " << i;
}

bool near(const unsigned char* px, Rgb8 colour, int tolerance) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(px[i] - colour[i]) > tolerance) return false;
  return true;
}

// Pixels of the page close to the colour.
std::size_t pixels_near(const test_support::RenderedPage& page, Rgb8 colour, int tolerance) {
  std::size_t count = 0;
  for (std::size_t y = 0; y < page.height; ++y)
    for (std::size_t x = 0; x < page.width; ++x) count += near(page.at(x, y), colour, tolerance);
  return count;
}

// The most pixels of the colour in one column.
std::size_t longest_column(const test_support::RenderedPage& page, Rgb8 colour) {
  std::size_t most = 0;
  for (std::size_t x = 0; x < page.width; ++x) {
    std::size_t count = 0;
    for (std::size_t y = 0; y < page.height; ++y) count += near(page.at(x, y), colour, 3);
    most = std::max(most, count);
  }
  return most;
}

// The most runs of at least `length` pixels of the colour in one row of [top, bottom).
std::size_t widest_row_runs(const test_support::RenderedPage& page, Rgb8 colour, std::size_t top,
                            std::size_t bottom, std::size_t length) {
  std::size_t most = 0;
  for (std::size_t y = top; y < bottom && y < page.height; ++y) {
    std::size_t runs = 0, run = 0;
    for (std::size_t x = 0; x <= page.width; ++x) {
      if (x < page.width && near(page.at(x, y), colour, 10)) {
        ++run;
      } else {
        runs += run >= length;
        run = 0;
      }
    }
    most = std::max(most, runs);
  }
  return most;
}

TEST(SocialPostCard, OnlyAPostShowsItsOutlineAndAStoryItsBarsOnItsFirstSegment) {
  const auto printed_post = [](const char* tag, std::optional<std::string> variant, int comments) {
    model::SocialPostBlock post;
    post.id = tag;
    post.variant = std::move(variant);
    post.display_name = "Gullwing Watch";
    post.runs = {run_of("Fog rolling in.")};
    for (int k = 0; k < comments; ++k) {
      model::SocialPostComment c;
      c.display_name = "Reader" + std::to_string(k);
      c.text = "A long reply that wraps over a few of the card's lines, kept together with its byline.";
      post.comments.push_back(c);
    }
    return std::make_unique<test_support::PrintedBlocks>(
        tag, std::vector<model::ContentNode>{model::ContentNode{post}});
  };
  // The outline's sides: a column of its grey as high as the card (the edges of letters give
  // a few pixels of that grey too, scattered).
  const Rgb8 border{217, 217, 211};
  const auto post = printed_post("social-outline", "post", 0);
  const auto unknown = printed_post("social-unknown", "Postcard", 0);
  ASSERT_TRUE(post->exported && unknown->exported);
  const auto post_page = test_support::rendered_page(post->pdf.string(), post->page_with("Gullwing"), 288);
  const auto unknown_page =
      test_support::rendered_page(unknown->pdf.string(), unknown->page_with("Gullwing"), 288);
  EXPECT_GT(longest_column(post_page, border), 100u) << "a post's grey outline";
  EXPECT_LT(longest_column(unknown_page, border), 20u) << "an unknown variant shows no outline";

  // A story card over pages: navy paper on each, each segment boxed; the three bars of its
  // first rule only at the top of its first segment.
  const auto story = printed_post("social-story", "story", 40);
  ASSERT_TRUE(story->exported) << story->exported.error();
  EXPECT_NE(
      run("qpdf --check '" + story->pdf.string() + "' 2>&1").find("No syntax or stream encoding errors"),
      std::string::npos);
  const int opening = story->page_with("Gullwing");
  const int next = story->page_with("Reader39");
  ASSERT_GT(next, opening);
  const Rgb8 navy{23, 38, 56}, cream{247, 244, 235};
  for (int page : {opening, next}) {
    const auto rendered = test_support::rendered_page(story->pdf.string(), page, 144);
    ASSERT_GT(pixels_near(rendered, navy, 6), 10000u) << "page " << page;
    std::size_t top = 0;  // the first row of the card's paper
    for (std::size_t y = 0; y < rendered.height && !top; ++y)
      for (std::size_t x = 0; x < rendered.width && !top; ++x)
        if (near(rendered.at(x, y), navy, 6)) top = y;
    ASSERT_GT(top, 0u);
    // Bars are about 20 mm (110 pixels) long; no letter makes a run of 40.
    const std::size_t bars = widest_row_runs(rendered, cream, top, top + 40, 40);
    EXPECT_EQ(bars, page == opening ? 3u : 0u) << "page " << page;
  }
}

}  // namespace
}  // namespace sorvel::print
