/*
 * Checks the rewriting of emoji in XHTML text as img elements, by comparing whole output strings
 * and the map of pictures that each call adds to. The fixture looks up the grin's glyph id in the
 * pinned font and builds the expected element from it, so the tests hold no fixed id. Between them
 * the tests cover untouched documents, colour and mono pictures, tag boundaries, and input that
 * must be refused with an error.
 */
#include "src/fonts/shaping/emoji_xhtml.hpp"

#include <gtest/gtest.h>

#include "src/fonts/shaping/emoji.hpp"

namespace sorvel::fonts {
namespace {

class EmojiXhtml : public ::testing::Test {
 protected:
  // The lookup result is dereferenced unchecked, so the font is asserted first; a fatal failure
  // here also keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(pinned_emoji_font().face);
    grin_glyph = std::to_string(emoji_glyph_for_cluster(grin)->glyph);
  }
  // Outputs are compared as whole strings, so attribute order and spacing here must match the
  // emitted element exactly.
  std::string image(const std::string& variant = "colour") {
    return "<img class=\"sorvel-emoji\" src=\"images/emoji/" + grin_glyph + "-" + variant + ".png\" alt=\"" +
           grin +
           "\" "
           "style=\"display:inline;width:1.15em;height:1.0823529em;vertical-align:-0.2em;max-width:none;\" "
           "/>";
  }
  const std::string grin = "\U0001F600";
  std::string grin_glyph;
  // Collects across the calls of one test, while each test starts with an empty map because gtest
  // builds a new fixture object for it.
  EmojiImageMap images;
};

TEST_F(EmojiXhtml, DocumentsWithoutEmojiComeBackByteForByte) {
  for (std::string doc :
       {std::string("<p>Plain words only.</p>"), std::string("<h1>Chapter 12</h1><p>x &amp; y</p>"),
        std::string("<p title=\"\u2018a > b\u2019\">\u201CQuoted\u201D \u2014 words\u2026</p>")}) {
    auto out = emojify_xhtml(doc, false, images);
    ASSERT_TRUE(out.ok()) << out.error();
    EXPECT_EQ(*out, doc);
  }
  EXPECT_TRUE(images.empty());
  // Without an emoji too, markup that never closes and running text that is not UTF-8 are refused.
  for (std::string bad :
       {std::string("<p>\u201CQuoted\u201D</p><unclosed"), std::string("<p>\u201Cx &amp y</p>")})
    EXPECT_EQ(emojify_xhtml(bad, false, images).error().rfind("Emoji XHTML: ", 0), 0u) << bad;
  // The offset is where the run of text starts, not the bad byte: 3 for the tag, 7 for the quoted
  // x, 4 and 3 for the next tags give 17, while the stray \xC3 sits at 20.
  auto broken = emojify_xhtml("<p>\u201Cx\u201D</p><p>caf\xC3(</p>", false, images);
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error(), "The text at byte 17 is not valid UTF-8");
}

TEST_F(EmojiXhtml, EmojiBecomePicturesInTheRunningText) {
  auto out = emojify_xhtml("<p>I am " + grin + " &amp; fine</p>", false, images);
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_EQ(*out, "<p>I am " + image() + " &amp; fine</p>");
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images.begin()->first, "images/emoji/" + grin_glyph + "-colour.png");
  EXPECT_EQ(images.begin()->second.substr(1, 3), "PNG");

  auto quoted = emojify_xhtml("<p>it's " + grin + "</p>", true, images);
  EXPECT_EQ(*quoted, "<p>it&apos;s " + image("mono") + "</p>");
  EXPECT_EQ(images.size(), 2u);  // the same emoji in mono is a second picture

  // The title keeps its character, and the colour picture is already in the map under the same
  // name, so the count stays at 2.
  auto kept = emojify_xhtml("<title>" + grin + "</title><p><em>" + grin + "</em></p>", false, images);
  EXPECT_EQ(*kept, "<title>" + grin + "</title><p><em>" + image() + "</em></p>");
  EXPECT_EQ(images.size(), 2u);
}

TEST_F(EmojiXhtml, AGreaterThanSignInAQuotedAttributeStaysInItsTag) {
  for (std::string tag :
       {std::string("<a title=\"x>y\" href=\"#n\">"), std::string("<span title='a > b'>")}) {
    std::string close = tag[1] == 'a' ? "</a>" : "</span>";
    auto out = emojify_xhtml("<p>" + grin + " " + tag + "note" + close + "</p>", false, images);
    ASSERT_TRUE(out.ok()) << out.error();
    EXPECT_EQ(*out, "<p>" + image() + " " + tag + "note" + close + "</p>");
  }
  // The quote never closes, so the last > belongs to the attribute value and the tag has no end.
  EXPECT_FALSE(emojify_xhtml("<p>" + grin + "<a title=\"x>", false, images).ok());
}

TEST_F(EmojiXhtml, AJoinerSequenceSplitByATagIsOnePicture) {
  std::string family = "\U0001F469\u200D\U0001F467";
  auto out = emojify_xhtml("<p>\U0001F469<span>\u200D\U0001F467 ok</span></p>", false, images);
  ASSERT_TRUE(out.ok()) << out.error();
  // Equal positions would also hold with no picture at all; the alt check that follows rules that
  // out.
  EXPECT_EQ(out->find("<img"), out->rfind("<img"));  // one picture
  EXPECT_NE(out->find("alt=\"" + family + "\""), std::string::npos);
  // The span keeps only the text after the sequence, so the joiner and second character have moved
  // out of it into the picture.
  EXPECT_NE(out->find("<span> ok</span>"), std::string::npos) << *out;
  auto bad = emojify_xhtml("<p>" + grin + "<unclosed", false, images);
  EXPECT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().rfind("Emoji XHTML: ", 0), 0u);
}

// A running text that is not UTF-8 ends the call; inside a script it is copied unread.
TEST_F(EmojiXhtml, RunningTextThatIsNotUtf8IsRefused) {
  const std::string broken = "caf\xC3(";
  auto bad = emojify_xhtml("<p>" + grin + "</p><p>" + broken + "</p>", false, images);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "The text at byte 14 is not valid UTF-8");
  const std::string kept = "<script>" + broken + "</script><p>" + grin + "</p>";
  auto out = emojify_xhtml(kept, false, images);
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_EQ(*out, "<script>" + broken + "</script><p>" + image() + "</p>");
}

}  // namespace
}  // namespace sorvel::fonts
