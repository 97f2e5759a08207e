// One saved bible section becomes one companion chapter: its paragraphs, its picture (reused
// when the book already holds the same PNG, else a new managed asset), and what the review shows
// of it. Everything works in memory on the composition context; no file is read or written.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "model/bible/bible.hpp"
#include "model/bible/companion.hpp"
#include "model/book/book.hpp"

namespace sorvel::companion {

// The working record one composition reads and extends.
struct CompositionContext {
  std::vector<model::ImageAsset> assets;              // the book's assets, grown by new pictures
  std::string record_id;                              // the companion record's id
  std::vector<model::CompanionAsset> managed_assets;  // pictures the compositions made
  std::map<std::string, std::string> pictures;        // file name -> bytes, known pictures
  std::map<std::string, std::string> new_pictures;    // file name -> bytes, to be written
};

struct ComposedChapter {
  model::Section chapter;
  std::vector<model::CompanionAsset> assets;  // none or the one picture
};

inline constexpr std::string_view kPictureDamaged = "A captured Bible picture is damaged.";
inline constexpr std::string_view kPictureChanged = "A captured Bible picture changed. Rebuild the Bible.";

// The chapter of a bible section: unnumbered, its body split at blank lines into paragraphs,
// then its picture. May add to the context's assets, managed assets and pictures.
Result<ComposedChapter> compose_companion_chapter(const model::SeriesBibleSection& section,
                                                  std::string_view record_id, CompositionContext& context);

// For each image node of the chapter, its asset id -> the bible picture as a PNG data URL; empty
// unless both are given, the section has a picture and the section is a chapter.
std::map<std::string, std::string> companion_after_images(const model::SeriesBibleSection* section,
                                                          const model::Section* chapter);

// A section's title; "" for front or back matter without one.
std::string section_title_text(const model::Section& section);

// The id of any section.
const std::string& section_id(const model::Section& section);

// Drops generated pictures the book no longer names anywhere (and that are still exactly as
// generated) from the book's assets, then the managed assets and new files of dropped pictures.
void prune_companion_pictures(model::Book& book, CompositionContext& context);

}  // namespace sorvel::companion
