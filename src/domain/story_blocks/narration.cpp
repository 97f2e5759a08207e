/*
 * Turns one content block into calls on a ScriptBuilder, which gathers the spoken script in call
 * order. story_block_narration_text is the entry: a block with styled presentation is spoken as
 * its collected text parts, and any other goes to speak_plain, which picks the wording by the
 * block's type. Longer kinds have helpers of their own, and redacted passages pass through
 * redacted_narration_text first. No state is kept between blocks, so the order of the pushes
 * within a block is the order heard.
 */
#include "src/domain/story_blocks/narration.hpp"

#include <type_traits>

#include "model/story/story_text.hpp"
#include "model/story/utf.hpp"
#include "src/domain/story_blocks/plain_texts.hpp"

namespace sorvel::domain {

using namespace sorvel::model;

namespace {

// Both are handed to push_pause as written, so they must stay valid SSML times with their unit.
constexpr std::string_view kPauseLong = "1.5s";
constexpr std::string_view kPauseShort = "600ms";

// Stricter than testing the optional alone: a text of blanks counts as missing, so a lead-in such
// as "A letter from" is not left without its name.
bool present(const std::optional<std::string>& s) { return s && !utf::is_blank(*s); }

// "a, b" when both are present, else the one that is.
void attribution_of(ScriptBuilder& s, const std::optional<std::string>& a,
                    const std::optional<std::string>& b) {
  if (a && b) {
    s.push_attribution(*a + ", " + *b);
  } else if (a) {
    s.push_attribution(*a);
  } else if (b) {
    s.push_attribution(*b);
  }
}

// The opening sentence grows from the parts that are present: from "Ana", to "Ben" and date "3
// May" give "A letter from Ana to Ben, dated 3 May.", and a date alone gives "A letter, dated 3
// May." The full stop is added last so that it closes every combination.
void speak_letter(const LetterBlock& b, ScriptBuilder& s) {
  std::string line = "A letter";
  if (present(b.from)) line += " from " + *b.from;
  if (present(b.to)) line += " to " + *b.to;
  if (present(b.date)) line += ", dated " + *b.date;
  line += ".";
  s.push_sentence_paragraph(line);
  if (present(b.subject)) s.push_sentence_paragraph("Regarding " + *b.subject + ".");
  if (b.salutation) s.push_paragraph(*b.salutation);
  s.push_paragraph(plain_text_of_runs(b.runs));
  if (present(b.sign_off)) s.push_paragraph(*b.sign_off);
}

void speak_social_post(const SocialPostBlock& b, ScriptBuilder& s, std::string_view language) {
  // The list holds pointers to the optionals, so no text is copied; the first star reaches the
  // optional and the second its text. The order here is the order spoken.
  for (const auto* f : {&b.display_name, &b.handle, &b.timestamp, &b.location}) {
    if (*f) s.push_sentence_paragraph(**f);
  }
  s.push_paragraph(plain_text_of_runs(b.runs));
  const std::string counts = social_counts_line(b, language);
  // An empty line means there are no counts to speak, and it must not become a sentence of its
  // own.
  if (!counts.empty()) s.push_sentence_paragraph(counts);
  if (b.engagement) s.push_sentence_paragraph(*b.engagement);
  // Only an explicit false silences the comments. The heading sits inside the test so that it is
  // not spoken with nothing after it.
  if (b.show_comments != false && !b.comments.empty()) {
    s.push_sentence_paragraph(social_comments_heading(language));
    // Comments are spoken in stored order, without regard to which one answers which.
    for (const auto& c : b.comments) {
      const std::string author = comment_author_line(c);
      if (!author.empty()) s.push_sentence_paragraph(author);
      s.push_paragraph(c.text);
    }
  }
}

// The block's type selects one branch at compile time, and a type without a branch adds nothing to
// the script. A new block type therefore compiles without a branch here but stays silent.
void speak_plain(const ContentNode& block, ScriptBuilder& s, std::string_view language) {
  std::visit(
      [&](const auto& b) {
        using T = std::decay_t<decltype(b)>;
        if constexpr (std::is_same_v<T, PlaylistBlock>) {
          s.push_paragraph(collect_block_optional_texts(b));
        } else if constexpr (std::is_same_v<T, ListeningCueBlock>) {
          // A cue without a caption is skipped, as there is nothing to say for it.
          if (b.caption) s.push_paragraph(*b.caption);
        } else if constexpr (std::is_same_v<T, Paragraph>) {
          s.push_paragraph(plain_text_of_runs(b.runs));
        } else if constexpr (std::is_same_v<T, Heading>) {
          s.push_emphasis_paragraph(b.text);
        } else if constexpr (std::is_same_v<T, SceneBreak>) {
          narration_pause(s, kPauseLong);
        } else if constexpr (std::is_same_v<T, BlockQuote>) {
          // The short pause goes before the quote to set it apart from the prose; the attribution
          // must follow the text it belongs to.
          narration_pause(s, kPauseShort);
          s.push_paragraph(plain_text_of_runs(b.runs));
          if (b.attribution) s.push_attribution(*b.attribution);
        } else if constexpr (std::is_same_v<T, ImageNode>) {
          if (present(b.alt_text)) s.push_sentence_paragraph("An illustration: " + *b.alt_text);
        } else if constexpr (std::is_same_v<T, MapNode>) {
          if (present(b.alt_text)) s.push_sentence_paragraph("A map: " + *b.alt_text);
          if (present(b.caption)) s.push_sentence_paragraph(*b.caption);
        } else if constexpr (std::is_same_v<T, VerseBlock>) {
          s.push_lines(b.lines);
          if (b.attribution) s.push_attribution(*b.attribution);
        } else if constexpr (std::is_same_v<T, TextConversation>) {
          for (const auto& m : b.messages) s.push_sentence_paragraph(m.sender + ": " + m.text);
        } else if constexpr (std::is_same_v<T, WrittenNote>) {
          s.push_sentence_paragraph("A handwritten note:");
          s.push_paragraph(plain_text_of_runs(b.runs));
          if (b.author) s.push_attribution(*b.author);
        } else if constexpr (std::is_same_v<T, SocialPostBlock>) {
          speak_social_post(b, s, language);
        } else if constexpr (std::is_same_v<T, ListBlock>) {
          // Either word makes the list numbered; any other list type is spoken without numbers.
          const bool numbered = b.list_type == "ordered" || b.list_type == "numbered";
          std::size_t n = 0;
          for (const auto& item : b.items) {
            // Counted for each item, so the number spoken is the item's position: the third item
            // "Salt" of a numbered list becomes "3. Salt".
            ++n;
            const std::string text = plain_text_of_runs(item.runs);
            s.push_sentence_paragraph(numbered ? std::to_string(n) + ". " + text : text);
          }
        } else if constexpr (std::is_same_v<T, TableBlock>) {
          // The cells are not read out: a listener gets the caption or, without one, a pointer to
          // the print edition.
          s.push_sentence_paragraph(present(b.caption) ? "A table: " + *b.caption
                                                       : std::string("A table: see the print edition."));
        } else if constexpr (std::is_same_v<T, EpigraphBlock>) {
          narration_pause(s, kPauseShort);
          s.push_paragraph(plain_text_of_runs(b.runs));
          attribution_of(s, b.source, b.work);
        } else if constexpr (std::is_same_v<T, LetterBlock>) {
          speak_letter(b, s);
        } else if constexpr (std::is_same_v<T, DiaryEntryBlock>) {
          s.push_sentence_paragraph(present(b.date) ? "Diary entry, " + *b.date + ":"
                                                    : std::string("A diary entry:"));
          s.push_paragraph(plain_text_of_runs(b.runs));
        } else if constexpr (std::is_same_v<T, FlashbackBlock> || std::is_same_v<T, DreamSequenceBlock>) {
          // Pauses on both sides mark where the flashback or dream starts and ends, since the
          // listener has no other sign of it.
          narration_pause(s, kPauseShort);
          s.push_paragraph(plain_text_of_runs(b.runs));
          narration_pause(s, kPauseShort);
        } else if constexpr (std::is_same_v<T, ExcerptBlock>) {
          narration_pause(s, kPauseShort);
          s.push_paragraph(plain_text_of_runs(b.runs));
          attribution_of(s, b.source_title, b.source_author);
        } else if constexpr (std::is_same_v<T, SongBlock>) {
          if (present(b.title)) s.push_sentence_paragraph("A song: " + *b.title + ".");
          s.push_lines(b.lines);
          if (b.attribution) s.push_attribution(*b.attribution);
        } else if constexpr (std::is_same_v<T, SignBlock>) {
          s.push_sentence_paragraph("A sign reads: " + b.text);
        } else if constexpr (std::is_same_v<T, TimelineBlock>) {
          for (const auto& e : b.entries) s.push_sentence_paragraph(e.date + ". " + e.text);
        } else if constexpr (std::is_same_v<T, RedactedBlock>) {
          // The runs must not be pushed directly here, or the redacted words would be spoken.
          s.push_paragraph(redacted_narration_text(b));
        } else if constexpr (std::is_same_v<T, CodeBlockNode>) {
          s.push_sentence_paragraph("A code listing; see the print edition.");
        } else if constexpr (std::is_same_v<T, StatBlockNode>) {
          s.push_sentence_paragraph(present(b.title) ? "A stat block: " + *b.title + "."
                                                     : std::string("A stat block."));
          for (const auto& e : b.entries) s.push_sentence_paragraph(e.label + ": " + e.value + ".");
        } else if constexpr (std::is_same_v<T, RecipeBlock>) {
          s.push_sentence_paragraph(present(b.title) ? "A recipe: " + *b.title + "."
                                                     : std::string("A recipe."));
          // The heading depends on the list, so a recipe without ingredients does not announce
          // any; the steps below follow the same rule.
          if (!b.ingredients.empty()) {
            s.push_sentence_paragraph("Ingredients:");
            for (const auto& i : b.ingredients) s.push_sentence_paragraph(i.text);
          }
          if (!b.steps.empty()) {
            s.push_sentence_paragraph("Steps:");
            std::size_t n = 0;
            // The counter is raised before use, so the first step is spoken as "1. ".
            for (const auto& step : b.steps) s.push_sentence_paragraph(std::to_string(++n) + ". " + step);
          }
        } else if constexpr (std::is_same_v<T, NewsArticleBlock>) {
          s.push_sentence_paragraph("A news article: " + b.headline + ".");
          if (present(b.byline)) s.push_sentence_paragraph("By " + *b.byline + ".");
          if (present(b.dateline)) s.push_sentence_paragraph(*b.dateline + ".");
          s.push_paragraph(plain_text_of_runs(b.runs));
        }
        // Story documents always take the styled path; footnotes and endnotes are not spoken.
      },
      static_cast<const ContentNodeVariant&>(block));
}

}  // namespace

void narration_pause(ScriptBuilder& script, std::string_view time) { script.push_pause(time); }

// Walks the joined text one character at a time, with i as the byte offset and index as the
// character number that the redactions refer to. In "The agent Kim left", redacting characters 10
// to 12 gives "The agent [redacted] left".
std::string redacted_narration_text(const RedactedBlock& block) {
  const std::string text = plain_text_of_runs(block.runs);
  std::string out;
  std::uint64_t index = 0;
  bool in_stretch = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t start = i;
    // Moves i past one whole character, so start to i spans all its bytes and a multi-byte
    // character is never split when copied.
    utf::next(text, i);
    if (redacted_at(block, index)) {
      // The marker is written only on entering a stretch, so redactions that touch each other give
      // one marker, while a single visible character between them gives two.
      if (!in_stretch) out += "[redacted]";
      in_stretch = true;
    } else {
      out.append(text, start, i - start);
      in_stretch = false;
    }
    // Raised for hidden and visible characters alike; otherwise every redaction after the first
    // would land in the wrong place.
    ++index;
  }
  return out;
}

void story_block_narration_text(const ContentNode& block, ScriptBuilder& script, std::string_view language) {
  // Decided from the block alone, as no book style is passed in. The collected parts are pushed
  // unfiltered, and nothing from speak_plain is added to them.
  if (block_uses_styled_presentation(block)) {
    for (const auto& text : collect_story_block_text_parts(block, language)) script.push_paragraph(text);
    return;
  }
  speak_plain(block, script, language);
}

}  // namespace sorvel::domain
