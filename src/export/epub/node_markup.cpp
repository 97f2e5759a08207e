#include "src/export/epub/node_markup.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "model/story/render.hpp"
#include "model/story/story_text.hpp"
#include "src/domain/layout/pictures/ornament_files.hpp"
#include "src/domain/story_blocks/story_palette.hpp"
#include "src/domain/style/block_rules.hpp"
#include "src/domain/style/typography.hpp"
#include "src/export/common/sections/block_presets.hpp"
#include "src/export/common/sections/note_calls.hpp"
#include "src/export/common/sections/sections.hpp"
#include "src/export/epub/asset_names.hpp"
#include "src/export/epub/figures/figure_markup.hpp"
#include "src/export/epub/navigation/heading_anchors.hpp"
#include "src/export/epub/story_blocks/block_fragments.hpp"
#include "src/export/epub/story_blocks/conversation_bubbles.hpp"
#include "src/export/epub/story_blocks/social_post_markup.hpp"
#include "src/export/epub/story_blocks/story_block_markup.hpp"
#include "src/export/epub/story_blocks/styled_blocks.hpp"
#include "src/export/epub/style_sheet.hpp"
#include "src/export/epub/text/paragraph_markup.hpp"
#include "src/export/epub/text/run_marks.hpp"
#include "src/export/epub/text/style_attributes.hpp"
#include "src/export/epub/xhtml_text.hpp"
#include "src/export/playlist/playlist_markup.hpp"

namespace sorvel::exporting {
namespace {

// An id attribute the first time a value is asked for in this document, nothing after that.
std::string once_id(MarkupContext& context, const std::string& id) {
  if (!context.ids.insert(id).second) return "";
  return " id=\"" + id + "\"";
}

// The markup with every id attribute already given out in this document dropped, so that a
// playlist or cue placed twice still makes a valid page (links go to the first).
std::string with_ids_once(std::string markup, MarkupContext& context) {
  constexpr std::string_view opening = " id=\"";
  for (std::size_t at = markup.find(opening); at != std::string::npos; at = markup.find(opening, at)) {
    const std::size_t start = at + opening.size();
    const std::size_t end = markup.find('"', start);
    if (end == std::string::npos) break;
    if (context.ids.insert(markup.substr(start, end - start)).second) {
      at = end;
      continue;
    }
    markup.erase(at, end + 1 - at);
  }
  return markup;
}

// A link into a section's document ("section_<id>.xhtml#idx-<mark>", from the index), its index
// fragment spelled as the mark's anchor is; the file name is resolved once every document is known.
std::string section_link(std::string_view href) {
  const auto hash = href.find('#');
  if (hash == std::string_view::npos || !href.substr(hash + 1).starts_with("idx-")) return std::string(href);
  return std::string(href.substr(0, hash)) + "#idx-" + id_token(href.substr(hash + 5));
}

// A note reference keeps its run's marks inside the link's superscript. A reference to a
// book-end note points into the endnotes page, since its own document holds no such note; one
// whose note is neither in this document nor on that page stays a bare superscript, so that no
// link points nowhere.
std::string note_reference(const model::TextRun& run, MarkupContext& context) {
  // A reference without text of its own shows its note's identifier rather than an empty link.
  const std::string& shown =
      run.text.empty() ? run.footnote_ref.value_or(run.endnote_ref.value_or("")) : run.text;
  // The call is raised once: a run already set as a superscript (a citation's note call) is not
  // raised again inside it.
  model::TextRun marks = run;
  marks.superscript.reset();
  const std::string label = "<sup>" + with_run_marks(marks, escape_xhtml_lines(shown)) + "</sup>";
  std::string href;
  std::string id;
  if (run.footnote_ref) {
    const std::string anchor = id_token(*run.footnote_ref);
    if (!context.footnotes_here.count(*run.footnote_ref)) return label;
    // Nothing links back to a footnote reference, so it carries no id.
    href = "#fn-" + anchor;
  } else {
    const std::string& raw = *run.endnote_ref;
    context.endnotes_called.insert(raw);
    const std::string anchor = id_token(raw);
    if (context.endnotes_here.count(raw))
      href = "#en-" + anchor;
    else if (context.endnotes && context.endnotes->book_end.count(raw))
      href = "endnotes.xhtml#en-" + anchor;
    else
      return label;
    id = once_id(context, "enref-" + anchor);
    if (!id.empty()) context.note_refs.insert(anchor);
  }
  return "<a class=\"noteref\" epub:type=\"noteref\" href=\"" + href + "\" role=\"doc-noteref\"" + id + ">" +
         label + "</a>";
}

// The reference an endnote block leaves where it stands, unless the text has called it; its body
// is printed at the chapter's end or, for a book-end note, on the book's endnotes page.
std::string endnote_node_reference(const model::EndnoteNode& note, MarkupContext& context) {
  const std::string anchor = endnote_anchor(note, context);
  // The sentence before already calls it: a second call would read as another note.
  if (context.endnotes_called.count(note.id)) return {};
  const std::string target = (note.placement == "book_end" ? "endnotes.xhtml#en-" : "#en-") + anchor;
  const std::string id = once_id(context, "enref-" + anchor);
  if (!id.empty()) context.note_refs.insert(anchor);
  return "<sup" + id + "><a class=\"noteref\" epub:type=\"noteref\" href=\"" + target +
         "\" role=\"doc-noteref\">" + escape_xhtml(note.marker) + "</a></sup>";
}

// The run's outside or internal link around its marked text, when it has one.
std::string with_link(const model::TextRun& run, std::string text) {
  if (run.href) {
    // Only web and mail links (and the index's links into sections) become links; a link of any
    // other scheme stays plain text.
    if (is_outside_link(*run.href)) return "<a href=\"" + escape_xhtml(*run.href) + "\">" + text + "</a>";
    if (run.href->starts_with("section_"))
      return "<a href=\"" + escape_xhtml(section_link(*run.href)) + "\">" + text + "</a>";
    return text;
  }
  if (run.internal_link_target) {
    // "section#fragment"; resolved to the document that holds the section once every document is
    // known, the fragment kept.
    const std::string& target = *run.internal_link_target;
    const auto hash = target.find('#');
    const std::string fragment = hash == std::string::npos ? "" : target.substr(hash + 1);
    return "<a href=\"section_" + escape_xhtml(target.substr(0, hash)) + ".xhtml" +
           (fragment.empty() ? "" : "#" + escape_xhtml(fragment)) + "\">" + text + "</a>";
  }
  return text;
}

}  // namespace

std::string endnote_anchor(const model::EndnoteNode& note, const MarkupContext& context) {
  const auto repeated = context.repeated_endnotes.find(&note);
  return repeated == context.repeated_endnotes.end() ? id_token(note.id) : repeated->second;
}

std::string note_refs_to_xhtml(const model::TextRun& run, MarkupContext& context) {
  // A note reference is the run's only link.
  std::string text = run.footnote_ref || run.endnote_ref
                         ? note_reference(run, context)
                         : with_link(run, with_run_marks(run, escape_xhtml_lines(run.text)));
  // An index mark is the target of the back-of-book index's locators, a note reference included.
  if (run.index_ref) {
    if (const std::string id = once_id(context, "idx-" + id_token(*run.index_ref)); !id.empty())
      text = "<span" + id + ">" + text + "</span>";
  }
  return text;
}

// Space before and after a block in quarter ems: below a quarter dropped, above 12 capped.
std::string spacing_css(const std::optional<float>& before, const std::optional<float>& after) {
  auto quarters = [](const std::optional<float>& value) -> std::optional<double> {
    if (!value || !std::isfinite(*value)) return std::nullopt;
    const double q = std::round(double(*value) * 4) / 4;
    if (q < 0.25) return std::nullopt;
    return std::min(q, 12.0);
  };
  return block_spacing_css(quarters(before), quarters(after));
}

namespace {

// The width of a scene-break ornament: a fifteenth of the line, times its aspect and the style's
// scale, at most half the line.
std::string ornament_width_style(std::optional<std::pair<double, double>> size,
                                 const model::StyleProfile* style) {
  double width = 6.666667;
  if (size && size->first > 0 && size->second > 0) width *= size->first / size->second;
  if (style && style->scene_break_ornament_scale && std::isfinite(*style->scene_break_ornament_scale))
    width *= std::clamp(double(*style->scene_break_ornament_scale), 0.5, 2.0);
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", std::min(width, 50.0));
  return std::string(" style=\"width:") + text + "%;height:auto\"";
}

// The image of a scene break: its own picture, else the style's picture, else the style's
// built-in ornament (made for the package when first referred to).
std::string scene_break_image(const model::SceneBreak& scene_break, MarkupContext& context) {
  const model::Book& book = *context.book;
  const model::StyleProfile* style = context.style;
  // Looked up among the pictures the package carries, whose pixel sizes are read.
  const EpubImageList& carried = context.images ? *context.images : book.assets;
  const auto carried_asset = [&](const std::string& id) -> const model::ImageAsset* {
    const auto found =
        std::find_if(carried.begin(), carried.end(), [&](const auto& a) { return a.id == id; });
    return found == carried.end() ? nullptr : &*found;
  };
  const auto asset_image = [&](const model::ImageAsset& asset) {
    std::optional<std::pair<double, double>> size;
    if (asset.width_px && asset.height_px) size = {double(*asset.width_px), double(*asset.height_px)};
    return "<img src=\"images/" + percent_encode_path(asset_file_name(asset.filename)) +
           "\" alt=\"\" role=\"presentation\" class=\"ornament\"" + ornament_width_style(size, style) + "/>";
  };
  if (scene_break.ornament_asset_id)
    if (const model::ImageAsset* asset = carried_asset(*scene_break.ornament_asset_id))
      return asset_image(*asset);
  if (!style) return "";
  if (style->scene_break_ornament_asset_id) {
    const model::ImageAsset* asset = carried_asset(*style->scene_break_ornament_asset_id);
    return asset ? asset_image(*asset) : "";
  }
  if (!style->scene_break_ornament_id || !context.ornaments) return "";
  const std::string& id = *style->scene_break_ornament_id;
  const auto& ink = style->scene_break_ornament_color;
  const auto href = domain::epub_ornament_href(id, ink);
  if (!href) return "";
  const std::string name = domain::epub_ornament_file_name(id, ink);
  auto& files = *context.ornaments;
  if (std::none_of(files.begin(), files.end(),
                   [&](const domain::EpubPictureFile& f) { return f.name == name; })) {
    auto png = domain::ornament_png_bytes(id, ink);
    if (!png) return "";
    files.push_back({name, std::move(*png)});
  }
  std::optional<std::pair<double, double>> size;
  if (auto pixels = domain::ornament_pixel_size(id)) size = {double(pixels->width), double(pixels->height)};
  return "<img src=\"" + percent_encode_path(*href) + "\" alt=\"\" role=\"presentation\" class=\"ornament\"" +
         ornament_width_style(size, style) + "/>";
}

std::string scene_break_xhtml(const model::SceneBreak& scene_break, MarkupContext& context) {
  if (scene_break.style_variant == "page")
    return "<div class=\"page-break\" "
           "style=\"break-after:page;page-break-after:always;height:0;margin:0;padding:0;"
           "border:0;\"></div>";
  const std::string style =
      style_attribute_of(spacing_css(scene_break.space_before_em, scene_break.space_after_em));
  if (const std::string image = scene_break_image(scene_break, context); !image.empty())
    return "<p class=\"scene-break\"" + style + ">" + image + "</p>";
  std::string css_class = "scene-break";
  if (scene_break.style_variant && !scene_break.style_variant->empty())
    css_class += " scene-break--" + escape_xhtml(*scene_break.style_variant);
  const std::string glyph = context.style ? context.style->scene_break_glyph : "* * *";
  return "<p class=\"" + css_class + "\"" + style + ">" + escape_xhtml(glyph) + "</p>";
}

// Blocks without a markup of their own: their words, one paragraph per line.
std::string story_block_lines(const model::ContentNode& node) {
  std::string out =
      "<div class=\"story-block story-block--" + std::string(model::content_node_kind(node)) + "\">\n";
  for (const std::string& line : model::story_block_plain_text(node))
    out += line.empty() ? "" : "<p>" + escape_xhtml(line) + "</p>\n";
  return out + "</div>";
}

}  // namespace

const model::ImageAsset* find_asset(const model::Book& book, const std::string& id) {
  auto found =
      std::find_if(book.assets.begin(), book.assets.end(), [&](const auto& a) { return a.id == id; });
  return found == book.assets.end() ? nullptr : &*found;
}

std::string note_call_separator_xhtml(const model::TextRun& before, const model::TextRun& next) {
  if (!note_calls_touch(before, next)) return {};
  return "<sup>" + std::string(kNoteCallSeparator) + "</sup>";
}

std::string concat_rendered_items(const std::vector<model::TextRun>& runs, MarkupContext& context) {
  std::string out;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (i > 0) out += note_call_separator_xhtml(runs[i - 1], runs[i]);
    out += note_refs_to_xhtml(runs[i], context);
  }
  return out;
}

std::string list_xhtml(const model::ListBlock& list, MarkupContext& context) {
  // Only "numbered" is numbered here; an "ordered" list, numbered by the text outputs, stays bulleted.
  const std::string tag = list.list_type == "numbered" ? "ol" : "ul";
  std::string out = "<" + tag + ">";
  for (const model::ListItem& item : list.items)
    out += "<li>" + concat_rendered_items(item.runs, context) + "</li>";
  return out + "</" + tag + ">";
}

std::string content_node_xhtml(const model::ContentNode& node, MarkupContext& context, bool first,
                               bool drop_cap) {
  const model::Book& book = *context.book;
  static const std::optional<model::StoryBlocksStyle> no_style;
  if (domain::block_uses_styled_presentation(node, context.style ? context.style->story_blocks : no_style))
    return story_document_xhtml(node, book.metadata.language, context.style, context);
  if (auto* playlist = std::get_if<model::PlaylistBlock>(&node))
    // Track artwork only from the pictures the package carries: any other would be a broken image.
    return with_ids_once(
        render_playlist_xhtml(*playlist, book, context.images ? *context.images : book.assets), context);
  if (auto* cue = std::get_if<model::ListeningCueBlock>(&node))
    return with_ids_once(listening_cue_xhtml(*cue, book), context);
  if (auto* conversation = std::get_if<model::TextConversation>(&node))
    return text_conversation_xhtml(*conversation, context);
  if (auto* note = std::get_if<model::WrittenNote>(&node)) return written_note_xhtml(*note, context);
  if (auto markup = story_block_xhtml(node, context)) return std::move(*markup);
  if (auto* p = std::get_if<model::Paragraph>(&node)) return paragraph_xhtml(*p, context, first, drop_cap);
  if (auto* h = std::get_if<model::Heading>(&node)) {
    // The heading rules of levels 1 and 2 style h1 and h2; deeper levels share h3.
    const int level = h->level == 1 || h->level == 2 ? h->level : 3;
    const std::string text =
        domain::heading_runs_carry_formatting(*h)
            ? concat_rendered_items(model::effective_text_runs(h->text, h->runs), context)
            : escape_xhtml(h->text);
    const std::string tag = "h" + std::to_string(level);
    // The navigation document links to the heading by this anchor.
    const std::string anchor = heading_anchor(h->text);
    const std::string id = anchor.empty() ? "" : once_id(context, anchor);
    std::string style = style_attribute_of(spacing_css(h->space_before_em, h->space_after_em));
    if (const auto align = domain::heading_alignment(nullptr, h))
      style = merge_style_attribute(style, text_align_css(std::string(*align)));
    return "<" + tag + id + style + ">" + text + "</" + tag + ">";
  }
  if (auto* scene_break = std::get_if<model::SceneBreak>(&node))
    return scene_break_xhtml(*scene_break, context);
  if (auto* post = std::get_if<model::SocialPostBlock>(&node)) {
    static const std::vector<model::ImageAsset> none;
    return social_post_xhtml(*post, book, context.social_images ? *context.social_images : none,
                             spacing_css(post->space_before_em, post->space_after_em),
                             concat_rendered_items(post->runs, context));
  }
  if (auto* q = std::get_if<model::BlockQuote>(&node)) {
    const std::string_view look = block_style_preset(BlockFamily::quote, context.style).preset.name;
    const std::string css_class = look == "classic" ? "" : " class=\"quote--" + std::string(look) + "\"";
    std::string out =
        "<blockquote" + css_class + "><p>" + xhtml_runs_with_exceptions(q->runs, "", context) + "</p>";
    if (q->attribution) out += "<footer>&#8212; " + escape_xhtml(*q->attribution) + "</footer>";
    return out + "</blockquote>";
  }
  if (auto* image = std::get_if<model::ImageNode>(&node))
    return image_block_xhtml(*image, book, context.images ? *context.images : book.assets,
                             context.display_layout,
                             spacing_css(image->space_before_em, image->space_after_em));
  if (auto* map = std::get_if<model::MapNode>(&node))
    return map_plate_xhtml(*map, book, context.images ? *context.images : book.assets);
  if (auto* verse = std::get_if<model::VerseBlock>(&node))
    return verse_xhtml(*verse, line_height_css(verse->line_height_multiplier),
                       block_style_preset(BlockFamily::verse, context.style).preset.name);
  if (auto* list = std::get_if<model::ListBlock>(&node)) return list_xhtml(*list, context);
  if (auto* table = std::get_if<model::TableBlock>(&node))
    return table_figure_xhtml(*table, table_style_variant(context.style));
  if (auto* note = std::get_if<model::FootnoteNode>(&node))
    return "<div" + once_id(context, "fn-" + id_token(note->id)) + " class=\"footnote\"><p><sup>" +
           escape_xhtml(note->marker) + "</sup> " + concat_rendered_items(note->content, context) +
           "</p></div>";
  if (auto* note = std::get_if<model::EndnoteNode>(&node)) return endnote_node_reference(*note, context);
  return story_block_lines(node);
}

}  // namespace sorvel::exporting
