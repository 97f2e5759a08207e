// The story blocks of lines and entries: songs, signs, timelines, code listings, stat blocks and
// recipes.
#include "src/export/print/blocks/block_labels.hpp"
#include "src/export/epub/story_blocks/block_fragments.hpp"
#include "src/export/epub/story_blocks/block_writers.hpp"
#include "src/export/epub/xhtml_text.hpp"

namespace sorvel::exporting::story_blocks {
namespace {

// Absence is what drops the paragraph: a text that is present but empty still yields an empty one.
// The text is escaped here, so callers pass it raw.
std::string optional_paragraph(std::string_view css_class, const std::optional<std::string>& text) {
  if (!text) return "";
  return "<p class=\"" + std::string(css_class) + "\">" + escape_xhtml(*text) + "</p>";
}

}  // namespace

// Line height and compact spacing have to end up in one style attribute, because an XML element
// may not carry the same attribute twice.
std::string song_xhtml(const model::SongBlock& block, const std::string& compact_css) {
  const std::string style = merge_style_attribute(
      style_attribute_of(line_height_css(block.line_height_multiplier)), compact_css);
  // The no-break space is written as a numeric reference, as XML predefines no name for it, and it
  // bypasses escape_xhtml, which would turn its ampersand into text. Only a line of length zero
  // gets it; a line of spaces is escaped like any other.
  std::string out = "<div class=\"song\"" + style + ">" + optional_paragraph("song-title", block.title);
  // A blank line of the verse keeps its height.
  for (const std::string& line : block.lines)
    out += "<p class=\"song-line\">" + (line.empty() ? std::string("&#160;") : escape_xhtml(line)) + "</p>";
  if (block.attribution)
    out += "<p class=\"song-attribution\">\u2014 " + escape_xhtml(*block.attribution) + "</p>";
  return out + "</div>";
}

// The sign's style becomes part of a class name inside an attribute, so it is escaped just as the
// visible text is.
std::string sign_xhtml(const model::SignBlock& block, const std::string& compact_css) {
  return "<div class=\"sign sign--" + escape_xhtml(block.sign_style) + "\"" +
         style_attribute_of(compact_css) + "><p>" + escape_xhtml(block.text) +
         "</p></div>";
}

std::string timeline_xhtml(const model::TimelineBlock& block) {
  std::string out = "<div class=\"timeline\">";
  // Entries appear in the order the block stores them; dates are plain text here and are not
  // compared or sorted.
  for (const model::TimelineEntry& entry : block.entries)
    out += "<div class=\"timeline-entry\"><span class=\"timeline-date\">" + escape_xhtml(entry.date) +
           "</span> <span class=\"timeline-text\">" + escape_xhtml(entry.text) + "</span></div>";
  return out + "</div>";
}

// The leading space lets the result stand right behind "<code": the language "cpp" gives `
// class="language-cpp"`.
std::string code_language_class(const std::optional<std::string>& language) {
  return language ? " class=\"language-" + escape_xhtml(*language) + "\"" : "";
}

std::string code_language_label(const std::optional<std::string>& language) {
  return language ? "<p class=\"code-language\">" + escape_xhtml(*language) + "</p>" : "";
}

// No line break or indentation may be put between the pre and code tags, as pre shows white space
// as it stands.
std::string code_block_xhtml(const model::CodeBlockNode& block) {
  return "<div class=\"code-block\">" + code_language_label(block.language) + "<pre><code" +
         code_language_class(block.language) + ">" + escape_xhtml(block.code) + "</code></pre></div>";
}

std::string stat_block_xhtml(const model::StatBlockNode& block) {
  std::string out = "<div class=\"stat-block\">" + optional_paragraph("stat-title", block.title);
  for (const model::StatEntry& entry : block.entries)
    out += "<p class=\"stat-entry\"><span class=\"stat-label\">" + escape_xhtml(entry.label) +
           ":</span> <span class=\"stat-value\">" + escape_xhtml(entry.value) + "</span></p>";
  return out + "</div>";
}

// Ingredients go into an unordered list and steps into an ordered one, so the reading system
// numbers the steps and the text must not be given numbers here. Both labels and both lists are
// written even when the recipe has no entries.
std::string recipe_xhtml(const model::RecipeBlock& block, MarkupContext& context) {
  // A context without a book gives an empty language, which is passed on to the label lookup.
  const std::string language = context.book ? context.book->metadata.language : "";
  std::string out = "<div class=\"recipe\">" + optional_paragraph("recipe-title", block.title);
  out += "<p class=\"recipe-label\">" + print::block_label(language, "recipe.ingredients") +
         "</p><ul class=\"recipe-ingredients\">";
  for (const model::RecipeIngredient& ingredient : block.ingredients)
    out += "<li>" + escape_xhtml(ingredient.text) + "</li>";
  out += "</ul><p class=\"recipe-label\">" + print::block_label(language, "recipe.steps") +
         "</p><ol class=\"recipe-steps\">";
  for (const std::string& step : block.steps) out += "<li>" + escape_xhtml(step) + "</li>";
  return out + "</ol></div>";
}

}  // namespace sorvel::exporting::story_blocks
