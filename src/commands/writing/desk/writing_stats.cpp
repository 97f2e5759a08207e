/*
 * Answers the writing statistics commands over the store in the application's data folder. The
 * handlers read their arguments, resolve that folder and make one store call; apart from the
 * reset, each success returns the complete statistics as compact JSON, so the caller can replace
 * its copy. Commands that take a "today", and the one that records a day's delta, first pass that
 * date through far_future_refusal, before the store is touched.
 */
#include "src/commands/writing/desk/writing_stats.hpp"

#include <chrono>

#include "model/feature/writing/writing_stats_readers.hpp"
#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/persistence/writing_stats/calendar_dates.hpp"
#include "src/persistence/writing_stats/writing_stats_store.hpp"
#include "src/platform/app_folders.hpp"

namespace sorvel::commands {
namespace {

namespace ps = sorvel::persistence;

// The data folder the application's path resolver names.
Result<std::filesystem::path> stats_folder(app::Call& call) { return call.app().paths.app_data_dir(); }

// The furthest a writing day may lie ahead of this computer's own date (in UTC): the author's time
// zone can be a day ahead of UTC, and nothing more is needed. A day far beyond it would make every
// recomputation walk the calendar up to it.
constexpr std::int64_t kDaysAheadAllowed = 2;

// A refusal when `day` is a date further ahead than that; nothing for any other text (the
// statistics rules deal with a text that is no date).
std::optional<std::string> far_future_refusal(std::string_view day) {
  // An empty result means the day is acceptable, and a text is the message to show. Unparsable
  // text therefore counts as acceptable at this point.
  auto number = ps::parse_calendar_date(day);
  if (!number) return std::nullopt;
  // Rounding down to whole days gives the current UTC date, so the limit moves at midnight UTC,
  // not at local midnight.
  const auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
  // Both sides are day numbers counted from 1970-01-01. If today is day 20000, days up to 20002
  // pass and 20003 is refused; past days pass however old they are.
  if (*number <= today.time_since_epoch().count() + kDaysAheadAllowed) return std::nullopt;
  return "The day " + std::string(day) +
         " is more than two days ahead of this computer's calendar. Check the date on this computer and try "
         "again.";
}

// Shared ending of the store calls that return a StatsResult: a refusal becomes the command's
// error text, anything else the full statistics.
app::Answer stats_answer(const ps::StatsResult& result) {
  if (!result) return make_error(result.error_text());
  return ps::write_writing_stats_compact(*result);
}

app::Answer writing_stats_get(app::Call& call) {
  auto folder = stats_folder(call);
  if (!folder) return std::move(folder).take_error();
  // Loading reports no failure to this handler, so only the folder lookup can refuse the command.
  return ps::write_writing_stats_compact(ps::load_writing_stats(*folder));
}

app::Answer writing_stats_record(app::Call& call) {
  auto delta = app::arg_read_by(call, "delta", model::read_day_delta_argument);
  // The delta's own date is what gets checked, as this command takes no separate "today".
  if (auto refusal = far_future_refusal(delta.date)) return make_error(*refusal);
  auto folder = stats_folder(call);
  if (!folder) return std::move(folder).take_error();
  return stats_answer(ps::record_writing_delta(*folder, delta));
}

app::Answer writing_stats_set_settings(app::Call& call) {
  auto settings = app::arg_read_by(call, "settings", model::read_writing_settings_argument);
  auto today = call.arg<std::string>("today");
  if (auto refusal = far_future_refusal(today)) return make_error(*refusal);
  auto folder = stats_folder(call);
  if (!folder) return std::move(folder).take_error();
  return stats_answer(ps::update_writing_stats_settings(*folder, settings, today));
}

// Here `today` passes the calendar check, while `date`, the day to repair, goes to the store's
// repair rules as given.
app::Answer writing_stats_repair_day(app::Call& call) {
  auto date = call.arg<std::string>("date");
  auto today = call.arg<std::string>("today");
  if (auto refusal = far_future_refusal(today)) return make_error(*refusal);
  auto folder = stats_folder(call);
  if (!folder) return std::move(folder).take_error();
  auto repaired = ps::repair_writing_day(*folder, date, today);
  // The repair answers with a variant whose text alternative is a refusal. It has to be ruled out
  // first, since std::get throws when the variant holds the other alternative.
  if (auto* refusal = std::get_if<std::string>(&repaired)) return make_error(*refusal);
  return ps::write_writing_stats_compact(std::get<model::WritingStatsFile>(repaired));
}

app::Answer writing_stats_backfill(app::Call& call) {
  // The reader turns the argument's values into typed days before anything else happens, so the
  // store works on parsed entries only.
  auto days = app::arg_read_by(call, "days", model::read_writing_days_from_values);
  auto today = call.arg<std::string>("today");
  if (auto refusal = far_future_refusal(today)) return make_error(*refusal);
  auto folder = stats_folder(call);
  if (!folder) return std::move(folder).take_error();
  return stats_answer(ps::backfill_writing_days(*folder, days, today));
}

app::Answer writing_stats_set_challenges(app::Call& call) {
  auto challenges = app::arg_read_by(call, "challenges", model::read_challenges_from_values);
  auto today = call.arg<std::string>("today");
  if (auto refusal = far_future_refusal(today)) return make_error(*refusal);
  auto folder = stats_folder(call);
  if (!folder) return std::move(folder).take_error();
  return stats_answer(ps::replace_writing_challenges(*folder, challenges, today));
}

app::Answer writing_stats_mark_milestones(app::Call& call) {
  auto milestones = app::arg_read_by(call, "milestones", model::read_milestones_from_values);
  // seededOn may be left out; the store then gets an empty optional and can tell that apart from a
  // given text.
  auto seeded_on = call.optional_arg<std::string>("seededOn");
  auto folder = stats_folder(call);
  if (!folder) return std::move(folder).take_error();
  return stats_answer(ps::merge_writing_milestones(*folder, milestones, seeded_on));
}

// Answers null, not fresh statistics, so a caller wanting the state after the reset has to ask
// with writing_stats_get.
app::Answer writing_stats_reset(app::Call& call) {
  auto folder = stats_folder(call);
  if (!folder) return std::move(folder).take_error();
  auto removed = ps::remove_writing_stats_file(*folder);
  if (!removed) return make_error(removed.error_text());
  return app::null_answer();
}

}  // namespace

void register_writing_stats_commands(app::AppContext& app) {
  // These strings are the names callers use; changing one breaks its callers even though the code
  // still compiles.
  app::register_command(app, "writing_stats_get", writing_stats_get);
  app::register_command(app, "writing_stats_record", writing_stats_record);
  app::register_command(app, "writing_stats_set_settings", writing_stats_set_settings);
  app::register_command(app, "writing_stats_repair_day", writing_stats_repair_day);
  app::register_command(app, "writing_stats_backfill", writing_stats_backfill);
  app::register_command(app, "writing_stats_set_challenges", writing_stats_set_challenges);
  app::register_command(app, "writing_stats_mark_milestones", writing_stats_mark_milestones);
  app::register_command(app, "writing_stats_reset", writing_stats_reset);
}

}  // namespace sorvel::commands
