// The media references an author lists in a World reader (video and music on outside services):
// a section in each article with the service, the title and the address, and, when playback is
// allowed, one JSON data script with the playback texts and the playable references. Nothing is
// fetched; the reader carries no player.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "json/result.hpp"
#include "model/world/reader_selection.hpp"
#include "model/world/world_document.hpp"

namespace sorvel::exporting::world_reader::art {

using PlaybackLabels = std::map<std::string, std::string, std::less<>>;  // the labels' `playback` map

// Empty when none of the entry's references is chosen.
std::string render_entry_media_section(const model::WorldEntity& entry,
                                       const model::world_reader::Selection& selection,
                                       std::string_view media_label);

// The data script, empty without playback; or "Invalid reader playback labels.", "Missing media
// entry", "Missing media reference".
Result<std::string> render_reader_media(const model::World& world,
                                        const model::world_reader::Selection& selection,
                                        const PlaybackLabels& playback);

}  // namespace sorvel::exporting::world_reader::art
