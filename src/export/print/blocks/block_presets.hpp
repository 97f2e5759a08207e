// The block looks as the print composers name them; the choice itself is shared with the EPUB.
#pragma once

#include "src/export/common/sections/block_presets.hpp"

namespace sorvel::print {

using exporting::BlockFamily;
using exporting::BlockPreset;
using exporting::block_style_preset;
using exporting::BlockStyleChoice;

}  // namespace sorvel::print
