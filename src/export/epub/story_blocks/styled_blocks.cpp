/*
 * Renders a story block as one section whose look is written inline. story_document_xhtml gets a
 * palette for the block, picks the frame for its kind, then walks the block's parts in order and
 * appends text, figures, dividing lines or blank answer lines. The inline declarations are joined
 * from the general to the particular, and as the last one for a property wins, that order decides
 * the look. The markup context supplies the pictures and goes along to the renderer of the text
 * runs. The class-based written note and the choice of an image's alt text stand apart from this
 * path.
 */
#include "src/export/epub/story_blocks/styled_blocks.hpp"

#include <algorithm>
#include <charconv>
#include <variant>

#include "model/story/story_text.hpp"
#include "model/story/utf.hpp"
#include "src/domain/story_blocks/story_palette.hpp"
#include "src/export/common/sections/sections.hpp"
#include "src/export/epub/asset_names.hpp"
#include "src/export/epub/story_blocks/conversation_bubbles.hpp"
#include "src/export/epub/xhtml_text.hpp"

namespace sorvel::exporting {
namespace {

// An unset value matches no text, so a block without the setting keeps the look of its kind.
bool is(const std::optional<std::string>& value, std::string_view text) { return value && *value == text; }

// The strings are joined after the section's common declarations, base before extra, so base can
// undo the common frame and extra can undo base. There is no separator between them, so each one
// that is not empty must end with a semicolon.
struct Look {
  std::string kind;  // the class's modifier
  std::string base;  // declarations of the kind
  std::string extra; // declarations of the block's own setting
};

// border:0 comes first because it clears the frame and the thicker top edge that the section sets;
// after border-left it would clear the accent too.
std::string left_accent(const model::StoryBlockPalette& p) { return "border:0;border-left:3px solid " + p.accent + ";"; }
std::string double_rule(const model::StoryBlockPalette& p) {
  return "border:0;border-top:3px double " + p.ink + ";border-bottom:1px solid " + p.ink + ";padding:1.2em 0;";
}
constexpr std::string_view kLanes = "border:0;padding:.7em 0;";
constexpr std::string_view kSocial = "border-radius:.6em;max-width:30em;margin:1.2em auto;";
// The pattern repeats every 1.5em: clear up to 1.48em, then a thin grey line. It is an image laid
// over the background colour, so the palette's paper still shows.
constexpr std::string_view kLinedPaper =
    "background-image:repeating-linear-gradient(transparent 0,transparent 1.48em,rgba(120,120,120,.15) 1.5em);";

// Uses the same helpers as the dedicated notes, diaries, news, posts, timelines and conversations,
// so a document of such a variant gets the same base frame. An unknown variant adds nothing and
// keeps the section's common frame.
std::string document_variant_look(const std::string& variant, const model::StoryBlockPalette& p) {
  if (variant == "transcript") return "border:0;border-top:2px solid " + p.accent + ";padding:1.2em 0;";
  if (variant == "gallery") return "border:0;padding:.5em 0;";
  if (variant == "callout" || variant == "note" || variant == "diary") return left_accent(p);
  if (variant == "news") return double_rule(p);
  if (variant == "social") return std::string(kSocial);
  if (variant == "timeline" || variant == "conversation") return std::string(kLanes);
  if (variant == "artifact") return "border-left:5px solid " + p.accent + ";border-bottom:1px dashed " + p.accent + ";";
  return "";
}

// Chooses by the type the node holds, then by the block's own setting. The settings tested within
// a branch exclude one another, so at most one fills extra.
Look block_look(const model::ContentNode& block, const model::StoryBlockPalette& p) {
  return std::visit(
      [&](const auto& b) -> Look {
        using T = std::decay_t<decltype(b)>;
        if constexpr (std::is_same_v<T, model::TextConversation>) {
          return {"conversation", std::string(kLanes), ""};
        } else if constexpr (std::is_same_v<T, model::WrittenNote>) {
          std::string extra;
          if (b.note_style == "torn") extra = "border-top:1px dashed;border-bottom:1px dashed;";
          if (b.note_style == "lined") extra = std::string(kLinedPaper);
          // This border:0 also removes the left accent that the base draws, leaving only the
          // bottom edge. That edge names no colour, so it takes the text colour, which is the
          // palette's ink.
          if (b.note_style == "postit") extra = "border:0;border-bottom:3px solid;max-width:27em;margin:1.2em auto;";
          return {"note", left_accent(p), extra};
        } else if constexpr (std::is_same_v<T, model::SocialPostBlock>) {
          std::string extra;
          if (is(b.variant, "postcard")) extra = "border:4px double;border-radius:0;";
          if (is(b.variant, "story")) extra = "max-width:22em;border-top:4px solid;";
          if (is(b.variant, "quote")) extra = "max-width:28em;padding:1.5em;";
          return {"social", std::string(kSocial), extra};
        } else if constexpr (std::is_same_v<T, model::LetterBlock>) {
          return {"letter", "", ""};
        } else if constexpr (std::is_same_v<T, model::DiaryEntryBlock>) {
          std::string extra;
          if (is(b.paper_style, "lined")) extra = std::string(kLinedPaper);
          if (is(b.paper_style, "grid"))
            extra = "background-image:linear-gradient(rgba(120,120,120,.09) 1px,transparent 1px),"
                    "linear-gradient(90deg,rgba(120,120,120,.09) 1px,transparent 1px);background-size:1.5em 1.5em;";
          return {"diary", left_accent(p), extra};
        } else if constexpr (std::is_same_v<T, model::TimelineBlock>) {
          return {"timeline", std::string(kLanes), ""};
        } else if constexpr (std::is_same_v<T, model::NewsArticleBlock>) {
          std::string extra;
          if (is(b.edition_style, "tabloid")) extra = "border-top:6px solid;font-family:sans-serif;";
          if (is(b.edition_style, "archive")) extra = "border:1px solid;padding:1.2em;font-family:serif;";
          return {"news", double_rule(p), extra};
        } else if constexpr (std::is_same_v<T, model::StoryDocumentBlock>) {
          std::string extra;
          // The artifact type counts for this variant only; on any other it is ignored even when
          // set.
          if (b.variant == "artifact") {
            if (is(b.artifact_type, "ticket")) extra = "border-top:1px dashed;border-bottom:1px dashed;border-radius:.6em;";
            if (is(b.artifact_type, "invitation")) extra = "border:4px double;text-align:center;padding:1.6em;";
            if (is(b.artifact_type, "receipt"))
              extra = "max-width:24em;margin:1.2em auto;font-family:monospace;border-left:0;border-top:1px dashed;"
                      "border-bottom:1px dashed;";
          }
          // The variant goes out as the kind even when no look is known for it, so the section has
          // to escape it for the class attribute.
          return {b.variant, document_variant_look(b.variant, p), extra};
        } else {
          // Takes each type without a branch above, so a node type added later compiles and gets
          // the plain frame until it has a branch of its own.
          return {"document", "", ""};
        }
      },
      static_cast<const model::ContentNodeVariant&>(block));
}

// A role that is not listed, such as "body", gets no declarations. The borders name no colour and
// so follow the text colour unless something appended later sets one, as the conversation bubbles
// do.
std::string_view role_declarations(std::string_view role) {
  if (role == "masthead") return "font-size:1.9em;font-weight:bold;text-align:center;letter-spacing:.03em;";
  if (role == "title") return "font-size:1.45em;font-weight:bold;line-height:1.15;";
  if (role == "subtitle") return "font-size:1.08em;font-style:italic;";
  if (role == "label" || role == "sender" || role == "comment-author") return "font-size:.85em;font-weight:bold;";
  if (role == "sender-right") return "font-size:.85em;font-weight:bold;text-align:right;";
  if (role == "meta") return "font-size:.78em;line-height:1.4;";
  if (role == "meta-right") return "font-size:.78em;line-height:1.4;text-align:right;";
  if (role == "date") return "font-size:.78em;line-height:1.4;text-align:center;";
  if (role == "quote") return "font-size:.9em;font-style:italic;border-left:2px solid;padding-left:.8em;";
  if (role == "quote-right")
    return "font-size:.9em;font-style:italic;border-right:2px solid;padding-right:.8em;margin-left:12%;";
  if (role == "signature" || role == "annotation") return "font-style:italic;";
  if (role == "message") return "border:1px solid;padding:.65em;border-radius:.5em;margin-right:12%;";
  if (role == "message-right") return "border:1px solid;padding:.65em;border-radius:.5em;margin-left:12%;";
  if (role == "field") return "font-size:.9em;border-bottom:1px solid;padding-bottom:.4em;";
  if (role == "prompt") return "font-weight:bold;";
  return "";
}

// The shape's corner radius in its shortest form (0.5, 0, 0.0625).
std::string radius_text(BubbleShape shape) {
  // std::to_chars writes the shortest digits that read back as the same value, with a point
  // whatever the locale, as CSS needs: 0.5 stays 0.5 and does not become 0.500000. It adds no
  // terminating zero, so the string is built from the start and end pointers.
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, bubble_corner_radius(shape)).ptr;
  return std::string(text, end);
}

// A message's bubble in a styled conversation: the shape's corners and the side's colours.
std::string bubble_declarations(const model::TextConversation& conversation, bool protagonist) {
  const BubbleShape shape = bubble_shape(conversation.style);
  const BubbleColour colour = conversation_bubble_style(
      protagonist ? conversation.protagonist_bubble_color : conversation.other_bubble_color, protagonist);
  const BubbleLook look = bubble_look(shape, conversation.bubble_fill, colour);
  std::string css = "border-radius:" + radius_text(shape) + "em;";
  switch (look.kind) {
    // Takes back the border and padding that the message role gave, which works only because the
    // caller appends the bubble after the role.
    case BubbleLook::Kind::none: return css + "border:0;padding:0;background:transparent;";
    case BubbleLook::Kind::transparent: return css + "background:transparent;border-color:" + look.border + ";";
    case BubbleLook::Kind::filled:
      return css + "background-color:" + look.background + ";border-color:" + look.border + ";color:" + look.text + ";";
  }
  // Reached only when the kind is none of the three above; the message then keeps the role's
  // border and gets just the corners.
  return css;
}

std::string text_part_xhtml(const model::StoryTextRunsPart& part, const model::ContentNode& block,
                            MarkupContext& context) {
  const bool heading = part.role == "title" || part.role == "masthead";
  const std::string element = heading ? "h3" : "p";
  // The margin shorthand has to come first, as it would wipe out the one-sided margins that the
  // role and the depth add.
  std::string css = "margin:.55em 0;orphans:2;widows:2;text-indent:0;" + std::string(role_declarations(part.role));
  // Only conversations have coloured bubbles; in other blocks a message keeps the role's thin
  // border. The right-hand role is what marks the protagonist.
  if (const auto* conversation = std::get_if<model::TextConversation>(&block))
    if (part.role == "message" || part.role == "message-right")
      css += bubble_declarations(*conversation, part.role == "message-right");
  if (const auto* post = std::get_if<model::SocialPostBlock>(&block))
    if (is(post->variant, "quote") && part.role == "body") css += "font-size:1.35em;line-height:1.35;";
  // Depth 2 adds margin-left:2em with a thin line and padding. Being last, it replaces the 12%
  // left margin of "message-right" and the 2px line of "quote".
  if (part.depth > 0)
    css += "margin-left:" + std::to_string(part.depth) + "em;border-left:1px solid;padding-left:.65em;";
  return "<" + element + " class=\"story-" + escape_xhtml(part.role) + "\" style=\"" + css + "\">" +
         concat_rendered_items(part.runs, context) + "</" + element + ">";
}

// The picture among those the package carries (the book's assets when the caller names none), so
// that no figure points at a file the package lacks.
const model::ImageAsset* packed_asset(const MarkupContext& context, const std::string& id) {
  // A list named by the caller counts even when it is empty: the book's assets are not tried as a
  // second choice.
  const std::vector<model::ImageAsset>* assets = context.images ? context.images
                                                 : context.book ? &context.book->assets
                                                                : nullptr;
  if (!assets) return nullptr;
  const auto found = std::find_if(assets->begin(), assets->end(), [&](const auto& a) { return a.id == id; });
  // The pointer leads into the list itself, so it holds only while that list is left unchanged.
  return found == assets->end() ? nullptr : &*found;
}

std::string figure_xhtml(const model::StoryFigure& figure, MarkupContext& context) {
  const model::ImageAsset* asset = packed_asset(context, figure.asset_id);
  // The alt text as the author wrote it, the figure's own before the picture's: a figure is not
  // an image block, whose caller trims its alt text first.
  if (!asset) {
    // With no picture, the alt text stands in for it as a paragraph; with no alt text either, the
    // empty string adds nothing to the section.
    if (!figure.alt_text) return "";
    return "<p style=\"font-style:italic\">" + escape_xhtml(*figure.alt_text) + "</p>";
  }
  // The prefix of the figure's id, not the picture's, sets the width, so one picture can appear
  // small as an avatar and full width elsewhere.
  const std::string width = figure.id.starts_with("__avatar")      ? "3em"
                            : figure.id.starts_with("__signature") ? "10em"
                                                                   : "100%";
  std::string out = "<figure style=\"margin:1em 0;page-break-inside:avoid;break-inside:avoid;\"><img src=\"images/" +
                    percent_encode_path(asset_file_name(asset->filename)) + "\" alt=\"" +
                    escape_xhtml(figure.alt_text ? *figure.alt_text : asset->alt_text.value_or("")) +
                    "\" style=\"display:block;width:" + width + ";max-width:100%;height:auto;margin:0 auto;\"/>";
  std::string caption;
  // Joins the pieces that are present: the caption "Harbour", no date and the annotation "torn
  // corner" give "Harbour · torn corner". The dot is added only when something already precedes
  // the piece, so a missing one leaves no stray dot. Escaping is done once, on the joined text.
  for (const auto* text : {&figure.caption, &figure.date, &figure.annotation}) {
    if (!*text) continue;
    // Unicode white space: a caption of no-break spaces is as empty as one of blanks.
    const std::string_view piece = model::utf::trim(**text);
    if (piece.empty()) continue;
    if (!caption.empty()) caption += " \u00b7 ";
    caption += piece;
  }
  if (!caption.empty())
    out += "<figcaption style=\"font-size:.82em;line-height:1.4;margin-top:.5em;color:inherit;\">" +
           escape_xhtml(caption) + "</figcaption>";
  return out + "</figure>";
}

}  // namespace

// The author's own text wins whenever it is set, even if trimming leaves it empty, and the asset
// is then not consulted. The asset's text is used only if it is not blank, and is returned
// untrimmed. No value means that neither had any, which differs from an empty alt text.
std::optional<std::string> image_alt_text(const std::optional<std::string>& own, const model::ImageAsset& asset) {
  if (own) return std::string(model::utf::trim(*own));
  if (asset.alt_text && !model::utf::is_blank(*asset.alt_text)) return std::string(*asset.alt_text);
  return std::nullopt;
}

std::string story_document_xhtml(const model::ContentNode& block, std::string_view language,
                               const model::StyleProfile* style, MarkupContext& context) {
  // Takes the place of the profile's setting when style is null, so the palette is asked for in
  // the same way in both cases.
  static const std::optional<model::StoryBlocksStyle> no_style;
  const model::StoryBlockPalette palette =
      domain::story_block_palette(block, style ? style->story_blocks : no_style);
  // Any typeface other than "sans" and "mono" falls back to serif.
  const std::string family = palette.typeface == "sans" ? "sans-serif" : palette.typeface == "mono" ? "monospace" : "serif";
  const Look look = block_look(block, palette);
  // For a torn note the common frame comes first, the base then clears it and draws the 3px left
  // accent, and the extra adds dashed lines above and below. Putting the base or the extra earlier
  // would let the common border override them.
  std::string out = "<section class=\"story-document story-document--" + escape_xhtml(look.kind) +
                    "\" style=\"margin:1.2em 0;padding:1.15em;border:1px solid " + palette.accent +
                    ";border-top:3px solid " + palette.accent + ";color:" + palette.ink +
                    ";background-color:" + palette.paper + ";font-family:" + family +
                    ";text-align:left;overflow-wrap:anywhere;word-wrap:break-word;" + look.base + look.extra + "\">";
  for (const model::StoryTextPart& part : model::story_block_text_parts(block, language)) {
    if (const auto* text = std::get_if<model::StoryTextRunsPart>(&part.value)) {
      out += text_part_xhtml(*text, block, context);
    } else if (const auto* figure = std::get_if<model::StoryFigure>(&part.value)) {
      out += figure_xhtml(*figure, context);
    } else if (std::holds_alternative<model::StoryBreakPart>(part.value)) {
      out += "<hr style=\"border:0;border-top:1px solid " + palette.accent + ";margin:1em 0;\"/>";
    } else if (const auto* lines = std::get_if<model::StoryAnswerLinesPart>(&part.value)) {
      // Each line is an empty box with a bottom edge, hidden from screen readers because it has
      // nothing to read. A count of zero writes none.
      for (std::uint32_t i = 0; i < lines->count; ++i)
        out += "<div aria-hidden=\"true\" style=\"height:1.8em;border-bottom:1px solid " + palette.accent + ";\"></div>";
    }
  }
  return out + "</section>";
}

// Carries classes in place of inline styles, so its look is left to the style sheet. The runs
// share a single paragraph, and the author line appears whenever an author is set, even an empty
// one.
std::string written_note_xhtml(const model::WrittenNote& note, MarkupContext& context) {
  std::string out = "<blockquote class=\"written-note written-note--" + escape_xhtml(note.note_style) + "\">";
  if (note.author) out += "<cite class=\"note-author\">" + escape_xhtml(*note.author) + "</cite>";
  return out + "<p>" + concat_rendered_items(note.runs, context) + "</p></blockquote>";
}

}  // namespace sorvel::exporting
