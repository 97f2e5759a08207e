/*
 * Saves pictures and design files rendered from a World at a path the author chose, once their
 * bytes are found to be of the kind the file's extension names. Both exports take the storage
 * lock, pass the recovery gate, load the World and compare it with the one the caller expects, and
 * keep the lock until the atomic write returns. A design export then settles its destination
 * before it decodes anything. The format checks are byte tests on their arguments alone; the
 * decoder, the label function and the font and ZIP readers are handed in as function pointers.
 */
#include "src/persistence/world/assets/world_exports.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>

#include "json/text.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/export_outputs.hpp"
#include "src/persistence/projects/unicode_text.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/transactions/owner_paths.hpp"
#include "src/persistence/world/store/world_file_store.hpp"
#include "src/persistence/world/store/world_freshness.hpp"

namespace sorvel::persistence {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kOutsideWorld =
    "Choose an export folder outside this World's project so existing book and World files remain protected.";

// The size test must come first, because std::equal would read past the end of shorter input.
// Comparing as unsigned char matters above 0x7F: a signed char holding 0x89 is -119 and would not
// equal 137.
bool begins_with_bytes(std::string_view bytes, std::initializer_list<unsigned char> head) {
  if (bytes.size() < head.size()) return false;
  return std::equal(head.begin(), head.end(), reinterpret_cast<const unsigned char*>(bytes.data()));
}

bool is_png(std::string_view bytes) {
  return begins_with_bytes(bytes, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
}

// The text after its leading Unicode White_Space.
std::string_view after_white_space(std::string_view text) {
  // Moves on by whole encoded characters, since a Unicode space can take several bytes; a length
  // of zero ends the loop. The answer is a view into the caller's buffer, so it must not outlive
  // it.
  std::size_t start = 0;
  while (const std::size_t length = unicode_space_length(text, start)) start += length;
  return text.substr(start);
}

// substr shortens the count to what the text has, so text shorter than `head` compares unequal and
// is not read past its end.
bool starts_with(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

// The first `count` characters of UTF-8 text with ASCII letters lower-cased.
std::string lowered_prefix(std::string_view text, std::size_t count) {
  std::string out;
  std::size_t characters = 0;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Continuation bytes (10xxxxxx) are not counted, so a character is never cut in half. With
    // count 2, "AéB" gives "aé": the second byte of "é" is kept, and "B" is the third character
    // and stops the loop.
    if ((byte & 0xC0) != 0x80 && characters++ == count) break;
    out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return out;
}

// Looser than the "svg" case of picture_bytes_match: "<svg>" passes here without a space after the
// name, and an XML declaration may come first. In that case "<svg" is searched for in the rest of
// the text, so a comment or DOCTYPE may stand between the two.
bool design_svg(std::string_view bytes) {
  if (!json::is_valid_utf8(bytes)) return false;
  const std::string_view text = after_white_space(bytes);
  if (starts_with(text, "<svg")) return true;
  return starts_with(text, "<?xml") && text.find("<svg", 5) != std::string_view::npos;
}

bool design_html(std::string_view bytes) {
  if (!json::is_valid_utf8(bytes)) return false;
  // The longest prefix looked for has 14 characters, so 64 are ample and the rest of a large file
  // is not copied.
  const std::string head = lowered_prefix(after_white_space(bytes), 64);
  return starts_with(head, "<!doctype html") || starts_with(head, "<html");
}

// Where an export may be written: beside or away from the World, never inside its folder, and
// never through a folder or link standing at the destination.
Result<fs::path> export_destination(const fs::path& world_file, const fs::path& output,
                                    std::string_view not_a_file, std::string_view no_name) {
  // A bare file name names no folder: nothing is written wherever the program happens to run.
  auto world_parent = parent_of(world_file);
  if (!world_parent || world_parent->empty()) return make_error("The World folder is missing.");
  auto world_folder = canonical_path(*world_parent);
  if (!world_folder) return std::move(world_folder).take_error();
  // Looks at the entry itself and not at what a link points to, otherwise a link could not be told
  // apart. An existing regular file is let through, and so is a name not yet taken.
  if (auto there = link_metadata(output); there && there->has_value()) {
    const mode_t mode = (*there)->st_mode;
    if (S_ISDIR(mode) || S_ISLNK(mode)) return make_error(std::string(not_a_file));
  }
  auto parent = parent_of(output);
  if (!parent || parent->empty()) return make_error("Choose an export folder.");
  // The folder is made canonical and the name joined afterwards, because the file itself need not
  // exist yet. For a World in /a/w, the output /b/link/x.png with "link" pointing to /a/w becomes
  // /a/w/x.png, which the path_within test below then refuses.
  auto folder = canonical_path(*parent);
  if (!folder) return std::move(folder).take_error();
  const std::string name = last_component(output);
  // Joining ".." would step out of the folder just resolved, so such names are refused before the
  // path is built.
  if (name.empty() || name == "." || name == "..") return make_error(std::string(no_name));
  const fs::path destination = *folder / name;
  if (path_within(destination, *world_folder)) return make_error(std::string(kOutsideWorld));
  if (auto gate = check_export_output(destination); !gate) return std::move(gate).take_error();
  return destination;
}

}  // namespace

std::optional<std::string> export_extension(const fs::path& path) {
  const std::string name = last_component(path);
  const auto dot = name.rfind('.');
  // A leading dot alone marks a hidden file, not an extension: ".png" and "plan." both give none,
  // while "Plan.v2.PNG" gives "png".
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return std::nullopt;
  std::string extension = name.substr(dot + 1);
  if (!json::is_valid_utf8(extension)) return std::nullopt;
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return extension;
}

// Expects the extension as export_extension answers it, in lower case; kinds other than these two
// are refused, so a "jpg" name never matches.
bool picture_bytes_match(std::string_view extension, std::string_view bytes) {
  if (extension == "png") return is_png(bytes);
  if (extension == "svg") return json::is_valid_utf8(bytes) && starts_with(after_white_space(bytes), "<svg ");
  return false;
}

bool design_bytes_match(std::string_view extension, std::string_view bytes, const ExportReaders& readers) {
  if (extension == "png") return is_png(bytes);
  if (extension == "jpg" || extension == "jpeg") return begins_with_bytes(bytes, {0xFF, 0xD8, 0xFF});
  // Bytes 4 to 7 between the two tags hold the RIFF size, which is not compared. The length test
  // keeps substr(8, 4) within the data.
  if (extension == "webp")
    return bytes.size() >= 12 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WEBP";
  if (extension == "svg") return design_svg(bytes);
  if (extension == "json") return json::parse(bytes).ok();
  if (extension == "html") return design_html(bytes);
  // The cheap header test runs before the reader. A reader left null makes the answer no, for
  // fonts here and for archives below, so a caller must supply both to export these kinds.
  if (extension == "ttf")
    return (begins_with_bytes(bytes, {0x00, 0x01, 0x00, 0x00}) || starts_with(bytes, "true")) &&
           readers.is_font && readers.is_font(bytes);
  // This is the signature of a local file header, so an archive without entries, which starts with
  // its end record, does not match.
  if (extension == "zip")
    return begins_with_bytes(bytes, {'P', 'K', 3, 4}) && readers.is_zip && readers.is_zip(bytes);
  return false;
}

Result<void> export_world_picture(const fs::path& world_file, const model::World& expected,
                                  const std::optional<std::string>& expected_label, const fs::path& path,
                                  std::string_view base64, BookLabel label_of, PlateDecoder decode) {
  // Held until return, so that no other holder of the lock can change the World between the checks
  // and the write.
  auto guard = storage_lock();
  if (auto gate = ensure_output_outside_pending_recovery(world_file); !gate) return gate;
  auto state = load_world_for_write(world_file);
  if (!state) return std::move(state).take_error();
  // Without a stored World there is no book to ask, so the label is none and matches only an
  // expected label of none.
  const std::optional<std::string> label = state->has_value() ? label_of((*state)->book) : std::nullopt;
  if (label != expected_label) return make_error("The World branch changed. Review it before exporting.");
  if (auto fresh =
          check_world_freshness(world_file, expected, "The World changed. Review it before exporting.");
      !fresh)
    return std::move(fresh).take_error();
  // A picture may go to any folder the author can write to, the World's own included; only its
  // bytes are checked against the kind its name gives.
  auto bytes = decode(base64);
  if (!bytes) return make_error("The picture could not be read back: " + bytes.error());
  const auto extension = export_extension(path);
  // The kind comes from the name and the bytes must agree: PNG bytes sent for "map.svg" are
  // refused, as is a name without an extension.
  if (!extension || !picture_bytes_match(*extension, *bytes))
    return make_error("Choose a matching SVG or PNG file for the picture.");
  return write_file_atomically(path, *bytes);
}

Result<void> export_design_file(const fs::path& world_file, const model::World& expected,
                                const fs::path& output_path, std::string_view base64,
                                const ExportReaders& readers, PlateDecoder decode) {
  auto guard = storage_lock();
  if (auto gate = ensure_output_outside_pending_recovery(world_file); !gate) return gate;
  // The loaded state is not used further; this step is here for its failure, which stops the
  // export before the comparison below.
  if (auto state = load_world_for_write(world_file); !state) return std::move(state).take_error();
  if (auto fresh = check_world_freshness(world_file, expected,
                                         "The World changed. Save and review the design before exporting.");
      !fresh)
    return std::move(fresh).take_error();
  // Settled before decoding, so a refused folder costs no decoding of up to 48 MiB. From here on
  // the resolved path is used, both for the extension and for the write.
  auto destination =
      export_destination(world_file, output_path, "Choose a regular file for this design export.",
                         "Give the design export a filename.");
  if (!destination) return std::move(destination).take_error();
  auto bytes = decode_design_file(*destination, base64, readers, decode);
  if (!bytes) return std::move(bytes).take_error();
  return write_file_atomically(*destination, *bytes);
}

Result<std::string> decode_design_file(const fs::path& destination, std::string_view base64,
                                       const ExportReaders& readers, PlateDecoder decode) {
  // Tested before decoding, to bound the memory an oversized text could claim.
  if (base64.size() > kExportBase64Limit) return make_error("This design exceeds the 48 MiB export limit.");
  auto bytes = decode(base64);
  if (!bytes) return make_error("The design download could not be decoded.");
  // Still needed after the first test: 48 MiB take 67,108,864 Base64 characters, and the limit
  // allows four more, which can carry one to three bytes too many.
  if (bytes->size() > kExportBytesLimit) return make_error("This design exceeds the 48 MiB export limit.");
  const auto extension = export_extension(destination);
  if (!extension || !design_bytes_match(*extension, *bytes, readers))
    return make_error(
        "Choose the matching PNG, JPEG, WebP, SVG, JSON, HTML, TTF or ZIP format for this design.");
  return bytes;
}

}  // namespace sorvel::persistence
