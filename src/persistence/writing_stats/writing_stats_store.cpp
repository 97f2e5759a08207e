#include "src/persistence/writing_stats/writing_stats_store.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "json/text.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/writing_stats/calendar_dates.hpp"
#include "src/persistence/writing_stats/writing_stats_rules.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;

bool valid_utf8(std::string_view text) {
  std::size_t i = 0;
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  while (i < text.size()) {
    const unsigned char c = byte(i);
    std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    std::uint32_t scalar = length == 1 ? c : c & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) return false;
      scalar = (scalar << 6) | (byte(i + k) & 0x3F);
    }
    static constexpr std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (scalar < least[length] || scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// One changing operation at a time: a mutex within the process and an advisory lock on a file
// beside the statistics between processes (the window and `sorvel invoke`). The folder is
// created first, as the save that follows would do.
class StatsLock {
 public:
  static ProjectResult<StatsLock> take(const fs::path& folder) {
    StatsLock lock;
    lock.thread_hold_ = std::unique_lock(process_mutex());
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return ProjectError::io(error.message());
    const fs::path path = folder / kWritingStatsLockName;
    lock.fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock.fd_ < 0) return ProjectError::io(os_error_text(errno));
    while (::flock(lock.fd_, LOCK_EX) != 0) {
      if (errno != EINTR) return ProjectError::io(os_error_text(errno));
    }
    return lock;
  }
  StatsLock(StatsLock&& other) noexcept : thread_hold_(std::move(other.thread_hold_)), fd_(other.fd_) {
    other.fd_ = -1;
  }
  StatsLock& operator=(StatsLock&&) = delete;
  ~StatsLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the advisory lock
  }

  StatsLock() = default;

 private:
  static std::mutex& process_mutex() {
    static std::mutex mutex;
    return mutex;
  }
  std::unique_lock<std::mutex> thread_hold_;
  int fd_ = -1;
};

// Load, change, (recompute,) save under the statistics lock.
template <class Change>
StatsResult change_writing_stats(const fs::path& folder, Change&& change) {
  auto lock = StatsLock::take(folder);
  if (!lock) return lock.error();
  model::WritingStatsFile file = load_writing_stats(folder);
  change(file);
  auto saved = save_writing_stats(folder, file);
  if (!saved) return saved.error();
  return file;
}

}  // namespace

Result<model::WritingStatsFile> read_writing_stats_file(std::string_view text) {
  return json::read_text<model::WritingStatsFile>(text);
}

std::string write_writing_stats_pretty(const model::WritingStatsFile& file) {
  return json::write_pretty(file);
}

std::string write_writing_stats_compact(const model::WritingStatsFile& file) {
  return json::write_compact(file);
}

namespace {

// What lies at the statistics path: nothing, a record, bytes that cannot be read as UTF-8 text,
// or text that is no record.
enum class StoredState { Missing, Record, Unreadable, Damaged };

struct StoredStats {
  StoredState state = StoredState::Missing;
  model::WritingStatsFile file;
};

StoredStats read_stored_stats(const fs::path& path) {
  // At any size: years of days must not read as unreadable because the file grew.
  auto text = read_whole_file_if_present(path, FileKind::Record, Links::Follow);
  if (!text) return {StoredState::Unreadable, {}};
  if (!*text) return {StoredState::Missing, {}};
  if (!valid_utf8(**text)) return {StoredState::Unreadable, {}};
  auto file = read_writing_stats_file(**text);
  if (!file) return {StoredState::Damaged, {}};
  return {StoredState::Record, std::move(file).value()};
}

}  // namespace

model::WritingStatsFile load_writing_stats(const fs::path& folder) {
  const fs::path path = folder / kWritingStatsFileName;
  StoredStats stored = read_stored_stats(path);
  if (stored.state == StoredState::Record) return std::move(stored.file);
  if (stored.state == StoredState::Damaged) {
    // A failed move is passed over: the save sets the file aside before it writes.
    std::error_code ignored;
    fs::rename(path, folder / kWritingStatsCorruptName, ignored);
  }
  return default_writing_stats_file();
}

ProjectResult<std::monostate> save_writing_stats(const fs::path& folder,
                                                 const model::WritingStatsFile& file) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return ProjectError::io(error.message());
  const std::string bytes = write_writing_stats_pretty(file);
  const fs::path path = folder / kWritingStatsFileName;
  // A file the load could not read, or could not move aside, still holds the author's numbers:
  // set aside before the new record takes its place, and never written over.
  if (auto state = read_stored_stats(path).state;
      state == StoredState::Unreadable || state == StoredState::Damaged) {
    fs::rename(path, folder / kWritingStatsCorruptName, error);
    if (error) return ProjectError::io(error.message());
  }
  if (auto written = write_file_atomically(path, bytes); !written) return ProjectError::io(written.error());
  return std::monostate{};
}

ProjectResult<std::monostate> remove_writing_stats_file(const fs::path& folder) {
  // No file, nothing to do: the lock (which makes the folder) is taken only to delete one.
  const fs::path path = folder / kWritingStatsFileName;
  auto present = link_metadata(path);
  if (!present || !*present) return std::monostate{};
  auto lock = StatsLock::take(folder);
  if (!lock) return lock.error();
  auto metadata = link_metadata(path);
  if (!metadata || !*metadata) return std::monostate{};
  if (::unlink(path.c_str()) != 0) return ProjectError::io(os_error_text(errno));
  return std::monostate{};
}

StatsResult update_writing_stats_settings(const fs::path& folder, const model::WritingStatsSettings& settings,
                                          const std::string& today) {
  return change_writing_stats(folder, [&](model::WritingStatsFile& file) {
    file.settings = normalize_writing_stats_settings(settings);
    recompute_writing_stats(file, today);
  });
}

StatsResult replace_writing_challenges(const fs::path& folder,
                                       const std::vector<model::Challenge>& challenges,
                                       const std::string& today) {
  return change_writing_stats(folder, [&](model::WritingStatsFile& file) {
    file.challenges = normalize_challenges(challenges);
    recompute_writing_stats(file, today);
  });
}

StatsResult merge_writing_milestones(const fs::path& folder,
                                     const std::vector<model::MilestoneRecord>& milestones,
                                     const std::optional<std::string>& seeded_on) {
  return change_writing_stats(
      folder, [&](model::WritingStatsFile& file) { merge_milestones(file, milestones, seeded_on); });
}

StatsResult record_writing_delta(const fs::path& folder, const model::DayDelta& delta) {
  // A delta of no date changes nothing, so it takes no lock, which would make the folder.
  if (!parse_calendar_date(delta.date)) return load_writing_stats(folder);
  auto lock = StatsLock::take(folder);
  if (!lock) return lock.error();
  model::WritingStatsFile file = load_writing_stats(folder);
  if (!file.settings.enabled) return file;
  apply_day_delta(writing_day_for_date(file.days, delta.date), delta);
  recompute_writing_stats(file, delta.date);
  auto saved = save_writing_stats(folder, file);
  if (!saved) return saved.error();
  return file;
}

StatsResult backfill_writing_days(const fs::path& folder, const std::vector<model::WritingDay>& days,
                                  const std::string& today) {
  return change_writing_stats(folder, [&](model::WritingStatsFile& file) {
    merge_backfilled_days(file, days);
    recompute_writing_stats(file, today);
  });
}

namespace {

// The refusals that the dates alone decide.
std::optional<std::string> refuse_repair_dates(std::optional<std::int64_t> day,
                                               std::optional<std::int64_t> now) {
  if (!day || !now) return "That date is not a day I can read.";
  if (*day > *now) return "That day has not happened yet.";
  if (*now - *day > 2) return "That day is too far back to mark now.";
  return std::nullopt;
}

}  // namespace

RepairResult repair_writing_day(const fs::path& folder, const std::string& date, const std::string& today) {
  const auto day = parse_calendar_date(date);
  const auto now = parse_calendar_date(today);
  // Refused by its dates, the repair loads (a damaged file is still set aside) but takes no lock,
  // which would make the folder.
  if (auto refusal = refuse_repair_dates(day, now)) {
    (void)load_writing_stats(folder);
    return *refusal;
  }
  auto lock = StatsLock::take(folder);
  if (!lock) return lock.error_text();
  model::WritingStatsFile file = load_writing_stats(folder);
  if (!is_writing_day(file.settings, *day))
    return std::string("That day is outside your writing week, so it never broke the chain.");
  if (file.streak.last_repair_date) {
    if (auto last = parse_calendar_date(*file.streak.last_repair_date); last && *now - *last < 14)
      return std::string("You have already used a repair recently.");
  }
  auto& repaired = writing_day_for_date(file.days, date);
  repaired.kept = true;
  repaired.kept_by = "repair";
  file.streak.last_repair_date = today;
  recompute_writing_stats(file, today);
  auto saved = save_writing_stats(folder, file);
  if (!saved) return saved.error_text();
  return file;
}

}  // namespace sorvel::persistence
