// The reader's pictures as the articles, pages and maps show them: the picture layer of the
// images folder (name check, safe load, sprite, reference markup) over the render context.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "src/export/world_reader/images/reader_pictures.hpp"
#include "src/export/world_reader/reader_context.hpp"

namespace sorvel::exporting::world_reader {

using art::load_reader_image;

// The picture layer's view of the context: its selection's names, its pictures, its issue push.
art::ReaderImageScope image_scope(ReaderRenderContext& context);

std::string reader_image_id(const ReaderRenderContext& context, const std::string& name);

// A picture by reference to its sprite definition, or the unavailable fallback.
std::string render_reader_image(ReaderRenderContext& context, const std::string& name, std::string_view alt);

std::string render_reader_asset_sprite(const ReaderRenderContext& context);

}  // namespace sorvel::exporting::world_reader
