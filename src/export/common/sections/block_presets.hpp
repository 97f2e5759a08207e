// The style's named looks for five block families (quotes, epigraphs, verse, letters, tables):
// the configured name becomes one of a fixed, built-in set of presets, each a handful of values
// the composers apply. A name that matches nothing takes the family's first preset. The printed
// book and the EPUB both choose through it, so they read one name the same way.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/style/style_profile.hpp"

namespace sorvel::exporting {

enum class BlockFamily { quote, epigraph, verse, letter, table };

struct BlockPreset {
  std::string_view name;
  float inset_em = 0;      // an extra left inset
  float size_factor = 1;   // on the block's text size
  bool italic = false;
  bool ruled = false;
  bool panelled = false;
  bool quote_marks = false;  // large quotation marks around an epigraph
  bool centred = false;      // an epigraph centred on a narrower measure
};

struct BlockStyleChoice {
  std::optional<std::string> requested;  // the configured name, trimmed; absent when blank
  BlockPreset preset;
  bool unmatched = false;   // a non-blank name that is none of the family's presets
  bool is_default = false;  // the family's first preset was chosen
};

BlockStyleChoice block_style_preset(BlockFamily family, const model::StyleProfile* style);

}  // namespace sorvel::exporting
