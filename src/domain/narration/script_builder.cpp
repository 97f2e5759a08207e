/*
 * Collects the paragraphs of one narration script in several parallel texts and assembles the
 * finished script from them. Text passed to the push methods is first normalized for speech and
 * dropped if blank; the result goes to the spoken text, and to the SSML body after pronunciations
 * and escaping. finish_narration_script then wraps the body in a document and trims the plain
 * texts. It takes the builder as const, so the builder's content is left as it was.
 */
#include "src/domain/narration/script_builder.hpp"

#include "model/story/utf.hpp"

namespace sorvel::domain {

namespace utf = sorvel::model::utf;

namespace {

constexpr std::string_view kEmDashSpace = "\xE2\x80\x94 ";

// Cuts at the end of the trimmed view, which points into `text`, so leading space stays. "Hello."
// with two line feeds ends in one, and a blank text becomes a single line feed.
std::string trimmed_end_with_line_feed(const std::string& text) {
  const std::string_view trimmed = utf::trim(text);
  const std::size_t end =
      trimmed.empty() ? 0 : static_cast<std::size_t>(trimmed.data() - text.data()) + trimmed.size();
  return text.substr(0, end) + "\n";
}

}  // namespace

// Pronunciations are cleaned and sorted once here, in the order apply_pronunciations needs.
ScriptBuilder::ScriptBuilder(const std::vector<model::PronunciationEntry>& pronunciations)
    : pronunciations_(order_pronunciations(pronunciations)) {}

// `open` and `close` are written unescaped, so they must be ready-made markup.
void ScriptBuilder::push(std::string_view text, std::string_view open, std::string_view close) {
  const std::string spoken = normalize_spoken_text(text);
  // Tested before anything is appended, so a blank text leaves all three strings untouched.
  if (utf::is_blank(spoken)) return;
  spoken_ += spoken;
  spoken_ += "\n\n";
  reading_text_ += utf::trim(text);
  reading_text_ += "\n\n";
  ssml_body_ += "  <p>";
  ssml_body_ += open;
  // Receives unescaped text because it does the escaping itself; escaping beforehand would double
  // the entities.
  ssml_body_ += apply_pronunciations(spoken, pronunciations_);
  ssml_body_ += close;
  ssml_body_ += "</p>\n";
}

void ScriptBuilder::push_paragraph(std::string_view text) { push(text, "", ""); }
void ScriptBuilder::push_sentence_paragraph(std::string_view text) { push(text, "<s>", "</s>"); }
void ScriptBuilder::push_emphasis_paragraph(std::string_view text) {
  push(text, "<emphasis>", "</emphasis>");
}

void ScriptBuilder::push_attribution(std::string_view text) {
  const std::string spoken = normalize_spoken_text(text);
  if (utf::is_blank(spoken)) return;
  // The dash is added after normalizing, which would otherwise turn it into a comma.
  const std::string line = std::string(kEmDashSpace) + spoken;
  spoken_ += line + "\n\n";
  ssml_body_ += "  <p><s>" + apply_pronunciations(line, pronunciations_) + "</s></p>\n";
}

void ScriptBuilder::push_lines(const std::vector<std::string>& lines) {
  std::string body;
  bool any = false;
  for (const auto& line : lines) {
    const std::string spoken = normalize_spoken_text(line);
    if (utf::is_blank(spoken)) continue;
    spoken_ += spoken + "\n";
    // The break goes in front of a line once an earlier one was kept. "Roses", a blank line and
    // "Violets" therefore give one break, with none at either end.
    if (any) body += "<break time=\"400ms\"/>";
    body += apply_pronunciations(spoken, pronunciations_);
    any = true;
  }
  if (!any) return;
  spoken_ += "\n";
  ssml_body_ += "  <p>" + body + "</p>\n";
}

// `duration` is placed in the attribute unescaped, so it has to be a plain SSML time value.
void ScriptBuilder::push_pause(std::string_view duration) {
  spoken_ += "\n";
  ssml_body_ += "  <break time=\"" + std::string(duration) + "\"/>\n";
}

NarrationScript finish_narration_script(const ScriptBuilder& builder, std::string title,
                                        std::string_view language) {
  NarrationScript script;
  script.title = std::move(title);
  // The language is escaped because it lands in an attribute, while the body was already escaped
  // as it was built.
  script.ssml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<speak version=\"1.1\" xmlns=\"http://www.w3.org/2001/10/synthesis\" xml:lang=\"" +
      escape_ssml(language) + "\">\n" + builder.ssml_body() + "</speak>\n";
  script.text = trimmed_end_with_line_feed(builder.spoken());
  script.reading_text = trimmed_end_with_line_feed(builder.reading_text());
  return script;
}

}  // namespace sorvel::domain
