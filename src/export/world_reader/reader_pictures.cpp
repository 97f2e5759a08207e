/*
 * Binds the picture layer to the render context, so the selected names, the loaded pictures and
 * the findings of every picture call go through the same shared state.
 */
#include "src/export/world_reader/reader_pictures.hpp"

namespace sorvel::exporting::world_reader {

art::ReaderImageScope image_scope(ReaderRenderContext& context) {
  return art::ReaderImageScope{context.selection.image_names, context.pictures, context.labels.unavailable,
                               [&context](std::string_view code, std::string_view reference, bool blocking) {
                                 // Captures the context by reference, so the scope must not
                                 // outlive it.
                                 context.push_issue(code, reference, blocking);
                               }};
}

std::string reader_image_id(const ReaderRenderContext& context, const std::string& name) {
  return art::reader_image_id(context.pictures, name);
}

std::string render_reader_image(ReaderRenderContext& context, const std::string& name, std::string_view alt) {
  // Counted before the lookup, so a picture that ends as the unavailable fallback counts too.
  ++context.pictures_drawn;
  auto scope = image_scope(context);
  return art::render_reader_image(scope, name, alt);
}

std::string render_reader_asset_sprite(const ReaderRenderContext& context) {
  return art::render_reader_asset_sprite(context.pictures);
}

}  // namespace sorvel::exporting::world_reader
