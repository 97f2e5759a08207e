#include "src/domain/story_blocks/narration.hpp"

#include <type_traits>

#include "model/story/story_text.hpp"
#include "model/story/utf.hpp"
#include "src/domain/story_blocks/plain_texts.hpp"

namespace sorvel::domain {

using namespace sorvel::model;

namespace {

constexpr std::string_view kPauseLong = "1.5s";
constexpr std::string_view kPauseShort = "600ms";

bool present(const std::optional<std::string>& s) { return s && !utf::is_blank(*s); }

std::string runs_text(const std::vector<TextRun>& runs) { return plain_text_of_runs(runs); }

// "a, b" when both are present, else the one that is.
void attribution_of(NarrationSink& s, const std::optional<std::string>& a,
                    const std::optional<std::string>& b) {
  if (a && b) {
    s.add_attribution(*a + ", " + *b);
  } else if (a) {
    s.add_attribution(*a);
  } else if (b) {
    s.add_attribution(*b);
  }
}

void speak_letter(const LetterBlock& b, NarrationSink& s) {
  std::string line = "A letter";
  if (present(b.from)) line += " from " + *b.from;
  if (present(b.to)) line += " to " + *b.to;
  if (present(b.date)) line += ", dated " + *b.date;
  line += ".";
  s.add_sentence(line);
  if (present(b.subject)) s.add_sentence("Regarding " + *b.subject + ".");
  if (b.salutation) s.add_paragraph(*b.salutation);
  s.add_paragraph(runs_text(b.runs));
  if (present(b.sign_off)) s.add_paragraph(*b.sign_off);
}

void speak_social_post(const SocialPostBlock& b, NarrationSink& s, std::string_view language) {
  for (const auto* f : {&b.display_name, &b.handle, &b.timestamp, &b.location}) {
    if (*f) s.add_sentence(**f);
  }
  s.add_paragraph(runs_text(b.runs));
  const std::string counts = social_counts_line(b, language);
  if (!counts.empty()) s.add_sentence(counts);
  if (b.engagement) s.add_sentence(*b.engagement);
  if (b.show_comments != false && !b.comments.empty()) {
    s.add_sentence(social_comments_heading(language));
    for (const auto& c : b.comments) {
      const std::string author = comment_author_line(c);
      if (!author.empty()) s.add_sentence(author);
      s.add_paragraph(c.text);
    }
  }
}

void speak_plain(const ContentNode& block, NarrationSink& s, std::string_view language) {
  std::visit(
      [&](const auto& b) {
        using T = std::decay_t<decltype(b)>;
        if constexpr (std::is_same_v<T, PlaylistBlock>) {
          s.add_paragraph(collect_block_optional_texts(b));
        } else if constexpr (std::is_same_v<T, ListeningCueBlock>) {
          if (b.caption) s.add_paragraph(*b.caption);
        } else if constexpr (std::is_same_v<T, Paragraph>) {
          s.add_paragraph(runs_text(b.runs));
        } else if constexpr (std::is_same_v<T, Heading>) {
          s.add_heading(b.text);
        } else if constexpr (std::is_same_v<T, SceneBreak>) {
          s.pause(kPauseLong);
        } else if constexpr (std::is_same_v<T, BlockQuote>) {
          s.pause(kPauseShort);
          s.add_paragraph(runs_text(b.runs));
          if (b.attribution) s.add_attribution(*b.attribution);
        } else if constexpr (std::is_same_v<T, ImageNode>) {
          if (present(b.alt_text)) s.add_sentence("An illustration: " + *b.alt_text);
        } else if constexpr (std::is_same_v<T, MapNode>) {
          if (present(b.alt_text)) s.add_sentence("A map: " + *b.alt_text);
          if (present(b.caption)) s.add_sentence(*b.caption);
        } else if constexpr (std::is_same_v<T, VerseBlock>) {
          s.add_verse_lines(b.lines);
          if (b.attribution) s.add_attribution(*b.attribution);
        } else if constexpr (std::is_same_v<T, TextConversation>) {
          for (const auto& m : b.messages) s.add_sentence(m.sender + ": " + m.text);
        } else if constexpr (std::is_same_v<T, WrittenNote>) {
          s.add_sentence("A handwritten note:");
          s.add_paragraph(runs_text(b.runs));
          if (b.author) s.add_attribution(*b.author);
        } else if constexpr (std::is_same_v<T, SocialPostBlock>) {
          speak_social_post(b, s, language);
        } else if constexpr (std::is_same_v<T, ListBlock>) {
          const bool numbered = b.list_type == "ordered" || b.list_type == "numbered";
          std::size_t n = 0;
          for (const auto& item : b.items) {
            ++n;
            const std::string text = runs_text(item.runs);
            s.add_sentence(numbered ? std::to_string(n) + ". " + text : text);
          }
        } else if constexpr (std::is_same_v<T, TableBlock>) {
          s.add_sentence(present(b.caption) ? "A table: " + *b.caption
                                            : std::string("A table: see the print edition."));
        } else if constexpr (std::is_same_v<T, EpigraphBlock>) {
          s.pause(kPauseShort);
          s.add_paragraph(runs_text(b.runs));
          attribution_of(s, b.source, b.work);
        } else if constexpr (std::is_same_v<T, LetterBlock>) {
          speak_letter(b, s);
        } else if constexpr (std::is_same_v<T, DiaryEntryBlock>) {
          s.add_sentence(present(b.date) ? "Diary entry, " + *b.date + ":" : std::string("A diary entry:"));
          s.add_paragraph(runs_text(b.runs));
        } else if constexpr (std::is_same_v<T, FlashbackBlock> || std::is_same_v<T, DreamSequenceBlock>) {
          s.pause(kPauseShort);
          s.add_paragraph(runs_text(b.runs));
          s.pause(kPauseShort);
        } else if constexpr (std::is_same_v<T, ExcerptBlock>) {
          s.pause(kPauseShort);
          s.add_paragraph(runs_text(b.runs));
          attribution_of(s, b.source_title, b.source_author);
        } else if constexpr (std::is_same_v<T, SongBlock>) {
          if (present(b.title)) s.add_sentence("A song: " + *b.title + ".");
          s.add_verse_lines(b.lines);
          if (b.attribution) s.add_attribution(*b.attribution);
        } else if constexpr (std::is_same_v<T, SignBlock>) {
          s.add_sentence("A sign reads: " + b.text);
        } else if constexpr (std::is_same_v<T, TimelineBlock>) {
          for (const auto& e : b.entries) s.add_sentence(e.date + ". " + e.text);
        } else if constexpr (std::is_same_v<T, RedactedBlock>) {
          s.add_paragraph(redacted_narration_text(b));
        } else if constexpr (std::is_same_v<T, CodeBlockNode>) {
          s.add_sentence("A code listing; see the print edition.");
        } else if constexpr (std::is_same_v<T, StatBlockNode>) {
          s.add_sentence(present(b.title) ? "A stat block: " + *b.title + "." : std::string("A stat block."));
          for (const auto& e : b.entries) s.add_sentence(e.label + ": " + e.value + ".");
        } else if constexpr (std::is_same_v<T, RecipeBlock>) {
          s.add_sentence(present(b.title) ? "A recipe: " + *b.title + "." : std::string("A recipe."));
          if (!b.ingredients.empty()) {
            s.add_sentence("Ingredients:");
            for (const auto& i : b.ingredients) s.add_sentence(i.text);
          }
          if (!b.steps.empty()) {
            s.add_sentence("Steps:");
            std::size_t n = 0;
            for (const auto& step : b.steps) s.add_sentence(std::to_string(++n) + ". " + step);
          }
        } else if constexpr (std::is_same_v<T, NewsArticleBlock>) {
          s.add_sentence("A news article: " + b.headline + ".");
          if (present(b.byline)) s.add_sentence("By " + *b.byline + ".");
          if (present(b.dateline)) s.add_sentence(*b.dateline + ".");
          s.add_paragraph(runs_text(b.runs));
        }
        // Story documents always take the styled path; footnotes and endnotes are not spoken.
      },
      static_cast<const ContentNodeVariant&>(block));
}

}  // namespace

std::string speech_text(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t start = i;
    const char32_t c = utf::next(text, i);
    switch (c) {
      case 0x2018:
      case 0x2019:
      case 0x201A:
      case 0x2032:
        out += '\'';
        break;
      case 0x201C:
      case 0x201D:
      case 0x201E:
      case 0x00AB:
      case 0x00BB:
      case 0x2033:
        out += '"';
        break;
      case 0x2010:
      case 0x2011:
      case 0x2012:
      case 0x2013:
      case 0x2014:
      case 0x2015:
      case 0x2212:
        out += '-';
        break;
      case 0x2026:
        out += "...";
        break;
      case 0x00A0:
      case 0x202F:
        out += ' ';
        break;
      default:
        out.append(text, start, i - start);
    }
  }
  return out;
}

std::string ssml_escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        // Control characters other than tab and line breaks are not allowed in XML.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') {
          out += ' ';
        } else {
          out += c;
        }
    }
  }
  return out;
}

void NarrationScript::add(std::string_view text, std::string_view open, std::string_view close,
                          bool reading) {
  const std::string prepared = speech_text(text);
  if (utf::is_blank(prepared)) return;
  spoken_ += prepared;
  spoken_ += "\n\n";
  if (reading) {
    reading_ += utf::trim(text);
    reading_ += "\n\n";
  }
  ssml_ += "  <p>";
  ssml_ += open;
  ssml_ += ssml_escape(prepared);
  ssml_ += close;
  ssml_ += "</p>\n";
}

void NarrationScript::add_paragraph(std::string_view text) { add(text, "", "", true); }
void NarrationScript::add_sentence(std::string_view text) { add(text, "<s>", "</s>", true); }
void NarrationScript::add_heading(std::string_view text) { add(text, "<emphasis>", "</emphasis>", true); }

void NarrationScript::add_attribution(std::string_view text) {
  const std::string prepared = speech_text(text);
  if (utf::is_blank(prepared)) return;
  spoken_ += "\xE2\x80\x94 " + prepared + "\n\n";
  ssml_ += "  <p><s>\xE2\x80\x94 " + ssml_escape(prepared) + "</s></p>\n";
}

void NarrationScript::add_verse_lines(const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  std::string body;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string prepared = speech_text(lines[i]);
    spoken_ += prepared + "\n";
    if (i > 0) body += "<break time=\"400ms\"/>";
    body += ssml_escape(prepared);
  }
  spoken_ += "\n";
  ssml_ += "  <p>" + body + "</p>\n";
}

void NarrationScript::pause(std::string_view time) {
  spoken_ += "\n";
  ssml_ += "  <break time=\"" + ssml_escape(time) + "\"/>\n";
}

std::string NarrationScript::ssml_document(std::string_view language) const {
  return "<speak version=\"1.0\" xmlns=\"http://www.w3.org/2001/10/synthesis\" xml:lang=\"" +
         ssml_escape(language) + "\">\n" + ssml_ + "</speak>\n";
}

void narration_pause(NarrationSink& script, std::string_view time) { script.pause(time); }

std::string redacted_narration_text(const RedactedBlock& block) {
  const std::string text = plain_text_of_runs(block.runs);
  std::string out;
  std::uint64_t index = 0;
  bool in_stretch = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t start = i;
    utf::next(text, i);
    if (redacted_at(block, index)) {
      if (!in_stretch) out += "[redacted]";
      in_stretch = true;
    } else {
      out.append(text, start, i - start);
      in_stretch = false;
    }
    ++index;
  }
  return out;
}

void story_block_narration_text(const ContentNode& block, NarrationSink& script, std::string_view language) {
  if (block_uses_styled_presentation(block)) {
    for (const auto& text : collect_story_block_text_parts(block, language)) script.add_paragraph(text);
    return;
  }
  speak_plain(block, script, language);
}

}  // namespace sorvel::domain
