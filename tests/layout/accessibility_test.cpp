// The accessibility review of a section: every rule, its exact message and the order of the
// findings.
#include "src/domain/layout/checks/accessibility.hpp"

#include <gtest/gtest.h>

namespace sorvel::domain {
namespace {

model::TextRun run(std::string text, std::optional<std::string> color = std::nullopt,
                   std::optional<std::string> href = std::nullopt) {
  model::TextRun r;
  r.text = std::move(text);
  r.color = std::move(color);
  r.href = std::move(href);
  return r;
}

model::ContentNode paragraph(std::string id, std::vector<model::TextRun> runs) {
  model::Paragraph p;
  p.id = std::move(id);
  p.runs = std::move(runs);
  return p;
}

model::ContentNode heading(std::string id, std::uint8_t level) {
  model::Heading h;
  h.id = std::move(id);
  h.level = level;
  return h;
}

// Puts the nodes in a chapter with id 'ch1' and returns what the section check finds. With a blank
// title the messages name the section by that id; a title such as 'Night' takes its place. Without
// a page colour the contrast is measured against #ffffff.
std::vector<AccessibilityFinding> review(const model::Book& book, std::vector<model::ContentNode> nodes,
                                         std::optional<std::string> page = std::nullopt,
                                         std::string title = "  ") {
  model::Chapter chapter;
  chapter.id = "ch1";
  chapter.title = std::move(title);
  chapter.nodes = std::move(nodes);
  std::vector<AccessibilityFinding> findings;
  // The context writes into the local list, so the list must be declared first and is returned
  // after the check has run.
  AccessibilityContext context{book, std::move(page), findings};
  check_section_accessibility(context, model::Section(chapter));
  return findings;
}

TEST(Accessibility, ColourContrastOncePerColourAndBackground) {
  model::Book book;
  // Five runs, one finding: ' #AAAAAA ' is trimmed and fails at 2.3:1, '#aaaaaa' is the same
  // colour in another case and is not reported again, #000 has ample contrast, the #eee run has no
  // visible text, and '#zzz' is not a readable colour and is passed over.
  auto findings =
      review(book, {paragraph("p1", {run("pale", " #AAAAAA "), run("again", "#aaaaaa"), run("fine", "#000"),
                                     run(" ", "#eee"), run("odd", "#zzz")})});
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].rule_id, "run-color-contrast");
  EXPECT_EQ(findings[0].severity, "advisory");
  EXPECT_EQ(findings[0].node_id, "p1");
  EXPECT_EQ(findings[0].message,
            "Coloured text (#AAAAAA) in 'ch1' has a contrast ratio of 2.3:1 against the page (#ffffff) "
            "\xe2\x80\x94 "
            "below the 4.5:1 WCAG AA minimum, so readers with low vision may not be able to read it. Pick a "
            "stronger colour in the text colour picker, or reset it so the text inherits the body ink.");
  // On a dark page the black run is the one that fails; a post has its own background.
  findings = review(book, {paragraph("p1", {run("ink", "#000000")})}, "#222222", "Night");
  // Black has luminance 0 and #222222 about 0.016, so the ratio is (0.016 + 0.05) / (0 + 0.05),
  // about 1.3 and well under 4.5.
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_NE(findings[0].message.find("in 'Night' has a contrast ratio of 1.3:1 against the page (#222222)"),
            std::string::npos);
  model::SocialPostBlock post;
  post.id = "s1";
  post.variant = "story";
  post.runs = {run("dark", "#101010")};
  // No page colour is passed, and #101010 would pass with ease on white, so this finding depends
  // on the post's own background.
  findings = review(book, {post});
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_NE(findings[0].message.find("(#172638)"), std::string::npos);
}

TEST(Accessibility, StructureRules) {
  model::Book book;
  book.assets.resize(2);
  book.assets[0].id = "pic";
  book.assets[1].id = "described";
  book.assets[1].alt_text = "A lighthouse";
  model::ImageNode bare, described, wordy, unknown;
  bare.id = "i1";
  bare.asset_id = "pic";
  // This image has no alt text of its own; the asset's 'A lighthouse' is enough to keep it out of
  // the findings.
  described.id = "i2";
  described.asset_id = "described";
  wordy.id = "i3";
  wordy.asset_id = "pic";
  wordy.alt_text = std::string(251, 'x');
  unknown.id = "i4";
  // No asset has this id, and i4 is absent from the expected list: an image whose asset is not
  // found gets no alt text finding.
  unknown.asset_id = "nowhere";
  model::TableBlock table;
  table.id = "t1";
  table.headers = {" ", ""};
  table.rows = {{"a", "b"}};
  // A heading's level is compared with the heading just before it, starting from 1 for the section
  // title: 3 after 1 skips, 2 after 3 climbs back and is fine, 4 after 2 skips although an h3 came
  // earlier. Among the paragraphs, '* * *' counts as a typed scene break, while '- -' and '***
  // end' do not.
  auto findings = review(book, {heading("h1", 3), heading("h2", 2), heading("h3", 4),
                                paragraph("p1", {run("* * *")}), paragraph("p2", {run("- -")}),
                                paragraph("p3", {run("*** end")}), bare, described, wordy, unknown, table});
  std::vector<std::pair<std::string, std::string>> got;
  // The dereference needs a node id on each finding. Comparing the pairs as a list also fixes
  // their order, which follows the nodes.
  for (const auto& f : findings) got.emplace_back(f.rule_id, *f.node_id);
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{{"heading-skip", "h1"},
                                                                   {"heading-skip", "h3"},
                                                                   {"scene-break-text", "p1"},
                                                                   {"image-alt-missing", "i1"},
                                                                   {"image-alt-long", "i3"},
                                                                   {"table-headers-missing", "t1"}}));
  EXPECT_EQ(
      findings[0].message,
      "Heading level jumps to h3 without an h2 before it (the section title counts as h1); skipped levels "
      "break structural navigation.");
  EXPECT_EQ(findings[0].severity, "blocking");
  EXPECT_EQ(findings[4].message.substr(0, 42), "Image alt text is 251 characters long (ove");
}

TEST(Accessibility, LinkTexts) {
  std::vector<AccessibilityFinding> findings;
  // Three of the five runs are reported: 'the harbour map' describes its target, and 'here' has no
  // href, so its generic wording does not matter. The scheme of a bare URL is recognised in
  // capitals too.
  check_link_texts(
      {run("  ", std::nullopt, "https://a"), run("HTTPS://example.org", std::nullopt, "https://a"),
       run("Click here", std::nullopt, "https://a"), run("the harbour map", std::nullopt, "https://a"),
       run("here")},
      "s", "n", findings);
  ASSERT_EQ(findings.size(), 3u);
  EXPECT_EQ(findings[0].message, "Link has no visible text; screen readers cannot announce its purpose.");
  EXPECT_EQ(
      findings[1].message,
      "Link text is a bare URL ('HTTPS://example.org'); use text that describes the destination instead.");
  EXPECT_EQ(findings[2].message,
            "Link text 'Click here' is generic; use text that describes the destination.");
  EXPECT_EQ(
      accessibility_finding_to_json(findings[2]),
      R"({"ruleId":"link-text-generic","severity":"advisory","message":"Link text 'Click here' is generic; )"
      R"(use text that describes the destination.","sectionId":"s","nodeId":"n"})");
}

}  // namespace
}  // namespace sorvel::domain
