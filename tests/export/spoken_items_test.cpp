// The screen-reader walk over small documents: each case a document and the announcements it
// must give, written "kind:text" with "#level" and "@lang" when present.
#include <gtest/gtest.h>

#include "src/export/preview/spoken_items.hpp"

namespace sorvel::exporting {
namespace {

std::string script(std::string_view xhtml) {
  std::string out;
  for (const SpokenItem& item : read_spoken_items(xhtml, "en-GB")) {
    if (!out.empty()) out += " | ";
    out += std::string(spoken_item_kind_name(item.kind)) + ":" + item.text;
    if (item.level) out += "#" + std::to_string(*item.level);
    if (item.lang) out += "@" + *item.lang;
  }
  return out;
}

TEST(SpokenItems, DocumentsGiveTheirAnnouncements) {
  const struct {
    const char* xhtml;
    const char* expected;
  } cases[] = {
      {"<html xml:lang=\"EN-gb\"><head><title>Skip</title></head><body><h2 class=\"t\">One <em>Two</em></h2>"
       "<p>A <b>b</b>c</p></body></html>",
       "heading:One Two#2 | paragraph:A bc"},
      // Text outside every block is not read; a line break is a blank.
      {"<body>loose<div>text</div><p>a<br/>b</p></body>", "paragraph:a b"},
      // A link splits its paragraph; vague link texts are flagged, whatever their case and stops.
      {"<p>See <a href=\"x\">the map</a> or <a href=\"y\"> Click HERE! </a>.</p>",
       "paragraph:See | link:the map | paragraph:or | unhelpfulLink:Click HERE! | paragraph:."},
      {"<img src=\"a\" alt=\" A  gull \"/><img src=\"b\"/><img alt=\"\" role=\"presentation\"/><img aria-hidden='true'/>",
       "image:A gull | unlabelledImage: | skippedImage: | skippedImage:"},
      {"<ul><li>one</li><li><p>two</p></li></ul><blockquote>Said.</blockquote>",
       "listStart: | listItem:one | paragraph:two | quote:Said."},
      {"<table><tr><td><p>x</p></td></tr></table><table><tr><th>H</th></tr></table>",
       "tableWithoutHeaders: | paragraph:x | tableStart:"},
      {"<p>Word<a epub:type=\"noteref\" href=\"#n1\">1</a></p>", "paragraph:Word | noteReference:1"},
      // A change of language is announced once, carried by what is read inside it, and ends with it.
      {"<p>Hi <span lang=\"fr\">bonjour <i xml:lang=\"fr\">toi</i></span> then</p><p lang=\"en-gb\">home</p>",
       "paragraph:Hi | languageChange:fr@fr | paragraph:bonjour@fr | paragraph:toi@fr | paragraph:then | "
       "paragraph:home"},
      {"<div class=\"bubble bubble-sender\">Ann</div><div class=\"bubble-text\">On my way</div>",
       "paragraph:Ann | paragraph:On my way"},
      // Only the basic entities are decoded, once; the unfinished tail is still read.
      {"<p>a &amp;lt; b &lt; c &#233;</p><p>tail <", "paragraph:a &lt; b < c &#233; | paragraph:tail"},
  };
  for (const auto& c : cases) EXPECT_EQ(script(c.xhtml), c.expected) << c.xhtml;
}

TEST(SpokenItems, TextHelpers) {
  EXPECT_EQ(normalize_spoken_text("  a\t\n b\xC2\xA0\xE2\x80\x83" "c &quot;d&quot; "), "a b c \"d\"");
  EXPECT_EQ(decode_basic_entities("&amp;amp; &apos;&#39;&gt;"), "&amp; ''>");
  EXPECT_EQ(heading_level_of_tag("h6"), 6u);
  EXPECT_FALSE(heading_level_of_tag("h7"));
  EXPECT_FALSE(heading_level_of_tag("hr"));
}

TEST(SpokenItems, AccessibilityMetadataFromThePackage) {
  const std::string package =
      "<meta property=\"schema:accessMode\">textual</meta><meta property=\"schema:accessMode\">visual</meta>"
      "<meta property=\"schema:accessibilitySummary\">first</meta>"
      "<meta property=\"schema:accessibilitySummary\">\n   Second &amp; <b>last</b>  \n</meta>"
      "<meta property=\"dcterms:conformsTo\">EPUB</meta><meta property=\"dcterms:conformsTo\">unclosed";
  const AccessibilityMetadata metadata = read_accessibility_metadata(package);
  EXPECT_EQ(metadata.access_mode, (std::vector<std::string>{"textual", "visual"}));
  EXPECT_EQ(metadata.accessibility_summary, "Second &amp; <b>last</b>");
  EXPECT_EQ(metadata.conforms_to, "EPUB");
  // Values are trimmed of Unicode white space, as every other trimmed text is; a no-break or
  // ideographic space around a value is no part of it.
  EXPECT_EQ(collect_meta_property_values(
                "<meta property=\"schema:accessMode\">\xC2\xA0 textual\xE3\x80\x80</meta>"
                "<meta property=\"schema:accessMode\"> \xE2\x80\x83 </meta>",
                "schema:accessMode"),
            (std::vector<std::string>{"textual", ""}));
  EXPECT_EQ(screen_reader_script_json({{SpokenItemKind::heading, "T", 1u, std::nullopt}}, read_accessibility_metadata("")),
            "{\"announcements\":[{\"kind\":\"heading\",\"text\":\"T\",\"level\":1}],\"metadata\":{\"accessMode\":[],"
            "\"accessModeSufficient\":[],\"accessibilityFeature\":[],\"accessibilityHazard\":[],"
            "\"accessibilitySummary\":null,\"conformsTo\":null}}");
}

}  // namespace
}  // namespace sorvel::exporting
