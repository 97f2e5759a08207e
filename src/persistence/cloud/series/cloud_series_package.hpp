// What travels with a cloud book that belongs to a series: its membership record "member.json"
// and, when the series shares a World, that World's "world.json" and media files. The package is
// collected from this device's series registry, carried inside a book folder in one series
// marker folder, and compared by sizes and SHA-256 digests, never byte by byte.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "json/result.hpp"
#include "model/series/member.hpp"
#include "model/series/series.hpp"

namespace sorvel::persistence::cloud_series {

inline constexpr const char* kWorldMarker = ".sorvel-series-world-v1";
inline constexpr const char* kMemberMarker = ".sorvel-series-member-v1";

// A book's place in its series, stored as "member.json".
using Member = model::Member;

// One package entry: bytes held in memory ("member.json", "world.json") or a media file on disk
// recorded with its digest and size.
struct SeriesSource {
  std::optional<std::string> bytes;
  std::filesystem::path file;
  std::string sha256;
  std::uint64_t size = 0;
};
std::string series_source_digest(const SeriesSource& source);
std::uint64_t series_source_size(const SeriesSource& source);
bool same_series_source(const SeriesSource& a, const SeriesSource& b);

// Entry name -> source, walked in byte order of the names.
using SeriesPackage = std::map<std::string, SeriesSource>;
bool same_series_package(const SeriesPackage& a, const SeriesPackage& b);

// ".sorvel-series-world-v1" when the package holds "world.json", else ".sorvel-series-member-v1".
std::string series_marker_folder_name(const SeriesPackage& package);

struct FoundMember {
  Member member;
  std::optional<std::string> world_path;
};
// The first series (list order, then stored book order) that lists the book folder.
Result<std::optional<FoundMember>> find_series_member(const std::vector<model::Series>& series,
                                                      const std::filesystem::path& book_folder);

// The shared World's "world.json" (as stored) and its media files below "world/".
Result<SeriesPackage> read_series_world_files(const std::filesystem::path& world_folder);

// The book's package from the registry, or none when it is in no series.
Result<std::optional<SeriesPackage>> collect_series_package(const std::filesystem::path& registry,
                                                            const std::filesystem::path& book_folder);

// The names and sizes of the book's package entries, read without any registry recovery; empty
// when the book is in no series.
Result<std::vector<std::pair<std::string, std::uint64_t>>> list_series_package_sizes(
    const std::filesystem::path& registry, const std::filesystem::path& book_folder);

// The package that the book folder's one series marker folder holds, or none.
Result<std::optional<SeriesPackage>> read_series_markers(const std::filesystem::path& book_folder);

// Writes every entry below `destination` as new files; media are copied in 64 KiB pieces and must
// still have the recorded size and digest. Nothing is removed on failure.
Result<void> write_series_files(const std::filesystem::path& destination, const SeriesPackage& package);

// The source's bytes, handed to the open entry `sink` in pieces; a media file is checked as it is
// copied.
Result<void> write_series_source_to_archive(const std::function<Result<void>(std::string_view)>& sink,
                                            const SeriesSource& source);

}  // namespace sorvel::persistence::cloud_series
