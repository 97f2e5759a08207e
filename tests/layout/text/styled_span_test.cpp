// Spans from runs, colour text, small capitals and the character wrapper.
#include <gtest/gtest.h>

#include "src/domain/layout/breaking/paragraph.hpp"
#include "src/domain/layout/measuring/font_table_measurer.hpp"
#include "src/fonts/faces/font_names.hpp"
#include "tests/layout/layout_test_support.hpp"

namespace sorvel::domain {
namespace {

model::TextRun run(std::string text) {
  model::TextRun r;
  r.text = std::move(text);
  return r;
}

TEST(ParseHexColor, ReadsShortAndLongForms) {
  auto abc = parse_hex_color("  #ABC ");
  ASSERT_TRUE(abc);
  EXPECT_EQ(abc, parse_hex_color("#aabbcc"));
  EXPECT_FLOAT_EQ(abc->r, 170.0f / 255);
  EXPECT_FLOAT_EQ(abc->g, 187.0f / 255);
  EXPECT_FLOAT_EQ(abc->b, 204.0f / 255);
  for (const char* bad : {"#12345", "00ff00", "#12g456", "#", ""}) EXPECT_FALSE(parse_hex_color(bad)) << bad;
}

TEST(BoldSpanStyle, AddsBoldToTheFaceAndKeepsEverythingElse) {
  StyledSpan span;
  span.text = "Harbour";
  span.underline = true;
  span.scale = 1.25f;
  span.colour = SpanColour{0.5f, 0, 0};
  span.footnote_ref = "n1";
  const std::pair<std::uint8_t, std::uint8_t> faces[] = {
      {face_regular, face_bold}, {face_italic, face_bold_italic}, {face_bold, face_bold},
      {face_bold_italic, face_bold_italic}};
  for (const auto& [given, bold] : faces) {
    span.face = given;
    StyledSpan expected = span;
    expected.face = bold;
    EXPECT_EQ(bold_span_style(span), expected) << int(given);
  }
}

TEST(BuildParagraphSpans, OneSpanPerWordWithSpacesAndStyles) {
  StyledParagraph paragraph;
  paragraph.font_size = 10;
  auto bold = run("wo");
  bold.bold = true;
  bold.footnote_ref = "n1";
  auto big = run(" rd again ");
  big.size_pt = 500;
  auto tiny = run("x");
  tiny.size_em = 0.1f;
  paragraph.runs = {run("Hello world "), bold, big, tiny};
  paragraph.prefix = "1.";
  paragraph.base_face = face_italic;
  auto spans = build_paragraph_spans(paragraph);
  std::vector<std::string> texts;
  for (const auto& s : spans) texts.push_back(s.text + (s.space_after ? "_" : ""));
  EXPECT_EQ(texts, (std::vector<std::string>{"1.", "Hello_", "world_", "wo_", "rd_", "again_", "x"}));
  EXPECT_EQ(spans[3].face, face_bold | face_italic);
  EXPECT_EQ(spans[3].footnote_ref, "n1");
  EXPECT_FLOAT_EQ(spans[4].scale, 20);  // 500 pt clamped to 200, against 10 pt
  EXPECT_FALSE(spans[5].footnote_ref);
  EXPECT_FLOAT_EQ(spans[6].scale, 0.5f);
  // A word split over two runs without a blank stays one word for the character wrapper.
  paragraph = StyledParagraph{};
  paragraph.runs = {bold, run("rd")};
  auto split = build_paragraph_spans(paragraph);
  ASSERT_EQ(split.size(), 2u);
  EXPECT_FALSE(split[0].space_after);
  EXPECT_EQ(wrap_spans_to_char_limit(split, 3).size(), 1u);
}

// Note calls side by side, footnote or endnote, are told apart by a comma; one after a blank,
// or after a word, is not.
TEST(BuildParagraphSpans, NoteCallsSideBySideAreToldApart) {
  auto call = [](const char* marker, const char* id) {
    auto r = run(marker);
    r.footnote_ref = id;
    return r;
  };
  auto endnote = [](const char* marker, const char* id) {
    auto r = run(marker);
    r.endnote_ref = id;
    return r;
  };
  auto texts_of = [](std::vector<model::TextRun> runs) {
    StyledParagraph paragraph;
    paragraph.runs = std::move(runs);
    std::vector<std::string> texts;
    for (const auto& s : build_paragraph_spans(paragraph))
      texts.push_back(s.text + (s.space_after ? "_" : ""));
    return texts;
  };
  EXPECT_EQ(
      texts_of({run("miss"), call("2", "a"), call("3", "b"), call("4", "c"), run(" then"), call(" 5", "d")}),
      (std::vector<std::string>{"miss", "2", ",3", ",4_", "then_", "5"}));
  EXPECT_EQ(texts_of({run("passages"), endnote("1", "e"), endnote("2", "f"), call("3", "a"), run(" then"),
                      endnote(" 4", "g")}),
            (std::vector<std::string>{"passages", "1", ",2", ",3_", "then_", "4"}));
}

// A run's own family is found under the key the font table registers it by, however the
// author cased it: a capital outside ASCII must not send the run to the body face.
TEST(BuildParagraphSpans, FontOverrideFindsTheFamilyRegisteredUnderItsName) {
  for (const char* family : {"Lora", "\xc3\x96ko", " \xc3\x89mile Serif ", "\xc3\x91" "AND\xc3\x9a"}) {
    auto own = run("word");
    own.font_family = family;
    StyledParagraph paragraph;
    paragraph.runs = {own};
    auto spans = build_paragraph_spans(paragraph);
    ASSERT_EQ(spans.size(), 1u);
    fonts::FontTable table;
    table.custom[fonts::font_cache_key(family)] = std::make_shared<fonts::FontSet>();
    const fonts::FontSlot slot = font_slot_for(effective_slot(spans[0], TextSlot{}));
    EXPECT_EQ(slot.custom_key, fonts::font_cache_key(family)) << family;
    EXPECT_EQ(fonts::font_set_for_slot(table, slot), table.custom.begin()->second.get()) << family;
  }
}

// A cluster the runs cut (a Bengali vowel sign, an emoji's skin tone) stays whole in the span of
// the run where it starts; the next run's span loses its part of it.
TEST(BuildParagraphSpans, ClustersCutByRunsStayInOneSpan) {
  struct Case {
    const char* name;
    std::vector<std::string> runs;
    std::vector<std::string> spans;
  };
  const Case cases[] = {
      {"bengali vowel sign", {"\xe0\xa6\x95", "\xe0\xa6\xbf x"}, {"\xe0\xa6\x95\xe0\xa6\xbf", "x"}},
      {"skin tone", {"a\xf0\x9f\x91\x8d", "\xf0\x9f\x8f\xbd b"}, {"a\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd", "b"}},
      {"ascii boundary", {"wo", "rd"}, {"wo", "rd"}},
  };
  for (const Case& c : cases) {
    StyledParagraph paragraph;
    for (const auto& text : c.runs) paragraph.runs.push_back(run(text));
    paragraph.runs.back().italic = true;
    std::vector<std::string> texts;
    for (const auto& span : build_paragraph_spans(paragraph)) texts.push_back(span.text);
    EXPECT_EQ(texts, c.spans) << c.name;
  }
}
TEST(SmallCaps, SplitsLowerRunsAndMeasuresThemSmaller) {
  using R = std::vector<SmallCapsRun>;
  EXPECT_EQ(split_small_caps_runs("Hello"), (R{{"H", false}, {"ELLO", true}}));
  EXPECT_EQ(split_small_caps_runs("stra\xc3\x9f"
                                  "e"),
            (R{{"STRASSE", true}}));
  testing::FixedMeasurer measurer;
  // H at full size, ELLO at 0.8: the fixed measurer ignores size, so 1 + 4 characters.
  EXPECT_FLOAT_EQ(measure_small_caps_width(measurer, TextSlot{}, "Hello", face_regular, 10), 5);
  EXPECT_FLOAT_EQ(clamp_tracking_em(2), 1);
  EXPECT_FLOAT_EQ(clamp_tracking_em(-0.2f), -0.05f);
  EXPECT_FLOAT_EQ(clamp_tracking_em(0.0004f), 0);
}

TEST(SmallCaps, SumsRunWidthsAtTheFullAndTheReducedSize) {
  // Width proportional to characters and size, so each run's size shows in the sum.
  const auto measure = [](std::string_view text, float size) { return static_cast<float>(text.size()) * size; };
  // The capital at the full size, the four letters (now capitals) at the reduced size.
  EXPECT_FLOAT_EQ(sum_run_widths(split_small_caps_runs("Hello"), measure, 10, 8), 1 * 10 + 4 * 8);
  EXPECT_FLOAT_EQ(sum_run_widths(split_small_caps_runs("a B"), measure, 10, 8), 8 + 2 * 10);
  EXPECT_FLOAT_EQ(sum_run_widths({}, measure, 10, 8), 0);
}

TEST(WrapSpansToCharLimit, KeepsWordsWhole) {
  const auto wrapped = wrap_spans_to_char_limit(testing::words("ab cd efghijk"), 5);
  for (const LayoutLine& line : wrapped) EXPECT_TRUE(line.is_styled());
  auto lines = testing::texts(styled_forms(wrapped));
  EXPECT_EQ(lines, (std::vector<std::string>{"ab cd", "efghijk"}));
  EXPECT_EQ(wrap_spans_to_char_limit(testing::words("ab cd efghijk"), 0).size(), 1u);
  EXPECT_TRUE(wrap_spans_to_char_limit({}, 5).empty());
}

}  // namespace
}  // namespace sorvel::domain
