// The proofing sweep's eight rules on a table of small books.
#include "src/domain/proofing/proof_sweep.hpp"

#include <gtest/gtest.h>

#include "json/text.hpp"

namespace sorvel::domain {
namespace {

using Runs = std::vector<std::string>;

// `code_run` is the index of the one run to mark as code; the default of -1 matches no index, so
// no run is marked.
model::ContentNode paragraph(const std::string& id, const Runs& texts, int code_run = -1) {
  model::Paragraph p;
  p.id = id;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    model::TextRun run;
    run.text = texts[i];
    if (static_cast<int>(i) == code_run) run.code = true;
    p.runs.push_back(run);
  }
  return model::ContentNode{p};
}

// Puts all the paragraphs in a single chapter "c1", with ids numbered from 1: the paragraph at
// index 0 is "p1". The expected strings below use these ids.
model::Book book_of(const std::string& language, const std::vector<Runs>& paragraphs) {
  model::Book book;
  book.metadata.language = language;
  model::Chapter chapter;
  chapter.id = "c1";
  for (std::size_t i = 0; i < paragraphs.size(); ++i)
    chapter.nodes.push_back(paragraph("p" + std::to_string(i + 1), paragraphs[i]));
  book.sections.push_back(model::Section{chapter});
  return book;
}

// Makes settings with just the listed rules enabled. An empty list therefore turns every rule off,
// which differs from passing `std::nullopt`, where the sweep still reports findings.
std::optional<model::ProofSweepSettings> only(
    std::vector<std::string> rules, model::SpellingPreference preference = model::SpellingPreference::auto_) {
  model::ProofSweepSettings settings;
  settings.enabled_rules = std::move(rules);
  settings.spelling_preference = preference;
  return settings;
}

// "rule node/run@offset+length found -> replacement" per finding.
std::vector<std::string> brief(const std::vector<ProofFinding>& findings) {
  std::vector<std::string> out;
  for (const auto& f : findings) {
    // A finding without a replacement ends after the found text, so a missing arrow in an expected
    // string asserts that no fix is offered. Section id and message are left out and are tested
    // separately.
    out.push_back(f.rule_id + " " + f.node_id + "/" + std::to_string(f.run_index) + "@" +
                  std::to_string(f.char_offset) + "+" + std::to_string(f.length) + " " + f.found +
                  (f.replacement ? " -> " + *f.replacement : ""));
  }
  return out;
}

// One row of the table: a book's language and paragraphs, the settings to sweep with, and the
// findings expected in `brief` form. `name` is printed when the row fails.
struct Case {
  const char* name;
  const char* language;
  std::vector<Runs> paragraphs;
  std::optional<model::ProofSweepSettings> settings;
  std::vector<std::string> expected;
};

// Offsets are UTF-16 units that start again at 0 in each run. In `He said "go" now` the quotes
// stand at 8 and 11, and the quote opening the next run is at 0 of run 1. A scene break is judged
// on the paragraph's runs joined together: "#" and " ~-" make one finding of length 4 on run 0.
TEST(ProofSweep, TheRulesOnATableOfBooks) {
  using P = model::SpellingPreference;
  const std::vector<Case> cases = {
      {"double quotes open after a space, close after a letter, open at a run's start",
       "en",
       {{"He said \"go\" now", "\"x"}},
       only({"straight_quotes"}),
       {"straight_quotes p1/0@8+1 \" -> \u201C", "straight_quotes p1/0@11+1 \" -> \u201D",
        "straight_quotes p1/1@0+1 \" -> \u201C"}},
      {"apostrophes and single quotes",
       "en",
       {{"don't dogs' '9 x'"}},
       only({"straight_quotes"}),
       {"straight_quotes p1/0@3+1 ' -> \u2019", "straight_quotes p1/0@10+1 ' -> \u2019",
        "straight_quotes p1/0@12+1 ' -> \u2018", "straight_quotes p1/0@16+1 ' -> \u2019"}},
      {"French guillemets and the curly apostrophe",
       "fr-CA",
       {{"l'homme \"oui\""}},
       only({"straight_quotes"}),
       {"straight_quotes p1/0@1+1 ' -> \u2019", "straight_quotes p1/0@8+1 \" -> \u00AB",
        "straight_quotes p1/0@12+1 \" -> \u00BB"}},
      {"Japanese has no quote set and no spelling rule",
       "ja",
       {{"\"colour\""}},
       only({"straight_quotes", "spelling_variant"}, P::us),
       {}},
      {"english written out: spelling but no quotes",
       "english",
       {{"\"colour\""}},
       only({"straight_quotes", "spelling_variant"}, P::us),
       {"spelling_variant p1/0@1+6 colour -> color"}},
      {"spaces: three in a row is one finding; a tab does not count",
       "en",
       {{"a   b\t\tc d"}},
       only({"double_space"}),
       {"double_space p1/0@1+3     ->  "}},
      {"two periods, not one or three",
       "en",
       {{"Stop.. Go. Wait..."}},
       only({"double_period"}),
       {"double_period p1/0@4+2 .. -> ."}},
      {"one ellipsis character against two three-dot stretches",
       "en",
       {{"Wait... no\u2026 yes...."}},
       only({"ellipsis_style"}),
       {"ellipsis_style p1/0@10+1 \u2026 -> ..."}},
      {"equal ellipsis counts flag nothing", "en", {{"a... b\u2026"}}, only({"ellipsis_style"}), {}},
      {"the ellipsis character in the majority",
       "en",
       {{"a\u2026 b\u2026 c..."}},
       only({"ellipsis_style"}),
       {"ellipsis_style p1/0@7+3 ... -> \u2026"}},
      {"double hyphens, and the spaced minority dash",
       "en",
       {{"a--b a---b x\u2014y z\u2014w q \u2014 r \u2014end"}},
       only({"dash_style"}),
       {"dash_style p1/0@1+2 -- -> \u2014", "dash_style p1/0@20+3  \u2014  -> \u2014"}},
      {"an unspaced minority dash",
       "en",
       {{"a \u2014 b c \u2014 d e\u2014f"}},
       only({"dash_style"}),
       {"dash_style p1/0@13+1 \u2014 ->  \u2014 "}},
      {"repeated words",
       "en",
       {{"The the cat, the, the dog a a a a 7 7", "and\nand"}},
       only({"duplicated_word"}),
       {"duplicated_word p1/0@0+7 The the -> The", "duplicated_word p1/0@26+3 a a -> a",
        "duplicated_word p1/0@30+3 a a -> a", "duplicated_word p1/0@34+3 7 7 -> 7",
        "duplicated_word p1/1@0+7 and\nand -> and"}},
      {"the book decided American by majority",
       "en-US",
       {{"color color color Colour COLOUR"}},
       only({"spelling_variant"}),
       {"spelling_variant p1/0@18+6 Colour -> Color", "spelling_variant p1/0@25+6 COLOUR -> COLOR"}},
      {"auto with British forms only decides nothing",
       "en",
       {{"colour grey"}},
       only({"spelling_variant"}),
       {}},
      {"uk preference flags American forms",
       "",
       {{"color"}},
       only({"spelling_variant"}, P::uk),
       {"spelling_variant p1/0@0+5 color -> colour"}},
      {"an emoji before a finding adds two units",
       "en",
       {{"\U0001F600 a  b"}},
       only({"double_space"}),
       {"double_space p1/0@4+2    ->  "}},
      {"scene breaks drawn with characters",
       "en",
       {{"* * *"}, {"\u2042"}, {"\u2022 \u2022"}, {"#", " ~-"}, {"   "}},
       only({"scene_break_text"}),
       {"scene_break_text p1/0@0+5 * * *", "scene_break_text p4/0@0+4 # ~-"}},
      {"an empty rule list applies nothing", "en", {{"a  b.. The the"}}, only({}), {}},
      {"unknown rule ids are ignored", "en", {{"a  b"}}, only({"Double_Space", "nonsense"}), {}},
  };
  for (const auto& c : cases) {
    // A non-fatal check, so one failing row does not hide the results of the rows after it.
    EXPECT_EQ(brief(proof_sweep(book_of(c.language, c.paragraphs), c.settings)), c.expected) << c.name;
  }
}

TEST(ProofSweep, MessagesAndTheFindingsJson) {
  auto book = book_of("en", {{"\"Hi\"  there.. The the"}, {"* * *"}});
  // Sweeps without settings, so this also pins which rules run by default on this text.
  auto findings = proof_sweep(book, std::nullopt);
  // Two quotes, one double space, one double period and one repeated word in the first paragraph,
  // then the scene break in the second. Findings are listed rule by rule, not by offset: the
  // closing quote comes before the spaces because both quotes belong to the same rule. The check
  // is fatal because the lines below index the list.
  ASSERT_EQ(findings.size(), 6u);
  EXPECT_EQ(findings[0].message, "Straight double quote should be an opening quote (\u201C)");
  EXPECT_EQ(findings[1].message, "Straight double quote should be a closing quote (\u201D)");
  EXPECT_EQ(findings[2].message, "2 consecutive spaces should be a single space");
  EXPECT_EQ(findings[3].message, "Double period should be a single period");
  EXPECT_EQ(findings[4].message, "Duplicated word: 'The'");
  // Compared as text, so the order of the fields matters. There is no "replacement" key, because a
  // scene break finding offers none. The dash sits in an ordinary literal between the raw ones,
  // since a raw literal does not process escapes.
  EXPECT_EQ(
      json::write_compact(findings[5]),
      R"({"ruleId":"scene_break_text","sectionId":"c1","nodeId":"p2","runIndex":0,"charOffset":0,"length":5,)"
      R"("found":"* * *","message":"Paragraph is a textual scene break )"
      "\u2014"
      R"( convert it to a scene break node"})");

  // A stated preference decides the variant by itself, so one British word is enough for a
  // finding; no majority is needed.
  auto us =
      proof_sweep(book_of("en", {{"Colour"}}), only({"spelling_variant"}, model::SpellingPreference::us));
  ASSERT_EQ(us.size(), 1u);
  // The suggested form keeps the capital of the word found: 'Colour' gives 'Color'.
  EXPECT_EQ(us[0].message, "UK spelling 'Colour' \u2014 this book uses US English ('Color')");
}

// A rule found more often than a list can show lists its first thousand and counts the rest in
// one finding at the first of them, without a fix; the other rules list as before, ahead of it,
// and the scene breaks are bounded the same way.
TEST(ProofSweep, AFaultFoundMoreOftenThanAListShowsIsCountedNotListed) {
  // 1003 apostrophes and one double space in p1, then 1001 scene breaks in p2 to p1002: two rules
  // go past the thousand and one stays below it.
  std::vector<Runs> paragraphs = {{std::string(1003, '\'') + "a  b"}};
  for (int i = 0; i < 1001; ++i) paragraphs.push_back({"***"});
  auto findings =
      proof_sweep(book_of("en", paragraphs), only({"straight_quotes", "double_space", "scene_break_text"}));
  // Indices 0 to 999 are quotes, 1000 is the double space, 1001 to 2000 are scene breaks, and 2001
  // and 2002 are the two counting entries.
  ASSERT_EQ(findings.size(), 1000u + 1 + 1000 + 2);
  // The last quote that is listed: the thousandth, at offset 999, still with its fix.
  EXPECT_EQ(brief({findings[999]}), Runs{"straight_quotes p1/0@999+1 ' -> \u2019"});
  EXPECT_EQ(findings[1000].rule_id, "double_space");
  // The thousandth scene break. Index 1001 is p2, so index 2000 is p1001.
  EXPECT_EQ(findings[2000].node_id, "p1001");
  // Each counting entry stands at the first occurrence left out: offset 1000 for the quotes and
  // p1002 for the scene breaks. The quote entry has no arrow, so no replacement is attached to it.
  EXPECT_EQ(brief({findings[2001], findings[2002]}),
            (Runs{"straight_quotes p1/0@1000+1 '", "scene_break_text p1002/0@0+3 ***"}));
  EXPECT_EQ(findings[2001].message,
            "3 more findings of this kind are not listed, from this one on \u2014 correct those above and "
            "check the book again");
  // `rfind` with position 0 can only match at the start, so this tests a prefix. A count of one
  // has its own singular wording: 1001 less 1000 listed leaves 1.
  EXPECT_EQ(findings[2002].message.rfind("1 more finding of this kind is not listed: this one", 0), 0u);
  // The count is the answer's own field too; a listed finding has none.
  EXPECT_EQ(findings[2001].unlisted, 3u);
  // The field must agree with the number in the message, and is absent, not zero, on a listed
  // finding.
  EXPECT_EQ(findings[2002].unlisted, 1u);
  EXPECT_EQ(findings[999].unlisted, std::nullopt);
}

TEST(ProofSweep, CodeRunsAreSkippedButKeepTheirPlaceAndVolumesAreWalked) {
  model::Book book;
  book.metadata.language = "en";
  model::Chapter chapter;
  chapter.id = "c1";
  // Both runs contain a double space, but run 0 is marked as code, so only the one in run 1 may be
  // reported.
  chapter.nodes.push_back(paragraph("p1", {"a  b", "c  d"}, 0));
  model::Volume volume;
  volume.id = "v1";
  volume.sections.push_back(model::Section{chapter});
  model::Part part;
  part.id = "part";
  // An empty part stands before the volume, so the sweep has to carry on past a section without
  // findings to reach the chapter inside the volume.
  book.sections.push_back(model::Section{part});
  book.sections.push_back(model::Section{volume});
  // The run index is 1, not 0: the skipped code run still counts, otherwise the finding would
  // point at the wrong run.
  EXPECT_EQ(brief(proof_sweep(book, only({"double_space"}))),
            std::vector<std::string>{"double_space p1/1@1+2    ->  "});
}

}  // namespace
}  // namespace sorvel::domain
