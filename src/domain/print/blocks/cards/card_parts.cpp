/*
 * Turns a story block into a CardLayout: the ordered parts a card prints and how each is set.
 * story_card_layout visits the block's kind and feeds a PartList; some kinds are laid out
 * directly, while the rest go through add_styled_parts, which maps the role of each text part to a
 * setting. PartList drops blank texts and holds a requested gap until a part is really added.
 * After the visit the outline is settled and the layout is moved out, so nothing may be added
 * after that.
 */
#include "src/domain/print/blocks/cards/card_parts.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "model/story/story_text.hpp"
#include "model/story/utf.hpp"
#include "src/domain/layout/hyphenation/unicode_text.hpp"
#include "src/domain/print/blocks/block_labels.hpp"
#include "src/domain/print/blocks/block_presets.hpp"
#include "src/domain/print/blocks/paragraphs/paragraph_placement.hpp"

namespace sorvel::print {

namespace d = sorvel::domain;

namespace {

bool has_words(const std::vector<model::TextRun>& runs) {
  for (const auto& run : runs) {
    if (!model::utf::is_blank(run.text)) return true;
  }
  return false;
}

// Adding a text returns its part so that the caller can adjust the setting in place. The reference
// points into the parts vector and holds only until the next part is added, since growth may move
// the parts.
class PartList {
 public:
  CardPart& runs(std::vector<model::TextRun> runs, std::uint8_t face = d::face_regular) {
    // A blank text leaves gap_ as it is, so a pending space falls before the next part that
    // prints.
    if (!has_words(runs)) return scratch_;
    auto& part = layout_.parts.emplace_back();
    part.runs = std::move(runs);
    part.face = face;
    // The new part is already in the list, so a size above 1 means something stands before it; a
    // gap asked for before the first part is dropped.
    part.space_before = gap_ && layout_.parts.size() > 1;
    gap_ = false;
    return part;
  }
  void figure(const model::StoryFigure& figure) {
    auto& part = layout_.parts.emplace_back();
    part.figure = figure;
    part.space_before = gap_ && layout_.parts.size() > 1;
    gap_ = false;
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
      // Absent and blank fields are left out before joining, so no stray comma appears: "Ada" with
      // a blank second field gives "— Ada".
      if (!*field || model::utf::is_blank(**field)) continue;
      if (!joined.empty()) joined += ", ";
      joined += std::string(model::utf::trim(**field));
    }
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
      if (preset.italic) part.face |= d::face_italic;
      // Scale is multiplied so that parts keep their proportions to each other, and the inset is
      // added to the depth with its fraction cut off: 1.5 gives one step.
      part.scale *= preset.size_factor;
      part.depth += static_cast<std::uint32_t>(preset.inset_em);
    }
  }
  CardLayout take() { return std::move(layout_); }

 private:
  CardLayout layout_;
  CardPart scratch_;  // what a blank text writes its settings to
  bool gap_ = false;
};

// The counts line of a post at 0.72 of the body size; the card's own text is 0.92 of it.
constexpr float kCountsScale = 0.72f / 0.92f;

bool ends_with(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The eight styled kinds come as role-tagged text parts; the role picks the setting.
std::string joined_runs(const std::vector<model::TextRun>& runs) {
  std::string text;
  for (const auto& run : runs) text += run.text;
  return text;
}

void add_styled_parts(const model::ContentNode& block, std::string_view language, PartList& out) {
  // A post's like and comment counts: the first meta line that reads exactly as the counts line
  // is set small and bold under a rule.
  std::string counts;
  if (const auto* post = std::get_if<model::SocialPostBlock>(&block)) counts = model::social_counts_line(*post, language);
  for (const auto& part : model::story_block_text_parts(block, language)) {
    if (std::holds_alternative<model::StoryBreakPart>(part.value)) {
      out.gap();
    } else if (const auto* figure = std::get_if<model::StoryFigure>(&part.value)) {
      out.figure(*figure);
    } else if (const auto* text = std::get_if<model::StoryTextRunsPart>(&part.value)) {
      std::string_view role = text->role;
      const bool right = ends_with(role, "-right");
      // The suffix is six characters long: "message-right" becomes "message" with right set.
      if (right) role.remove_suffix(6);
      // Defaults for roles without a branch below, "message" among them: regular face, full scale,
      // the part's own depth, and left unless the suffix said right.
      std::uint8_t face = d::face_regular;
      float scale = 1;
      Alignment alignment = right ? Alignment::right : Alignment::left;
      std::uint32_t depth = text->depth;
      if (role == "title" || role == "masthead") {
        face = d::face_bold;
        scale = 1.1f;
        if (role == "masthead") alignment = Alignment::centre;
      } else if (role == "label" || role == "sender") {
        face = d::face_bold;
        scale = role == "label" ? 0.9f : 1.0f;
        // Opens a message group: the gap goes before the sender's own part, or before the next
        // part that prints if the sender is blank.
        if (role == "sender") out.gap();
      } else if (role == "subtitle" || role == "quote") {
        face = d::face_italic;
        if (role == "quote") depth += 1;
      } else if (role == "meta" || role == "date" || role == "annotation") {
        face = d::face_italic;
        scale = 0.85f;
        if (role == "date") alignment = Alignment::centre;
      } else if (role == "signature") {
        face = d::face_italic;
        alignment = Alignment::right;
      } else if (role == "comment") {
        depth += 1;
      }
      // Tests the full role, so "meta-right" never qualifies. Clearing counts below keeps a second
      // identical meta line in the ordinary setting.
      const bool counts_line = !counts.empty() && text->role == "meta" && joined_runs(text->runs) == counts;
      if (counts_line) {
        counts.clear();
        face = d::face_bold;
        scale = kCountsScale;
      }
      // For blank runs this is the scratch part, so the settings below change nothing that prints.
      auto& set = out.runs(text->runs, face);
      set.rule_before = counts_line;
      if (role == "message") set.bubble = right ? BubbleSide::right : BubbleSide::left;
      set.sender = role == "sender";
      set.alignment = alignment;
      set.scale = scale;
      set.depth = depth;
    }
  }
}

// Cards of the paper-like layouts (chats, notes, diaries, timelines, news, galleries, callouts and
// transcripts) are filled only; every other layout also takes the accent outline.
bool layout_takes_outline(const model::ContentNode& block) {
  static constexpr std::array<std::string_view, 8> filled_only{"conversation", "note",    "news",     "diary",
                                                              "gallery",      "callout", "timeline", "transcript"};
  if (std::holds_alternative<model::TextConversation>(block) || std::holds_alternative<model::WrittenNote>(block) ||
      std::holds_alternative<model::DiaryEntryBlock>(block) || std::holds_alternative<model::TimelineBlock>(block) ||
      std::holds_alternative<model::NewsArticleBlock>(block))
    return false;
  // A document block names its layout in variant instead of by its type, so it is checked against
  // the list; the types above cover the blocks that have a type of their own.
  if (const auto* document = std::get_if<model::StoryDocumentBlock>(&block))
    return std::find(filled_only.begin(), filled_only.end(), document->variant) == filled_only.end();
  return true;
}

}  // namespace

std::string social_initials(std::string_view display_name) {
  std::string initials;
  int words = 0;
  bool in_word = false;
  for (std::size_t i = 0; i < display_name.size() && words < 2;) {
    const std::size_t start = i;
    const char32_t c = model::utf::next(display_name, i);
    if (model::utf::is_white_space(c)) {
      in_word = false;
      continue;
    }
    if (!in_word) {
      in_word = true;
      ++words;
      // The call to next has moved i past the character, so start to i covers all its bytes and an
      // accented letter is passed on whole.
      initials += d::full_uppercase(display_name.substr(start, i - start));
    }
  }
  return initials;
}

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
          // Applied before the attribution is added, so the source line keeps its own italic face
          // and full scale whatever the verse preset says.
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
          sign.scale = b.compact.value_or(false) ? 1.0f : 1.2f;
        } else if constexpr (std::is_same_v<T, model::CodeBlockNode>) {
          out.text(b.language, d::face_italic).scale = 0.85f;
          std::size_t start = 0;
          // The test is <= so that the text after the last newline is handled too; start then
          // becomes size + 1 and ends the loop. Blank lines give no part.
          while (start <= b.code.size()) {
            std::size_t end = b.code.find('\n', start);
            if (end == std::string::npos) end = b.code.size();
            // Set in the monospaced face; leading spaces become indent steps of two.
            const std::string line = b.code.substr(start, end - start);
            // A line of spaces alone makes find_first_not_of return npos, and min brings that back
            // to the line's length so that substr stays in range. Five leading spaces give depth
            // 2.
            const std::size_t indent = std::min(line.find_first_not_of(' '), line.size());
            auto& part = out.text(line.substr(indent));
            part.scale = 0.9f;
            part.depth = static_cast<std::uint32_t>(indent / 2);
            for (auto& run : part.runs) run.code = true;
            start = end + 1;
          }
        } else if constexpr (std::is_same_v<T, model::StatBlockNode>) {
          out.title(b.title);
          for (const auto& entry : b.entries) {
            // The colon keeps the label run from being blank, so an entry without a value still
            // prints its label.
            model::TextRun label = plain_run(entry.label + ": ");
            label.bold = true;
            out.runs({label, plain_run(entry.value)});
          }
        } else if constexpr (std::is_same_v<T, model::RecipeBlock>) {
          out.title(b.title);
          if (!b.ingredients.empty()) out.text(block_label(language, "recipe.ingredients.print"), d::face_bold);
          for (const auto& ingredient : b.ingredients) out.text("\u2022 " + ingredient.text).depth = 1;
          if (!b.steps.empty()) out.text(block_label(language, "recipe.steps.print"), d::face_bold);
          std::size_t n = 0;
          // The number keeps the line from counting as blank, so an empty step still prints and
          // the numbering shows no holes.
          for (const auto& step : b.steps) out.text(std::to_string(++n) + ". " + step).depth = 1;
        } else if constexpr (std::is_same_v<T, model::RedactedBlock>) {
          out.runs(model::redact_story_runs(b.runs, b.redacted_ranges));
        } else if constexpr (std::is_same_v<T, model::PlaylistBlock>) {
          const std::string text = model::collect_block_optional_texts(b);
          std::size_t start = 0;
          bool first = true;
          while (start <= text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(start, end - start);
            // With a title, the first line of the joined text is set as the title; without one it
            // is an ordinary entry.
            if (first && b.title) out.title(line);
            else out.text(line);
            first = false;
            start = end + 1;
          }
        } else if constexpr (std::is_same_v<T, model::ListeningCueBlock>) {
          out.text(b.caption, d::face_italic);
        } else if constexpr (std::is_same_v<T, model::SocialPostBlock>) {
          // The name, handle and timestamp go to the header; the rest of the post as parts.
          auto rest = b;
          SocialHeader header;
          header.name = std::string(model::utf::trim(b.display_name.value_or("")));
          header.handle = std::string(model::utf::trim(b.handle.value_or("")));
          header.timestamp = std::string(model::utf::trim(b.timestamp.value_or("")));
          header.initials = social_initials(header.name);
          // Cleared in the copy, or these texts would print twice, in the header and again among
          // the parts.
          rest.display_name = rest.handle = rest.timestamp = std::nullopt;
          // The header draws the avatar in its circle.
          if (!header.name.empty() || !header.handle.empty()) {
            if (b.avatar_asset_id && !b.avatar_asset_id->empty()) header.avatar_asset_id = b.avatar_asset_id;
            rest.avatar_asset_id = std::nullopt;
          }
          add_styled_parts(model::ContentNode(std::move(rest)), language, out);
          // With name, handle and timestamp all blank, the layout has no header at all.
          if (!header.name.empty() || !header.handle.empty() || !header.timestamp.empty())
            out.layout().social_header = std::move(header);
        } else if constexpr (std::is_same_v<T, model::LetterBlock>) {
          const BlockPreset preset = block_style_preset(BlockFamily::letter, style).preset;
          add_styled_parts(block, language, out);
          // The letter's parts are all in by now, so the preset reaches each of them. It
          // multiplies the role's scale: a title at 1.1 under a factor of 0.9 comes to 0.99.
          out.apply(preset);
          out.layout().bordered = preset.ruled;
        } else {
          add_styled_parts(block, language, out);
        }
      },
      static_cast<const model::ContentNodeVariant&>(block));
  // bordered starts out true, and this step can only turn it off, so the choice made for a
  // letter's unruled preset stands.
  if (!layout_takes_outline(block)) out.layout().bordered = false;
  return out.take();
}

}  // namespace sorvel::print
