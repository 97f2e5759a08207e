// The media references an author lists in a World reader (video and music on outside services):
// a section in each article with the service, the title and the address, and, when playback is
// allowed, one JSON data script with the playback texts and the playable references. Nothing is
// fetched; the reader carries no player.
#pragma once

#include <string>
#include <string_view>

#include "json/result.hpp"
#include "model/world/reader_selection.hpp"
#include "model/world/world_document.hpp"
#include "src/export/world_reader/pages/reader_labels.hpp"

namespace sorvel::exporting::world_reader::art {

// Empty when none of the entry's references is chosen.
std::string render_entry_media_section(const model::WorldEntity& entry,
                                       const model::world_reader::Selection& selection,
                                       std::string_view media_label);

// The data script from the labels' playback texts, empty without playback; or "Invalid reader
// playback labels.", "Missing media entry", "Missing media reference".
Result<std::string> render_reader_media(const model::World& world,
                                        const model::world_reader::Selection& selection,
                                        const Labels& labels);

}  // namespace sorvel::exporting::world_reader::art
