#include "src/export/world_reader/reader_pictures.hpp"

#include <algorithm>
#include <cerrno>

#include "src/domain/layout/pictures/raster_codec.hpp"
#include "src/domain/layout/pictures/svg_sanitiser.hpp"
#include "src/export/common/base64.hpp"
#include "src/export/world_reader/reader_text.hpp"
#include "src/persistence/files/content_hash.hpp"
#include "src/persistence/files/file_reads.hpp"
#include "src/persistence/transactions/owner_paths.hpp"

namespace sorvel::exporting::world_reader {
namespace fs = std::filesystem;

bool is_safe_reader_image_name(std::string_view name) {
  if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
  bool blank = true;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c == '/' || c == ':' || c == '\\' || c < 0x20 || c == 0x7F) return false;
    // U+0080 to U+009F arrive as C2 80 to C2 9F.
    if (c == 0xC2 && i + 1 < name.size()) {
      const unsigned char next = static_cast<unsigned char>(name[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return false;
    }
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') blank = false;
  }
  // Unicode white space beyond ASCII (no-break space, ideographic space, ...) alone is blank too.
  if (!blank) {
    std::string_view rest = name;
    static constexpr std::string_view spaces[] = {"\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81",
                                                  "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85",
                                                  "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89",
                                                  "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF",
                                                  "\xE2\x81\x9F", "\xE3\x80\x80", " ", "\t", "\n", "\r", "\v", "\f"};
    bool only_spaces = true;
    while (!rest.empty() && only_spaces) {
      only_spaces = false;
      for (auto space : spaces) {
        if (rest.substr(0, space.size()) == space) {
          rest.remove_prefix(space.size());
          only_spaces = true;
          break;
        }
      }
    }
    blank = rest.empty();
  }
  return !blank;
}

std::variant<std::string, std::string> read_image_or_svg(std::string_view bytes) {
  std::string_view head = bytes.substr(0, 512);
  const bool raster = head.starts_with("\x89PNG") || head.starts_with("\xFF\xD8\xFF") ||
                      head.starts_with("GIF8") || (head.starts_with("RIFF") && head.substr(8, 4) == "WEBP") ||
                      head.starts_with("BM") || head.starts_with("II*") || head.starts_with("MM\0*");
  auto converted = raster ? domain::reencode_raster_as_png(bytes) : domain::sanitize_svg_image(bytes);
  if (auto* refused = std::get_if<std::string>(&converted)) {
    const std::string& code = *refused;
    return std::variant<std::string, std::string>(std::in_place_index<1>,
                                                  code == "imageTooLarge" ? code : std::string("imageUnsupported"));
  }
  return std::variant<std::string, std::string>(std::in_place_index<0>,
                                                std::move(std::get<domain::ReencodedPicture>(converted).png));
}

namespace {

std::optional<std::pair<std::uint32_t, std::uint32_t>> png_size(std::string_view png) {
  if (png.size() < 24 || !png.starts_with("\x89PNG\r\n\x1a\n") || png.substr(12, 4) != "IHDR") return std::nullopt;
  auto be32 = [&](std::size_t at) {
    return (std::uint32_t(std::uint8_t(png[at])) << 24) | (std::uint32_t(std::uint8_t(png[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(png[at + 2])) << 8) | std::uint32_t(std::uint8_t(png[at + 3]));
  };
  const std::uint32_t w = be32(16), h = be32(20);
  if (w == 0 || h == 0) return std::nullopt;
  return std::make_pair(w, h);
}

}  // namespace

std::variant<LoadedReaderImage, std::string> load_reader_image(const fs::path& world_file, const std::string& name) {
  if (!is_safe_reader_image_name(name)) return std::string("unsafeImage");
  const fs::path folder = world_file.parent_path();
  if (folder.empty()) return std::string("imageUnavailable");
  std::error_code error;
  const fs::path root = fs::canonical(folder, error);
  if (error) return std::string("imageUnavailable");
  auto path = persistence::resolve_transaction_path({{"world", root}}, "world", "world/" + name);
  if (!path) return std::string("imageUnavailable");

  // One open, without following a link: a link is refused by the open itself, never by a look
  // beforehand that a swap could outrun.
  auto opened = persistence::open_for_reading(*path, persistence::Links::Refuse, kReaderImageFileLimit);
  switch (opened.problem) {
    case persistence::OpenProblem::None: break;
    case persistence::OpenProblem::Link:
    case persistence::OpenProblem::NotRegular:
    case persistence::OpenProblem::TooLarge: return std::string("imageTooLarge");
    case persistence::OpenProblem::System:
      return std::string(opened.error == ELOOP || opened.error == EISDIR ? "imageTooLarge" : "imageUnavailable");
    default: return std::string("imageUnavailable");
  }
  auto bytes =
      persistence::read_open_file(opened.file, *path, persistence::FileKind::Asset, kReaderImageFileLimit + 1);
  if (!bytes) return std::string("imageUnavailable");
  if (bytes->size() > kReaderImageFileLimit) return std::string("imageTooLarge");

  auto png = read_image_or_svg(*bytes);
  if (png.index() == 1) return std::get<1>(png);
  const std::string& png_bytes = std::get<0>(png);
  auto size = png_size(png_bytes);
  if (!size) return std::string("imageUnsupported");
  LoadedReaderImage loaded;
  loaded.data_url = "data:image/png;base64," + base64_encode(png_bytes);
  loaded.sha256 = persistence::content_hash_hex(*bytes);
  loaded.width = size->first;
  loaded.height = size->second;
  return loaded;
}

std::string reader_image_id(const ReaderRenderContext& context, const std::string& name) {
  auto found = context.pictures.find(name);
  return "reader-image-" + std::to_string(std::distance(context.pictures.begin(), found) + 1);
}

std::string render_reader_image(ReaderRenderContext& context, const std::string& name, std::string_view alt) {
  auto fallback = [&] {
    return "<span class=\"unavailable\">" + html_escape(alt.empty() ? context.labels.unavailable : alt) +
           "</span>";
  };
  if (!is_safe_reader_image_name(name)) {
    context.push_issue("unsafeImage", name, false);
    return fallback();
  }
  const auto& names = context.selection.image_names;
  if (std::find(names.begin(), names.end(), name) == names.end()) {
    context.push_issue("imageNotSelected", name, false);
    return fallback();
  }
  context.referenced_pictures.insert(name);
  if (!context.pictures.contains(name)) return fallback();
  const PictureSize size = context.picture_sizes[name];
  const std::string w = std::to_string(size.width), h = std::to_string(size.height);
  std::string out = "<svg class=\"reader-image\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" +
                    h + "\" viewBox=\"0 0 " + w + " " + h + "\" ";
  out += alt.empty() ? std::string("aria-hidden=\"true\"") : "role=\"img\" aria-label=\"" + html_escape(alt) + "\"";
  out += "><use href=\"#" + reader_image_id(context, name) + "\" width=\"" + w + "\" height=\"" + h + "\"/></svg>";
  return out;
}

std::string render_reader_asset_sprite(const ReaderRenderContext& context) {
  if (context.pictures.empty()) return {};
  std::string out =
      "<svg id=\"reader-assets\" xmlns=\"http://www.w3.org/2000/svg\" width=\"0\" height=\"0\" aria-hidden=\"true\" "
      "focusable=\"false\"><defs>";
  std::size_t n = 0;
  for (const auto& [name, url] : context.pictures) {
    const PictureSize size = context.picture_sizes.at(name);
    const std::string w = std::to_string(size.width), h = std::to_string(size.height);
    out += "<symbol id=\"reader-image-" + std::to_string(++n) + "\" viewBox=\"0 0 " + w + " " + h +
           "\"><image width=\"" + w + "\" height=\"" + h + "\" href=\"" + url + "\"/></symbol>";
  }
  return out + "</defs></svg>";
}

}  // namespace sorvel::exporting::world_reader
