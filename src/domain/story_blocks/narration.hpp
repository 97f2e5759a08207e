// Speaking one manuscript block into a chapter's narration script: prose unchanged, what
// cannot be heard as a short description or a pointer to the print edition, structure as
// pauses.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/story/story.hpp"

namespace sorvel::domain {

// The five append operations of a narration script and its pause. Each operation prepares its
// text for speech and skips a text that is blank after preparation.
class NarrationSink {
 public:
  virtual ~NarrationSink() = default;
  virtual void add_paragraph(std::string_view text) = 0;
  virtual void add_sentence(std::string_view text) = 0;
  virtual void add_heading(std::string_view text) = 0;
  virtual void add_attribution(std::string_view text) = 0;
  virtual void add_verse_lines(const std::vector<std::string>& lines) = 0;
  // One line break in the spoken text and an SSML break of `time` ("1.5s", "600ms").
  virtual void pause(std::string_view time) = 0;
};

// A script with its spoken text, reading text and SSML body (one element a line).
class NarrationScript : public NarrationSink {
 public:
  void add_paragraph(std::string_view text) override;
  void add_sentence(std::string_view text) override;
  void add_heading(std::string_view text) override;
  void add_attribution(std::string_view text) override;
  void add_verse_lines(const std::vector<std::string>& lines) override;
  void pause(std::string_view time) override;

  const std::string& spoken() const { return spoken_; }
  const std::string& reading() const { return reading_; }
  const std::string& ssml() const { return ssml_; }
  // The body inside a `speak` element of the given language.
  std::string ssml_document(std::string_view language) const;

 private:
  void add(std::string_view text, std::string_view open, std::string_view close, bool reading);
  std::string spoken_;
  std::string reading_;
  std::string ssml_;
};

// Typographic dashes, quotation marks and ellipses replaced by their plain forms.
std::string speech_text(std::string_view text);
// Markup characters escaped for SSML.
std::string ssml_escape(std::string_view text);

void narration_pause(NarrationSink& script, std::string_view time);

// A redacted passage for speech: each redacted stretch (counted in characters) becomes
// "[redacted]" once.
std::string redacted_narration_text(const model::RedactedBlock& block);

void story_block_narration_text(const model::ContentNode& block, NarrationSink& script,
                                std::string_view language);

}  // namespace sorvel::domain
