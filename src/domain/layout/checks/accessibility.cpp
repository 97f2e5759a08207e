/*
 * Walks the content nodes of one section twice and appends what it finds to the caller's list:
 * first the contrast of coloured runs, then structure, pictures, tables and links. Contrast
 * findings therefore come before the rest of the section's findings. Section and node kinds are
 * variants, so small visitors reduce them to one shape (id, title, nodes, runs) before the checks
 * run. Nothing is kept between sections: the set of colours already judged and the last heading
 * level start afresh on each call. Findings are plain values, which a separate step turns into
 * JSON.
 */
#include "src/domain/layout/checks/accessibility.hpp"

#include <cstdio>
#include <set>
#include <type_traits>

#include "json/text.hpp"
#include "model/story/utf.hpp"
#include "src/domain/layout/colour/contrast.hpp"
#include "src/domain/layout/hyphenation/unicode_text.hpp"
#include "src/domain/style/artwork.hpp"

namespace sorvel::domain {

namespace {

// Joins several lambdas into one callable whose overloads std::visit picks by alternative type;
// the using line is needed because call operators inherited from different bases would otherwise
// be ambiguous.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// One decimal for the message text only: 2.849 becomes 2.8. The threshold is tested on the
// unrounded ratio, not on this string.
std::string format_ratio(float ratio) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(ratio));
  return text;
}

std::string trimmed(std::string_view text) { return std::string(model::utf::trim(text)); }

// Marks that count towards a scene break typed as text. White space is not among them, as the
// caller skips it before asking.
bool is_scene_break_character(char32_t c) {
  switch (c) {
    case '#':
    case '*':
    case '+':
    case '-':
    case '.':
    case '=':
    case '_':
    case '~':
    case 0x00B7:
    case 0x2013:
    case 0x2014:
    case 0x2022:
    case 0x2042:
    case 0x25C6:
    case 0x25CF:
    case 0x2726:
    case 0x2727:
    case 0x2731:
    case 0x273B:
      return true;
    default:
      return false;
  }
}

// Linear search where the first asset with the id wins. The pointer refers into the book's own
// list, so it holds only while that list is unchanged.
const model::ImageAsset* find_asset(const model::Book& book, const std::string& id) {
  for (const auto& asset : book.assets) {
    if (asset.id == id) return &asset;
  }
  return nullptr;
}

// The text on the node wins over the asset's, but a blank one counts as absent: a node text of
// spaces beside an asset text of "A harbour" gives "A harbour". The chosen text is returned
// untrimmed; no value means that both are missing or blank.
std::optional<std::string> chosen_alt_text(const std::optional<std::string>& own,
                                           const model::ImageAsset& asset) {
  if (own && !model::utf::is_blank(*own)) return own;
  if (asset.alt_text && !model::utf::is_blank(*asset.alt_text)) return asset.alt_text;
  return std::nullopt;
}

// The id and title are copies, but nodes points into the section, so a view must not outlive the
// section it was made from.
struct SectionView {
  std::string id;
  std::optional<std::string> title;
  const std::vector<model::ContentNode>* nodes = nullptr;
};

// The three named kinds match their own lambda exactly and so win over the generic one, which
// catches every other kind and returns no view. A new section kind with nodes would be skipped
// silently until it gets a lambda here.
std::optional<SectionView> view_of(const model::Section& section) {
  return std::visit(Overloaded{
                        [](const model::FrontMatterBlock& s) -> std::optional<SectionView> {
                          return SectionView{s.id, s.title, &s.nodes};
                        },
                        [](const model::Chapter& s) -> std::optional<SectionView> {
                          return SectionView{s.id, s.title, &s.nodes};
                        },
                        [](const model::BackMatterBlock& s) -> std::optional<SectionView> {
                          return SectionView{s.id, s.title, &s.nodes};
                        },
                        [](const auto&) -> std::optional<SectionView> { return std::nullopt; },
                    },
                    static_cast<const model::Section::variant&>(section));
}

}  // namespace

// The braces fill AccessibilityFinding by position. As its fields all accept strings, a changed
// field order would still compile and put values in the wrong place. Both ids are set on findings
// made this way, even when the string passed is empty.
AccessibilityFinding accessibility_advisory(std::string rule_id, std::string message, std::string section_id,
                                            std::string node_id) {
  return {std::move(rule_id), "advisory", std::move(message), std::move(section_id), std::move(node_id)};
}

// Differs from the advisory maker only in the severity word, which is set here so that checks
// cannot misspell it.
AccessibilityFinding accessibility_blocking(std::string rule_id, std::string message, std::string section_id,
                                            std::string node_id) {
  return {std::move(rule_id), "blocking", std::move(message), std::move(section_id), std::move(node_id)};
}

// Each member after the first brings its own leading comma, so leaving out an absent id never
// leaves a stray one. All values pass through append_quoted, as messages quote text from the book.
std::string accessibility_finding_to_json(const AccessibilityFinding& finding) {
  std::string out = "{\"ruleId\":";
  json::append_quoted(out, finding.rule_id);
  out += ",\"severity\":";
  json::append_quoted(out, finding.severity);
  out += ",\"message\":";
  json::append_quoted(out, finding.message);
  if (finding.section_id) {
    out += ",\"sectionId\":";
    json::append_quoted(out, *finding.section_id);
  }
  if (finding.node_id) {
    out += ",\"nodeId\":";
    json::append_quoted(out, *finding.node_id);
  }
  return out + "}";
}

// Picks the branch at compile time from the shape of each node kind. A new kind with a member
// named runs is handled without a change here, while one that keeps its runs under another name
// falls to the last branch and yields nothing. The runs are copied, so the result does not depend
// on the node's lifetime.
std::optional<std::pair<std::string, std::vector<model::TextRun>>> node_text_runs(
    const model::ContentNode& node) {
  return std::visit(
      [](const auto& block) -> std::optional<std::pair<std::string, std::vector<model::TextRun>>> {
        using Block = std::decay_t<decltype(block)>;
        // A footnote keeps its runs in content, so the tests on a runs member below would not find
        // them.
        if constexpr (std::is_same_v<Block, model::FootnoteNode>) {
          return std::make_pair(block.id, block.content);
        } else if constexpr (std::is_same_v<Block, model::ListBlock>) {
          // A list's runs are those of its items, in order.
          std::vector<model::TextRun> runs;
          for (const auto& item : block.items) runs.insert(runs.end(), item.runs.begin(), item.runs.end());
          return std::make_pair(block.id, std::move(runs));
        } else if constexpr (requires { std::vector<model::TextRun>(block.runs); }) {
          return std::make_pair(block.id, block.runs);
        } else if constexpr (requires { block.runs.has_value(); }) {
          if (!block.runs) return std::nullopt;
          return std::make_pair(block.id, *block.runs);
        } else {
          return std::nullopt;
        }
      },
      static_cast<const model::ContentNodeVariant&>(node));
}

// Judges each run by itself, so a link split over two runs is looked at as two link texts. A run
// is a link if it has a web address or an internal target; other runs are passed over.
void check_link_texts(const std::vector<model::TextRun>& runs, const std::string& section_id,
                      const std::string& node_id, std::vector<AccessibilityFinding>& findings) {
  for (const auto& run : runs) {
    if (!run.href && !run.internal_link_target) continue;
    std::string text = trimmed(run.text);
    // White space alone counts as no text. This is the blocking case, and the continue keeps the
    // run from being tested further.
    if (text.empty()) {
      findings.push_back(accessibility_blocking(
          "link-text-empty", "Link has no visible text; screen readers cannot announce its purpose.",
          section_id, node_id));
      continue;
    }
    std::string lower = full_lowercase(text);
    if (lower.starts_with("http://") || lower.starts_with("https://") || lower.starts_with("www.")) {
      findings.push_back(accessibility_advisory(
          "link-text-generic",
          "Link text is a bare URL ('" + text + "'); use text that describes the destination instead.",
          section_id, node_id));
    } else if (lower == "here" || lower == "link" || lower == "click here") {
      findings.push_back(accessibility_advisory(
          "link-text-generic",
          "Link text '" + text + "' is generic; use text that describes the destination.", section_id,
          node_id));
    }
  }
}

// Findings are added behind those already in the context, and the book is only read. Kinds without
// a view return before anything is added.
void check_section_accessibility(AccessibilityContext& context, const model::Section& section) {
  auto view = view_of(section);
  if (!view) return;
  const std::string& section_id = view->id;
  // The name shown in messages: the trimmed title, or the section id when the title is missing or
  // blank.
  std::string name = view->title ? trimmed(*view->title) : std::string();
  if (name.empty()) name = section_id;
  std::string page = "#ffffff";
  if (context.page_colour) page = *context.page_colour;
  auto& findings = context.findings;

  // Pass 1: colour contrast of coloured runs against their background.
  std::set<std::string> seen;
  for (const auto& node : *view->nodes) {
    auto runs = node_text_runs(node);
    if (!runs) continue;
    std::string background = page;
    if (const auto* post = std::get_if<model::SocialPostBlock>(&node)) {
      std::string variant = post->variant.value_or("");
      // A post is judged against the colour of its variant instead of the page's. An unset or
      // unknown variant gets white, even on a coloured page.
      background = variant == "postcard" ? "#f7f2e8"
                   : variant == "story"  ? "#172638"
                   : variant == "quote"  ? "#392b3b"
                                         : "#ffffff";
    }
    for (const auto& run : runs->second) {
      if (!run.color) continue;
      std::string colour = trimmed(*run.color);
      // Unreadable colours must be dropped here, since contrast_ratio would treat them as black.
      // Blank runs are dropped before the pair is recorded, so a coloured space does not hide a
      // later visible run in the same colour.
      if (!read_colour_text(colour) || model::utf::is_blank(run.text)) continue;
      std::string key;
      // Lowers A to Z only, so that "#AABBCC" and "#aabbcc" share one key.
      for (char c : colour) key += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      key += "@" + background;
      // Pairs that pass are remembered as well, which saves working out their ratio again.
      if (!seen.insert(key).second) continue;
      float ratio = contrast_ratio(colour, background);
      // A ratio of exactly 4.5 passes. Grey "#999999" on white comes to about 2.8 and is reported.
      if (ratio < 4.5f) {
        findings.push_back(accessibility_advisory(
            "run-color-contrast",
            "Coloured text (" + colour + ") in '" + name + "' has a contrast ratio of " +
                format_ratio(ratio) + ":1 against the page (" + background +
                ") \xe2\x80\x94 below the 4.5:1 WCAG AA minimum, so readers with low vision may not be able "
                "to "
                "read it. Pick a stronger colour in the text colour picker, or reset it so the text inherits "
                "the body ink.",
            section_id, runs->first));
      }
    }
  }

  // Pass 2: structure.
  unsigned previous_level = 1;
  for (const auto& node : *view->nodes) {
    if (const auto* paragraph = std::get_if<model::Paragraph>(&node)) {
      std::string text;
      // The runs are joined first, so that marks spread over differently styled runs are still
      // seen as one line.
      for (const auto& run : paragraph->runs) text += run.text;
      text = trimmed(text);
      std::size_t count = 0;
      bool only_marks = true;
      // The loop has no step of its own because next_character moves i past the character it
      // reads. It ends at the first character that is neither a mark nor white space.
      for (std::size_t i = 0; i < text.size() && only_marks;) {
        char32_t c = next_character(text, i);
        if (model::utf::is_white_space(c)) continue;
        if (is_scene_break_character(c)) {
          ++count;
        } else {
          only_marks = false;
        }
      }
      // "* * *" counts three marks and is reported; a lone dash counts one and is not, nor is an
      // empty paragraph with none. Rows of more than 30 marks are left alone.
      if (only_marks && count >= 3 && count <= 30) {
        findings.push_back(accessibility_advisory("scene-break-text",
                                                  "Paragraph '" + text +
                                                      "' looks like a scene break written as plain text; use "
                                                      "a Scene Break block so it carries proper "
                                                      "semantics.",
                                                  section_id, paragraph->id));
      }
      check_link_texts(paragraph->runs, section_id, paragraph->id, findings);
    } else if (const auto* heading = std::get_if<model::Heading>(&node)) {
      unsigned level = heading->level;
      // Only steps downwards are tested: h2 to h4 is a skip, h4 back to h2 is fine.
      if (level > previous_level + 1) {
        findings.push_back(accessibility_blocking(
            "heading-skip",
            "Heading level jumps to h" + std::to_string(level) + " without an h" + std::to_string(level - 1) +
                " before it (the section title counts as h1); skipped levels break structural navigation.",
            section_id, heading->id));
      }
      // Taken over even after a skip, so one jump gives one finding: with h2, h4, h4 only the
      // first h4 is reported.
      previous_level = level;
    } else if (const auto* image = std::get_if<model::ImageNode>(&node)) {
      const auto* asset = find_asset(context.book, image->asset_id);
      // An id that matches no asset gives no finding from this check.
      if (!asset) continue;
      auto alt = chosen_alt_text(image->alt_text, *asset);
      if (!alt) {
        findings.push_back(accessibility_blocking("image-alt-missing",
                                                  "Image has no alt text (neither on the image nor its "
                                                  "asset); screen readers announce nothing for it.",
                                                  section_id, image->id));
      } else if (auto n = model::utf::character_count(*alt); n > 250) {
        findings.push_back(accessibility_advisory(
            "image-alt-long",
            "Image alt text is " + std::to_string(n) +
                " characters long (over 250); screen readers read it in full \xe2\x80\x94 keep it a short "
                "description and move detail into a caption.",
            section_id, image->id));
      }
    } else if (const auto* map = std::get_if<model::MapNode>(&node)) {
      // Maps follow the same rules as images; only the wording of the messages differs.
      const auto* asset = find_asset(context.book, map->asset_id);
      if (!asset) continue;
      auto alt = chosen_alt_text(map->alt_text, *asset);
      if (!alt) {
        findings.push_back(accessibility_blocking(
            "image-alt-missing",
            "Map has no alt text (neither on the map nor its asset); screen readers announce nothing for it.",
            section_id, map->id));
      } else if (auto n = model::utf::character_count(*alt); n > 250) {
        findings.push_back(accessibility_advisory(
            "image-alt-long",
            "Map alt text is " + std::to_string(n) +
                " characters long (over 250); screen readers read it in full \xe2\x80\x94 keep it a short "
                "description and move detail into a caption.",
            section_id, map->id));
      }
    } else if (const auto* post = std::get_if<model::SocialPostBlock>(&node)) {
      // Links are checked before the picture, because the continue below leaves the node when the
      // post has no picture.
      check_link_texts(post->runs, section_id, post->id, findings);
      if (!post->image_asset_id) continue;
      const auto* asset = find_asset(context.book, *post->image_asset_id);
      if (asset && !chosen_alt_text(post->alt_text, *asset)) {
        findings.push_back(accessibility_blocking("image-alt-missing", "Social post image has no alt text.",
                                                  section_id, post->id));
      }
    } else if (const auto* table = std::get_if<model::TableBlock>(&node)) {
      bool has_header = false;
      // One header cell with text is enough. A table without rows is not reported, having no cells
      // to associate with a column.
      for (const auto& cell : table->headers) has_header = has_header || !model::utf::is_blank(cell);
      if (!table->rows.empty() && !has_header) {
        findings.push_back(accessibility_advisory(
            "table-headers-missing",
            "Table has no header row; screen readers cannot associate cells with their columns.", section_id,
            table->id));
      }
    } else if (auto runs = node_text_runs(node)) {
      check_link_texts(runs->second, section_id, runs->first, findings);
    }
  }
}

}  // namespace sorvel::domain
