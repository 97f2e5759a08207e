/*
 * Checks that a rendered plate belongs to the book and World the author looked at, then stores its
 * PNG in the book and, for a derived plate, among the World's images. write_world_plate takes the
 * storage lock, calls prepare_world_plate for the ownership and freshness checks, and then reads
 * the size from the PNG header. Both targets are resolved and found unused before the first file
 * is written. The World copy goes first, so a failed book copy can be undone by removing it.
 */
#include "src/persistence/world/assets/world_plates.hpp"

#include <zlib.h>

#include <array>
#include <system_error>

#include "json/record.hpp"
#include "src/persistence/branches/branch_owners.hpp"
#include "src/persistence/branches/lifecycle/branch_loading.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/transactions/owner_paths.hpp"
#include "src/persistence/world/store/world_file_store.hpp"
#include "src/persistence/world/store/world_freshness.hpp"

namespace sorvel::persistence {

namespace fs = std::filesystem;

namespace {

constexpr std::array<unsigned char, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The caller must make sure that four bytes exist at `at`; nothing is checked here. The unsigned
// cast stops a byte such as 0xFF from being sign-extended over the higher bits. The bytes 00 00 03
// 20 give 3 × 256 + 32 = 800.
std::uint32_t big_endian(std::string_view bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

// The World file the book owns: its own or its series' for a canon book, the working copy's own
// "world.json" for a branch whose record matches the book's.
Result<fs::path> owning_world_file(const fs::path& project, const model::Book& book,
                                   const fs::path& registry) {
  if (book.metadata.experimental_branch) {
    // A branch's World file is found by its folder alone, so the record in that folder must first
    // prove that the book belongs to this branch.
    auto snapshot = read_branch_state(project);
    if (!snapshot) return std::move(snapshot).take_error();
    if (!(snapshot->identity == *book.metadata.experimental_branch))
      return make_error("The book does not match its experimental branch.");
    return project / std::string(kWorldFileName);
  }
  auto owners = resolve_branch_owners(project.string(), registry);
  if (!owners) return std::move(owners).take_error();
  return fs::path(owners->world_file);
}

}  // namespace

// Reads the header alone: the image data after it is not decoded, and a width or height of zero is
// answered as it stands, for the caller to refuse.
Result<PngSize> read_png_size(std::string_view bytes) {
  if (bytes.size() < kPngSignature.size() ||
      !std::equal(kPngSignature.begin(), kPngSignature.end(),
                  reinterpret_cast<const unsigned char*>(bytes.data())))
    return make_error("the bytes do not begin with the PNG signature");
  // Signature, then the header chunk: length 13, "IHDR", 13 bytes, its checksum.
  if (bytes.size() < 33) return make_error("the header chunk is cut short");
  // Offsets from here on: length at 8, type at 12, width at 16, height at 20, five more header
  // bytes at 24, checksum at 29. That ends at byte 33, the size tested above, so the reads stay
  // within the data.
  if (big_endian(bytes, 8) != 13 || bytes.substr(12, 4) != "IHDR")
    return make_error("the first chunk is not the image header");
  // A PNG checksum covers the chunk's type and data but not its length, hence 4 + 13 = 17 bytes
  // from offset 12.
  const auto crc =
      static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + 12), 17));
  if (crc != big_endian(bytes, 29)) return make_error("the image header's checksum is wrong");
  return PngSize{big_endian(bytes, 16), big_endian(bytes, 20)};
}

Result<WorldPlatePreparation> prepare_world_plate(const WorldPlateRequest& request, BookLabel label_of) {
  // write_world_plate already holds its own guard when it calls this, so storage_lock has to allow
  // a second taking by the same thread.
  auto guard = storage_lock();
  if (auto gate = ensure_output_outside_pending_recovery(request.world_file); !gate)
    return std::move(gate).take_error();
  if (auto gate = ensure_output_outside_pending_recovery(request.project_path); !gate)
    return std::move(gate).take_error();
  auto project = canonical_path(request.project_path);
  if (!project) return std::move(project).take_error();
  auto loaded = load_project(*project);
  if (!loaded) return make_error(loaded.error_text());
  // Books are compared in their written form, so what counts as a change is what would be stored.
  if (!(model::write_book_value(loaded->book) == model::write_book_value(request.expected_book)))
    return make_error("The owning book changed. Review it before making a plate.");

  auto owning = owning_world_file(*project, loaded->book, request.series_registry);
  if (!owning) return std::move(owning).take_error();
  auto world_file = canonical_path(request.world_file);
  if (!world_file) return std::move(world_file).take_error();
  // Both sides are canonical before the comparison, so two spellings of one path, or a path
  // through a link, still count as the same World file. An owning file that cannot be resolved is
  // refused with the same message.
  auto owning_canonical = canonical_path(*owning);
  if (!owning_canonical || *owning_canonical != *world_file)
    return make_error("Open the book that owns this World before making a plate.");

  if (auto state = load_world_for_write(*world_file); !state) return std::move(state).take_error();
  auto fresh = check_world_freshness(*world_file, request.expected_world,
                                     "The World changed. Review it before making a plate.");
  if (!fresh) return std::move(fresh).take_error();
  // The label is taken from the book just loaded; write_world_plate compares it with the one the
  // plate was rendered with.
  return WorldPlatePreparation{*project, *world_file, label_of(loaded->book)};
}

Result<model::WorldPlateRecord> write_world_plate(const WorldPlateRequest& request,
                                                  const std::optional<std::string>& expected_label,
                                                  std::string_view base64, bool derived, BookLabel label_of,
                                                  PlateDecoder decode) {
  // Taken before the checks and held through the writes, so their findings still hold against
  // other users of the lock when the files are created.
  auto guard = storage_lock();
  auto prepared = prepare_world_plate(request, label_of);
  if (!prepared) return std::move(prepared).take_error();
  if (prepared->branch_label != expected_label)
    return make_error("The branch label changed. Render the plate again.");
  auto bytes = decode(base64);
  if (!bytes) return std::move(bytes).take_error();
  auto size = read_png_size(*bytes);
  if (!size) return make_error("The plate is not a readable PNG: " + size.error());
  // One factor is widened first because the product can exceed 32 bits: 65,536 × 65,536 would wrap
  // to 0 and pass. The limit itself is allowed, so 8,000 × 6,000 = 48,000,000 passes and 8,001 ×
  // 6,000 = 48,006,000 does not.
  if (size->width == 0 || size->height == 0 ||
      static_cast<std::uint64_t>(size->width) * size->height > kPlatePixelLimit)
    return make_error("Choose a smaller print size before making this plate.");

  // One name serves both copies, which lets the record below refer to either by the same string.
  const std::string name = "world-plate-" + new_uuid_v4() + ".png";
  auto world_folder = parent_of(prepared->world_file);
  if (!world_folder) return make_error("World folder missing");
  const TransactionOwners owners{{"book", prepared->project_folder}, {"world", *world_folder}};
  auto book_copy = resolve_transaction_path(owners, "book", "assets/" + name);
  if (!book_copy) return std::move(book_copy).take_error();
  std::optional<fs::path> world_copy;
  if (derived) {
    auto resolved =
        resolve_transaction_path(owners, "world", std::string(kWorldImagesFolderName) + "/" + name);
    if (!resolved) return std::move(resolved).take_error();
    world_copy = std::move(*resolved);
  }
  // The second pointer is null when the plate is not derived. Both names are tested before either
  // file is written, so a clash leaves nothing behind, and a lookup that fails is treated like a
  // name in use.
  for (const fs::path* target : {&*book_copy, world_copy ? &*world_copy : nullptr}) {
    if (!target) continue;
    auto there = link_metadata(*target);
    if (!there || there->has_value())
      return make_error("The new plate filename is already in use. Try again.");
  }

  // The book's folder is probed before the World copy is written, so a failure here leaves no copy
  // to remove.
  if (auto made = probe_output_path(book_copy->parent_path()); !made) return std::move(made).take_error();
  if (world_copy) {
    if (auto made = probe_output_path(world_copy->parent_path()); !made) return std::move(made).take_error();
    if (auto written = write_new_file_atomically(*world_copy, *bytes); !written)
      return std::move(written).take_error();
  }
  // By now the World copy may exist, and it must not stay without its book copy. An error from the
  // removal is dropped so that the caller learns why the write failed.
  if (auto written = write_new_file_atomically(*book_copy, *bytes); !written) {
    if (world_copy) {
      std::error_code ignored;
      fs::remove(*world_copy, ignored);
    }
    return std::move(written).take_error();
  }
  // The record is answered to the caller; this function does not enter it into the book or the
  // World. `world_image` stays unset unless a World copy was written.
  model::WorldPlateRecord record;
  record.filename = name;
  if (derived) record.world_image = name;
  record.width = size->width;
  record.height = size->height;
  return record;
}

}  // namespace sorvel::persistence
