// The one operation that decides a companion book's content: a first composition from a fresh
// template, or a rebuild of the existing companion that keeps every chapter the author changed,
// moved or deleted. Works in memory only; the companion store reads and writes the files.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "model/bible/bible.hpp"
#include "model/book/book.hpp"
#include "src/world_companion/composition/companion_changes.hpp"
#include "src/world_companion/composition/companion_chapters.hpp"

namespace sorvel::companion {

inline constexpr std::string_view kHorizonSourceId = "sorvel-companion-horizon";

struct CompanionComposition {
  model::Book book;                                 // with its companion record
  std::vector<CompanionChange> changes;             // tracked chapters in record order, then added ones
  std::map<std::string, std::string> new_pictures;  // file name -> PNG bytes to write
};

// `existing` given: a rebuild (the template is not used). `pictures` (file name -> bytes, the
// project's picture files) is consumed.
Result<CompanionComposition> companion_compose(std::string_view world_id,
                                               const std::optional<std::string>& branch_label,
                                               const model::SeriesBible& bible,
                                               const model::Book& template_book, const model::Book* existing,
                                               std::map<std::string, std::string> pictures,
                                               std::string_view horizon_heading,
                                               std::string_view horizon_line);

// Whether the author has taken a generated chapter over: moved below the top level, changed, or
// its pictures changed or gone. The pictures are looked up among the book's own assets as the
// author left them (not among those this composition adds) and in the context's picture files.
bool chapter_is_author_owned(const model::CompanionSection& tracked, const model::Section& found, bool nested,
                             const std::vector<model::ImageAsset>& book_assets,
                             const CompositionContext& context);

}  // namespace sorvel::companion
