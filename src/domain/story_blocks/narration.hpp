// Speaking one manuscript block into a chapter's narration script: prose unchanged, what
// cannot be heard as a short description or a pointer to the print edition, structure as
// pauses.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/story/story.hpp"
#include "src/domain/narration/script_builder.hpp"

namespace sorvel::domain {

// One line break in the spoken text and an SSML break of `time`.
void narration_pause(ScriptBuilder& script, std::string_view time);

// A redacted passage for speech: each redacted stretch (counted in characters) becomes
// "[redacted]" once.
std::string redacted_narration_text(const model::RedactedBlock& block);

void story_block_narration_text(const model::ContentNode& block, ScriptBuilder& script,
                                std::string_view language);

}  // namespace sorvel::domain
