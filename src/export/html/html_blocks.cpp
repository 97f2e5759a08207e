/*
 * Turns story sections and their content nodes into HTML by string building. html_section writes
 * the heading and subtitle, then goes through the section's nodes, or for a volume through its
 * inner sections by calling itself. html_content_node first tests for the styled presentation and
 * otherwise lets std::visit pick the NodeHtml overload for the block. One HtmlNoteCalls object is
 * passed by reference through the whole walk, so the order of rendering is the order in which it
 * is handed on.
 */
#include "src/export/html/html_blocks.hpp"

#include <algorithm>

#include "model/story/labels.hpp"
#include "model/story/story_text.hpp"
#include "model/story/utf.hpp"
#include "src/domain/story_blocks/plain_texts.hpp"
#include "src/domain/style/exporter_steps.hpp"
#include "src/export/common/sections/division_titles.hpp"
#include "src/export/common/sections/sections.hpp"
#include "src/export/epub/xhtml_text.hpp"
#include "src/export/html/html_fragments.hpp"

namespace sorvel::exporting {
namespace {

// A placeholder figure for a picture or map: the picture itself is not carried here.
std::string placeholder_figure(const char* kind, const char* word, const model::OptionalText& alt,
                               const model::OptionalText& caption) {
  // kind becomes the class name and word the visible label; both are literals from the callers and
  // go in unescaped. Unset and empty alt text are treated alike: "Harbour" on a map gives [Map:
  // Harbour], no alt text gives [Map].
  std::string out = std::string("<figure class=\"") + kind + "\">";
  out += (alt && !alt->empty()) ? "<p>[" + std::string(word) + ": " + escape_html(*alt) + "]</p>"
                                : "<p>[" + std::string(word) + "]</p>";
  if (caption && !caption->empty()) out += "<figcaption>" + escape_html(*caption) + "</figcaption>";
  return out + "</figure>\n";
}

// The visitor for block types; an alternative of the node variant that no overload accepts stops
// the build. It holds the whole node besides the visited alternative because the story document
// overload needs it. Its members refer to the caller's data, so an instance must not outlive the
// call.
struct NodeHtml {
  const model::ContentNode& node;
  std::string_view language;
  HtmlNoteCalls& calls;

  std::string operator()(const model::Paragraph& p) const {
    return "<p>" + runs_html(p.runs, calls) + "</p>\n";
  }
  std::string operator()(const model::Heading& h) const {
    // HTML has heading levels 1 to 6, so a level of 0 becomes 1 and 9 becomes 6, in the opening
    // and the closing tag alike.
    const std::string level = std::to_string(std::clamp<int>(h.level, 1, 6));
    return "<h" + level + ">" + escape_html(h.text) + "</h" + level + ">\n";
  }
  std::string operator()(const model::SceneBreak& b) const {
    // The "page" variant becomes a page break, given in both the current and the older CSS
    // property. Any other variant, or none, is a plain rule.
    if (b.style_variant && *b.style_variant == "page")
      return "<div style=\"break-after:page;page-break-after:always\"></div>\n";
    return "<hr>\n";
  }
  std::string operator()(const model::BlockQuote& q) const {
    std::string out = "<blockquote><p>" + runs_html(q.runs, calls) + "</p>";
    if (q.attribution) out += "<footer>\u2014 " + escape_html(*q.attribution) + "</footer>";
    return out + "</blockquote>\n";
  }
  std::string operator()(const model::ImageNode& i) const {
    return placeholder_figure("image", "Image", i.alt_text, i.caption);
  }
  std::string operator()(const model::MapNode& m) const {
    return placeholder_figure("map", "Map", m.alt_text, m.caption);
  }
  std::string operator()(const model::VerseBlock& v) const {
    std::string inner = verse_lines_html(v.lines);
    if (v.attribution)
      inner += "<p class=\"verse-attribution\">\u2014 " + escape_html(*v.attribution) + "</p>";
    return "<div class=\"verse\">" + inner + "</div>\n";
  }
  std::string operator()(const model::TextConversation& c) const {
    return "<div class=\"text-conversation\">" + messages_html(c.messages) + "</div>\n";
  }
  std::string operator()(const model::WrittenNote& n) const {
    std::string out = "<div class=\"written-note\"><p>" + runs_html(n.runs, calls) + "</p>";
    if (n.author) out += "<p class=\"note-author\">\u2014 " + escape_html(*n.author) + "</p>";
    return out + "</div>\n";
  }
  std::string operator()(const model::SocialPostBlock& post) const {
    std::string out = "<div class=\"social-post\">";
    out += social_post_header_html(post);
    out += "<p>" + runs_html(post.runs, calls) + "</p>";
    // An empty counts line leaves no paragraph behind.
    if (const std::string counts = model::social_counts_line(post, language); !counts.empty())
      out += "<p class=\"social-post-counts\">" + escape_html(counts) + "</p>";
    if (post.engagement) out += html_escaped_paragraph(*post.engagement);
    // Comments appear unless show_comments is set to false; an unset value counts as true. The box
    // and its heading are left out when there are no comments.
    if (post.show_comments.value_or(true) && !post.comments.empty()) {
      // The heading is the program's own localized word, not author text.
      out += "<div class=\"social-post-comments\"><p><strong>" + model::social_comments_heading(language) +
             "</strong></p>";
      for (const model::SocialPostComment& c : post.comments) {
        out += "<div class=\"social-post-comment\"><p><strong>" + escape_html(social_comment_author(c)) +
               "</strong></p><p>";
        // This helper writes into out itself, so it has to run between the lines that open and
        // close the paragraph.
        domain::append_html_with_breaks(c.text, out);
        out += "</p></div>";
      }
      out += "</div>";
    }
    return out + "</div>\n";
  }
  std::string operator()(const model::ListBlock& l) const {
    const char* tag = is_ordered_list_type(l.list_type) ? "ol" : "ul";
    return std::string("<") + tag + ">" + list_items_html(l.items, calls) + "</" + tag + ">\n";
  }
  std::string operator()(const model::TableBlock& t) const {
    std::string out = "<table>";
    if (t.caption) out += "<caption>" + escape_html(*t.caption) + "</caption>";
    // The head appears only with headers, but the body is written even without rows. Rows are not
    // fitted to the header width: a two-cell row under three headers gives two cells.
    if (!t.headers.empty()) {
      out += "<thead><tr>";
      for (const std::string& h : t.headers) out += "<th>" + escape_html(h) + "</th>";
      out += "</tr></thead>";
    }
    out += "<tbody>";
    for (const auto& row : t.rows) {
      out += "<tr>";
      for (const std::string& cell : row) out += "<td>" + escape_html(cell) + "</td>";
      out += "</tr>";
    }
    return out + "</tbody></table>\n";
  }
  // Footnote content is made of runs and goes through runs_html with the note calls, while endnote
  // content is plain text and is just escaped. note_open leaves the aside open, so both overloads
  // have to close it.
  std::string operator()(const model::FootnoteNode& n) const {
    return note_open("footnote", "fn", n.id, n.marker) + runs_html(n.content, calls) + "</aside>\n";
  }
  std::string operator()(const model::EndnoteNode& n) const {
    return note_open("endnote", "en", n.id, n.marker) + escape_html(n.content) + "</aside>\n";
  }
  // The note's opening with its number, which leads back to where the text calls it.
  static std::string note_open(const char* css, const std::string& kind, const std::string& id,
                               const std::string& marker) {
    // Builds two anchors from the same id: the aside carries the one for kind, and the number
    // links to the one for kind + "ref", as in "fn" and "fnref". The link works only if the call
    // in the text carries that second anchor.
    return std::string("<aside class=\"") + css + "\" id=\"" + note_anchor(kind, id) + "\"><sup><a href=\"#" +
           note_anchor(kind + "ref", id) + "\" role=\"doc-backlink\">" + escape_html(marker) + "</a></sup> ";
  }
  std::string operator()(const model::EpigraphBlock& b) const {
    std::string out = "<blockquote class=\"epigraph\"><p>" + runs_html(b.runs, calls) + "</p>";
    // The footer needs source or work, and the comma needs both, so either one alone stands
    // without a stray separator.
    if (b.source || b.work) {
      out += "<footer>\u2014 ";
      if (b.source) out += escape_html(*b.source);
      if (b.source && b.work) out += ", ";
      if (b.work) out += "<cite>" + escape_html(*b.work) + "</cite>";
      out += "</footer>";
    }
    return out + "</blockquote>\n";
  }
  std::string operator()(const model::LetterBlock& l) const {
    std::string out = "<div class=\"letter\">";
    // Writes one optional line of the letter; an unset field leaves nothing. css and prefix are
    // literals and go in as they are, while value is escaped. The order of the calls below is the
    // order on the page, with the body between salutation and sign-off.
    const auto field = [&](const model::OptionalText& value, const char* css, const char* prefix) {
      if (value) out += std::string("<p class=\"") + css + "\">" + prefix + escape_html(*value) + "</p>";
    };
    field(l.from, "letter-from", "From: ");
    field(l.to, "letter-to", "To: ");
    field(l.date, "letter-date", "");
    field(l.subject, "letter-subject", "Re: ");
    field(l.salutation, "letter-salutation", "");
    out += "<p class=\"letter-body\">" + runs_html(l.runs, calls) + "</p>";
    field(l.sign_off, "letter-signoff", "");
    return out + "</div>\n";
  }
  std::string operator()(const model::DiaryEntryBlock& d) const {
    std::string out = "<div class=\"diary-entry\">";
    if (d.date) out += "<p class=\"diary-date\"><em>" + escape_html(*d.date) + "</em></p>";
    out += "<p>" + runs_html(d.runs, calls) + "</p>";
    if (d.mood) out += "<p class=\"diary-mood\">Mood: " + escape_html(*d.mood) + "</p>";
    return out + "</div>\n";
  }
  // Only an unset label falls back to the fixed word; a set but empty label is kept. The word does
  // not change with language.
  std::string operator()(const model::FlashbackBlock& b) const {
    return "<div class=\"flashback\"><p class=\"flashback-label\">" +
           (b.label ? escape_html(*b.label) : "FLASHBACK") + "</p><p>" + runs_html(b.runs, calls) +
           "</p></div>\n";
  }
  std::string operator()(const model::DreamSequenceBlock& b) const {
    return "<div class=\"dream-sequence\"><p class=\"dream-label\">" +
           (b.label ? escape_html(*b.label) : "DREAM") + "</p><p>" + runs_html(b.runs, calls) +
           "</p></div>\n";
  }
  std::string operator()(const model::ExcerptBlock& b) const {
    std::string out = "<blockquote class=\"excerpt\"><p>" + runs_html(b.runs, calls) + "</p>";
    if (b.source_title || b.source_author) {
      out += "<footer>\u2014 ";
      if (b.source_title) out += "<cite>" + escape_html(*b.source_title) + "</cite>";
      if (b.source_title && b.source_author) out += ", ";
      if (b.source_author) out += escape_html(*b.source_author);
      out += "</footer>";
    }
    return out + "</blockquote>\n";
  }
  std::string operator()(const model::SongBlock& s) const {
    std::string out = "<div class=\"song\">";
    if (s.title) out += "<p class=\"song-title\"><em>" + escape_html(*s.title) + "</em></p>";
    out += texts_with_br_html(s.lines);
    if (s.attribution) out += "<p class=\"song-attribution\">\u2014 " + escape_html(*s.attribution) + "</p>";
    return out + "</div>\n";
  }
  std::string operator()(const model::SignBlock& s) const {
    return "<div class=\"sign\"><p>" + escape_html(s.text) + "</p></div>\n";
  }
  std::string operator()(const model::TimelineBlock& t) const {
    return "<div class=\"timeline\">" + timeline_entries_html(t.entries) + "</div>\n";
  }
  // The parts are joined first and escaped once; escaping them before the join as well would
  // double the entities.
  std::string operator()(const model::RedactedBlock& r) const {
    return "<p class=\"redacted\">" + escape_html(model::join_text_parts(r)) + "</p>\n";
  }
  std::string operator()(const model::CodeBlockNode& c) const {
    // No language leaves a bare code tag. Nothing may be added between the tags and the code,
    // since white space inside pre is shown.
    const std::string language_class = c.language ? html_code_language_attribute(*c.language) : "";
    return "<pre><code" + language_class + ">" + escape_html(c.code) + "</code></pre>\n";
  }
  std::string operator()(const model::StatBlockNode& s) const {
    std::string out = "<div class=\"stat-block\">";
    if (s.title) out += "<p class=\"stat-title\"><strong>" + escape_html(*s.title) + "</strong></p>";
    out += "<dl>";
    for (const model::StatEntry& entry : s.entries)
      out += "<dt>" + escape_html(entry.label) + "</dt><dd>" + escape_html(entry.value) + "</dd>";
    return out + "</dl></div>\n";
  }
  // Steps get their numbers from the ordered list, not from this code. Both lists are written even
  // when empty.
  std::string operator()(const model::RecipeBlock& r) const {
    std::string out = "<div class=\"recipe\">";
    if (r.title) out += "<p class=\"recipe-title\"><strong>" + escape_html(*r.title) + "</strong></p>";
    out += "<ul class=\"recipe-ingredients\">";
    for (const model::RecipeIngredient& i : r.ingredients) out += "<li>" + escape_html(i.text) + "</li>";
    out += "</ul><ol class=\"recipe-steps\">";
    for (const std::string& step : r.steps) out += "<li>" + escape_html(step) + "</li>";
    return out + "</ol></div>\n";
  }
  std::string operator()(const model::NewsArticleBlock& n) const {
    std::string out = "<article class=\"news-article\"><h3>" + escape_html(n.headline) + "</h3>";
    if (n.byline) out += "<p class=\"news-byline\">By " + escape_html(*n.byline) + "</p>";
    if (n.dateline) out += "<p class=\"news-dateline\">" + escape_html(*n.dateline) + "</p>";
    return out + "<p>" + runs_html(n.runs, calls) + "</p></article>\n";
  }
  // Without a caption the cue yields an empty string and leaves no trace in the page.
  std::string operator()(const model::ListeningCueBlock& c) const {
    return c.caption ? html_escaped_paragraph_line(*c.caption) : std::string();
  }
  // The parameter is unnamed because the text parts are collected from the whole node, not from
  // the visited alternative.
  std::string operator()(const model::StoryDocumentBlock&) const {
    return story_document_html(domain::collect_story_block_text_parts(node, language));
  }
  std::string operator()(const model::PlaylistBlock& p) const {
    return text_lines_html(model::collect_block_optional_texts(p));
  }
};

}  // namespace

// The comparison is exact and case-sensitive; any other type, an empty one included, makes a
// bulleted list.
bool is_ordered_list_type(std::string_view type) { return type == "ordered" || type == "numbered"; }

// Returns the whole attribute with its leading space, ready to follow a tag name: cpp gives
// class="language-cpp" after one space.
std::string html_code_language_attribute(std::string_view language) {
  // Attribute escaping, quotes included: the language name is author text inside an attribute.
  return " class=\"language-" + escape_xhtml(language) + "\"";
}

std::string social_post_header_html(const model::SocialPostBlock& post) {
  return optional_texts_html({&post.display_name, &post.handle, &post.timestamp, &post.location});
}

// An unset name gives an empty string, so the comment keeps its author paragraph, just without
// text.
std::string social_comment_author(const model::SocialPostComment& comment) {
  return comment.display_name.value_or("");
}

std::string story_document_html(const std::vector<std::string>& texts) { return texts_html_with_breaks(texts); }

std::string html_content_node(const model::ContentNode& node, std::string_view language,
                              HtmlNoteCalls& calls) {
  // This test has to come first: a node with styled presentation bypasses NodeHtml whatever its
  // type, so a change to an overload does not reach it.
  if (model::block_uses_styled_presentation(node))
    return styled_story_block_html(model::story_block_text_parts(node, language), calls);
  return std::visit(NodeHtml{node, language, calls}, static_cast<const model::ContentNodeVariant&>(node));
}

// A chapter with an empty title answers nothing, so html_section writes no heading for it; part
// and volume titles are passed on without that test. The final std::get throws if a section kind
// is added without a branch here.
std::optional<std::string> html_section_title(const model::Section& section, std::string_view language) {
  if (const auto* chapter = std::get_if<model::Chapter>(&section))
    return chapter->title.empty() ? std::nullopt : std::optional<std::string>(chapter->title);
  if (const auto* part = std::get_if<model::Part>(&section)) return part->title;
  if (const auto* volume = std::get_if<model::Volume>(&section)) return volume->title;
  if (const auto* front = std::get_if<model::FrontMatterBlock>(&section))
    return front_matter_title(*front, language);
  return back_matter_title(std::get<model::BackMatterBlock>(section), language);
}

void html_section(const model::Section& section, std::string& out, std::string_view language,
                  HtmlNoteCalls& calls) {
  // Inner sections of a volume get the same top-level heading as the volume, so nesting does not
  // show in heading levels.
  if (auto title = html_section_title(section, language)) out += "<h1>" + escape_html(*title) + "</h1>\n";
  // The order of the tests matters: chapter and subtitle must both be known to exist before the
  // subtitle is dereferenced. A blank subtitle counts as missing.
  if (const auto* chapter = std::get_if<model::Chapter>(&section);
      chapter && chapter->subtitle && !model::utf::is_blank(*chapter->subtitle))
    out += "<p class=\"chapter-subtitle\">" + escape_html(*chapter->subtitle) + "</p>\n";
  // A volume holds sections, so it recurses and returns before the node loop. The same out and
  // calls go down, which keeps the output in document order.
  if (const auto* volume = std::get_if<model::Volume>(&section)) {
    for (const model::Section& inner : volume->sections) html_section(inner, out, language, calls);
    return;
  }
  if (const auto* nodes = section_nodes(section))
    for (const model::ContentNode& node : *nodes) out += html_content_node(node, language, calls);
}

}  // namespace sorvel::exporting
