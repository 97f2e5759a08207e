// The pictures of one World reader: what the renderers asked for, what loaded, and the small
// inline SVG that shows a loaded picture by reference to its one definition in the hidden sprite.
// The driver owns a `ReaderPictures` for the whole render and hands each renderer a
// `ReaderImageScope` over it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"

namespace sorvel::exporting::world_reader::art {

// The issue push of the render context: code, reference, blocking. The driver gives the issue
// its current page and drops an exact repeat.
using IssuePush = std::function<void(std::string_view code, std::string_view reference, bool blocking)>;

struct LoadedPicture {
  std::string data_url;  // "data:image/png;base64,..."
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct ReaderPictures {
  std::map<std::string, LoadedPicture, std::less<>> loaded;  // by name, byte order
  std::set<std::string, std::less<>> referenced;             // every name a renderer asked for
};

// What the picture renderers need of the render context.
struct ReaderImageScope {
  const std::vector<std::string>& image_names;  // the selection's `imageNames`
  ReaderPictures& pictures;
  std::string_view unavailable_label;  // the labels' `unavailable`
  IssuePush push_issue;
};

// "reader-image-{n}": the 1-based position of the name among the loaded pictures.
std::string reader_image_id(const ReaderPictures& pictures, std::string_view name);

// The picture shown by reference (`<svg class="reader-image" ...><use href="#reader-image-n"/>`),
// or the fallback `<span class="unavailable">`; records "unsafeImage" and "imageNotSelected" and
// notes the name as referenced.
std::string render_reader_image(ReaderImageScope& scope, std::string_view name, std::string_view alt);

// A loaded picture drawn into a rectangle of an enclosing SVG drawing, clipped to it, with
// preserveAspectRatio "xMidYMid {fit}" (fit "meet" or "slice"). Empty when it is not loaded.
std::string render_placed_picture(const ReaderPictures& pictures, std::string_view name, double x, double y,
                                  double width, double height, std::string_view fit);

// The hidden sprite defining every loaded picture once; empty when none loaded.
std::string render_reader_asset_sprite(const ReaderPictures& pictures);

struct ReaderImageFile {
  std::string data_url;
  std::string sha256_hex;  // of the file bytes as read
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The picture `name` of the World's picture folder ("world" beside the World file) made safe:
// an issue code ("unsafeImage", "imageUnavailable", "imageTooLarge", "imageUnsupported") on
// refusal. The file is opened without following a link and measured on the open descriptor.
Result<ReaderImageFile> load_reader_image(const std::filesystem::path& world_file, std::string_view name);

}  // namespace sorvel::exporting::world_reader::art
