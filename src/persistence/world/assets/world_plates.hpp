// Plates: a picture of a World item that the window renders as a PNG at a print size and stores
// in the book as a new asset, optionally with a copy among the World's images. The checks make
// sure the book and the World are the ones the author looked at and that the book owns the
// World; the bytes are stored as sent, never re-encoded, and a plate file is never overwritten.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "json/result.hpp"
#include "model/book/book.hpp"
#include "model/world/results/command_results.hpp"
#include "model/world/world_document.hpp"

namespace sorvel::persistence {

// The largest plate, in pixels (8,000 × 6,000).
inline constexpr std::uint64_t kPlatePixelLimit = 48'000'000;

// The label a branch book's exports carry, or none.
using BookLabel = std::optional<std::string> (*)(const model::Book& book);
// The strict RFC 4648 decoder; its error text is answered as it is.
using PlateDecoder = Result<std::string> (*)(std::string_view text);

struct WorldPlatePreparation {
  std::filesystem::path project_folder;  // canonical
  std::filesystem::path world_file;      // canonical
  std::optional<std::string> branch_label;
};

struct WorldPlateRequest {
  std::filesystem::path world_file;
  model::World expected_world;
  std::filesystem::path project_path;
  model::Book expected_book;
  std::filesystem::path series_registry;
};

// The checks alone; writes nothing. The caller holds the storage lock.
Result<WorldPlatePreparation> prepare_world_plate(const WorldPlateRequest& request, BookLabel label_of);

// Takes the storage lock, runs the checks, compares the label the plate was rendered with, reads
// the PNG's header and writes "assets/world-plate-<uuid>.png" in the book (and, when `derived`,
// the same name in the World's images folder, written first and removed again when the book copy
// fails).
Result<model::WorldPlateRecord> write_world_plate(const WorldPlateRequest& request,
                                                  const std::optional<std::string>& expected_label,
                                                  std::string_view base64, bool derived, BookLabel label_of,
                                                  PlateDecoder decode);

// Width and height from a PNG's signature and header chunk (its checksum verified), or the
// reader's reason.
struct PngSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
Result<PngSize> read_png_size(std::string_view bytes);

}  // namespace sorvel::persistence
