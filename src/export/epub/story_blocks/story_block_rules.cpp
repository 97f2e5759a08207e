/*
 * Builds two pieces of style sheet text, one from a fixed table and one that depends on the style
 * profile. The table pairs selectors with declarations, and a small writer turns each pair into a
 * CSS rule with one declaration per line; the paragraph rules go through the same writer. Both
 * pieces lean on the cascade: where two selectors weigh the same, the later rule wins, so the
 * order of the table and of the write calls is part of the result. No state is kept between calls.
 */
#include "src/export/epub/story_blocks/story_block_rules.hpp"

#include <array>
#include <string_view>

namespace sorvel::exporting {
namespace {

// Both views point at string literals, which last as long as the program, so the table owns no
// text. An entry made from a temporary string would be left dangling.
struct Rule {
  // Copied into the sheet as it stands, so a list such as ".letter-from, .letter-to" becomes one
  // rule for several classes.
  std::string_view selector;
  std::string_view declarations;  // "property: value" separated by ";"
};

// The number of entries is deduced, which needs each one spelled as a Rule. A modifier must follow
// its base class, as both weigh the same: .epigraph-mark sets margin: 0 and .epigraph-mark--open
// then puts 15% back on the left; the other way round the shorthand would erase it. In the same
// way .sign--poster replaces the padding of .sign. Order does not matter between ".code-block pre"
// and the bare "pre": the class makes the first heavier, so its zero margin holds although "pre"
// comes later.
constexpr std::array kRules{
    // Epigraphs: the quotation marks are real paragraphs in a flat grey, never faded marks.
    Rule{".epigraph",
         "margin: 2em auto; max-width: 70%; text-align: center; font-style: italic; font-size: 0.92em; "
         "color: #6b7280; padding: 1.5em 1em"},
    Rule{".epigraph-mark",
         "font-family: Georgia, serif; font-style: normal; font-size: 3.5em; line-height: 0.7; color: "
         "#CFCBC2; "
         "margin: 0; text-indent: 0"},
    Rule{".epigraph-mark--open", "text-align: left; margin-left: 15%"},
    Rule{".epigraph-mark--close", "text-align: right; margin-right: 15%; margin-top: 0.22em"},
    Rule{".epigraph-text", "font-style: italic; text-indent: 0"},
    Rule{".epigraph-source",
         "text-align: right; margin-top: 0.75em; font-size: 0.85em; font-style: normal; color: #68615c"},
    Rule{".epigraph-work", "font-style: italic"},
    // Letters
    Rule{".letter",
         "margin: 1.5em 0; padding: 1.5em; border: 1px solid #ccc; border-radius: 6px; background: #fdfdfd"},
    Rule{".letter-header",
         "display: grid; grid-template-columns: auto 1fr; gap: 4px 12px; margin-bottom: 1em; padding-bottom: "
         "1em; "
         "border-bottom: 1px solid #e4e4e7; font-size: 0.875em"},
    Rule{".letter-from, .letter-to, .letter-date, .letter-subject",
         "color: #555; margin: 0.15em 0; text-indent: 0"},
    Rule{".letter-body", "padding: 0 1em"},
    Rule{".letter-signoff",
         "margin-top: 1em; font-style: italic; text-align: right; color: #555; text-indent: 0"},
    // Diary entries, flashbacks and dream sequences
    Rule{".diary-entry",
         "margin: 1.5em 0; padding: 1.25em 1.5em; font-family: Georgia, 'Times New Roman', serif; "
         "border: 1px solid #ddd; border-radius: 6px; background-color: #fbfbfb"},
    Rule{".diary-body", "line-height: 1.75"},
    Rule{".diary-date", "font-weight: 700; font-size: 0.9em; margin-bottom: 0.25em; text-indent: 0"},
    Rule{".diary-mood",
         "display: inline-block; font-size: 0.9em; font-style: italic; padding: 2px 10px; border-radius: "
         "999px; "
         "background: rgba(59, 130, 246, 0.08); color: #3b82f6; font-weight: 500; opacity: 0.75; "
         "margin-top: 0.5em; text-indent: 0"},
    Rule{".flashback",
         "margin: 1.5em 0; padding: 1.25em 1.5em; font-style: italic; border-left: 4px double #ccc; "
         "border-right: 4px double #ccc; background: rgba(180, 150, 100, 0.05); border-radius: 6px"},
    Rule{".flashback-label",
         "font-style: normal; font-weight: 700; font-size: 0.6em; letter-spacing: 0.1em; text-transform: "
         "uppercase; "
         "color: #888; text-indent: 0; margin-bottom: 0.4em"},
    Rule{".dream-sequence",
         "margin: 1.5em 0; padding: 1.25em 1.5em; font-style: italic; background: rgba(120, 100, 200, 0.06); "
         "border-radius: 6px; box-shadow: inset 0 0 20px rgba(120, 100, 200, 0.08)"},
    Rule{".dream-label",
         "font-style: normal; font-weight: 700; font-size: 0.6em; letter-spacing: 0.1em; text-transform: "
         "uppercase; "
         "color: rgba(120, 100, 200, 0.6); text-indent: 0"},
    // Excerpts and songs
    Rule{".excerpt",
         "margin: 1.5em 0; padding: 1.5em; border: 3px double #ccc; border-radius: 6px; "
         "font-family: 'Palatino Linotype', Palatino, 'Book Antiqua', Georgia, serif"},
    Rule{".excerpt-text", "text-indent: 0"},
    Rule{".excerpt-source",
         "margin-top: 0.75em; padding-top: 0.5em; border-top: 1px solid #e4e4e7; font-size: 0.8em; color: "
         "#68615c; "
         "font-family: -apple-system, 'Segoe UI', Helvetica, Arial, sans-serif"},
    Rule{".song", "text-align: center; margin: 1.5em 0; padding: 1.25em 2em; line-height: 1.8"},
    Rule{".song-title", "font-style: normal; font-weight: 700; margin-bottom: 0.75em; text-indent: 0"},
    Rule{".song-line", "font-style: italic; text-indent: 0; margin: 0"},
    Rule{".song-attribution",
         "font-style: normal; font-size: 0.85em; color: #666; margin-top: 0.75em; text-indent: 0"},
    // Signs
    Rule{".sign",
         "text-align: center; margin: 1.5em auto; padding: 1.25em 2em; max-width: 80%; font-weight: 700; "
         "text-transform: uppercase"},
    Rule{".sign p", "text-align: center; font-weight: 700; margin: 0"},
    Rule{".sign--sign",
         "border: 2px solid #ccc; border-radius: 4px; transform: rotate(1deg); background: #ffffff"},
    Rule{
        ".sign--notice",
        "border: 3px solid #ef4444; border-radius: 4px; color: #ef4444; background: rgba(239, 68, 68, 0.04)"},
    Rule{".sign--headline",
         "font-family: Georgia, 'Times New Roman', serif; font-size: 1.6em; text-decoration: underline; "
         "text-decoration-thickness: 2px; text-underline-offset: 4px"},
    Rule{".sign--poster",
         "border: 4px solid #111; padding: 1.5em 2.5em; font-size: 1.3em; letter-spacing: 0.08em"},
    // Timelines and redactions
    Rule{".timeline", "margin: 1.5em 0; padding: 1em 0 1em 1.5em; border-left: 2px solid #ccc"},
    Rule{".timeline-entry", "margin-bottom: 1.25em"},
    Rule{".timeline-date", "display: block; font-weight: 700; font-size: 0.8em; color: #3b82f6"},
    Rule{".timeline-text", "display: block; font-size: 0.9em; margin-top: 0.15em"},
    Rule{".redacted", "margin: 1.5em 0"},
    Rule{".redacted-bar", "background: #000; color: transparent; padding: 0 2px; border-radius: 2px"},
    // Code blocks
    Rule{".code-block", "margin: 1.5em 0; background: #1e1e1e; border-radius: 6px; overflow: hidden"},
    Rule{".code-block pre", "margin: 0; border-radius: 0"},
    Rule{".code-language",
         "margin: 0; padding: 6px 12px; font-size: 0.68em; font-weight: 600; text-transform: uppercase; "
         "letter-spacing: 0.05em; color: #6b7280; background: #2d2d2d; border-bottom: 1px solid #3a3a3a; "
         "text-indent: 0"},
    Rule{"pre",
         "margin: 1.5em 0; padding: 1em; background: #1e1e1e; color: #d4d4d8; border-radius: 6px; "
         "font-family: 'SF Mono', Menlo, Consolas, 'Courier New', monospace; font-size: 0.875em; "
         "line-height: 1.6; "
         "overflow-x: auto; white-space: pre-wrap; word-break: break-word"},
    Rule{"code", "font-family: 'SF Mono', Menlo, Consolas, 'Courier New', monospace"},
    // Stat blocks and recipes
    Rule{".stat-block", "margin: 1.5em 0; border: 2px solid #ccc; border-radius: 6px; padding: 0"},
    Rule{".stat-title",
         "text-align: center; font-weight: 700; font-size: 1.1em; padding: 0.5em 0.75em; margin: 0; "
         "border-bottom: 2px solid #ccc; background: #f7f7f7; text-indent: 0"},
    Rule{".stat-entry",
         "margin: 0; padding: 0.35em 0.75em; font-size: 0.875em; border-bottom: 1px solid #e4e4e7; "
         "text-indent: 0"},
    Rule{".stat-label", "font-weight: 600"},
    Rule{".stat-value", "font-weight: normal"},
    Rule{".recipe",
         "margin: 1.5em 0; padding: 1.25em 1.5em; border: 1px solid #ddd; border-radius: 6px; background: "
         "#fbfbfb"},
    Rule{".recipe-title", "font-weight: 700; font-size: 1.1em; margin-bottom: 1em; text-indent: 0"},
    Rule{
        ".recipe-label",
        "font-size: 0.7em; font-weight: 700; text-transform: uppercase; letter-spacing: 0.08em; color: #888; "
        "margin: 1em 0 0.5em; text-indent: 0"},
    Rule{".recipe-ingredients, .recipe-steps", "margin: 0; padding-left: 0; line-height: inherit"},
    Rule{".recipe-ingredients", "list-style: disc inside"},
    Rule{".recipe-steps", "list-style: decimal inside"},
    Rule{".recipe-ingredients li, .recipe-steps li", "padding: 2px 0; font-size: 0.9em"},
    // News articles
    Rule{".news-article", "margin: 1.5em 0; padding: 1em 0"},
    Rule{".news-headline",
         "font-family: Georgia, 'Times New Roman', serif; font-size: 1.6em; font-weight: 700; line-height: "
         "1.2; "
         "margin: 0 0 0.25em; text-indent: 0"},
    Rule{".news-byline", "font-size: 0.8em; font-style: italic; color: #555; text-indent: 0"},
    Rule{".news-dateline",
         "font-size: 0.75em; font-variant: small-caps; color: #888; margin-bottom: 0.5em; text-indent: 0"},
    Rule{".news-body", "text-align: justify; -epub-hyphens: auto; -webkit-hyphens: auto; hyphens: auto"},
};

// Strips plain blanks only; tabs and line breaks stay. The result is a view of the same characters
// and is valid only as long as they are. Text made of nothing but blanks comes out empty.
std::string_view trimmed_view(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Cuts the declarations at each semicolon. For "margin: 1.5em 0; padding: 1em 0" the first cut is
// at 15, which gives "margin: 1.5em 0"; 16 characters are then dropped and the rest is trimmed and
// written as the second line. The cut takes no notice of quotes or brackets, so no value may
// contain a semicolon, while commas in rgba() or a font list do no harm.
void write_rule(std::string& css, std::string_view selector, std::string_view declarations) {
  css += std::string(selector) + " {\n";
  while (!declarations.empty()) {
    const std::size_t end = declarations.find(';');
    const std::string_view declaration = trimmed_view(declarations.substr(0, end));
    // A doubled semicolon leaves an empty piece, which is skipped so that no bare semicolon is
    // written. The writer adds the semicolon itself, so the last declaration in a table entry can
    // go without one.
    if (!declaration.empty()) css += "  " + std::string(declaration) + ";\n";
    // The last declaration has no semicolon after it, and the loop must end here: npos + 1 wraps
    // round to 0, so the step below would remove nothing and the same text would be written for
    // ever.
    if (end == std::string_view::npos) break;
    declarations.remove_prefix(end + 1);
  }
  css += "}\n";
}

}  // namespace

// Writes the table from top to bottom, which carries its order over into the cascade.
std::string story_block_style_rules() {
  std::string css;
  for (const Rule& rule : kRules) write_rule(css, rule.selector, rule.declarations);
  return css;
}

// The long rule is written in both cases and only its declarations change. With no body alignment
// it resets the indent alone; with one, it also sets the paragraphs left, whichever alignment the
// body has. The restoring rules must come after it, since ".epigraph p" and "p.epigraph-source"
// weigh the same, one class and one element each. They set text-align only, so the zero indent
// stays.
std::string special_block_paragraph_rules(const model::StyleProfile& profile) {
  std::string css;
  // The blocks' own paragraphs (quotations and notes too) never take the body's first-line indent,
  // nor a justified or centred body alignment.
  write_rule(css,
             "blockquote p, .epigraph p, .excerpt p, .letter p, .diary-entry p, .flashback p, .dream-sequence p, "
             ".news-article p, .written-note p, .sign p, .stat-block p, .recipe p, .song p, .timeline p, "
             ".text-conversation p, .redacted, .footnote p, .endnotes p",
             profile.typography.body_alignment ? "text-indent: 0; text-align: left" : "text-indent: 0");
  // Setting the blocks' paragraphs left would also move the parts these blocks align themselves
  // (a closing quotation mark to the left margin, a song off its centre, a news body out of
  // justification): a paragraph's class loses to the block's paragraph selector, so those parts
  // get their own alignment back.
  if (profile.typography.body_alignment) {
    // The centring on .epigraph and .song reaches their paragraphs by inheritance, which loses to
    // a rule aimed at the paragraph itself, so it is repeated on the paragraphs. This has to
    // precede the next two rules: ".epigraph p" also matches the marks and the source line, and
    // written last it would centre them.
    write_rule(css, ".epigraph p, .song p, p.stat-title", "text-align: center");
    write_rule(css, "p.epigraph-mark--open", "text-align: left");
    // A closing mark inside an epigraph is set left by the long rule, centred by ".epigraph p" and
    // set right here; all three weigh the same, so the last one counts.
    write_rule(css, "p.epigraph-mark--close, p.epigraph-source, p.letter-signoff", "text-align: right");
    // Names the paragraphs because the justification on .news-body itself is only inherited.
    write_rule(css, ".news-body p", "text-align: justify");
  }
  return css;
}

}  // namespace sorvel::exporting
