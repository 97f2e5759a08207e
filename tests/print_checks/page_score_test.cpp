// The page score and its detectors over hand-made line samples: each defect class found on
// its page with its measure, and the edges where a defect is just not one.
#include <gtest/gtest.h>

#include "src/domain/print_checks/score/page_defects.hpp"
#include "src/domain/print_checks/score/page_score.hpp"

namespace sorvel::domain {
namespace {

// Builds line samples by hand and feeds them to the single detectors and then to the whole score,
// so each expected page, count and measure can be worked out from the numbers in the test. The
// helpers give a harmless line, and a test changes just the fields that make it a defect.
// Detectors that report runs give pairs of page and line count, while the score merges findings of
// a class on a page into one. Lines must be listed in reading order, because runs are formed from
// neighbours.
LineSample justified(std::uint32_t page, std::uint32_t paragraph, float ratio, std::vector<float> gaps = {10, 20}) {
  LineSample s;
  s.page = page;
  s.paragraph = paragraph;
  s.ratio = ratio;
  s.justified = true;
  s.gap_centres = std::move(gaps);
  s.space_width = 1.5f;
  s.measure = 100;
  s.content_width = 95;
  s.word_count = 10;
  s.line_count = 10;
  return s;
}

// With the default index 0 of 10 the line is not its paragraph's last, which matters because last
// lines are left out of rag stacks.
LineSample ragged(std::uint32_t page, std::uint32_t paragraph, float width, std::uint16_t index = 0,
                  std::uint16_t count = 10) {
  LineSample s;
  s.page = page;
  s.paragraph = paragraph;
  s.ragged = true;
  s.content_width = width;
  s.space_width = 1.5f;
  s.line_index = index;
  s.line_count = count;
  return s;
}

LineSample hyphenated(std::uint32_t page, std::uint32_t paragraph, bool hyphen) {
  LineSample s = justified(page, paragraph, 0);
  s.ends_with_hyphen = hyphen;
  return s;
}

TEST(PageDefects, MedianTakesTheUpperMiddleOfSetLines) {
  EXPECT_EQ(median_stretch_ratio({}), 0.f);
  EXPECT_FLOAT_EQ(median_stretch_ratio({justified(1, 1, 0.1f), justified(1, 1, 0.3f), justified(1, 1, 0.2f)}), 0.2f);
  std::vector<LineSample> four = {justified(1, 1, 0.1f), justified(1, 1, 0.2f), justified(1, 1, 0.3f),
                                  justified(1, 1, 0.4f)};
  // Four sorted ratios have two middles, 0.2 and 0.3, and the upper one is taken. Once the fourth
  // line is refused below, three remain and the middle is 0.2; had it still counted, the result
  // would stay 0.3.
  EXPECT_FLOAT_EQ(median_stretch_ratio(four), 0.3f);
  four[3].over_loose = true;  // refused lines are no yardstick
  EXPECT_FLOAT_EQ(median_stretch_ratio(four), 0.2f);
}

TEST(PageDefects, LaddersRunWithinOnePageAndParagraph) {
  struct Case {
    const char* name;
    std::vector<LineSample> lines;
    std::vector<PageRun> expected;
  };
  // Each expected pair is a page and the length of its run. In the last case five hyphens follow
  // one another in one paragraph, but the page break splits them into runs of two and three.
  const std::vector<Case> cases = {
      {"two in a row", {hyphenated(4, 1, true), hyphenated(4, 1, true)}, {{4, 2}}},
      {"broken by a plain line",
       {hyphenated(4, 1, true), hyphenated(4, 1, false), hyphenated(4, 1, true)},
       {}},
      {"two paragraphs", {hyphenated(4, 1, true), hyphenated(4, 2, true)}, {}},
      {"cut at the page break",
       {hyphenated(4, 1, true), hyphenated(4, 1, true), hyphenated(5, 1, true), hyphenated(5, 1, true),
        hyphenated(5, 1, true)},
       {{4, 2}, {5, 3}}},
  };
  for (const auto& c : cases) EXPECT_EQ(find_ladders(c.lines), c.expected) << c.name;
}

TEST(PageDefects, RiversNeedThreeAlignedLinesOfOneParagraph) {
  // Set gaps of 1.5 mm: centres closer than 1.5 mm overlap.
  std::vector<LineSample> lines = {justified(2, 1, 0, {30}), justified(2, 1, 0, {31}), justified(2, 1, 0, {30.5f}),
                                   justified(2, 1, 0, {60})};
  // Centres 30, 31 and 30.5 lie at most 1 mm apart and form a run of three; the line at 60 ends
  // it. The second argument is the median ratio.
  EXPECT_EQ(find_rivers(lines, 0), (std::vector<PageRun>{{2, 3}}));
  lines.resize(2);
  EXPECT_TRUE(find_rivers(lines, 0).empty());
  // All centres agree, but the third line opens another paragraph, which leaves a run of only two.
  std::vector<LineSample> split = {justified(2, 1, 0, {30}), justified(2, 1, 0, {30}), justified(2, 2, 0, {30})};
  EXPECT_TRUE(find_rivers(split, 0).empty());
  // The centres agree here too, but the third line's ratio of 0.1 is below the median of 0.2, so
  // it does not count and two lines are too few. A line exactly at the median does count, as in
  // the first case.
  std::vector<LineSample> tight = {justified(2, 1, 0.2f, {30}), justified(2, 1, 0.2f, {30}),
                                   justified(2, 1, 0.1f, {30})};
  EXPECT_TRUE(find_rivers(tight, 0.2f).empty());
}

TEST(PageDefects, RagStacksAllowHalfASpace) {
  // Half of the 1.5 space is 0.75. Widths 80, 80.5 and 79.8 differ by at most 0.7 and stack; in
  // the next case 80.8 is already 0.8 away from 80.
  EXPECT_EQ(find_rag_stacks({ragged(3, 1, 80), ragged(3, 1, 80.5f, 1), ragged(3, 1, 79.8f, 2)}),
            (std::vector<PageRun>{{3, 3}}));
  EXPECT_TRUE(find_rag_stacks({ragged(3, 1, 80), ragged(3, 1, 80.8f, 1), ragged(3, 1, 79.8f, 2)}).empty());
  // The paragraph's last line never joins a stack.
  EXPECT_TRUE(find_rag_stacks({ragged(3, 1, 80, 0, 3), ragged(3, 1, 80, 1, 3), ragged(3, 1, 80, 2, 3)}).empty());
}

// Pages of five lines 5 mm apart from y = 200; the last line of each page at `last`.
std::vector<LineSample> pages_ending_at(const std::vector<float>& last, float first_top = 200) {
  // Pages are numbered from 1 and y falls down the page: four lines at 200, 195, 190 and 185, then
  // the last one where the caller puts it. A value of 180 keeps the even pitch.
  std::vector<LineSample> lines;
  for (std::uint32_t p = 0; p < last.size(); ++p) {
    const float top = p == 0 ? first_top : 200;
    for (int i = 0; i < 4; ++i) {
      LineSample s = justified(p + 1, p + 1, 0);
      s.y = top - 5.f * i;
      lines.push_back(s);
    }
    LineSample end = justified(p + 1, p + 1, 0);
    end.y = last[p];
    lines.push_back(end);
  }
  return lines;
}

TEST(PageDefects, UnevenSpreadsBeyondHalfAPitch) {
  // Pages 2 and 3 face each other; page 4 must exist for the spread to be judged.
  auto exact = find_uneven_spreads(pages_ending_at({180, 180, 182.5f, 180}));
  // The facing pages end 2.5 mm apart, exactly half the 5 mm pitch, which is still allowed; 2.6 mm
  // is reported.
  EXPECT_TRUE(exact.empty());
  auto beyond = find_uneven_spreads(pages_ending_at({180, 180, 182.6f, 180}));
  ASSERT_EQ(beyond.size(), 1u);
  // A spread is reported under its left page, with the difference in mm as the second value.
  EXPECT_EQ(beyond[0].first, 2u);
  EXPECT_NEAR(beyond[0].second, 2.6f, 1e-4);
  EXPECT_TRUE(find_uneven_spreads(pages_ending_at({180, 170, 182.6f})).empty());  // no page after the spread
}

TEST(PageScore, ClassesMeasuresAndOrder) {
  LineSample refused = justified(1, 1, 4.f / 3.f);  // 300 % of a space
  refused.over_loose = true;
  // A second refused line on page 1, in another paragraph: the two merge into one finding with
  // count 2, and the measure stays at 300.
  LineSample refused_word = justified(1, 2, 1, {});
  refused_word.over_loose = true;
  // The flag alone does not make a line over-loose: with a negative ratio it is reported as tight.
  LineSample shrunk = justified(2, 3, -0.6f, {});  // refused shrink: tight, no measure
  shrunk.over_loose = true;
  // In these samples the percentage is 100 plus 150 times the ratio, so 0.5333 gives 180 and
  // 0.7333 gives 210. The merged finding for page 3 keeps the larger.
  LineSample loose_a = justified(3, 4, 0.5333f);  // 180
  LineSample loose_b = justified(3, 4, 0.7333f);  // 210
  // A last line, index 9 of 10, holding a single word. Its width of 30 is more than a quarter of
  // the 100 measure, so the word count is what makes it a runt.
  LineSample runt = justified(3, 4, 0);
  runt.justified = false;
  runt.gap_centres.clear();
  runt.line_index = 9;
  runt.word_count = 1;
  runt.content_width = 30;
  // With three words only the width could make this a runt, and exactly a quarter is not short
  // enough, so page 4 has no finding.
  LineSample quarter = runt;
  quarter.page = 4;
  quarter.word_count = 3;
  quarter.content_width = 25;  // exactly a quarter of the measure
  PageScoreCollector samples;
  samples.lines = {refused, refused_word, shrunk, loose_a, loose_b, runt, quarter};
  samples.verse_overflows = {{"7", 7, 1.234f}};
  // These six lines share their gap centres, but each is its own paragraph, so no river forms on
  // page 5.
  for (int i = 0; i < 6; ++i) samples.lines.push_back(justified(5, 10 + i, 0));

  auto report = score_page_samples(samples);
  std::vector<std::tuple<std::string, std::uint32_t, std::uint32_t, std::optional<std::int64_t>, std::string>> got;
  for (const auto& f : report.findings) got.emplace_back(f.class_name, f.page, f.count, f.measure, f.unit);
  using T = decltype(got)::value_type;
  // Findings come in page order, with loose before runt on page 3. Lengths are whole hundredths of
  // a millimetre: 30 becomes 3000 and 1.234 becomes 123.
  EXPECT_EQ(got, (std::vector<T>{{"over_loose", 1, 2, 300, "space"},
                                 {"tight", 2, 1, std::nullopt, "space"},
                                 {"loose", 3, 2, 210, "space"},
                                 {"runt", 3, 1, 3000, "mm"},
                                 {"verse_overflow", 7, 1, 123, "mm"}}));
  EXPECT_EQ(report.lines_scored, 13u);
  // Lines lie on pages 1 to 5; page 7 is counted for its verse overflow alone.
  EXPECT_EQ(report.pages_scored, 6u);
  EXPECT_EQ(report.classes_checked.size(), 9u);
}

TEST(PageScore, EmptyReportAndJson) {
  auto report = score_page_samples({});
  // The checked classes are listed even when there is nothing to score.
  EXPECT_EQ(write_page_score_report(report),
            "{\"findings\":[],\"pagesScored\":0,\"linesScored\":0,\"classesChecked\":[\"over_loose\",\"loose\","
            "\"tight\",\"ladder\",\"runt\",\"river\",\"rag_stack\",\"verse_overflow\",\"spread\"]}");
  PageScoreCollector one;
  // Without gaps the line has no measure, which the JSON writes as null instead of leaving the key
  // out.
  LineSample tight = justified(2, 1, -2, {});
  one.lines = {justified(2, 1, 0), justified(2, 1, 0), tight};
  // The folio is free text carried beside the page number, so page 2 can be reported as ii.
  for (auto& line : one.lines) line.folio = "ii";
  auto json = write_page_score_report(score_page_samples(one));
  EXPECT_NE(json.find("{\"class\":\"tight\",\"page\":2,\"folio\":\"ii\",\"count\":1,\"measure\":null,\"unit\":\"space\"}"),
            std::string::npos)
      << json;
}

}  // namespace
}  // namespace sorvel::domain
