// One narration script while it is built: the spoken text the narrator reads, the reading text
// shown during a take (the manuscript's own wording) and the SSML body with the book's
// pronunciations applied.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/book/pronunciations.hpp"
#include "src/domain/narration/spoken_text.hpp"

namespace sorvel::domain {

// A finished script; never stored.
struct NarrationScript {
  std::string title;
  std::string text;
  std::string ssml;
  std::string reading_text;
};

class ScriptBuilder {
 public:
  ScriptBuilder() = default;
  explicit ScriptBuilder(const std::vector<model::PronunciationEntry>& pronunciations);

  // The first four skip a text that is blank once prepared for speech.
  void push_paragraph(std::string_view text);
  void push_sentence_paragraph(std::string_view text);
  void push_emphasis_paragraph(std::string_view text);
  void push_attribution(std::string_view text);
  // Lines blank once prepared are dropped; nothing at all when none is left.
  void push_lines(const std::vector<std::string>& lines);
  // One line break in the spoken text and an SSML break of `duration` ("1.5s", "600ms").
  void push_pause(std::string_view duration);

  const std::string& spoken() const { return spoken_; }
  const std::string& ssml_body() const { return ssml_body_; }
  const std::string& reading_text() const { return reading_text_; }

 private:
  void push(std::string_view text, std::string_view open, std::string_view close);
  std::vector<SpokenPronunciation> pronunciations_;
  std::string spoken_;
  std::string ssml_body_;
  std::string reading_text_;
};

// The SSML document (XML declaration, `speak` of the given language, the body) and both texts
// with trailing white space replaced by one line feed.
NarrationScript finish_narration_script(const ScriptBuilder& builder, std::string title,
                                        std::string_view language);

}  // namespace sorvel::domain
