/*
 * Turns a story block into a CardLayout, a list of text parts with their face, scale, depth and
 * alignment. story_card_layout picks a branch by the block's type and feeds its fields to a
 * PartList, which appends a part for each text that has words. The adding methods return the new
 * part so that the branch can adjust it at once, and take hands over the finished layout.
 */
#include "src/export/print/blocks/cards/card_parts.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "model/story/story_text.hpp"
#include "model/story/utf.hpp"
#include "src/domain/style/block_rules.hpp"
#include "src/domain/layout/hyphenation/unicode_text.hpp"
#include "src/export/print/blocks/block_labels.hpp"
#include "src/export/print/blocks/block_presets.hpp"
#include "src/export/print/blocks/paragraphs/paragraph_placement.hpp"
#include "src/export/print/blocks/redaction.hpp"

namespace sorvel::print {

namespace d = sorvel::domain;

namespace {

// Runs made up of nothing but blank text count as no words, as does an empty list.
bool has_words(const std::vector<model::TextRun>& runs) {
  for (const auto& run : runs) {
    if (!model::utf::is_blank(run.text)) return true;
  }
  return false;
}

// Collects the parts in printing order. Blank input adds nothing, yet callers still get a part to
// write to, so the branches below need no checks for absent fields.
class PartList {
 public:
  // The reference returned points into the layout's vector, so it may be used only until the next
  // part is added, which can move the parts.
  CardPart& runs(std::vector<model::TextRun> runs, std::uint8_t face = d::face_regular) {
    // The scratch part never receives runs and is not in the layout, so settings written to it
    // have no effect on the card.
    if (!has_words(runs)) return scratch_;
    auto& part = layout_.parts.emplace_back();
    part.runs = std::move(runs);
    part.face = face;
    part.space_before = gap_ && layout_.parts.size() > 1;
    gap_ = false;
    return part;
  }
  CardPart& text(const std::string& text, std::uint8_t face = d::face_regular) {
    return runs({plain_run(text)}, face);
  }
  CardPart& text(const model::OptionalText& text, std::uint8_t face = d::face_regular) {
    return text ? this->text(*text, face) : scratch_;
  }
  CardPart& title(const model::OptionalText& title) {
    auto& part = text(title, d::face_bold);
    part.scale = 1.1f;
    return part;
  }
  // "— Source, Work", set flush right in italics.
  void attribution(std::initializer_list<const model::OptionalText*> fields) {
    std::string joined;
    for (const auto* field : fields) {
      // Skipping absent and blank fields before joining avoids stray commas: a missing author with
      // the title "Work" gives "Work", not ", Work".
      if (!*field || model::utf::is_blank(**field)) continue;
      if (!joined.empty()) joined += ", ";
      joined += std::string(model::utf::trim(**field));
    }
    // With every field blank there is no part at all, rather than a lone dash.
    if (!joined.empty()) text("\u2014 " + joined, d::face_italic).alignment = Alignment::right;
  }
  void lines(const std::vector<std::string>& lines, Alignment alignment) {
    for (const auto& line : lines) text(line).alignment = alignment;
  }
  void gap() { gap_ = true; }
  void unframed() { layout_.framed = false; }
  CardLayout& layout() { return layout_; }
  // The preset's face, size and inset on every part from `first` on.
  void apply(const BlockPreset& preset, std::size_t first = 0) {
    for (std::size_t i = first; i < layout_.parts.size(); ++i) {
      auto& part = layout_.parts[i];
      // The italic bit is added to the face, so a part that is already bold stays bold.
      if (preset.italic) part.face |= d::face_italic;
      // Size and inset build on what the part already has, so applying a preset twice would
      // compound them.
      part.scale *= preset.size_factor;
      // Depth is a whole number of steps, so the cast drops any fraction of the inset.
      part.depth += static_cast<std::uint32_t>(preset.inset_em);
    }
  }
  // Moves the layout out, so it must be the last call on the list.
  CardLayout take() { return std::move(layout_); }

 private:
  CardLayout layout_;
  CardPart scratch_;  // what a blank text writes its settings to
  bool gap_ = false;
};

}  // namespace

// A block type with no branch below yields a layout without parts. The language matters just for
// the recipe headings, the style for the verse preset and the recipe's step numerals.
CardLayout story_card_layout(const model::ContentNode& block, std::string_view language,
                             const model::StyleProfile* style) {
  PartList out;
  std::visit(
      [&](const auto& b) {
        using T = std::decay_t<decltype(b)>;
        if constexpr (std::is_same_v<T, model::VerseBlock>) {
          out.unframed();
          out.lines(b.lines, b.alignment == model::TextAlignment::center ? Alignment::centre
                             : b.alignment == model::TextAlignment::right  ? Alignment::right
                                                                           : Alignment::left);
          // Applied before the attribution is added, so the preset changes the verse lines and
          // leaves the attribution at its own face, size and inset.
          out.apply(block_style_preset(BlockFamily::verse, style).preset);
          out.attribution({&b.attribution});
        } else if constexpr (std::is_same_v<T, model::SongBlock>) {
          out.unframed();
          out.title(b.title);
          out.lines(b.lines, Alignment::left);
          out.attribution({&b.attribution});
        } else if constexpr (std::is_same_v<T, model::FlashbackBlock> ||
                             std::is_same_v<T, model::DreamSequenceBlock>) {
          out.text(b.label, d::face_bold).scale = 0.9f;
          out.runs(b.runs, d::face_italic);
        } else if constexpr (std::is_same_v<T, model::ExcerptBlock>) {
          out.runs(b.runs);
          out.attribution({&b.source_author, &b.source_title});
        } else if constexpr (std::is_same_v<T, model::SignBlock>) {
          auto& sign = out.text(b.text, d::face_bold);
          sign.alignment = Alignment::centre;
          // An unset compact flag counts as false and gives the larger size.
          sign.scale = b.compact.value_or(false) ? 1.0f : 1.2f;
        } else if constexpr (std::is_same_v<T, model::CodeBlockNode>) {
          out.text(b.language, d::face_italic).scale = 0.85f;
          std::size_t start = 0;
          // The test is <= because a last line without a newline ends at size(). For "a\nb", size
          // 3, the lines start at 0 and 2; start then becomes 4 and the loop ends.
          while (start <= b.code.size()) {
            std::size_t end = b.code.find('\n', start);
            if (end == std::string::npos) end = b.code.size();
            // Set in the monospaced face; leading spaces become indent steps of two.
            const std::string line = b.code.substr(start, end - start);
            // For a line of spaces alone find_first_not_of gives npos; the min brings it down to
            // the line's length, so substr yields "" instead of throwing.
            const std::size_t indent = std::min(line.find_first_not_of(' '), line.size());
            auto& part = out.text(line.substr(indent));
            part.scale = 0.9f;
            // Integer division: five leading spaces give depth 2, and the odd space is lost
            // because substr has removed all five.
            part.depth = static_cast<std::uint32_t>(indent / 2);
            for (auto& run : part.runs) run.code = true;
            start = end + 1;
          }
        } else if constexpr (std::is_same_v<T, model::StatBlockNode>) {
          out.title(b.title);
          for (const auto& entry : b.entries) {
            // The colon makes the part count as having words, so an entry with an empty value
            // still prints its label.
            model::TextRun label = plain_run(entry.label + ": ");
            label.bold = true;
            out.runs({label, plain_run(entry.value)});
          }
        } else if constexpr (std::is_same_v<T, model::RecipeBlock>) {
          out.title(b.title);
          // The heading depends on the list having items, so a recipe without ingredients shows no
          // empty heading; the steps follow the same rule.
          if (!b.ingredients.empty()) out.text(block_label(language, "recipe.ingredients.print"), d::face_bold);
          for (const auto& ingredient : b.ingredients) out.text("\u2022 " + ingredient.text).depth = 1;
          if (!b.steps.empty()) out.text(block_label(language, "recipe.steps.print"), d::face_bold);
          // The steps are numbered in the digits the book's folios use.
          const auto script = style && style->page_furniture ? style->page_furniture->page_number_numeral_system
                                                             : std::nullopt;
          // Raised before use, so numbering starts at 1. The number itself counts as words, so an
          // empty step keeps its line and the count has no holes.
          std::uint32_t n = 0;
          for (const auto& step : b.steps)
            out.text(d::format_number_for_script(++n, script) + ". " + step).depth = 1;
        } else if constexpr (std::is_same_v<T, model::RedactedBlock>) {
          out.runs(redact_lines(b.runs, b.redacted_ranges));
        } else if constexpr (std::is_same_v<T, model::PlaylistBlock>) {
          const std::string text = model::collect_block_optional_texts(b);
          std::size_t start = 0;
          bool first = true;
          while (start <= text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(start, end - start);
            // Treats the first collected line as the title whenever the block has one, which
            // relies on collect_block_optional_texts putting the title first. Without a title the
            // first line is set like the rest.
            if (first && b.title) out.title(line);
            else out.text(line);
            first = false;
            start = end + 1;
          }
        } else if constexpr (std::is_same_v<T, model::ListeningCueBlock>) {
          out.text(b.caption, d::face_italic);
        }
      },
      static_cast<const model::ContentNodeVariant&>(block));
  return out.take();
}

}  // namespace sorvel::print
