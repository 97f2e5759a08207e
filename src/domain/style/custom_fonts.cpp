/*
 * Collects the font faces an export embeds, starting from the profile's font list and the book's
 * assets. For each font, gather_custom_fonts finds the asset, resolves its path, skips a face it
 * already holds, reads the bytes through the caller's reader and checks the embedding bits before
 * appending. A font that fails a step is dropped without an error, so one bad entry does not stop
 * the rest.
 */
#include "src/domain/style/custom_fonts.hpp"

#include <algorithm>
#include <system_error>

namespace sorvel::domain {

namespace fs = std::filesystem;

namespace {

std::string outside_message(std::string_view filename) {
  return "The asset file \"" + std::string(filename) + "\" is not inside the project's assets folder.";
}

// `inner` is `outer` or lies below it; both canonical.
bool within(const fs::path& outer, const fs::path& inner) {
  // Compares whole path parts, not characters, so "/book/assets2" is not within "/book/assets"
  // although the text begins the same.
  auto o = outer.begin();
  auto i = inner.begin();
  for (; o != outer.end(); ++o, ++i) {
    if (i == inner.end() || *o != *i) return false;
  }
  return true;
}

// Big-endian, as font files store numbers. The caller must have checked that four bytes exist at
// `at`; the unsigned char casts stop bytes of 0x80 and above from being sign-extended.
std::uint32_t be32(std::string_view b, std::size_t at) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

std::uint16_t be16(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>((static_cast<unsigned char>(b[at]) << 8) |
                                    static_cast<unsigned char>(b[at + 1]));
}

std::string lower_ascii(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return s;
}

}  // namespace

Result<fs::path> resolve_asset_file(const fs::path& assets_dir, std::string_view filename) {
  if (filename.empty()) return make_error("The asset file name is empty.");
  // Tested before any path is built, because joining an absolute path to the folder would replace
  // the folder instead of extending it. The colon test catches drive names such as "C:x".
  if (filename.find('\0') != std::string_view::npos || filename.front() == '/' || filename.front() == '\\' ||
      (filename.size() > 1 && filename[1] == ':')) {
    return make_error(outside_message(filename));
  }
  // Books made on Windows may use either separator; a ".." part in either is refused.
  std::size_t start = 0;
  // Walks the parts between separators: "a\..\b" gives "a", then "..", and is refused, while
  // "a..b" is one ordinary part. The last part sets start to size + 1, which ends the loop.
  while (start <= filename.size()) {
    std::size_t end = filename.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = filename.size();
    if (filename.substr(start, end - start) == "..") return make_error(outside_message(filename));
    start = end + 1;
  }
  std::error_code ec;
  // The folder is made canonical too; otherwise a link in its own path would make every file in it
  // look as if it lay outside.
  const fs::path base = fs::canonical(assets_dir, ec);
  if (ec) return make_error("The project's assets folder cannot be read.");
  const fs::path target = fs::canonical(base / fs::path(std::string(filename)), ec);
  if (ec) return make_error("The asset file \"" + std::string(filename) + "\" cannot be found.");
  // Symbolic links are followed by canonical(): a link that leads out is caught here.
  if (target == base || !within(base, target)) return make_error(outside_message(filename));
  if (!fs::is_regular_file(target, ec)) {
    return make_error("The asset file \"" + std::string(filename) + "\" is not a file.");
  }
  return target;
}

bool font_embedding_forbidden(std::string_view b) {
  if (b.size() < 12) return false;
  std::size_t font = 0;
  if (b.substr(0, 4) == "ttcf") {
    if (b.size() < 16) return false;
    font = be32(b, 12);  // the first face of a collection
    // The offset is compared first so that the unsigned subtraction cannot wrap round. The 12
    // bytes are the face's header, which the table records follow.
    if (font > b.size() || b.size() - font < 12) return false;
  }
  const std::uint16_t tables = be16(b, font + 4);
  for (std::uint32_t i = 0; i < tables; ++i) {
    // Each record takes 16 bytes: tag, checksum, offset, length. The offset found there counts
    // from the start of the file, even for a face inside a collection.
    const std::size_t rec = font + 12 + static_cast<std::size_t>(i) * 16;
    if (rec + 16 > b.size()) return false;
    if (b.substr(rec, 4) != "OS/2") continue;
    const std::uint32_t offset = be32(b, rec + 8);
    const std::uint32_t length = be32(b, rec + 12);
    // fsType is the two bytes at offset 8 of the table, hence the minimum of 10.
    if (length < 10 || offset > b.size() || b.size() - offset < 10) return false;
    const std::uint16_t fs_type = be16(b, offset + 8);
    return (fs_type & 0x0002) != 0 || (fs_type & 0x0200) != 0;
  }
  return false;
}

void gather_custom_fonts(const std::vector<model::CustomFont>& fonts, const std::vector<AssetFileRef>& assets,
                         const fs::path& assets_dir, const FontFileReader& read,
                         std::vector<FontFace>& faces) {
  for (const model::CustomFont& font : fonts) {
    auto asset = std::find_if(assets.begin(), assets.end(),
                              [&](const AssetFileRef& a) { return a.id == font.asset_id; });
    if (asset == assets.end()) continue;
    Result<fs::path> file = resolve_asset_file(assets_dir, asset->filename);
    if (!file) continue;
    // Done before reading, so a repeated face costs no file access. Since faces grows in this
    // loop, it also catches repeats within the profile's own list; the first one that was gathered
    // stays.
    const bool known = std::any_of(faces.begin(), faces.end(), [&](const FontFace& f) {
      return f.name == font.name && f.weight == font.weight && f.style == font.style;
    });
    if (known) continue;
    std::optional<std::string> read_bytes = read(file.value());
    if (!read_bytes) continue;
    std::string bytes = std::move(*read_bytes);
    if (font_embedding_forbidden(bytes)) continue;
    std::string ext = fs::path(asset->filename).extension().string();
    // extension() keeps its dot, so ".OTF" becomes "otf", and a lone "." counts as no extension.
    std::string format = ext.size() > 1 ? lower_ascii(ext.substr(1)) : "ttf";
    faces.push_back(FontFace{font.name, font.weight, font.style, std::move(format), std::move(bytes)});
  }
}

}  // namespace sorvel::domain
