// Snapshot folders.
#include "src/persistence/snapshots/snapshot_folder.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>

#include "json/record.hpp"
#include "json/stored_text.hpp"
#include "json/text.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/reads/json_files.hpp"
#include "src/persistence/files/timestamp.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"

namespace sorvel::persistence {
namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

// This name lacks the ".json.gz" ending, so the index never passes as a snapshot: a rebuild skips
// it and pruning cannot delete it.
constexpr const char* kIndexFile = "index.json";
constexpr std::string_view kSuffix = ".json.gz";
// Applied after the thinning by age, as a cap on the list as a whole.
constexpr std::size_t kMaxKept = 200;

bool ends_with(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

// The fields are zero-padded, so a four-digit year gives 24 characters, the width parse_file_time
// reads back. Hyphens stand where a time would have colons.
std::string snapshot_file_time(SnapshotTime t) {
  // floor rounds down even before 1970, so the time of day taken from it is never negative.
  const auto day = floor<days>(t);
  const year_month_day ymd(day);
  const hh_mm_ss<milliseconds> hms(t - day);
  char out[64];
  std::snprintf(out, sizeof out, "%04d-%02u-%02uT%02ld-%02ld-%02ld.%03ldZ", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<long>(hms.hours().count()), static_cast<long>(hms.minutes().count()),
                static_cast<long>(hms.seconds().count()), static_cast<long>(hms.subseconds().count()));
  return out;
}

namespace {

// Exactly `width` ASCII digits at `at`; none otherwise.
std::optional<unsigned> digits_at(std::string_view text, std::size_t at, std::size_t width) {
  // Checked before the loop, so a text too short for the field gives none instead of a read past
  // its end.
  if (at + width > text.size()) return std::nullopt;
  unsigned value = 0;
  for (std::size_t k = at; k < at + width; ++k) {
    if (text[k] < '0' || text[k] > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(text[k] - '0');
  }
  return value;
}

// The time of a name's first 24 bytes, "2025-03-07T09-05-01.042Z"; none unless the name (without
// ".json.gz") is longer than that.
std::optional<sys_time<nanoseconds>> parse_file_time(std::string_view stem) {
  // A bare time with nothing after it is refused too. Past this check stem[23] exists, so the
  // separators below can be read directly.
  if (stem.size() <= 24) return std::nullopt;
  const auto y = digits_at(stem, 0, 4), mo = digits_at(stem, 5, 2), d = digits_at(stem, 8, 2),
             h = digits_at(stem, 11, 2), mi = digits_at(stem, 14, 2), s = digits_at(stem, 17, 2),
             ms = digits_at(stem, 20, 3);
  // The digit fields are tested first, so the values dereferenced below are all present.
  if (!y || !mo || !d || !h || !mi || !s || !ms || stem[4] != '-' || stem[7] != '-' || stem[10] != 'T' ||
      stem[13] != '-' || stem[16] != '-' || stem[19] != '.' || stem[23] != 'Z')
    return std::nullopt;
  const year_month_day ymd{year(static_cast<int>(*y)), month(*mo), day(*d)};
  // Digits alone do not make a date: 2025-02-30 fails ymd.ok(), and a second of 60 is refused.
  if (!ymd.ok() || *h > 23 || *mi > 59 || *s > 59) return std::nullopt;
  return sys_days(ymd) + hours(*h) + minutes(*mi) + seconds(*s) + milliseconds(*ms);
}

std::string_view without_suffix(std::string_view name) {
  if (ends_with(name, kSuffix)) name.remove_suffix(kSuffix.size());
  return name;
}

}  // namespace

std::pair<std::string, std::string> parse_snapshot_file_name(std::string_view name) {
  const std::string_view stem = without_suffix(name);
  const auto t = parse_file_time(stem);
  if (!t) return {"", "snapshot"};
  // Whatever follows the time is the reason, less its leading hyphens. A counter added to a taken
  // name therefore reads back as part of it: "…Z-draft-2.json.gz" gives "draft-2".
  std::string_view rest = stem.substr(24);
  while (!rest.empty() && rest.front() == '-') rest.remove_prefix(1);
  return {format_timestamp(*t), rest.empty() ? "snapshot" : std::string(rest)};
}

std::string snapshot_list_to_json(const std::vector<model::SnapshotMeta>& list) {
  return json::write_compact(list);
}

namespace {

// The record's time: its `createdAt`, else the time in its file name.
std::optional<sys_time<nanoseconds>> snapshot_time(const model::SnapshotMeta& m) {
  // An empty or malformed `createdAt` does not parse, which sends the lookup to the file name.
  // None comes back when neither holds a time.
  if (auto t = parse_rfc3339(m.created_at)) return t;
  return parse_file_time(without_suffix(m.file));
}

void sort_newest_first(std::vector<model::SnapshotMeta>& list) {
  // Records with a time come before those without, and two without one count as equal. Stability
  // matters: write_snapshot puts its new entry in front first, and among equal times it stays
  // there.
  std::stable_sort(list.begin(), list.end(), [](const model::SnapshotMeta& a, const model::SnapshotMeta& b) {
    const auto ta = snapshot_time(a);
    const auto tb = snapshot_time(b);
    if (ta && tb) return *ta > *tb;
    return ta.has_value() && !tb.has_value();
  });
}

std::vector<model::SnapshotMeta> rebuild_from_folder(const fs::path& folder) {
  std::vector<model::SnapshotMeta> list;
  // A folder that cannot be listed counts as one without snapshots.
  auto entries = list_folder(folder);
  if (!entries) return list;
  for (const FolderEntry& entry : *entries) {
    // As text: a name that is not UTF-8 would make the index itself unreadable.
    std::string name = path_display_text(fs::path(entry.name));
    if (!ends_with(name, kSuffix) || !is_snapshot_file_name(name)) continue;
    auto [created_at, reason] = parse_snapshot_file_name(name);
    // The word count and content hash are not in the name, so they start as 0 and empty. The empty
    // hash keeps write_snapshot from treating this entry as a duplicate.
    list.push_back({std::move(name), std::move(reason), std::move(created_at), 0, ""});
  }
  sort_newest_first(list);
  return list;
}

// ISO year and week of a UTC day.
std::pair<int, unsigned> iso_week(sys_days day) {
  const weekday wd(day);
  const unsigned iso_wd = wd.iso_encoding();  // Monday 1 … Sunday 7
  // A week belongs to the year that holds its Thursday. Friday 2027-01-01 has iso_wd 5, so its
  // Thursday is 2026-12-31, which is 364 days after 2026-01-01: 364 / 7 + 1 gives week 53 of 2026.
  const sys_days thursday = day + days(4 - static_cast<int>(iso_wd));
  const year y = year_month_day(thursday).year();
  const sys_days first = sys_days(y / January / 1);
  return {static_cast<int>(y), static_cast<unsigned>((thursday - first).count() / 7 + 1)};
}

}  // namespace

bool is_snapshot_file_name(std::string_view name) {
  // Since both kinds of slash are refused, joining the name to the snapshot folder stays inside
  // that folder. write_snapshot relies on this before it deletes.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
      name.find('\\') != std::string_view::npos || name.find('\0') != std::string_view::npos)
    return false;
  return ends_with(name, kSuffix);
}

bool is_snapshot_name_to_read(std::string_view name) {
  return name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
         json::is_valid_utf8(name) && ends_with(name, kSuffix);
}

std::string fnv1a_hex(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  // Read as unsigned char so that bytes from 0x80 up are not sign-extended into the upper bits of
  // the hash. The multiplication wraps at 64 bits by design of the hash.
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  // Sixteen digits and the terminating NUL.
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(hash));
  return out;
}

std::string snapshot_slug(std::string_view reason) {
  // Lower-cased first as a whole, with Unicode's full mappings: the Kelvin sign becomes "k", and
  // "\u0130" becomes "i" with a combining dot, whose dot is then a separator.
  std::string lowered;
  // The root locale keeps the result independent of the user's language: under Turkish rules "I"
  // would not become a plain "i".
  icu::UnicodeString::fromUTF8(icu::StringPiece(reason.data(), static_cast<std::int32_t>(reason.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(lowered);
  std::string slug;
  for (unsigned char c : lowered) {
    // Tested before each byte is added, so the slug stops at 40 characters. If the fortieth is a
    // hyphen, the trim below leaves 39.
    if (slug.size() >= 40) break;
    if (c >= 0x80 && (c & 0xC0) == 0x80) continue;  // a continuation byte: one character, one separator
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
      slug.push_back(static_cast<char>(c));
    else if (!slug.empty() && slug.back() != '-')
      slug.push_back('-');
  }
  if (!slug.empty() && slug.back() == '-') slug.pop_back();
  return slug.empty() ? "snapshot" : slug;
}

Result<std::string> gzip_bytes(std::string_view bytes) {
  z_stream z{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
  // format.
  if (deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return make_error("deflate");
  // deflateBound gives the largest size the output can need, so the single Z_FINISH call below can
  // complete without a loop.
  std::string out(deflateBound(&z, bytes.size()) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  // The buffer was sized for the worst case; this cuts it to the bytes actually produced.
  out.resize(z.total_out);
  deflateEnd(&z);
  // Tested after deflateEnd, so zlib's state is freed on failure as well.
  if (rc != Z_STREAM_END) return make_error("deflate");
  return out;
}

Result<std::string> gunzip_snapshot(std::string_view bytes) {
  z_stream z{};
  // With 16 added, inflate accepts the gzip format only, matching what gzip_bytes writes.
  if (inflateInit2(&z, 15 + 16) != Z_OK) return make_error("inflate");
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  std::string out;
  char buffer[32768];
  int rc = Z_OK;
  // Each pass empties one buffer into the result: 70,000 bytes come out as 32,768, 32,768 and
  // 4,464. Used-up input alone does not end the loop, because a full buffer can mean that output
  // is still waiting inside zlib.
  while (rc != Z_STREAM_END) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    out.append(buffer, sizeof buffer - z.avail_out);
    if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) break;  // the stream ended early
  }
  inflateEnd(&z);
  // Corrupt and cut-off data both end here, and the part already inflated is discarded.
  if (rc != Z_STREAM_END) return make_error("not a whole gzip stream");
  return out;
}

namespace {

std::optional<std::vector<model::SnapshotMeta>> read_written_index(const fs::path& folder) {
  // Read at any size: an index over a cap would be rebuilt from the names, losing its reasons.
  auto text = read_whole_file(folder / kIndexFile, FileKind::Record);
  // None means that the index is unusable and must be rebuilt. A valid but empty list is returned
  // as it is and triggers no rebuild.
  if (!text) return std::nullopt;
  auto list = json::read_text<std::vector<model::SnapshotMeta>>(*text);
  if (!list) return std::nullopt;
  // An index is a plain file that may hold other names, so entries that are not plain snapshot
  // names are dropped before a caller joins them to a folder.
  std::erase_if(*list, [](const model::SnapshotMeta& m) { return !is_snapshot_file_name(m.file); });
  sort_newest_first(*list);
  return std::move(list).value();
}

}  // namespace

std::vector<model::SnapshotMeta> read_snapshot_index(const fs::path& folder) {
  if (auto list = read_written_index(folder)) return std::move(*list);
  // The rebuilt list is returned even when writing it back fails.
  std::vector<model::SnapshotMeta> rebuilt = rebuild_from_folder(folder);
  (void)write_snapshot_index(folder, rebuilt);
  return rebuilt;
}

void sort_snapshots_newest_first(std::vector<model::SnapshotMeta>& list) { sort_newest_first(list); }

Result<void> write_snapshot_index(const fs::path& folder, const std::vector<model::SnapshotMeta>& list) {
  auto text = json::write_pretty_stored(list);
  if (!text) return make_error("The snapshot index could not be serialised.");
  if (!write_file_atomically(folder / kIndexFile, *text))
    return make_error("The snapshot index could not be written to disk.");
  return {};
}

Result<model::SnapshotMeta> write_snapshot(const fs::path& folder, std::string_view bytes,
                                           std::uint64_t word_count, std::string_view reason,
                                           SnapshotTime now) {
  // The folder comes first because reading the index may already write a rebuilt one into it.
  if (!make_folders(folder)) return make_error("Could not create the snapshots folder inside the project.");
  std::error_code ec;
  std::vector<model::SnapshotMeta> list = read_snapshot_index(folder);
  // Taken over the uncompressed bytes, so equality does not depend on how gzip packed them.
  const std::string hash = fnv1a_hex(bytes);
  // Only the newest entry is compared: contents A, B, A give three snapshots, while A, A gives
  // one. On a match nothing is written, and the existing entry keeps its own time and reason.
  if (!list.empty() && !list.front().content_hash.empty() && list.front().content_hash == hash)
    return list.front();

  const std::string stem = snapshot_file_time(now) + "-" + snapshot_slug(reason);
  std::string name = stem + std::string(kSuffix);
  // A name is taken when its metadata can be read; one that cannot be examined is tried, and the
  // write then answers for it, rather than counting on for ever.
  const auto taken = [&](const std::string& candidate) {
    auto info = link_metadata(folder / candidate);
    return info && info->has_value();
  };
  // Two snapshots with the same millisecond and slug get different files: the second ends in "-2",
  // the next in "-3".
  for (int n = 2; taken(name); ++n) name = stem + "-" + std::to_string(n) + std::string(kSuffix);

  auto packed = gzip_bytes(bytes);
  if (!packed) return make_error("The snapshot could not be compressed.");
  // The file is written before the index, so the index never names a snapshot whose write failed.
  if (!write_file_atomically(folder / name, *packed))
    return make_error("The snapshot could not be written to disk.");

  model::SnapshotMeta entry{name, std::string(reason), format_timestamp(now), word_count, hash};
  list.insert(list.begin(), entry);
  sort_newest_first(list);

  std::vector<model::SnapshotMeta> kept, dropped;
  std::set<sys_days> days_seen;
  std::set<std::pair<int, unsigned>> weeks_seen;
  // The newest-first order makes the newest of a day or week the one that is kept, since only the
  // first insert into a set succeeds. With `now` at noon on 10 March, snapshots of 5 March at
  // 18:00 and 09:00 are both past 48 hours: the first is kept, the second dropped.
  for (model::SnapshotMeta& m : list) {
    const auto t = snapshot_time(m);
    bool keep = true;
    // An entry without a readable time has no age and passes the thinning. It sorts last, however,
    // so the cap below reaches it first.
    if (t) {
      const auto age = now - *t;
      const sys_days day = floor<days>(*t);
      // A time later than `now` gives a negative age and is kept here too.
      if (age <= hours(48))
        keep = true;
      else if (age <= days(30))
        keep = days_seen.insert(day).second;
      else
        keep = weeks_seen.insert(iso_week(day)).second;
    }
    (keep ? kept : dropped).push_back(std::move(m));
  }
  while (kept.size() > kMaxKept) {
    // The back of the list is the oldest entry, or one without a time.
    dropped.push_back(std::move(kept.back()));
    kept.pop_back();
  }
  // Returning here skips the deletions, so after a failed index write no older snapshot has been
  // removed.
  if (auto written = write_snapshot_index(folder, kept); !written) return std::move(written).take_error();
  for (const model::SnapshotMeta& m : dropped) {
    // The file just written is never deleted, even if its entry was dropped. A failed removal is
    // ignored: the file stays in the folder unlisted.
    if (m.file != entry.file && is_snapshot_file_name(m.file)) fs::remove(folder / m.file, ec);
  }
  return entry;
}

}  // namespace sorvel::persistence
