// A listening cue in print: a short italic line that points the reader to a playlist or one of
// its tracks, set in the outer margin beside the passage or between paragraphs, with a QR code
// of the chosen listening address when the cue asks for one.
#pragma once

#include <string>

#include "json/result.hpp"
#include "model/story/story.hpp"
#include "src/export/print/driver/composition.hpp"

namespace sorvel::print {

// Draws the cue at the cursor (nothing when it is hidden from print or the book leaves cues out
// of print). An error only when its QR code cannot be built or is wider than the text column.
Result<void> draw_listening_cue(Composition& composition, const model::ListeningCueBlock& cue, float body_size_pt);

// The side in millimetres of the printed QR code of the address.
Result<float> listening_cue_qr_size(const std::string& url);

}  // namespace sorvel::print
