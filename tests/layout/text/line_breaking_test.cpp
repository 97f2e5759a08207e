// The total-fit breaker, its greedy fallback and the paragraph strategies, on hand-worked
// paragraphs measured one millimetre per character (so the natural space K is 1 mm).
#include <gtest/gtest.h>

#include <random>

#include "src/domain/layout/breaking/paragraph.hpp"
#include "src/domain/layout/breaking/total_fit.hpp"
#include "tests/layout/layout_test_support.hpp"

namespace sorvel::domain {
namespace {

using testing::FixedMeasurer;
using testing::texts;
using testing::words;
using Lines = std::vector<std::string>;

const Hyphenator none{};

Lines total_fit(const std::string& text, const LineWidthRule& rule, const Hyphenator& hyphenator = none) {
  return texts(total_fit_break(words(text), rule, hyphenator, FixedMeasurer(), 10));
}

TEST(TotalFit, HandWorkedParagraphs) {
  struct Case {
    const char* name;
    std::string text;
    LineWidthRule rule;
    Lines expected;
  };
  const std::vector<Case> cases{
      {"fits on one line", "aa bb cc", LineWidthRule::first_line_and(0, 100), {"aa bb cc"}},
      // Exact fits need no stretch: the strict pass takes them.
      {"strict pass",
       "aaa bbb ccc ddd eee",
       LineWidthRule::first_line_and(7, 11),
       {"aaa bbb", "ccc ddd eee"}},
      // Two words on 9 mm stretch their space to 3 K (loose), three overflow: only the permissive
      // pass sets it, and two-word lines cost less than single words.
      {"permissive pass",
       "aaa bbb ccc ddd eee",
       LineWidthRule::first_line_and(0, 9),
       {"aaa bbb", "ccc ddd", "eee"}},
      // The last line never shrinks: 11 mm of text on a 10.5 mm line is two lines.
      {"last line at natural width",
       "aaaaa bbbbb",
       LineWidthRule::first_line_and(0, 10.5f),
       {"aaaaa", "bbbbb"}},
      // A word wider than the line stands alone and overflows.
      {"overlong word", "aa bbbbbbbbbb cc", LineWidthRule::first_line_and(0, 5), {"aa", "bbbbbbbbbb", "cc"}},
      {"banded", "aaa bbb ccc ddd eee", LineWidthRule::banded(3, 1, 1, 7, 0), {"aaa bbb", "ccc", "ddd eee"}},
      {"banded with indent",
       "aaa bbb ccc ddd",
       LineWidthRule::banded(3, 1, 1, 9, 2),
       {"aaa bbb", "ccc", "ddd"}},
      {"leading narrow",
       "aaa bbb ccc ddd eee",
       LineWidthRule::leading_narrow(3, 2, 7),
       {"aaa", "bbb", "ccc ddd", "eee"}},
  };
  for (const auto& c : cases) EXPECT_EQ(total_fit(c.text, c.rule), c.expected) << c.name;
}

TEST(TotalFit, WidthRulesGiveEachLineItsWidth) {
  auto first = LineWidthRule::first_line_and(5, 9);
  auto no_first = LineWidthRule::first_line_and(0, 9);
  auto banded = LineWidthRule::banded(4, 1, 2, 10, 1.5f);
  auto leading = LineWidthRule::leading_narrow(6, 2, 10);
  std::vector<std::vector<float>> expected{{5, 9, 9, 9}, {9, 9, 9, 9}, {8.5f, 4, 4, 10}, {6, 6, 10, 10}};
  std::vector<const LineWidthRule*> rules{&first, &no_first, &banded, &leading};
  for (std::size_t r = 0; r < rules.size(); ++r) {
    for (std::size_t k = 0; k < 4; ++k)
      EXPECT_FLOAT_EQ(rules[r]->width(k), expected[r][k]) << r << " line " << k;
  }
}

TEST(TotalFit, StrictPassRefusesLooseLinesAndForcedLines) {
  auto spans = words("aaa bbb ccc ddd eee");
  FixedMeasurer measurer;
  BreakInput input{spans, measurer, 10};
  auto tables = build_break_tables(input);
  auto candidates = break_candidates(input, none);
  auto rule = LineWidthRule::first_line_and(0, 9);
  auto strict = search_breaks(input, tables, candidates, rule, {}, true);
  EXPECT_TRUE(!strict || strict->total >= 1e9f);
  auto permissive = search_breaks(input, tables, candidates, rule, {}, false);
  ASSERT_TRUE(permissive);
  EXPECT_GE(permissive->total, 2e6f);  // two loose lines
  EXPECT_LT(permissive->total, 1e7f);  // the next word would not have fitted on either
}

// A space gives at most a quarter of its width: "aaa bbbb ccc" (10 mm of letters, two spaces)
// fits 11.5 mm with its spaces at three quarters, and not 11.4 mm; "aaa bbb ccc" never fits 10 mm.
TEST(TotalFit, SpacesShrinkNoFurtherThanAQuarter) {
  FixedMeasurer measurer;
  const struct {
    std::string text;
    float measure;
    Lines expected;
  } cases[] = {
      {"aaa bbbb ccc dd", 11.5f, {"aaa bbbb ccc", "dd"}},
      {"aaa bbbb ccc dd", 11.4f, {"aaa bbbb", "ccc dd"}},
      {"aaa bbb ccc dd", 10, {"aaa bbb", "ccc dd"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(texts(total_fit_break(words(c.text), LineWidthRule::first_line_and(0, c.measure), none,
                                    measurer, 10)),
              c.expected)
        << c.text << " at " << c.measure;
  }
}

TEST(TotalFit, EmptyAndUnmeasuredParagraphs) {
  FixedMeasurer measurer;
  EXPECT_TRUE(break_spans_into_lines({}, 0, 10, none, measurer, 10).empty());
  auto one = break_spans_into_lines(words("a very long paragraph indeed"), 0, 0, none, measurer, 10);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0], words("a very long paragraph indeed"));
}

// Lines that end in a hyphen the breaker added.
std::vector<bool> hyphenated(const std::vector<SpanLine>& lines) {
  std::vector<bool> out;
  for (const auto& line : lines)
    out.push_back(!line.empty() && !line.back().space_after && line.back().text.ends_with("-"));
  return out;
}

TEST(TotalFit, HyphenatesAtMostTwoLinesInARow) {
  auto english = hyphenator_for_language("en-us");
  std::string text =
      "typesetting hyphenation computation extraordinary international responsibilities "
      "characterization representative administration constitutional environmental "
      "understanding communication organization transformation encyclopedia";
  for (float measure : {9.0f, 11.0f, 14.0f, 17.0f}) {
    auto lines =
        total_fit_break(words(text), LineWidthRule::first_line_and(0, measure), english, FixedMeasurer(), 10);
    auto flags = hyphenated(lines);
    EXPECT_GT(std::count(flags.begin(), flags.end(), true), 0) << measure;
    for (std::size_t i = 2; i < flags.size(); ++i)
      EXPECT_FALSE(flags[i] && flags[i - 1] && flags[i - 2]) << measure;
    // Nothing lost: the lines joined again, without the added hyphens, give the text.
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      for (const auto& span : lines[i]) {
        joined +=
            flags[i] && &span == &lines[i].back() ? span.text.substr(0, span.text.size() - 1) : span.text;
        if (span.space_after) joined += ' ';
      }
    }
    EXPECT_EQ(joined, text) << measure;
  }
}

TEST(TotalFit, BreaksCompoundsAfterTheirOwnHyphenAndKeepsExceptionWords) {
  auto english = hyphenator_for_language("en-us");
  auto lines = texts(total_fit_break(words("aa well-established bb"), LineWidthRule::first_line_and(0, 8),
                                     english, FixedMeasurer(), 10));
  EXPECT_EQ(lines, (Lines{"aa well-", "established", "bb"}));

  auto keeping = with_hyphenation_exceptions(english, {"established"});
  auto spans = words("aaaa establishment establishment");
  mark_exception_words(keeping, spans, "");
  EXPECT_FALSE(spans[0].keep_whole);
  EXPECT_FALSE(spans[1].keep_whole);  // "establishment" is another word
  keeping = with_hyphenation_exceptions(english, {"Establishment"});
  auto kept =
      break_spans_into_lines(words("aaaa establishment establishment"), 0, 10, keeping, FixedMeasurer(), 10);
  for (const auto& line : kept) {
    for (const auto& span : line) EXPECT_FALSE(span.text.ends_with("-")) << span.text;
  }
}

TEST(GreedyFallback, FillsHyphenatesAndRepairsLooseLines) {
  auto english = hyphenator_for_language("en-us");
  FixedMeasurer measurer;
  auto run = [&](const std::string& text, float measure, const Hyphenator& h) {
    auto spans = words(text);
    BreakInput input{spans, measurer, 10};
    return texts(greedy_fill_with_hyphenation(words(text), LineWidthRule::first_line_and(0, measure), h,
                                              input, 1, {}));
  };
  EXPECT_EQ(run("aaa bbb ccc ddd", 7, none), (Lines{"aaa bbb", "ccc ddd"}));
  // The span that does not fit is hyphenated at the last point whose prefix fits.
  EXPECT_EQ(run("aa hyphenation bb", 10, english), (Lines{"aa hyphen-", "ation bb"}));
  // An overlong word without a fitting point stands alone.
  EXPECT_EQ(run("aa bbbbbbbbbbbb cc", 6, none), (Lines{"aa", "bbbbbbbbbbbb", "cc"}));
  // Never three hyphenated lines in a row.
  auto lines = run("hyphenation hyphenation hyphenation hyphenation hyphenation", 8, english);
  for (std::size_t i = 2; i < lines.size(); ++i) {
    EXPECT_FALSE(lines[i].ends_with("-") && lines[i - 1].ends_with("-") && lines[i - 2].ends_with("-")) << i;
  }
  // A loose line takes the last word of the line above: "dd eeeee" alone on 20 mm would
  // stretch its space to 13 K.
  EXPECT_EQ(run("aaaaaaa bbbbbbb cc dd eeeee ffffffffffffff", 20, none),
            (Lines{"aaaaaaa bbbbbbb", "cc dd eeeee", "ffffffffffffff"}));
}

TEST(JustifiedWordSpace, SpreadsTheSlackOverWordSpaces) {
  auto gaps = justified_word_space(20, {5, 5, 5}, {true, false}, 2);
  ASSERT_TRUE(gaps);
  EXPECT_EQ(*gaps, (std::vector<float>{5, 0}));
  EXPECT_TRUE(justified_word_space(20, {5, 5, 5}, {true, true}, 1));      // exactly 2.5 K
  EXPECT_FALSE(justified_word_space(20.1f, {5, 5, 5}, {true, true}, 1));  // above 2.5 K
  EXPECT_TRUE(justified_word_space(17.5f, {5, 5, 5}, {true, true}, 1));   // exactly 1.25 K
  EXPECT_TRUE(justified_word_space(16.5f, {5, 5, 5}, {true, true}, 1));   // 0.75 K
  EXPECT_FALSE(justified_word_space(16.4f, {5, 5, 5}, {true, true}, 1));  // below 0.75 K
  EXPECT_FALSE(justified_word_space(20, {20}, {}, 1));                    // one span
  EXPECT_FALSE(justified_word_space(20, {5, 5}, {false}, 1));             // no word space
  EXPECT_FALSE(justified_word_space(20, {5, 5}, {true, true}, 1));        // flags do not match gaps
}

// A long text from a fixed vocabulary, the same on every run.
std::string long_text(std::size_t count) {
  const std::vector<std::string> vocabulary{"the",
                                            "of",
                                            "and",
                                            "a",
                                            "to",
                                            "in",
                                            "was",
                                            "her",
                                            "that",
                                            "she",
                                            "with",
                                            "had",
                                            "window",
                                            "morning",
                                            "remembered",
                                            "conversation",
                                            "extraordinary",
                                            "nevertheless",
                                            "understanding",
                                            "particularly",
                                            "circumstances",
                                            "imagination",
                                            "disappointment",
                                            "afterwards",
                                            "beautiful",
                                            "question",
                                            "together",
                                            "characteristic",
                                            "independent",
                                            "consideration",
                                            "possibility",
                                            "immediately",
                                            "little",
                                            "garden"};
  std::mt19937 random(17);
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    if (i) text += ' ';
    text += vocabulary[random() % vocabulary.size()];
  }
  return text;
}

// The demerits of a given set of lines: the search restricted to their breaks.
float demerits_of(const std::vector<StyledSpan>& spans, const std::vector<SpanLine>& lines,
                  const LineWidthRule& rule) {
  FixedMeasurer measurer;
  BreakInput input{spans, measurer, 10};
  std::vector<BreakCandidate> candidates{{0, 0, 0, 0}};
  std::uint32_t at = 0;
  for (const auto& line : lines) {
    at += static_cast<std::uint32_t>(line.size());
    candidates.push_back({at, 0, 0, 0});
  }
  auto result = search_breaks(input, build_break_tables(input), candidates, rule, {}, false);
  return result ? result->total : std::numeric_limits<float>::infinity();
}

TEST(TotalFit, NeverWorseThanGreedyOnALongText) {
  FixedMeasurer measurer;
  for (float measure : {30.0f, 45.0f, 60.0f}) {
    auto rule = LineWidthRule::first_line_and(0, measure);
    auto spans = words(long_text(600));
    auto greedy = greedy_fill(measurer, spans, TextSlot{}, 10, measure);
    auto best = total_fit_break(spans, rule, none, measurer, 10);
    EXPECT_LE(demerits_of(spans, best, rule), demerits_of(spans, greedy, rule)) << measure;
    EXPECT_LE(best.size(), greedy.size() + 1) << measure;
  }
}

// Proportional widths, as a book face gives them: ties in demerits are rarer than with one
// width per character, so a change in the search's order or pruning shows in the breaks.
class ProportionalMeasurer : public TextMeasurer {
 public:
  float text_width(const TextSlot&, std::string_view text, std::uint8_t, float size_pt) const override {
    float em = 0;
    for (char c : text) {
      if (c == ' ')
        em += 0.25f;
      else if (c == 'm' || c == 'w')
        em += 0.78f;
      else if (c == 'i' || c == 'l' || c == 't' || c == 'f')
        em += 0.28f;
      else
        em += 0.5f;
    }
    return em * size_pt * mm_per_point;
  }
  bool has_loaded_font(const TextSlot&) const override { return true; }
};

// The breaks of a long hyphenated text, pinned by a digest of every line: the search may be made
// faster, never different. Wide measures keep more than the pruning limit of nodes alive; a low
// limit makes the pruning's choice and order decide the breaks.
TEST(TotalFit, BreaksOfALongTextStayTheSame) {
  ProportionalMeasurer measurer;
  auto english = hyphenator_for_language("en-us");
  using Digest = std::pair<std::size_t, std::uint64_t>;  // lines, FNV-1a of their text
  auto digest_of = [&](unsigned max_active_nodes) {
    std::uint64_t digest = 1469598103934665603ull;
    std::size_t count = 0;
    for (float inches : {2.5f, 4.25f, 8.0f}) {
      for (std::size_t paragraph = 0; paragraph < 12; ++paragraph) {
        model::TextRun run;
        run.text = long_text(40 + paragraph * 37);
        StyledParagraph styled;
        styled.runs = {run};
        LineBreakParams params;
        params.max_active_nodes = max_active_nodes;
        const float measure = inches * 25.4f;
        auto lines = break_spans_into_lines(build_paragraph_spans(styled), measure - 5, measure, english,
                                            measurer, styled.font_size, params);
        for (const auto& line : texts(lines)) {
          for (char c : line + "\n") digest = (digest ^ static_cast<unsigned char>(c)) * 1099511628211ull;
          ++count;
        }
      }
    }
    return Digest{count, digest};
  };
  EXPECT_EQ(digest_of(LineBreakParams{}.max_active_nodes), (Digest{1376, 12325024426922464087ull}));
  EXPECT_EQ(digest_of(5), (Digest{1375, 883328465999477657ull}));
}

TEST(BreakParagraphLines, ChoosesTheStrategy) {
  FixedMeasurer loaded;
  FixedMeasurer unloaded(1, false);
  Hyphenator h;
  auto runs = [](std::string text) {
    model::TextRun run;
    run.text = std::move(text);
    return std::vector<model::TextRun>{run};
  };
  auto lines = [&](const TextMeasurer& m, const std::vector<model::TextRun>& r,
                   ParagraphBreakRequest request) {
    return texts(break_paragraph_lines(LayoutContext{m, h}, r, request));
  };
  ParagraphBreakRequest plain;
  plain.measure = 22;
  // Two 10 mm words with a 1 mm space fit 22 mm and 21 mm, not 20.9 mm.
  EXPECT_EQ(lines(loaded, runs("aaaaaaaaaa bbbbbbbbbb"), plain), (Lines{"aaaaaaaaaa bbbbbbbbbb"}));
  plain.measure = 20.9f;
  EXPECT_EQ(lines(loaded, runs("aaaaaaaaaa bbbbbbbbbb"), plain), (Lines{"aaaaaaaaaa", "bbbbbbbbbb"}));
  EXPECT_TRUE(lines(loaded, runs("   "), plain).empty());
  plain.measure = 0;
  EXPECT_EQ(lines(loaded, runs("aa bb cc"), plain), (Lines{"aa bb cc"}));
  // A justified first line loses its indent; a ragged one does not.
  ParagraphBreakRequest indented;
  indented.measure = 7;
  indented.first_line_indent = 4;
  EXPECT_EQ(lines(loaded, runs("aaa bbb ccc"), indented), (Lines{"aaa bbb", "ccc"}));
  indented.justify = true;
  EXPECT_EQ(lines(loaded, runs("aaa bbb ccc"), indented), (Lines{"aaa", "bbb ccc"}));
  // A band narrows lines 1 and 2 only.
  ParagraphBreakRequest banded;
  banded.measure = 11;
  banded.band = NarrowBand{true, 1, 3, 2};
  EXPECT_EQ(lines(loaded, runs("aaa bbb ccc ddd eee fff ggg hhh"), banded),
            (Lines{"aaa bbb ccc", "ddd", "eee", "fff ggg hhh"}));
  // No body font: the character limit rules, not the measure.
  ParagraphBreakRequest counted;
  counted.measure = 100;
  counted.character_limit = 5;
  EXPECT_EQ(lines(unloaded, runs("ab cd efghijk"), counted), (Lines{"ab cd", "efghijk"}));
  // Capitals on the first line only, the line filled with words measured as capitals: "straße
  // aaa" fits 10 mm, "STRASSE AAA" does not.
  ParagraphBreakRequest capitals;
  capitals.measure = 11;
  capitals.capitals_first_line = true;
  EXPECT_EQ(lines(loaded,
                  runs("stra\xc3\x9f"
                       "e aaa bbb ccc"),
                  capitals),
            (Lines{"STRASSE AAA", "bbb ccc"}));
  capitals.measure = 10;
  for (const bool justify : {false, true}) {
    capitals.justify = justify;
    EXPECT_EQ(lines(loaded,
                    runs("stra\xc3\x9f"
                         "e aaa bbb"),
                    capitals),
              (Lines{"STRASSE", "aaa bbb"}))
        << (justify ? "justified" : "ragged");
  }
  // The indent comes off the capital line only; a word wider than the line still stands on it.
  capitals.justify = false;
  capitals.first_line_indent = 4;
  EXPECT_EQ(lines(loaded, runs("aaa bbb ccc ddd"), capitals), (Lines{"AAA", "bbb ccc", "ddd"}));
  EXPECT_EQ(lines(loaded, runs("aaaaaaaaaaaa bb"), capitals), (Lines{"AAAAAAAAAAAA", "bb"}));
  // A small-capitals paragraph and one without a Body font fill their capital line in capitals
  // too: "straße aaa" fits 10 mm in small capitals and 10 characters, "STRASSE AAA" neither.
  struct SizedMeasurer : TextMeasurer {  // one millimetre per character at 10 pt
    float text_width(const TextSlot&, std::string_view text, std::uint8_t, float size) const override {
      return static_cast<float>(count_characters(text)) * size / 10;
    }
    bool has_loaded_font(const TextSlot&) const override { return true; }
  } sized;
  ParagraphBreakRequest small = capitals;
  small.size = 10;
  small.first_line_indent = 0;
  small.small_capitals = true;
  EXPECT_EQ(lines(sized,
                  runs("stra\xc3\x9f"
                       "e aaa bbb"),
                  small),
            (Lines{"STRASSE", "aaa bbb"}));
  // "aaa bbb" in small capitals is 5.8 mm: it fills a 6 mm line, but not one indented by 2 mm,
  // which the composition asks for with a band; the band narrows nothing else.
  ParagraphBreakRequest small_indented;
  small_indented.size = 10;
  small_indented.measure = 6;
  small_indented.small_capitals = true;
  small_indented.first_line_indent = 2;
  EXPECT_EQ(lines(sized, runs("aaa bbb"), small_indented), (Lines{"aaa bbb"}));
  small_indented.band = NarrowBand{true, 0, 6, 0};
  EXPECT_EQ(lines(sized, runs("aaa bbb ccc"), small_indented), (Lines{"aaa", "bbb ccc"}));
  ParagraphBreakRequest counted_capitals;
  counted_capitals.measure = 100;
  counted_capitals.character_limit = 10;
  counted_capitals.capitals_first_line = true;
  EXPECT_EQ(lines(unloaded,
                  runs("stra\xc3\x9f"
                       "e aaa bbb"),
                  counted_capitals),
            (Lines{"STRASSE", "aaa bbb"}));
}

}  // namespace
}  // namespace sorvel::domain
