// Story blocks in the EPUB: which are drawn styled, the styled section with its inline look, the
// conversation bubbles and the written note's quotation.
#include <gtest/gtest.h>

#include "src/domain/story_blocks/story_palette.hpp"
#include "src/export/epub/story_blocks/conversation_bubbles.hpp"
#include "src/export/epub/node_markup.hpp"
#include "src/export/epub/story_blocks/styled_blocks.hpp"
#include "src/export/epub/text/style_attributes.hpp"

namespace sorvel::exporting {
namespace {

model::TextRun run(std::string text) {
  model::TextRun r;
  r.text = std::move(text);
  return r;
}

model::TextMessage message(std::string sender, std::string text, bool protagonist) {
  model::TextMessage m;
  m.sender = std::move(sender);
  m.text = std::move(text);
  m.is_protagonist = protagonist;
  return m;
}

model::StoryFigure figure(std::string slot, std::string asset) {
  model::StoryFigure f;
  f.id = std::move(slot);
  f.asset_id = std::move(asset);
  return f;
}

// The text between `from` and the next `until`, or empty.
std::string between(const std::string& text, const std::string& from, const std::string& until) {
  const auto start = text.find(from);
  if (start == std::string::npos) return "";
  const auto end = text.find(until, start + from.size());
  return text.substr(start + from.size(), end == std::string::npos ? std::string::npos : end - start - from.size());
}

class StyledStoryBlocks : public ::testing::Test {
 protected:
  void SetUp() override {
    book.metadata.language = "en";
    model::ImageAsset photo;
    photo.id = "photo";
    photo.filename = "street.png";
    photo.alt_text = "A street";
    model::ImageAsset blank = photo;
    blank.id = "blank";
    blank.filename = "blank.png";
    blank.alt_text = "  ";
    book.assets = {photo, blank};
    context.book = &book;
    context.style = &style;
  }
  std::string markup(const model::ContentNode& node) { return content_node_xhtml(node, context, false); }
  // The inline style of the block's section.
  std::string section_style(const model::ContentNode& node) { return between(markup(node), "\" style=\"", "\">"); }

  model::Book book;
  model::StyleProfile style;
  MarkupContext context;
};

TEST_F(StyledStoryBlocks, TheStyleAndTheBlockDecideWhichBlocksAreStyled) {
  model::LetterBlock letter;
  letter.runs = {run("Dear Ann")};
  EXPECT_FALSE(domain::block_uses_styled_presentation(letter, std::nullopt));
  EXPECT_TRUE(domain::block_uses_styled_presentation(model::StoryDocumentBlock{}, std::nullopt));
  model::StoryBlocksStyle blocks;
  for (const char* collection : {"Archive", " archive"}) {
    blocks.collection = collection;
    EXPECT_FALSE(domain::block_uses_styled_presentation(letter, blocks)) << collection;
  }
  blocks.collection = "archive";
  EXPECT_TRUE(domain::block_uses_styled_presentation(letter, blocks));
  EXPECT_FALSE(domain::block_uses_styled_presentation(model::EpigraphBlock{}, blocks)) << "not a styled kind";
  blocks.collection.reset();
  model::StoryBlockPresentation look;
  look.ink = "#abc";
  blocks.by_kind = std::map<std::string, model::StoryBlockPresentation>{{"letter", look}};
  EXPECT_FALSE(domain::block_uses_styled_presentation(letter, blocks)) << "a short colour has no effect";
  (*blocks.by_kind)["letter"].ink = "#AbCdEf";
  EXPECT_TRUE(domain::block_uses_styled_presentation(letter, blocks));
  letter.cc = "";  // set, even empty, asks for the styled letter
  EXPECT_TRUE(domain::block_uses_styled_presentation(letter, std::nullopt));

  // In the EPUB: the style's collection turns a plain letter into a styled section.
  letter.cc.reset();
  EXPECT_EQ(markup(letter).find("<section"), std::string::npos);
  style.story_blocks = model::StoryBlocksStyle{};
  style.story_blocks->collection = "archive";
  EXPECT_TRUE(markup(letter).starts_with("<section class=\"story-document story-document--letter\" style=\"margin:1.2em 0;"
                                         "padding:1.15em;border:1px solid #85583e;border-top:3px solid #85583e;"
                                         "color:#332d25;background-color:#f6f0e3;font-family:serif;"))
      << markup(letter);
}

TEST_F(StyledStoryBlocks, SectionsTakeTheLookOfTheirKindAndSetting) {
  const std::string frame =
      "margin:1.2em 0;padding:1.15em;border:1px solid #8a4f36;border-top:3px solid #8a4f36;color:#25221e;"
      "background-color:#ffffff;font-family:serif;text-align:left;overflow-wrap:anywhere;word-wrap:break-word;";
  auto document = [](std::string variant, std::optional<std::string> artifact = std::nullopt) {
    model::StoryDocumentBlock d;
    d.variant = std::move(variant);
    d.artifact_type = std::move(artifact);
    d.runs = {run("Filed.")};
    return d;
  };
  auto diary = [](std::string paper) {
    model::DiaryEntryBlock d;
    d.paper_style = std::move(paper);
    d.runs = {run("Rain.")};
    return d;
  };
  auto post = [](std::string variant) {
    model::SocialPostBlock p;
    p.variant = std::move(variant);
    p.avatar_asset_id = "photo";
    p.runs = {run("Hello")};
    return p;
  };
  struct Case {
    model::ContentNode block;
    std::string kind;
    std::string look;
  };
  const Case cases[] = {
      {document("transcript"), "transcript", "border:0;border-top:2px solid #8a4f36;padding:1.2em 0;"},
      {document("Transcript"), "Transcript", ""},
      {document("a<b"), "a&lt;b", ""},
      {document("artifact", "receipt"), "artifact",
       "border-left:5px solid #8a4f36;border-bottom:1px dashed #8a4f36;max-width:24em;margin:1.2em auto;"
       "font-family:monospace;border-left:0;border-top:1px dashed;border-bottom:1px dashed;"},
      {diary("grid"), "diary",
       "border:0;border-left:3px solid #8a4f36;background-image:linear-gradient(rgba(120,120,120,.09) 1px,"
       "transparent 1px),linear-gradient(90deg,rgba(120,120,120,.09) 1px,transparent 1px);background-size:1.5em 1.5em;"},
      {diary("lined"), "diary",
       "border:0;border-left:3px solid #8a4f36;background-image:repeating-linear-gradient(transparent 0,"
       "transparent 1.48em,rgba(120,120,120,.15) 1.5em);"},
  };
  for (const Case& c : cases) {
    const std::string xhtml = markup(c.block);
    EXPECT_TRUE(xhtml.starts_with("<section class=\"story-document story-document--" + c.kind + "\" style=\"" +
                                  frame + c.look + "\">"))
        << xhtml;
    EXPECT_TRUE(xhtml.ends_with("</section>"));
  }
  // A quote post is a narrow card with larger words; a story post changes only the card. Posts
  // start from their own palettes.
  const std::string quote = markup(post("quote"));
  EXPECT_TRUE(section_style(post("quote")).ends_with("border-radius:.6em;max-width:30em;margin:1.2em auto;"
                                                     "max-width:28em;padding:1.5em;"))
      << quote;
  EXPECT_NE(quote.find("text-indent:0;font-size:1.35em;line-height:1.35;\">Hello</p>"), std::string::npos) << quote;
  const std::string story = markup(post("story"));
  EXPECT_TRUE(section_style(post("story")).ends_with("max-width:22em;border-top:4px solid;")) << story;
  EXPECT_NE(story.find("<p class=\"story-body\" style=\"margin:.55em 0;orphans:2;widows:2;text-indent:0;\">Hello</p>"),
            std::string::npos)
      << story;
}

TEST_F(StyledStoryBlocks, PartsBecomeHeadingsParagraphsFiguresRulesAndLines) {
  model::StoryDocumentBlock d;
  d.variant = "dossier";
  d.title = "Case <7>";
  d.runs = {run("Seen at dawn.")};
  d.answer_lines = 2;
  auto captioned = figure("f1", "photo");
  captioned.caption = "   ";
  captioned.date = " 1921 ";
  captioned.annotation = "Rue Neuve";
  auto own_alt = figure("__avatar:photo", "photo");
  own_alt.alt_text = "  Ann  ";
  auto missing = figure("f3", "nowhere");
  auto missing_with_alt = figure("f4", "nowhere");
  missing_with_alt.alt_text = "Lost map";
  d.figures = {captioned, own_alt, figure("__signature:photo", "photo"), missing, missing_with_alt,
               figure("f5", "blank")};
  const std::string xhtml = markup(d);

  EXPECT_NE(xhtml.find("<h3 class=\"story-title\" style=\"margin:.55em 0;orphans:2;widows:2;text-indent:0;"
                       "font-size:1.45em;font-weight:bold;line-height:1.15;\">Case &lt;7&gt;</h3>"),
            std::string::npos)
      << xhtml;
  const std::string img = "<img src=\"images/street.png\" alt=\"";
  const std::string figure_open = "<figure style=\"margin:1em 0;page-break-inside:avoid;break-inside:avoid;\">";
  EXPECT_NE(xhtml.find(figure_open + img +
                       "A street\" style=\"display:block;width:100%;max-width:100%;height:auto;margin:0 auto;\"/>"
                       "<figcaption style=\"font-size:.82em;line-height:1.4;margin-top:.5em;color:inherit;\">"
                       "1921 \u00b7 Rue Neuve</figcaption></figure>"),
            std::string::npos)
      << xhtml;
  EXPECT_NE(xhtml.find(img + "  Ann  \" style=\"display:block;width:3em;"), std::string::npos) << "own alt, as written";
  EXPECT_NE(xhtml.find("<img src=\"images/blank.png\" alt=\"  \" style="), std::string::npos) << "blank asset alt kept";
  EXPECT_NE(xhtml.find(img + "A street\" style=\"display:block;width:10em;"), std::string::npos);
  // A picture the package lacks: its alt text in italics, or nothing at all.
  EXPECT_NE(xhtml.find("</figure><p style=\"font-style:italic\">Lost map</p>"), std::string::npos) << xhtml;
  const std::string line = "<div aria-hidden=\"true\" style=\"height:1.8em;border-bottom:1px solid #8a4f36;\"></div>";
  EXPECT_TRUE(xhtml.ends_with(line + line + "</section>")) << xhtml;

  d.answer_lines = 0;
  d.figures.clear();
  EXPECT_EQ(markup(d).find("aria-hidden"), std::string::npos);
}

// Captions and a figure's own alt text lose Unicode white space at their ends: no-break and
// ideographic spaces as much as blanks.
TEST_F(StyledStoryBlocks, CaptionsAndOwnAltTextsAreTrimmedOfUnicodeWhiteSpace) {
  model::StoryDocumentBlock d;
  d.variant = "gallery";
  auto captioned = figure("f1", "photo");
  captioned.caption = "\u00a0\u3000";
  captioned.date = "\u2003" "1921\u00a0";
  captioned.annotation = "\u202fRue Neuve";
  d.figures = {captioned};
  const std::string xhtml = markup(d);
  EXPECT_NE(xhtml.find("color:inherit;\">1921 \u00b7 Rue Neuve</figcaption>"), std::string::npos) << xhtml;

  const model::ImageAsset& photo = book.assets[0];
  const model::ImageAsset& blank = book.assets[1];
  EXPECT_EQ(image_alt_text(std::string("\u00a0Ann\u3000"), photo), "Ann");
  EXPECT_EQ(image_alt_text(std::string("\u00a0"), photo), "");
  EXPECT_EQ(image_alt_text(std::nullopt, photo), "A street");
  model::ImageAsset no_break = blank;
  no_break.alt_text = "\u00a0\u2009";
  EXPECT_EQ(image_alt_text(std::nullopt, no_break), std::nullopt);
}

// A picture of the book that the package leaves out (its file is gone, say) is no picture here:
// no figure points at a file the package lacks.
TEST_F(StyledStoryBlocks, FiguresShowOnlyThePicturesThePackageCarries) {
  const std::vector<model::ImageAsset> packed = {book.assets[1]};
  context.images = &packed;
  model::StoryDocumentBlock d;
  d.variant = "gallery";
  auto with_alt = figure("f2", "photo");
  with_alt.alt_text = "Ann";
  d.figures = {figure("f1", "photo"), with_alt, figure("f3", "blank")};
  const std::string xhtml = markup(d);
  EXPECT_EQ(xhtml.find("street.png"), std::string::npos) << xhtml;
  EXPECT_NE(xhtml.find("<p style=\"font-style:italic\">Ann</p><figure "), std::string::npos) << xhtml;
  EXPECT_NE(xhtml.find("<img src=\"images/blank.png\""), std::string::npos) << xhtml;
}

TEST(ConversationBubbles, ColoursFallBackToTheSidesOwn) {
  EXPECT_EQ(conversation_bubble_style("#ABC", true), conversation_bubble_style("#aabbcc", true));
  EXPECT_EQ(conversation_bubble_style("#aabbcc", false), (BubbleColour{0xaa, 0xbb, 0xcc}));
  for (const std::optional<std::string>& bad : {std::optional<std::string>("#abcd"), std::optional<std::string>("aabbcc"),
                                               std::optional<std::string>("#aabbgg"), std::optional<std::string>()}) {
    EXPECT_EQ(colour_text(conversation_bubble_style(bad, true)), "#a63a2b") << bad.value_or("(none)");
    EXPECT_EQ(colour_text(conversation_bubble_style(bad, false)), "#e8e2d6") << bad.value_or("(none)");
  }
  struct Case {
    BubbleShape shape;
    std::optional<std::string> fill;
    std::string colour;
    BubbleLook::Kind kind;
    std::string border, text;
  };
  const Case cases[] = {
      {BubbleShape::plain, std::nullopt, "#a63a2b", BubbleLook::Kind::filled, "#a63a2b", "#f3ecdd"},
      {BubbleShape::squared, std::nullopt, "#e8e2d6", BubbleLook::Kind::filled, "#e8e2d6", "#211a12"},
      {BubbleShape::plain, std::nullopt, "#ffffff", BubbleLook::Kind::filled, "#ffffff", "#211a12"},
      {BubbleShape::plain, std::nullopt, "#000000", BubbleLook::Kind::filled, "#000000", "#f3ecdd"},
      {BubbleShape::outline, std::nullopt, "#ffffff", BubbleLook::Kind::transparent, "#b8b8b8", ""},
      {BubbleShape::plain, "clear", "#ffffff", BubbleLook::Kind::transparent, "#b8b8b8", ""},
      {BubbleShape::minimal, "clear", "#ffffff", BubbleLook::Kind::none, "", ""},
  };
  for (const Case& c : cases) {
    const BubbleLook look = bubble_look(c.shape, c.fill, conversation_bubble_style(c.colour, false));
    EXPECT_EQ(look.kind, c.kind) << c.colour;
    EXPECT_EQ(look.border, c.border) << c.colour;
    EXPECT_EQ(look.text, c.text) << c.colour;
  }
}

TEST_F(StyledStoryBlocks, ConversationsAreRowsOfBubbles) {
  model::TextConversation chat;
  chat.messages = {message("Ann", "Where?", false), message("", "Here & now", true)};
  EXPECT_EQ(markup(chat),
            "<div class=\"text-conversation\">"
            "<div class=\"bubble-row bubble-row--left\"><span class=\"bubble-sender bubble-sender--left\">Ann</span>"
            "<div class=\"bubble bubble--left\" style=\"background-color:#e8e2d6;border-color:#e8e2d6;color:#211a12\">"
            "<span class=\"bubble-text\">Where?</span></div></div>"
            "<div class=\"bubble-row bubble-row--right\"><span class=\"bubble-sender bubble-sender--right\"></span>"
            "<div class=\"bubble bubble--right\" style=\"background-color:#a63a2b;border-color:#a63a2b;color:#f3ecdd\">"
            "<span class=\"bubble-text\">Here &amp; now</span></div></div></div>");
  chat.style = "minimal";
  chat.bubble_fill = "clear";
  const std::string minimal = markup(chat);
  EXPECT_TRUE(minimal.starts_with("<div class=\"text-conversation text-conversation--minimal\">")) << minimal;
  EXPECT_EQ(minimal.find("style="), std::string::npos);
  chat.style.reset();
  chat.edge = "none";
  const std::string bare = markup(chat);
  EXPECT_TRUE(bare.starts_with("<div class=\"text-conversation text-conversation--bare text-conversation--clear\">"));
  EXPECT_NE(bare.find("<div class=\"bubble bubble--left\" style=\"border-color:#a7a39a\">"), std::string::npos) << bare;
  chat.messages.clear();
  EXPECT_EQ(markup(chat), "<div class=\"text-conversation text-conversation--bare text-conversation--clear\"></div>");

  // Styled (a message with a time): the bubbles are drawn inline, squared corners on the others' side.
  chat = {};
  chat.style = "squared";
  chat.messages = {message("Ann", "Where?", false)};
  chat.messages[0].timestamp = "09:12";
  const std::string styled = markup(chat);
  EXPECT_NE(styled.find("<p class=\"story-message\" style=\"margin:.55em 0;orphans:2;widows:2;text-indent:0;"
                        "border:1px solid;padding:.65em;border-radius:.5em;margin-right:12%;border-radius:0em;"
                        "background-color:#e8e2d6;border-color:#e8e2d6;color:#211a12;\">Where?</p>"),
            std::string::npos)
      << styled;
  // Every shape's corner radius, written in its shortest form.
  for (const auto& [style, radius] : {std::pair<std::string, std::string>{"bubbly", "0.5"},
                                      {"outline", "0.0625"}, {"minimal", "0"}}) {
    chat.style = style;
    const std::string shaped = markup(chat);
    EXPECT_NE(shaped.find("margin-right:12%;border-radius:" + radius + "em;"), std::string::npos) << shaped;
  }
}

TEST_F(StyledStoryBlocks, WrittenNotesAreQuotations) {
  model::WrittenNote note;
  note.note_style = "post<it";
  note.author = "Ann";
  note.runs = {run("Back soon")};
  EXPECT_EQ(markup(note), "<blockquote class=\"written-note written-note--post&lt;it\"><cite class=\"note-author\">Ann"
                          "</cite><p>Back soon</p></blockquote>");
  note.date = "Monday";  // a dated note is drawn styled
  EXPECT_TRUE(markup(note).starts_with("<section class=\"story-document story-document--note\""));
}

// The spacing writer keeps two decimals of whatever it is given; the block writer hands it
// quarter ems (below a quarter dropped, above 12 capped).
TEST(BlockSpacing, TwoDecimalsForTheFragmentQuartersForTheBlocks) {
  const struct {
    std::optional<double> before, after;
    const char* css;
  } cases[] = {
      {std::nullopt, 0.25, "padding-bottom:0.25em;"},
      {1.5, 2.0, "padding-top:1.5em;padding-bottom:2em;"},
      {0.333, std::nullopt, "padding-top:0.33em;"},
      {0.1, 20.0, "padding-top:0.1em;padding-bottom:20em;"},
      {std::nullopt, std::nullopt, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(block_spacing_css(c.before, c.after), c.css) << c.css;
  EXPECT_EQ(spacing_css(0.333f, 20.0f), "padding-top:0.25em;padding-bottom:12em;");
  EXPECT_EQ(spacing_css(0.1f, std::nullopt), "");
}

}  // namespace
}  // namespace sorvel::exporting
