/*
 * Changes a writing-statistics file in memory and derives kept days, totals and the streak from
 * its stored counts. Deltas, backfills and cleaned settings do not bring those derived values up
 * to date, so `recompute_writing_stats` has to run after them. It sorts and judges the days before
 * it walks the calendar, because the streak is built from the kept marks. Running sums of counts
 * stop at the largest value of their type, while net values are differences and may be negative.
 */
#include "src/persistence/writing_stats/writing_stats_rules.hpp"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "src/persistence/files/timestamp.hpp"
#include "src/persistence/writing_stats/calendar_dates.hpp"

namespace sorvel::persistence {
namespace {

// Compares by subtraction so that the sum is formed only when it fits. `b` must not be negative,
// or the subtraction itself would overflow.
template <class T>
T saturating_add(T a, T b) {
  return a > std::numeric_limits<T>::max() - b ? std::numeric_limits<T>::max() : a + b;
}

// More removed than added gives a negative result: 100 added and 130 removed is -30.
std::int64_t net(std::uint64_t added, std::uint64_t removed) {
  // Two's-complement difference, as a signed 64-bit value.
  return static_cast<std::int64_t>(added - removed);
}

// Characters are Unicode scalar values of the UTF-8 text.
std::size_t scalar_count(std::string_view text) {
  std::size_t count = 0;
  // Skips UTF-8 continuation bytes (binary 10xxxxxx), so a two-byte letter counts once.
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++count;
  return count;
}

// Cuts only in front of a byte that begins a character, so no character is split. A text within
// the limit comes back whole.
std::string first_scalars(const std::string& text, std::size_t limit) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (count == limit) return text.substr(0, i);
      ++count;
    }
  }
  return text;
}

// The length is in bytes, which equals characters here because only ASCII letters, digits and
// hyphens pass.
bool is_milestone_key(std::string_view id) {
  if (id.empty() || id.size() > 80) return false;
  return std::all_of(id.begin(), id.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
}

void judge_day(model::WritingDay& day, const model::WritingStatsSettings& settings) {
  // A repaired day stays kept at each recomputation, whatever its counts or the settings say.
  if (day.kept_by == "repair") {
    day.kept = true;
    return;
  }
  day.kept = true;
  // The first rule that holds names the reason, so a day that meets both the word and the minute
  // goal is kept by "words". With `min_words` at 0, a day with a net of 0 is kept.
  if (day.net_words >= settings.min_words)
    day.kept_by = "words";
  else if (day.active_minutes >= settings.min_active_minutes)
    day.kept_by = "minutes";
  else if (settings.count_craft_actions && day.craft_actions >= 1)
    day.kept_by = "craft";
  else {
    day.kept = false;
    // Clears the reason of an earlier judgement, which may no longer hold after a change of
    // settings or counts.
    day.kept_by.clear();
  }
}

struct DayMark {
  bool kept = false;
  bool backfill = false;
};

// Rebuilds the streak from nothing by walking the calendar from the first stored day to today. The
// kept marks must already be up to date. The fields are reset first, so an early return leaves
// zeros and not old values.
void recompute_streak(model::WritingStatsFile& file, std::string_view today_text) {
  auto& streak = file.streak;
  streak.current = streak.best = streak.rest_tokens = 0;
  streak.last_kept_date.reset();

  // Keyed by day number, so "2024-3-1" and "2024-03-01" are one day here although their texts
  // differ.
  std::unordered_map<std::int64_t, DayMark> marks;
  std::optional<std::int64_t> first, last_kept;
  for (const auto& day : file.days) {
    auto number = parse_calendar_date(day.date);
    if (!number) continue;
    marks[*number] = DayMark{day.kept, day.source == "backfill"};  // the later day of a number counts
    if (!first || *number < *first) first = number;
  }
  // Looks at the finished marks and not at the list, so a kept day overruled by a later entry of
  // the same number does not count.
  for (const auto& [number, mark] : marks)
    if (mark.kept && (!last_kept || number > *last_kept)) last_kept = number;

  const auto today = parse_calendar_date(today_text);
  if (!first || !today) return;
  // Set before the check on today, so a file whose days all lie ahead still gets its last kept
  // date, with the counters at zero.
  if (last_kept) streak.last_kept_date = format_calendar_date(*last_kept);
  if (*today < *first) return;

  std::uint32_t run = 0, best = 0, current = 0, tokens = 0, progress = 0;
  // Visits each calendar day, stored or not; a writing day without an entry counts as missed.
  for (std::int64_t n = *first; n <= *today; ++n) {
    // Days outside the writing week neither lengthen nor break the streak, even when they were
    // kept.
    if (!is_writing_day(file.settings, n)) continue;
    const auto found = marks.find(n);
    const bool kept = found != marks.end() && found->second.kept;
    const bool backfill = found != marks.end() && found->second.backfill;
    if (kept) {
      // `run` and `best` count backfilled days too; `current` and the tokens grow only from days
      // that were not backfilled.
      best = std::max(best, ++run);
      if (!backfill) {
        ++current;
        // Six kept days fill `progress` and the seventh turns it into a token, so 7 in a row earn
        // one and 14 earn two. Two is the most that can be held.
        if (progress < 6) {
          ++progress;
        } else {
          tokens = std::min<std::uint32_t>(tokens + 1, 2);
          progress = 0;
        }
      } else {
        // A backfilled day ends the current streak and the progress toward a token, but tokens
        // already earned remain.
        current = progress = 0;
      }
    } else if (n != *today) {
      // Reached only for days before today, so a today not yet kept costs nothing. After seven
      // kept days a missed eighth spends the token and leaves `current` at 7, while `run` starts
      // again; without a token `current` drops to 0.
      run = 0;
      if (tokens > 0) {
        --tokens;
      } else {
        current = progress = 0;
      }
    }
  }
  streak.current = current;
  streak.best = best;
  streak.rest_tokens = tokens;
}

}  // namespace

model::WritingStatsFile default_writing_stats_file() {
  model::WritingStatsFile file;
  file.version = 1;
  file.created_at = current_timestamp();
  return file;
}

model::WritingDay new_writing_day(std::string date) {
  model::WritingDay day;
  day.date = std::move(date);
  return day;
}

// The reference points into `days` and holds only until the vector next grows or is reordered.
// When a date is stored twice, the first entry is returned.
model::WritingDay& writing_day_for_date(std::vector<model::WritingDay>& days, const std::string& date) {
  for (auto& day : days)
    if (day.date == date) return day;
  return days.emplace_back(new_writing_day(date));
}

model::WritingStatsSettings normalize_writing_stats_settings(model::WritingStatsSettings settings) {
  auto& week = settings.writing_days;
  // `unique` removes only neighbours, so the sort must come before it: 7, 1, 9, 1 becomes 1, 7. A
  // list with no valid day ends up empty, which makes each day a writing day.
  std::erase_if(week, [](std::uint32_t d) { return d < 1 || d > 7; });
  std::sort(week.begin(), week.end());
  week.erase(std::unique(week.begin(), week.end()), week.end());
  // 1439 is 23:59 counted in minutes from midnight.
  settings.reminder_minute = std::min<std::uint32_t>(settings.reminder_minute, 1439);
  for (auto* date : {&settings.reminders_planned_through, &settings.reminders_paused_on})
    if (*date && !parse_calendar_date(**date)) date->reset();
  return settings;
}

void apply_day_delta(model::WritingDay& day, const model::DayDelta& delta) {
  // Zone and offset change together or not at all; a delta without a zone leaves both as they
  // were.
  if (!delta.tz.empty()) {
    day.tz = delta.tz;
    day.utc_offset_minutes = delta.utc_offset_minutes;
  }
  day.words_added = saturating_add(day.words_added, delta.words_added);
  day.words_removed = saturating_add(day.words_removed, delta.words_removed);
  day.active_minutes = saturating_add(day.active_minutes, delta.active_minutes);
  day.craft_actions = saturating_add(day.craft_actions, delta.craft_actions);
  if (delta.session_ended) day.sessions = saturating_add<std::uint32_t>(day.sessions, 1);
  // Derived from the two sums and not added up separately, so it agrees with them after each
  // delta.
  day.net_words = net(day.words_added, day.words_removed);
  if (delta.project_id && !delta.project_id->empty()) {
    auto& project = day.projects[*delta.project_id];
    // Added as unsigned numbers, where overflow wraps; signed overflow would be undefined.
    project =
        static_cast<std::int64_t>(static_cast<std::uint64_t>(project) +
                                  static_cast<std::uint64_t>(net(delta.words_added, delta.words_removed)));
  }
  // Marks the day as live even if it was backfilled before, which protects it from later
  // backfills.
  day.source = model::writing_day_source_live();
}

// Adds or replaces days that have no live entry. A date given twice ends with the later one,
// because the first was itself stored as a backfill.
void merge_backfilled_days(model::WritingStatsFile& file, const std::vector<model::WritingDay>& days) {
  for (const auto& given : days) {
    if (!parse_calendar_date(given.date)) continue;
    // A read file may hold a date twice; a live one among them is never replaced.
    const auto same_date = [&](const model::WritingDay& d) { return d.date == given.date; };
    if (std::any_of(file.days.begin(), file.days.end(), [&](const model::WritingDay& d) {
          return same_date(d) && d.source == model::writing_day_source_live();
        }))
      continue;
    auto stored = std::find_if(file.days.begin(), file.days.end(), same_date);
    model::WritingDay day = given;
    day.source = "backfill";
    // Backfilled days carry words only, so they add no minutes or sessions to the totals.
    day.active_minutes = day.craft_actions = day.sessions = 0;
    day.net_words = net(day.words_added, day.words_removed);
    if (stored != file.days.end())
      *stored = std::move(day);
    else
      file.days.push_back(std::move(day));
  }
  // Stamped even when no given day was taken over.
  file.backfilled_at = current_timestamp();
}

std::vector<model::Challenge> normalize_challenges(const std::vector<model::Challenge>& challenges) {
  std::vector<model::Challenge> kept;
  for (const auto& given : challenges) {
    // Counts only accepted entries, so invalid ones do not use up the limit.
    if (kept.size() == kChallengeLimit) break;
    const auto start = parse_calendar_date(given.start);
    const auto end = parse_calendar_date(given.end);
    // Both ends are included: a challenge that starts and ends on the same day is valid.
    if (!start || !end || *end < *start) continue;
    model::Challenge challenge = given;
    if (scalar_count(challenge.name) > 120) challenge.name = first_scalars(challenge.name, 120);
    challenge.target_words = std::max<std::int64_t>(challenge.target_words, 0);
    kept.push_back(std::move(challenge));
  }
  return kept;
}

std::vector<model::MilestoneRecord> normalize_milestones(
    const std::vector<model::MilestoneRecord>& milestones) {
  std::vector<model::MilestoneRecord> kept;
  for (const auto& given : milestones) {
    if (kept.size() == kMilestoneLimit) break;
    // A bad id or reached date drops the whole record, while a bad seen date below is only
    // cleared.
    if (!is_milestone_key(given.id) || !parse_calendar_date(given.reached_on)) continue;
    model::MilestoneRecord milestone = given;
    if (milestone.seen_on && !parse_calendar_date(*milestone.seen_on)) milestone.seen_on.reset();
    if (milestone.label && scalar_count(*milestone.label) > 120)
      milestone.label = first_scalars(*milestone.label, 120);
    kept.push_back(std::move(milestone));
  }
  return kept;
}

// A milestone already stored keeps its reached date and label; the merge can only fill in a
// missing seen date. At the limit new ids are dropped, but stored ones can still be marked as
// seen.
void merge_milestones(model::WritingStatsFile& file, const std::vector<model::MilestoneRecord>& milestones,
                      const std::optional<std::string>& seeded_on) {
  for (auto& milestone : normalize_milestones(milestones)) {
    auto stored = std::find_if(file.milestones.begin(), file.milestones.end(),
                               [&](const model::MilestoneRecord& m) { return m.id == milestone.id; });
    if (stored != file.milestones.end()) {
      if (!stored->seen_on && milestone.seen_on) stored->seen_on = milestone.seen_on;
    } else if (file.milestones.size() < kMilestoneLimit) {
      file.milestones.push_back(std::move(milestone));
    }
  }
  if (!file.milestones_seeded_on && seeded_on && parse_calendar_date(*seeded_on))
    file.milestones_seeded_on = seeded_on;
}

void recompute_writing_stats(model::WritingStatsFile& file, std::string_view today) {
  // Dates are compared as text, which matches calendar order for zero-padded dates with four-digit
  // years. The stable sort keeps entries of the same date in their order, and the streak relies on
  // that to pick the later one.
  std::stable_sort(file.days.begin(), file.days.end(),
                   [](const model::WritingDay& a, const model::WritingDay& b) { return a.date < b.date; });
  // Summed afresh, so repeated calls do not count a day twice. A day whose date cannot be read
  // still counts here; only the streak skips it.
  model::StatsTotals totals;
  for (auto& day : file.days) {
    judge_day(day, file.settings);
    totals.words_added = saturating_add(totals.words_added, day.words_added);
    totals.words_removed = saturating_add(totals.words_removed, day.words_removed);
    totals.active_minutes = saturating_add<std::uint64_t>(totals.active_minutes, day.active_minutes);
    totals.sessions = saturating_add<std::uint64_t>(totals.sessions, day.sessions);
    if (day.kept) totals.days_kept = saturating_add<std::uint32_t>(totals.days_kept, 1);
  }
  file.totals = totals;
  // Comes last because it reads the `kept` marks set in the loop above.
  recompute_streak(file, today);
}

}  // namespace sorvel::persistence
