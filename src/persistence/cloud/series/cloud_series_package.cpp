/*
 * Gathers the series entries of a book into a map from name to source, compares such maps and
 * writes them out again. collect_series_package goes from the registry through find_series_member
 * to the shared World's folder, while read_series_markers builds the same kind of map from a
 * marker folder inside a book. Documents and membership records are held as bytes; media stay on
 * disk and are described by path, size and digest. That description is taken when the map is
 * built, so write_series_source_to_archive checks it again while copying and fails if the file no
 * longer matches.
 */
#include "src/persistence/cloud/series/cloud_series_package.hpp"

#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "json/text.hpp"
#include "model/world/reading/world_value_report.hpp"
#include "src/persistence/cloud/archive/cloud_entries.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/reads/regular_files.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/series/member_books.hpp"
#include "src/persistence/series/member_record.hpp"
#include "src/persistence/series/series_list.hpp"

namespace sorvel::persistence::cloud_series {

namespace j = json;
namespace fs = std::filesystem;

namespace {

// Upper bound for one read, and the size of the one buffer reused for a whole media file.
constexpr std::size_t kChunk = 65'536;
constexpr const char* kMediaChanged = "Series World media changed during copying. Try again.";

std::string system_text(int error_number) { return std::strerror(error_number); }

// Two digits per byte, high half first: 0x3c gives kHex[3] and kHex[12], so "3c". The letter case
// matters because digests are compared as text.
std::string sha256_hex(const unsigned char* digest, unsigned length) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned i = 0; i < length; ++i) hex += kHex[digest[i] >> 4], hex += kHex[digest[i] & 15];
  return hex;
}

// Running digest over pieces added in order; how the bytes are split into pieces does not change
// the result. hex() finalizes the context, so it is called once, after the last add().
class Sha256 {
 public:
  Sha256() : context_(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
    EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr);
  }
  void add(std::string_view bytes) { EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size()); }
  std::string hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_DigestFinal_ex(context_.get(), digest, &length);
    return sha256_hex(digest, length);
  }

 private:
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context_;
};

// What is at the path, links not followed: nothing, or its lstat.
Result<std::optional<struct stat>> look_at(const fs::path& path) {
  // lstat describes a link itself, which lets read_series_markers tell a real folder from a link
  // to one.
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) return std::optional<struct stat>(info);
  if (errno == ENOENT || errno == ENOTDIR) return std::optional<struct stat>();
  return make_error(system_text(errno));
}

// Whether anything is at the path, links followed: a link to nothing counts as nothing.
Result<bool> exists_followed(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) return true;
  if (errno == ENOENT || errno == ENOTDIR) return false;
  return make_error(system_text(errno));
}

// The collected package and the size report both take the record's text from here, so the listed
// size equals the number of bytes packed for the same record.
std::string member_json(const Member& member) { return j::write_compact(member); }

}  // namespace

// Bytes in memory are hashed anew on each call; a file entry answers with its recorded digest,
// without opening the file.
std::string series_source_digest(const SeriesSource& source) {
  if (!source.bytes) return source.sha256;
  Sha256 hash;
  hash.add(*source.bytes);
  return hash.hex();
}

// The `size` field stays 0 for entries held in memory, so their length has to come from the bytes.
std::uint64_t series_source_size(const SeriesSource& source) {
  return source.bytes ? source.bytes->size() : source.size;
}

// Sizes are compared first, so no in-memory bytes are hashed when the lengths already differ.
bool same_series_source(const SeriesSource& a, const SeriesSource& b) {
  return series_source_size(a) == series_source_size(b) && series_source_digest(a) == series_source_digest(b);
}

// Both maps are sorted by name, so equal packages line up entry by entry. The count check must
// come first: the loop tests only `ia` against its end, and `ib` would run past a shorter map.
bool same_series_package(const SeriesPackage& a, const SeriesPackage& b) {
  if (a.size() != b.size()) return false;
  for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib)
    if (ia->first != ib->first || !same_series_source(ia->second, ib->second)) return false;
  return true;
}

std::string series_marker_folder_name(const SeriesPackage& package) {
  return package.contains("world.json") ? kWorldMarker : kMemberMarker;
}

Result<std::optional<FoundMember>> find_series_member(const std::vector<model::Series>& series,
                                                      const fs::path& book_folder) {
  // The registry holds book paths as text, so the folder is compared in its text form.
  const std::string book_text = path_display_text(book_folder);
  auto member = member_record_for_book(series, book_text);
  if (!member) return std::move(member).take_error();
  // A book in no series is an empty result, not an error; callers then produce no package.
  if (!member->has_value()) return std::optional<FoundMember>();
  // The same first series that lists the book gives its shared World.
  for (const model::Series& one : series)
    for (const model::SeriesBookRef& ref : one.books)
      if (series_store::paths_equivalent(ref.project_path, book_text))
        return std::optional<FoundMember>(FoundMember{std::move(**member), one.world_path});
  return std::optional<FoundMember>();
}

namespace {

// The media files below a World's "world" folder, relative names with "/" separators.
Result<std::vector<cloud_archive::CloudEntry>> world_media(const fs::path& world_folder,
                                                           std::optional<std::uint64_t> size_limit) {
  auto entries = cloud_archive::collect_series_world_media(world_folder / "world", size_limit);
  if (!entries) return make_error(entries.error().detail);
  // Only files are kept, so an empty folder in the World does not travel.
  std::vector<cloud_archive::CloudEntry> files;
  for (auto& entry : *entries)
    if (!entry.is_dir) files.push_back(std::move(entry));
  return files;
}

// A series World folder that is gone (moved or deleted since the registry named it) is a failure
// of the look itself, told with the system's text.
Result<void> require_world_folder(const fs::path& folder) {
  // lstat does not follow links, so a link to a World folder fails the directory test too.
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) return make_error(system_text(errno));
  if (!S_ISDIR(info.st_mode)) return make_error("The series World folder is unavailable.");
  return {};
}

}  // namespace

// Checks run from the folder inwards: it must exist, pass the pending-import gate and hold a
// world.json that parses and reads as a World. Only then are the media listed and hashed. A
// failure at any step returns the error and no partial package.
Result<SeriesPackage> read_series_world_files(const fs::path& world_folder) {
  if (auto folder = require_world_folder(world_folder); !folder) return std::move(folder).take_error();
  if (auto pending = refuse_pending_world_import(world_folder); !pending)
    return std::move(pending).take_error();
  auto text = read_world_json_file(world_folder / "world.json");
  if (!text) return std::move(text).take_error();
  if (!text->has_value())
    return make_error("The shared series World could not be found. Reconnect its folder before copying.");
  auto parsed = j::parse(**text);
  if (!parsed) return std::move(parsed).take_error();
  // Only whether the document reads as a World matters here; the package keeps the bytes as
  // stored, so what the record would not carry travels unchanged and its report is not needed.
  if (auto world = model::read_world_value(*parsed); !world) return std::move(world).take_error();
  SeriesPackage package;
  package["world.json"] = SeriesSource{std::move(**text), {}, {}, 0};
  // The package's own limits are checked with the book's entries (the archive writer's series check).
  auto media = world_media(world_folder, std::nullopt);
  if (!media) return std::move(media).take_error();
  // The size comes from the listing and the digest from this later read. If a file's length
  // changes between the two, the recorded pair cannot match any content, and the copy fails.
  for (const auto& entry : *media) {
    auto resolved = cloud_archive::resolve_listed_file(world_folder / "world", entry.path);
    if (!resolved) return make_error(resolved.error().detail);
    const fs::path file = *resolved;
    auto digest = cloud_archive::hash_file_sha256_hex(file);
    if (!digest) return make_error(digest.error().detail);
    package["world/" + entry.path] = SeriesSource{std::nullopt, file, *digest, entry.size};
  }
  return package;
}

Result<std::optional<SeriesPackage>> collect_series_package(const fs::path& registry,
                                                            const fs::path& book_folder) {
  auto series = load_series_list(registry);
  if (!series) return std::move(series).take_error();
  auto found = find_series_member(*series, book_folder);
  if (!found) return std::move(found).take_error();
  if (!found->has_value()) return std::optional<SeriesPackage>();
  SeriesPackage package;
  // A series without a shared World yields member.json alone, for which series_marker_folder_name
  // picks the member marker.
  if ((*found)->world_path) {
    auto world = read_series_world_files(*(*found)->world_path);
    if (!world) return std::move(world).take_error();
    package = std::move(*world);
  }
  package["member.json"] = SeriesSource{member_json((*found)->member), {}, {}, 0};
  return std::optional<SeriesPackage>(std::move(package));
}

// Follows the same path as collect_series_package but computes no digests and only measures
// world.json, without parsing it. A success here therefore does not promise that collecting will
// succeed.
Result<std::vector<std::pair<std::string, std::uint64_t>>> list_series_package_sizes(
    const fs::path& registry, const fs::path& book_folder) {
  using Sizes = std::vector<std::pair<std::string, std::uint64_t>>;
  auto series = read_series_file(registry);
  if (!series) return std::move(series).take_error();
  auto found = find_series_member(*series, book_folder);
  if (!found) return std::move(found).take_error();
  Sizes sizes;
  if (!found->has_value()) return sizes;
  sizes.emplace_back("member.json", member_json((*found)->member).size());
  if (!(*found)->world_path) return sizes;
  const fs::path world = *(*found)->world_path;
  if (auto folder = require_world_folder(world); !folder) return std::move(folder).take_error();
  struct stat info {};
  // stat follows links, so a missing document or a link to nothing ends here with the system's
  // text. The lstat below refuses a link that does lead somewhere.
  if (::stat((world / "world.json").c_str(), &info) != 0) return make_error(system_text(errno));
  struct stat link_info {};
  if (S_ISDIR(info.st_mode) ||
      (::lstat((world / "world.json").c_str(), &link_info) == 0 && S_ISLNK(link_info.st_mode)))
    return make_error("The shared World document is unavailable.");
  sizes.emplace_back("world.json", static_cast<std::uint64_t>(info.st_size));
  auto media = world_media(world, std::nullopt);  // the size report lists without a limit
  if (!media) return std::move(media).take_error();
  for (const auto& entry : *media) sizes.emplace_back("world/" + entry.path, entry.size);
  return sizes;
}

Result<std::optional<SeriesPackage>> read_series_markers(const fs::path& book_folder) {
  const fs::path world_marker = book_folder / kWorldMarker, member_marker = book_folder / kMemberMarker;
  auto world_seen = exists_followed(world_marker);
  if (!world_seen) return std::move(world_seen).take_error();
  auto member_seen = exists_followed(member_marker);
  if (!member_seen) return std::move(member_seen).take_error();
  // A package gets exactly one marker name, so two markers leave no way to tell which record
  // counts.
  if (*world_seen && *member_seen) return make_error("Conflicting Cloud series records.");
  if (!*world_seen && !*member_seen) return std::optional<SeriesPackage>();
  const bool world = *world_seen;
  const fs::path marker = world ? world_marker : member_marker;
  // Presence was judged with links followed; this look does not follow them, so a marker that is a
  // link to a folder is refused.
  auto seen = look_at(marker);
  if (!seen) return std::move(seen).take_error();
  if (!seen->has_value() || !S_ISDIR((*seen)->st_mode)) return make_error("Invalid Cloud series folder.");
  // A member marker may hold nothing besides member.json; a stray World file there would otherwise
  // be left out of the package without notice.
  if (!world) {
    auto entries = list_folder(marker);
    if (!entries) return std::move(entries).take_error();
    for (const auto& entry : *entries)
      if (entry.name != "member.json")
        return make_error("Unexpected file in the Cloud series membership folder.");
  }
  auto text = read_world_json_file(marker / "member.json");
  if (!text) return std::move(text).take_error();
  if (!text->has_value()) return make_error("The Cloud series folder has no membership record.");
  auto member = j::read_record<Member>(**text);
  if (!member) return make_error("Invalid Cloud series membership");
  // The id later selects the series and becomes part of a new World folder's name, so it has to be
  // a uuid before the package is handed on.
  if (!is_uuid(member->id)) return make_error("Invalid Cloud series identity");
  SeriesPackage package;
  // The World files replace the whole map, so member.json has to be added afterwards. It keeps the
  // text as stored, not a rewritten record, so its digest is that of the bytes read.
  if (world) {
    auto files = read_series_world_files(marker);
    if (!files) return std::move(files).take_error();
    package = std::move(*files);
  }
  package["member.json"] = SeriesSource{std::move(**text), {}, {}, 0};
  return std::optional<SeriesPackage>(std::move(package));
}

// Pieces reach the sink before the digest is known, so after an error the caller must treat what
// was already written as unusable.
Result<void> write_series_source_to_archive(const std::function<Result<void>(std::string_view)>& sink,
                                            const SeriesSource& source) {
  if (source.bytes) return sink(*source.bytes);
  auto opened = open_for_reading(source.file, Links::Refuse, UINT64_MAX);
  if (opened.problem != OpenProblem::None)
    return make_error(open_problem_text(source.file, opened.problem, opened.error, FileKind::Asset));
  Sha256 hash;
  std::uint64_t copied = 0;
  std::string buffer(kChunk, '\0');
  // Asks for up to one byte more than recorded, so that growth shows. With size 70,000 and full
  // reads, the requests are 65,536 and then 4,465 bytes; an unchanged file delivers 4,464, and a
  // last request for 1 byte returns 0 and ends the loop. An empty file needs just that 1-byte
  // request.
  while (copied <= source.size) {
    const std::uint64_t want = std::min<std::uint64_t>(kChunk, source.size + 1 - copied);
    const ssize_t got = ::read(opened.file.fd(), buffer.data(), want);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return make_error(system_text(errno));
    if (got == 0) break;
    const std::string_view piece(buffer.data(), static_cast<std::size_t>(got));
    hash.add(piece);
    copied += static_cast<std::uint64_t>(got);
    // The file has grown past its recorded size. Leaving here keeps this piece from the sink, and
    // the count check below reports the change.
    if (copied > source.size) break;
    if (auto written = sink(piece); !written) return written;
  }
  // A shortened or grown file fails on the count, a file altered at equal length on the digest.
  if (copied != source.size || hash.hex() != source.sha256) return make_error(kMediaChanged);
  return {};
}

Result<void> write_series_files(const fs::path& destination, const SeriesPackage& package) {
  for (const auto& [name, source] : package) {
    const fs::path target = destination / name;
    // Names such as "world/a.png" contain a folder part, so the parent differs between entries and
    // is checked before each file is created.
    if (auto parent = cloud_archive::ensure_staging_not_symlink(target.parent_path()); !parent)
      return make_error(parent.error().detail);
    auto file = cloud_archive::create_archive_file(target);
    if (!file) return make_error(file.error().detail);
    // Turns the archive file's error into the Result the sink type expects. It captures `file` by
    // reference and is used only within this pass of the loop.
    auto put_piece = [&](std::string_view piece) -> Result<void> {
      if (auto put = file->write(piece); !put) return make_error(put.error().detail);
      return {};
    };
    auto written = write_series_source_to_archive(put_piece, source);
    if (!written) return written;
    // Closing explicitly lets a failure at flush time be returned instead of being lost when
    // `file` is destroyed.
    if (auto flushed = file->flush_and_close(); !flushed) return make_error(flushed.error().detail);
  }
  return {};
}

}  // namespace sorvel::persistence::cloud_series
