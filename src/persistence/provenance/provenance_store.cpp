/*
 * Keeps a book's writing record on disk as the root switches plus one chain of hashed events for
 * each device. An event of the system's own enters at append_provenance_event, which stops if
 * recording is off; find_device_segment then picks the file, chained links the event to the
 * current head, and a single atomic write stores the result. The device key and the book's
 * canonical path together decide which segment ids are tried, so both must stay stable for a chain
 * to go on growing. Loading, saving and appending a system event take the storage lock, and they
 * take it inside one another, so it has to allow nesting on one thread.
 */
#include "src/persistence/provenance/provenance_store.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>

#include "json/text.hpp"
#include "json/utf8/lenient_utf8.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/reads/json_files.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/timestamp.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/files/writes/plain_write.hpp"
#include "src/persistence/projects/project_error.hpp"
#include "src/persistence/projects/unicode_text.hpp"
#include "src/persistence/provenance/ledger_chain.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/platform/app_folders.hpp"
#include "src/platform/secrets/secret_store.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kAttempts = 64;
// Counted in Unicode scalars through first_scalars, not in bytes, so a cut never splits a
// character.
constexpr std::size_t kMaxSectionId = 128;

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Hyphens must stand at 8, 13, 18 and 23, which gives groups of 8, 4, 4, 4 and 12 digits. The
// length test comes first because the loop indexes all 36 places.
bool is_hyphenated_uuid(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < 36; ++i) {
    const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen ? text[i] != '-' : !is_hex(text[i])) return false;
  }
  return true;
}

// The usual text forms of a UUID: hyphenated, 32 digits, and the hyphenated form in braces or
// behind "urn:uuid:".
bool parses_as_uuid(std::string_view text) {
  // The prefix is matched in lower case only, and what follows its 9 characters must be the
  // hyphenated form; 32 bare digits behind it are refused.
  if (text.starts_with("urn:uuid:")) return is_hyphenated_uuid(text.substr(9));
  // 38 is the 36 characters of the hyphenated form plus the two braces.
  if (text.size() == 38 && text.front() == '{' && text.back() == '}')
    return is_hyphenated_uuid(text.substr(1, 36));
  if (text.size() == 32) return std::all_of(text.begin(), text.end(), is_hex);
  return is_hyphenated_uuid(text);
}

// Now in UTC with all nine digits of the fraction and "Z", for the nonce of a new segment.
std::string nanosecond_time() {
  const auto now = std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
  // floor rounds towards the past, so the fraction is never negative, and %09lld pads it to nine
  // digits: 7 nanoseconds print as .000000007.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(now);
  const auto fraction = (now - seconds).count();
  const std::time_t t = std::chrono::system_clock::to_time_t(seconds);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%09lldZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<long long>(fraction));
  return buffer;
}

// Builds the event that follows the segment's last one but does not add it: the caller must push
// it and then move segment.head to its hash before calling again. Numbering starts at 1, so a
// segment holding 3 events gives seq 4.
model::LedgerEvent chained(const model::SegmentFile& segment, const model::IncomingEvent& input,
                           const std::string& time) {
  model::LedgerEvent event;
  event.seq = segment.events.size() + 1;
  event.ts = time;
  event.kind = input.kind;
  if (input.section_id) event.section_id = first_scalars(*input.section_id, kMaxSectionId);
  event.words_added = input.words_added;
  event.words_removed = input.words_removed;
  event.paste_words = input.paste_words;
  event.ai_kind = input.ai_kind;
  event.span_words = input.span_words;
  // The first event has no predecessor and links to kZeroHash; later ones link to the head, which
  // must equal the last event's hash.
  event.prev_hash = segment.events.empty() ? std::string(kZeroHash) : segment.head;
  // Comes last because the hash is taken over the filled-in event; a field set after this line
  // would not match it.
  event.hash = event_hash(event, segment.salt);
  return event;
}

}  // namespace

// A token that an older build kept in the file moves to the system keyring, and the file is
// written again without it (everything else as it was). While no keyring can hold it, the file is
// left as it is: the token would otherwise be lost when this run ends.
void move_certificate_token_to_keyring(const fs::path& project, model::ProvenanceFile& file) {
  if (!file.certificate || file.certificate->token.empty()) return;
  auto place =
      platform::store_secret(kCertificateTokenService, file.certificate->id, file.certificate->token);
  if (!place || *place != platform::SecretPlace::system_keyring) return;
  // The change is made on a copy, and the caller's object takes it only once the file is saved. If
  // the save fails, memory and disk both still hold the token, and the next load tries again.
  model::ProvenanceFile without = file;
  without.certificate->token.clear();
  if (save_provenance_file(project, without)) file = std::move(without);
}

model::ProvenanceFile load_provenance_file(const fs::path& project) {
  auto guard = storage_lock();
  const fs::path path = project / "provenance.json";
  // The earlier record is never cut short: a larger file would read as missing, and the next save
  // would replace its chain and certificate with the new-file values.
  auto bytes = read_whole_file_if_present(path, FileKind::Record, Links::Refuse);
  // A read error and a missing file end alike in the new-file values, and nothing is renamed. Only
  // content that was read but could not be parsed is moved aside below.
  if (!bytes || !*bytes) return model::ProvenanceFile{};
  auto file = json::read_text<model::ProvenanceFile>(**bytes);
  if (file) {
    move_certificate_token_to_keyring(project, *file);
    return std::move(*file);
  }
  // While a pending recovery covers this path the damaged file stays where it is. Otherwise the
  // rename replaces an earlier provenance.corrupt.json, so one damaged copy is kept at a time.
  if (ensure_output_outside_pending_recovery(path)) {
    std::error_code ignored;
    fs::rename(path, project / "provenance.corrupt.json", ignored);
  }
  return model::ProvenanceFile{};
}

// With no home folder, or when the save fails, each call gives a different id; current_device
// calls this once so that a run keeps to one. A stored id that does not parse as a UUID is
// replaced, and a valid one is returned exactly as written.
std::string load_or_create_install_id() {
  auto home = platform::home_folder();
  const std::string fresh = new_uuid_v4();
  if (!home) return fresh;
  const fs::path file = *home / ".sorvel" / "provenance-device.json";
  if (auto bytes = read_whole_file_if_present(file, FileKind::Settings, Links::Follow); bytes && *bytes)
    if (auto stored = json::read_text<model::StoredProvenanceDevice>(**bytes);
        stored && parses_as_uuid(stored->install_id))
      return stored->install_id;
  // Written straight over the file, outside the storage lock. The id names this installation in
  // every book it writes: only its owner may read it.
  auto folder = make_folders(file.parent_path());
  const bool saved =
      folder && write_file_plainly(file, json::write_pretty(model::StoredProvenanceDevice{fresh}),
                                   PlainFlush::No, 0600);
  // The id is kept whether or not the owner-only mode could be set: only a failed save is said.
  std::error_code ignored;
  if (saved) fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, ignored);
  if (!saved)
    std::cerr << "[provenance] device identity could not be saved; this run writes a segment of its own\n";
  return fresh;
}

std::string device_name_from(std::string_view raw) {
  // Besides refusing bad text, this makes the byte tests below sound: in valid UTF-8 a C2 byte is
  // followed by 80 to BF, so checking the upper bound 9F is enough.
  if (!json::is_valid_utf8(raw)) return "";
  const std::string trimmed = trim_unicode_space(std::string(raw));
  std::string name;
  for (std::size_t i = 0; i < trimmed.size(); ++i) {
    const auto u = static_cast<unsigned char>(trimmed[i]);
    if (u < 0x20 || u == 0x7F) continue;
    // U+0080 to U+009F are the two bytes C2 80 to C2 9F.
    if (u == 0xC2 && i + 1 < trimmed.size() && static_cast<unsigned char>(trimmed[i + 1]) <= 0x9F) {
      // Steps over the second byte as well; left behind on its own it would make the name invalid
      // UTF-8.
      ++i;
      continue;
    }
    name += trimmed[i];
  }
  return first_scalars(name, 64);
}

std::string read_device_name() {
  // The buffer starts zeroed and its last byte is never offered to gethostname, so the name ends
  // in a zero even if a long one is cut without a terminator.
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0) return "";
  return device_name_from(host);
}

ProvenanceDevice current_device() {
  static std::once_flag made;
  static ProvenanceDevice device;
  // Concurrent first callers wait here for one result. The id file is therefore read or created
  // once, and later changes to it or to the host name are not seen until the next run.
  std::call_once(made, [] {
    device = {device_key_for_install(load_or_create_install_id()), read_device_name(), "linux"};
  });
  return device;
}

// This text goes into the segment ids, so links to one folder must give one spelling. If the
// folder cannot be resolved the path is used as given, which may lead to other ids. A book that is
// moved also gets other ids, and so a new segment.
std::string project_path_text(const fs::path& project) {
  std::error_code error;
  const fs::path canonical = fs::canonical(project, error);
  return json::lenient_utf8(error ? project.string() : canonical.string());
}

fs::path segment_file_path(const fs::path& project, const std::string& segment_id) {
  return project / "provenance" / "segments" / (segment_id + ".json");
}

SegmentRead read_segment_file(const fs::path& path, const std::string& expected_id) {
  // A segment only grows: read it at any size, or a long ledger would turn damaged.
  auto bytes = read_whole_file(path, FileKind::Record, Links::Refuse);
  if (!bytes) {
    // Tells a free name from one that is taken but unreadable. lstat does not follow links, so
    // even a dangling link counts as damaged and its id is not handed out for a new segment.
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? SegmentRead{SegmentDamaged{}} : SegmentRead{SegmentAbsent{}};
  }
  auto segment = json::read_text<model::SegmentFile>(*bytes);
  // The id inside must match the one asked for, so a segment copied under another name is damaged.
  // The chain itself is not checked here; find_device_segment does that.
  if (!segment || segment->segment_id != expected_id) return SegmentDamaged{};
  return std::move(*segment);
}

Result<void> write_segment_file(const fs::path& project, const model::SegmentFile& segment) {
  // The id becomes a file name, so it is checked before any folder is made or path built from it.
  if (!is_ledger_id(segment.segment_id)) return make_error("A writing record has an invalid name.");
  std::error_code error;
  fs::create_directories(project / "provenance" / "segments", error);
  if (error) return make_error("The writing record could not be saved: " + error.message());
  if (auto written = write_json_atomically(segment_file_path(project, segment.segment_id), segment); !written)
    return make_error("The writing record could not be saved: " +
                      format_project_error(ProjectError::io(written.error())));
  return {};
}

// The order matters: the identity fields and the nonce go into the salt, and the salt goes into
// the hash of the first event. Changing one of those fields afterwards would break the chain from
// its start. Nothing is written to disk here.
model::SegmentFile new_segment(const std::string& segment_id, const ProvenanceDevice& device,
                               const std::string& time) {
  model::SegmentFile segment;
  segment.segment_id = segment_id;
  segment.device_key = device.device_key;
  segment.device_name = first_scalars(device.device_name, 64);
  segment.platform = device.platform;
  // An unlisted platform is stored as "other", and this must happen before the salt is made from
  // it.
  if (segment.platform != "ios" && segment.platform != "windows" && segment.platform != "android" &&
      segment.platform != "macos" && segment.platform != "linux")
    segment.platform = "other";
  segment.nonce = content_hash_hex(new_uuid_v4() + nanosecond_time());
  segment.salt = segment_salt(segment.segment_id, segment.device_key, segment.device_name, segment.platform,
                              segment.nonce);
  model::IncomingEvent genesis;
  genesis.kind = model::EventKind::genesis;
  segment.events.push_back(chained(segment, genesis, time));
  segment.head = segment.events.back().hash;
  return segment;
}

namespace {

// This device's segment among its 64 possible ids: the first that is its own and intact, or the
// first free id (nothing when every id is taken by a file that cannot be used).
struct DeviceSegmentSearch {
  // At most one of the two is set; both are empty when the search ran out of ids.
  std::optional<model::SegmentFile> found;
  std::optional<std::string> free_id;
};

// Ids are tried in a fixed order, so each run reaches the same file. If attempt 0 is damaged and
// attempt 1 has no file, the id of attempt 1 is returned as free. The search ends at the first
// free id, so files at later attempts are not looked at.
DeviceSegmentSearch find_device_segment(const fs::path& project, const ProvenanceDevice& device) {
  const std::string path_text = project_path_text(project);
  for (std::uint32_t attempt = 0; attempt < kAttempts; ++attempt) {
    const std::string id = segment_id_for_attempt(device.device_key, path_text, attempt);
    auto read = read_segment_file(segment_file_path(project, id), id);
    if (std::holds_alternative<SegmentAbsent>(read)) return {std::nullopt, id};
    // A readable segment is still passed over when it carries another device's key or its chain
    // check fails; extending it would build on a broken or foreign chain.
    if (auto* found = std::get_if<model::SegmentFile>(&read);
        found && found->device_key == device.device_key && check_segment(*found).intact)
      return {std::move(*found), std::nullopt};
  }
  return {};
}

}  // namespace

// Takes no storage lock of its own: the segment is read, extended and written as a whole, so a
// caller must hold the lock or a second writer's events could be lost. append_provenance_event
// does so.
Result<void> append_to_device_segment(const fs::path& project, const ProvenanceDevice& device,
                                      const std::vector<model::IncomingEvent>& events,
                                      const std::string& time) {
  // Leaves before the search, so an empty list never creates a segment.
  if (events.empty()) return {};
  auto search = find_device_segment(project, device);
  std::optional<model::SegmentFile> segment = std::move(search.found);
  if (search.free_id) segment = new_segment(*search.free_id, device, time);
  if (!segment) return make_error("This book's writing record has too many damaged files to add to.");
  for (const auto& input : events) {
    segment->events.push_back(chained(*segment, input, time));
    // Must move with every event, since the next pass takes its prev_hash from here.
    segment->head = segment->events.back().hash;
  }
  return write_segment_file(project, *segment);
}

void stamp_device_segment_sent(const fs::path& project, const ProvenanceDevice& device,
                               const std::string& time) {
  auto search = find_device_segment(project, device);
  if (!search.found) return;
  // The time enters neither the salt nor an event, so the hashes stay valid.
  search.found->sent_at = time;
  (void)write_segment_file(project, *search.found);
}

Result<void> save_provenance_file(const fs::path& project, const model::ProvenanceFile& file) {
  auto guard = storage_lock();
  if (auto written = write_json_atomically(project / "provenance.json", file); !written)
    return make_error("The writing ledger could not be saved: " +
                      format_project_error(ProjectError::io(written.error())));
  return {};
}

void append_provenance_event(const fs::path& project, model::EventKind kind) {
  // Held from reading the switch to writing the segment, so no other holder of the lock can come
  // between them.
  auto guard = storage_lock();
  // Loading may itself change files, moving a token to the keyring or a damaged file aside, even
  // when recording turns out to be off.
  if (!load_provenance_file(project).enabled) return;
  const ProvenanceDevice device = current_device();
  model::IncomingEvent event;
  event.kind = kind;
  (void)append_to_device_segment(project, device, {event}, current_timestamp());
}

}  // namespace sorvel::persistence
