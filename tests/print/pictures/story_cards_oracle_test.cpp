// Story blocks in print: every kind sets its words inside its card (pdftotext finds them), the
// card parts carry the settings their roles ask for, and the PDF stays sound (qpdf, pdftoppm).
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "src/export/print/blocks/block_labels.hpp"
#include "src/export/print/blocks/cards/card_parts.hpp"
#include "src/domain/story_blocks/story_palette.hpp"
#include "src/export/print/driver/pdf_export.hpp"
#include "tests/print/printed_blocks.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

namespace fs = std::filesystem;
using test_support::run;

// Takes the text by value and moves it into the run, so a literal or a temporary is not copied
// here. The rest of the run keeps its defaults, so a test that wants marks sets them on the
// returned run, as the excerpt's bold is set further down.
std::vector<model::TextRun> runs_of(std::string text) {
  model::TextRun run;
  run.text = std::move(text);
  return {run};
}

// Pairs a block with the strings its card must print. The strings are written as they should read
// on paper, so they include what the layout adds, such as dashes, headings and step numbers, and
// not just the block's own fields.
struct KindCase {
  model::ContentNode block;
  std::vector<std::string> words;
};

// Each block sits in a scope of its own, so the name `b` can be reused with a new type. Order
// matters to the caller: it checks that the first case's words come before the last case's, so a
// new kind belongs between the epigraph and the story document, or that check must change with it.
std::vector<KindCase> one_block_of_each_kind() {
  std::vector<KindCase> cases;
  {
    model::EpigraphBlock b;
    b.runs = runs_of("Salt remembers everything.");
    // Source and work are joined into one credit line behind an em dash, the source first.
    b.source = "Ottilie Brandt";
    b.work = "Harbour Songs";
    cases.push_back({b, {"Salt remembers everything.", "\u2014 Ottilie Brandt, Harbour Songs"}});
  }
  {
    model::FlashbackBlock b;
    b.label = "Nineteen years earlier";
    b.runs = runs_of("The lighthouse keeper counted gulls.");
    cases.push_back({b, {"Nineteen years earlier", "The lighthouse keeper counted gulls."}});
  }
  {
    model::DreamSequenceBlock b;
    b.label = "Dreaming";
    b.runs = runs_of("Feathers fell upward past the orchard.");
    cases.push_back({b, {"Dreaming", "Feathers fell upward past the orchard."}});
  }
  {
    model::ExcerptBlock b;
    b.runs = runs_of("Tides obey no parliament.");
    // The credit puts the title before the author here, the reverse of the epigraph, where the
    // person comes first.
    b.source_title = "Coastal Law";
    b.source_author = "Mirela Voss";
    cases.push_back({b, {"Tides obey no parliament.", "\u2014 Coastal Law, Mirela Voss"}});
  }
  {
    model::VerseBlock b;
    b.lines = {"Under the quay the lanterns sway,", "and every rope forgets the day."};
    b.attribution = "Anon.";
    cases.push_back({b, {"Under the quay the lanterns sway,", "and every rope forgets the day.", "\u2014 Anon."}});
  }
  {
    model::SongBlock b;
    b.title = "Ballad of the Netmender";
    b.lines = {"Mend the net and mend the heart"};
    cases.push_back({b, {"Ballad of the Netmender", "Mend the net and mend the heart"}});
  }
  {
    model::SignBlock b;
    b.text = "NO MOORING AFTER DUSK";
    cases.push_back({b, {"NO MOORING AFTER DUSK"}});
  }
  {
    model::CodeBlockNode b;
    // The newline inside the code separates two printed lines, and each is looked for on its own.
    b.code = "launch --harbour=north\nwait 40";
    b.language = "shell";
    cases.push_back({b, {"launch --harbour=north", "wait 40"}});
  }
  {
    model::StatBlockNode b;
    b.title = "Captain Ferro";
    // An entry's name and value are expected as one piece of text with a colon between them:
    // "Courage" and "17" print as "Courage: 17".
    b.entries = {{"Courage", "17"}, {"Cunning", "12"}};
    cases.push_back({b, {"Captain Ferro", "Courage: 17", "Cunning: 12"}});
  }
  {
    model::RecipeBlock b;
    b.title = "Fisherman's Stew";
    // The block holds neither headings nor numbers. "Ingredients:", "Steps:" and the "1. " before
    // the step are put in by the layout, so finding them shows that the labels were added.
    b.ingredients = {{"two mackerel"}};
    b.steps = {"Simmer until dusk."};
    cases.push_back({b, {"Fisherman's Stew", "Ingredients:", "two mackerel", "Steps:", "1. Simmer until dusk."}});
  }
  {
    model::RedactedBlock b;
    // No ranges are marked as redacted, so the whole sentence has to stay readable text.
    b.runs = runs_of("Report filed by inspector Quell");
    cases.push_back({b, {"Report filed by inspector Quell"}});
  }
  {
    model::TextConversation b;
    model::TextMessage first;
    // Sender names are expected in capitals, "Ilse" as "ILSE", while the messages keep their own
    // case.
    first.sender = "Ilse";
    first.text = "Boat leaves at nine.";
    model::TextMessage second;
    second.sender = "Tomas";
    second.text = "Save me a seat.";
    // One message from the protagonist and one from someone else, so both sides of the
    // conversation have to print.
    second.is_protagonist = true;
    b.messages = {first, second};
    cases.push_back({b, {"ILSE", "Boat leaves at nine.", "TOMAS", "Save me a seat."}});
  }
  {
    model::SocialPostBlock b;
    b.display_name = "Harbour Watch";
    b.handle = "@harbourwatch";
    b.runs = runs_of("Fog rolling in over the breakwater.");
    cases.push_back({b, {"Harbour Watch", "@harbourwatch", "Fog rolling in over the breakwater."}});
  }
  {
    model::LetterBlock b;
    b.salutation = "Dear Agnes,";
    b.runs = runs_of("The orchard bloomed without you.");
    b.sign_off = "Yours, Pieter";
    cases.push_back({b, {"Dear Agnes,", "The orchard bloomed without you.", "Yours, Pieter"}});
  }
  {
    model::WrittenNote b;
    b.runs = runs_of("Feed the cat twice.");
    cases.push_back({b, {"Feed the cat twice."}});
  }
  {
    model::DiaryEntryBlock b;
    b.date = "3 March";
    b.runs = runs_of("Rain again, and the roof still leaks.");
    cases.push_back({b, {"3 March", "Rain again, and the roof still leaks."}});
  }
  {
    model::TimelineBlock b;
    b.title = "The Siege";
    model::TimelineEntry entry;
    entry.date = "1642";
    entry.text = "Walls breached at the east gate.";
    b.entries = {entry};
    cases.push_back({b, {"The Siege", "1642", "Walls breached at the east gate."}});
  }
  {
    model::NewsArticleBlock b;
    b.headline = "Storm Sinks Ferry";
    b.byline = "By Lena Ort";
    b.runs = runs_of("All passengers were rescued.");
    cases.push_back({b, {"Storm Sinks Ferry", "By Lena Ort", "All passengers were rescued."}});
  }
  {
    model::StoryDocumentBlock b;
    b.variant = "memo";
    b.title = "Internal Memo";
    // Only the field's value is looked for; its name "To" is not among the expected words.
    b.fields = {{"To", "Harbourmaster"}};
    b.runs = runs_of("Inspect the western buoys.");
    cases.push_back({b, {"Internal Memo", "Harbourmaster", "Inspect the western buoys."}});
  }
  // Ids come from the position in the list, "kind-0", "kind-1" and so on, so they stay distinct
  // when a kind is added. The cast hands `std::visit` the variant that the node is built on, and
  // the generic lambda compiles only while each alternative has an `id`.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::visit([&](auto& b) { b.id = "kind-" + std::to_string(i); },
               static_cast<model::ContentNodeVariant&>(cases[i].block));
  }
  return cases;
}

// pdftotext's lines joined with single spaces, so that a text wrapped over lines still matches.
std::string flattened(const std::string& text) {
  // The inner replacement has to run first. It closes a line end after a hyphen without a space,
  // so "north-\nwest" becomes "north-west"; if white space were collapsed first, the result would
  // be "north- west" and the search would miss it. The hyphen itself is kept.
  return std::regex_replace(std::regex_replace(text, std::regex("-\n"), "-"), std::regex("\\s+"), " ");
}

TEST(StoryCards, EveryKindPrintsItsWordsInAValidPdf) {
  const auto cases = one_block_of_each_kind();
  std::vector<model::ContentNode> blocks;
  for (const auto& kind : cases) blocks.push_back(kind.block);
  // The PDF lives in this object's temporary folder and is removed with it, so `printed` has to
  // stay in scope until the last tool has run.
  const test_support::PrintedBlocks printed("story-cards", blocks);
  // An assertion that stops the test: without an exported file the tools below would have nothing
  // to read.
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const fs::path& pdf = printed.pdf;

  const std::string text = flattened(run("pdftotext '" + pdf.string() + "' -"));
  for (const auto& kind : cases) {
    for (const auto& word : kind.words) {
      // An expectation that lets the loop go on, so one run names each lost word with its kind.
      EXPECT_NE(text.find(word), std::string::npos)
          << model::content_node_kind(kind.block) << " lost \"" << word << "\"";
    }
  }
  // Cards follow the chapter's order: the first kind's words come before the last kind's.
  EXPECT_LT(text.find("Salt remembers"), text.find("Inspect the western buoys."));
  // Looks for qpdf's closing message in its output, so the check depends on the wording qpdf uses.
  EXPECT_NE(run("qpdf --check '" + pdf.string() + "'").find("No syntax or stream encoding errors"),
            std::string::npos);
  // "P5" is the signature that opens a binary greyscale PGM image, so two bytes are enough to show
  // that a page was rendered. The low resolution keeps the rendering of up to three pages cheap.
  EXPECT_EQ(run("pdftoppm -r 30 -f 1 -l 3 -gray '" + pdf.string() + "' | head -c 2"), "P5");
}

// Calls the layout directly, without making a PDF, so it can check settings that extracted text
// does not show: alignment, depth, bold and the code mark.
TEST(StoryCards, PartsCarryTheSettingsOfTheirRoles) {
  model::SongBlock song;
  song.lines = {"Salt remembers."};
  song.attribution = "  Brandt ";
  const auto set = story_card_layout(model::ContentNode{song}, "en");
  EXPECT_FALSE(set.framed);
  ASSERT_EQ(set.parts.size(), 2u);
  EXPECT_EQ(set.parts[1].runs.front().text, "\u2014 Brandt");
  EXPECT_EQ(set.parts[1].alignment, Alignment::right);
  model::ExcerptBlock excerpt;
  excerpt.runs = runs_of("Salt remembers.");
  excerpt.runs.front().bold = true;  // the author's marks stay on the runs
  EXPECT_TRUE(story_card_layout(model::ContentNode{excerpt}, "en").parts.at(0).runs.front().bold);

  // Blank texts give no parts; an empty block gives an empty card, which prints nothing.
  model::FlashbackBlock blank;
  // The label holds only spaces and there are no runs, so neither may leave an empty part behind.
  blank.label = "   ";
  EXPECT_TRUE(story_card_layout(model::ContentNode{blank}, "en").parts.empty());

  // Code keeps its lines in the monospaced face, leading spaces as indent steps.
  model::CodeBlockNode code;
  // Three lines give three parts. The four spaces before "sail();" leave the text and come back as
  // depth 2, that is, two spaces to a step.
  code.code = "if (tide) {\n    sail();\n}";
  const auto listing = story_card_layout(model::ContentNode{code}, "en");
  ASSERT_EQ(listing.parts.size(), 3u);
  EXPECT_EQ(listing.parts[1].runs.front().text, "sail();");
  EXPECT_EQ(listing.parts[1].depth, 2u);
  // The `code` mark is optional, so `value_or(false)` makes a part with no mark fail just like one
  // marked false.
  for (const auto& part : listing.parts) EXPECT_TRUE(part.runs.front().code.value_or(false));

  // A recipe's headings in the book's language.
  model::RecipeBlock recipe;
  recipe.ingredients.emplace_back();
  recipe.ingredients.back().text = "salt";
  recipe.steps = {"stir"};
  // The region has to be ignored to find the German labels. The four parts are heading,
  // ingredient, heading, step, which is why the headings are at 0 and 2.
  const auto german = story_card_layout(model::ContentNode{recipe}, "de-AT");
  ASSERT_EQ(german.parts.size(), 4u);
  EXPECT_EQ(german.parts[0].runs.front().text, "Zutaten:");
  EXPECT_EQ(german.parts[2].runs.front().text, "Zubereitung:");
  // Its steps are numbered in the digits the style gives the folios.
  EXPECT_EQ(german.parts[3].runs.front().text, "1. stir");
  model::StyleProfile bengali;
  bengali.page_furniture = model::PageFurnitureStyle{};
  // The language passed below stays "en", so the Bengali digit one can only come from the style.
  // The calls without a style expect the ordinary "1.".
  bengali.page_furniture->page_number_numeral_system = "bengali";
  EXPECT_EQ(story_card_layout(model::ContentNode{recipe}, "en", &bengali).parts.at(3).runs.front().text,
            "\u09E7. stir");
}

// In the expected palettes the first value is the ink, the third the accent and the fourth the
// typeface. The cases build up from the default look through a collection and a per-kind setting
// to the block's own presentation.
TEST(StoryCards, PalettesLayerTheCollectionTheKindsLookAndTheBlocksOwn) {
  using Palette = model::StoryBlockPalette;
  const Palette editorial{"#25221e", "#ffffff", "#8a4f36", "serif"};
  const Palette archive{"#332d25", "#f6f0e3", "#85583e", "serif"};
  model::SocialPostBlock story_post;
  story_post.variant = "story";
  model::StoryBlocksStyle archive_style;
  archive_style.collection = "archive";
  model::StoryBlocksStyle red_social;
  red_social.by_kind.emplace();
  (*red_social.by_kind)["social"].accent = "#FF0000";
  // Copied from `red_social` before its accent is shortened, so the two styles differ in that
  // value alone.
  model::StoryBlocksStyle bad_social = red_social;
  (*bad_social.by_kind)["social"].accent = "#ff000";
  model::StoryDocumentBlock memo;
  memo.variant = "memo";
  model::StoryBlocksStyle memo_style;
  memo_style.by_kind.emplace();
  (*memo_style.by_kind)["memo"].typeface = "mono";
  model::LetterBlock own;
  own.presentation.emplace();
  own.presentation->collection = "archive";
  own.presentation->ink = "#010203";
  // The expected result for this block still says "serif": its own ink is taken, the archive
  // collection supplies the other colours, and "cursive" does not replace the typeface.
  own.presentation->typeface = "cursive";

  struct Case {
    const char* name;
    model::ContentNode block;
    std::optional<model::StoryBlocksStyle> style;
    Palette expected;
  };
  // The memo case sets only the typeface, so its colours must remain the default ones. The
  // rejected accent must fall back to the kind's own "#d9d9d3", not to the default collection's
  // accent. The valid accent comes back with its capitals unchanged.
  const std::vector<Case> cases = {
      {"letter, no settings", model::LetterBlock{}, std::nullopt, editorial},
      {"story post", story_post, std::nullopt, {"#f7f4eb", "#172638", "#f7f4eb", "serif"}},
      {"collection replaces the post's colours", story_post, archive_style, archive},
      {"per-kind accent", model::SocialPostBlock{}, red_social, {"#20272b", "#ffffff", "#FF0000", "serif"}},
      {"a five-digit accent is ignored", model::SocialPostBlock{}, bad_social, {"#20272b", "#ffffff", "#d9d9d3", "serif"}},
      {"a document by its variant", memo, memo_style, {"#25221e", "#ffffff", "#8a4f36", "mono"}},
      {"the block's own look", own, std::nullopt, {"#010203", "#f6f0e3", "#85583e", "serif"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(domain::story_block_palette(c.block, c.style), c.expected) << c.name;
  }
  // A kind without a per-kind key still has a palette: the style's collection.
  EXPECT_EQ(domain::story_block_palette(model::EpigraphBlock{}, archive_style), archive);
  EXPECT_EQ(domain::story_block_palette(model::EpigraphBlock{}, std::nullopt), model::collection_palette("editorial"));
  // Having a palette and being a styled kind are separate questions: the epigraph got a palette
  // just above, yet it is not a styled kind.
  EXPECT_FALSE(domain::is_styled_story_kind(model::EpigraphBlock{}));
  EXPECT_TRUE(domain::is_styled_story_kind(model::SocialPostBlock{}));
}

TEST(StoryCards, BlockLabelsFollowTheBooksLanguageWithEnglishBehind) {
  struct Case {
    const char* language;
    const char* key;
    const char* expected;
  };
  // Tags are matched whatever their case, surrounding white space, region or separator: "
  // De-AT\t" finds German and " nb_NO" finds Norwegian. Turkish and the empty tag fall back to
  // English here. The last case shows that a key can yield an empty string, so callers must cope
  // with no label.
  const Case cases[] = {
      {"pt-BR", "recipe.steps.print", "Prepara\u00e7\u00e3o:"},
      {"FR", "recipe.ingredients.print", "Ingr\u00e9dients :"},
      {"  De-AT\t", "recipe.steps.print", "Zubereitung:"},
      {" nb_NO", "letter.to", "Til: {}"},
      {"ja", "recipe.steps.print", "\u4f5c\u308a\u65b9\uff1a"},
      {"en", "recipe.steps", "Steps"},
      {"tr", "recipe.ingredients.print", "Ingredients:"},
      {"", "recipe.steps.print", "Steps:"},
      {"de", "recipe.servings", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(block_label(c.language, c.key), c.expected) << c.language << " " << c.key;
  // The value takes the place of "{}" in the label. A label without that mark comes back unchanged
  // and the value is dropped, as the next check shows.
  EXPECT_EQ(block_label_with_value("cs", "letter.to", "Marguerite"), "Komu: Marguerite");
  EXPECT_EQ(block_label_with_value("en", "recipe.steps", "x"), "Steps");
}

}  // namespace
}  // namespace sorvel::print
