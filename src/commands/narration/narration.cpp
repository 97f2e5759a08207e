/*
 * Serves a book's narration record: its settings, its scripts, and its takes from import through
 * mastering to the check. Scripts are rebuilt from the book on each request, so an index sent by
 * the caller is compared with the fresh list before it is used. The handlers that change the
 * record take the storage lock before they look at the project and hold it until the change is
 * saved. Mastering stores a measurement in the take, and the check judges that stored measurement
 * without opening the audio.
 */
#include "src/commands/narration/narration.hpp"

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "json/record.hpp"
#include "json/value.hpp"
#include "model/story/utf.hpp"
#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/audio/narration/acx_checks.hpp"
#include "src/audio/narration/audio_decoding.hpp"
#include "src/audio/narration/audio_engine_guard.hpp"
#include "src/audio/narration/master_encode.hpp"
#include "src/audio/narration/mastering.hpp"
#include "src/audio/narration/narration_takes.hpp"
#include "src/domain/narration/narration_scripts.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/timestamp.hpp"
#include "src/persistence/narration/narration_store.hpp"
#include "src/persistence/narration/pronunciation_store.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"

namespace sorvel::commands {

namespace fs = std::filesystem;

// Every narration command runs this first: something must be at the path, as given. A link is
// followed, so one that points nowhere is as missing as the folder it stood for; a path holding a
// NUL names nothing (the system call would look at the part before the NUL).
Result<fs::path> require_narration_project(const std::string& text) {
  fs::path path(text);
  const auto seen = persistence::followed_metadata(path);
  // A lookup that fails and one that finds nothing get the same message. Only existence is tested
  // here, not what kind of file is at the path.
  if (!seen || !seen->has_value()) return make_error("The project folder is missing.");
  return path;
}

// The book's scripts, built from its current text and pronunciation list.
Result<std::vector<domain::NarrationScript>> build_book_narration_scripts(const fs::path& project) {
  auto loaded = persistence::load_project(project);
  if (!loaded) return make_error(loaded.error_text());
  auto pronunciations = persistence::load_pronunciations(project);
  if (!pronunciations) return make_error(pronunciations.error_text());
  return domain::build_narration_scripts(loaded->book, pronunciations->entries);
}

// The summaries come from a full build, so listing loads the book and its pronunciations too, and
// passes on a failure of either.
Result<std::vector<model::NarrationScriptSummary>> list_narration_scripts(const fs::path& project) {
  auto scripts = build_book_narration_scripts(project);
  if (!scripts) return std::move(scripts).take_error();
  return domain::summarize_narration_scripts(*scripts);
}

namespace {

// A path holding a NUL names no file, though the part before the NUL may be one.
bool is_existing_file(const fs::path& path) {
  const auto seen = persistence::followed_metadata(path);
  // The lookup must work, find something, and find a regular file; a folder at the path is
  // refused.
  return seen && seen->has_value() && S_ISREG((*seen)->st_mode);
}

app::Answer record_result(const Result<model::NarrationFile>& record) {
  // The result is a const reference, so its error is copied into a new one instead of being moved
  // out.
  if (!record) return make_error(record.error());
  return persistence::narration_record_result(*record);
}

float limited(float value, float low, float high, float fallback) {
  // This test comes first because clamping has no meaningful answer for NaN and would turn an
  // infinity into a limit. With limits -23 and -18 and fallback -20.5, a value of -30 gives -23,
  // -19 stays as it is, and infinity gives -20.5.
  if (!std::isfinite(value)) return fallback;
  return std::clamp(value, low, high);
}

// The settings as given. A level or cut-off too large for a 32-bit float is an infinity, which
// the limits turn into the default; the record reader alone would refuse the whole argument.
model::NarrationSettings settings_argument(app::Call& call) {
  // Taken as raw JSON so the two numbers can be examined before the typed reader sees them.
  json::Value value = call.arg<json::Value>("settings");
  bool infinite[2] = {false, false};
  auto tame = [&](json::Value* number, int at) {
    if (!number || number->kind() != json::Kind::Float) return;
    const double wide = number->as_double();
    // Only a number that is finite as a double but infinite as a float is replaced. For example,
    // 1e39 is above the float maximum of about 3.4e38, so it becomes 0.0 for the reader and its
    // place is marked.
    if (!std::isfinite(wide) || !std::isinf(static_cast<float>(wide))) return;
    *number = json::Value(0.0);
    infinite[at] = true;
  };
  // Settings may come as an object, matched by field name, or as an array, matched by position
  // with the level first and the cut-off second. Any other kind goes unchanged to the reader.
  if (value.is_object()) {
    tame(value.as_object().find("targetRmsDb"), 0);
    tame(value.as_object().find("highPassHz"), 1);
  } else if (value.is_array()) {
    auto& items = value.as_array();
    if (items.size() > 0) tame(&items[0], 0);
    if (items.size() > 1) tame(&items[1], 1);
  }
  auto read = json::read_value<model::NarrationSettings>(value);
  if (!read) throw app::ArgumentError(app::invalid_args_text("settings", call.command(), read.error()));
  model::NarrationSettings settings = std::move(read).value();
  if (infinite[0]) settings.target_rms_db = std::numeric_limits<float>::infinity();
  if (infinite[1]) settings.high_pass_hz = std::numeric_limits<float>::infinity();
  return settings;
}

app::Answer narration_get(app::Call& call) {
  auto project = require_narration_project(call.arg<std::string>("projectPath"));
  if (!project) return std::move(project).take_error();
  // The load gives a plain record and not a result, so there is no load error to pass on.
  return persistence::narration_record_result(persistence::load_narration_record(*project));
}

app::Answer narration_settings(app::Call& call) {
  const auto path = call.arg<std::string>("projectPath");
  const auto given = settings_argument(call);
  // Taken after the arguments are read, so reading them never waits for the lock, and before the
  // project check, so the check and the save happen under one hold.
  auto guard = persistence::storage_lock();
  auto project = require_narration_project(path);
  if (!project) return std::move(project).take_error();
  model::NarrationSettings settings;
  settings.target_rms_db = limited(given.target_rms_db, -23.0f, -18.0f, -20.5f);
  // Zero lies inside the range and is kept, 250 becomes 200, and a value that is not finite
  // becomes 80.
  settings.high_pass_hz = limited(given.high_pass_hz, 0.0f, 200.0f, 80.0f);
  settings.keep_wav_master = given.keep_wav_master;
  return record_result(persistence::set_narration_settings(*project, settings));
}

app::Answer narration_scripts(app::Call& call) {
  auto project = require_narration_project(call.arg<std::string>("projectPath"));
  if (!project) return std::move(project).take_error();
  auto scripts = list_narration_scripts(*project);
  if (!scripts) return std::move(scripts).take_error();
  return app::record_answer(*scripts);
}

app::Answer narration_script_text(app::Call& call) {
  auto project = require_narration_project(call.arg<std::string>("projectPath"));
  const auto index = call.arg<std::uint64_t>("scriptIndex");
  if (!project) return std::move(project).take_error();
  auto scripts = build_book_narration_scripts(*project);
  if (!scripts) return std::move(scripts).take_error();
  if (index >= scripts->size()) return make_error("That chapter is no longer in this book.");
  const std::string& text = (*scripts)[index].reading_text;
  json::Array paragraphs;
  // Splits at blank lines. For "A\n\nB" the first pass takes "A" and moves to 3, the second finds
  // no break, takes "B" up to the size 4 and moves to 6, which ends the loop. A text ending in a
  // break gets one more pass at its very end, whose empty piece is dropped; an empty text gives an
  // empty array.
  for (std::size_t at = 0; at <= text.size();) {
    std::size_t end = text.find("\n\n", at);
    if (end == std::string::npos) end = text.size();
    const std::string_view piece = model::utf::trim(std::string_view(text).substr(at, end - at));
    if (!piece.empty()) paragraphs.emplace_back(json::Value(std::string(piece)));
    at = end + 2;
  }
  return app::json_answer(json::Value(std::move(paragraphs)));
}

app::Answer narration_import(app::Call& call) {
  const auto path = call.arg<std::string>("projectPath");
  const auto index = call.arg<std::uint64_t>("scriptIndex");
  const auto source = call.arg<std::string>("sourcePath");
  auto guard = persistence::storage_lock();
  auto project = require_narration_project(path);
  if (!project) return std::move(project).take_error();
  // Tested before the scripts are built, so a recording that has moved is reported without loading
  // the book.
  if (!is_existing_file(source))
    return make_error("That recording is no longer where it was. Choose it again.");
  auto scripts = list_narration_scripts(*project);
  if (!scripts) return std::move(scripts).take_error();
  // The index counts from zero, so one equal to the size is already out of range; the subscript
  // below relies on this.
  if (index >= scripts->size())
    return make_error(
        "That chapter is no longer in this book. Reopen the Narration Studio to see the current list.");
  return record_result(audio::add_take_from_file(*project, index, (*scripts)[index].title, source));
}

// Returns the first take with this id, or null. The pointer leads into the record passed in, so it
// is valid only while that record lives and its takes are not changed.
const model::NarrationTake* find_take(const model::NarrationFile& record, const std::string& id) {
  for (const auto& take : record.takes)
    if (take.id == id) return &take;
  return nullptr;
}

app::Answer narration_master(app::Call& call) {
  const auto path = call.arg<std::string>("projectPath");
  const auto take_id = call.arg<std::string>("takeId");
  // Held through decoding and encoding as well, so no other holder of the lock can change the
  // record between the load below and the replacement at the end.
  auto guard = persistence::storage_lock();
  auto project = require_narration_project(path);
  if (!project) return std::move(project).take_error();
  const model::NarrationFile record = persistence::load_narration_record(*project);
  const model::NarrationTake* found = find_take(record, take_id);
  if (!found) return make_error("That recording is no longer in this book.");
  // Changes go into a copy. Each early return below therefore leaves the stored take as it was.
  model::NarrationTake take = *found;
  if (!is_existing_file(take.source_path))
    return make_error("The recording this chapter points at has moved or been deleted. Import it again.");
  auto decoded = audio::decode_audio_file(take.source_path);
  if (!decoded) return make_error(audio::friendly_audio_error(decoded.error()));
  // Mastering and encoding both use the settings from the record loaded above, so one run cannot
  // mix two sets of settings.
  auto mastered = audio::audio_engine_guard("master that recording",
                                            [&] { return audio::master_audio(*decoded, record.settings); });
  if (!mastered) return std::move(mastered).take_error();
  // Both recovery gates come after the work in memory and before the folder is made, so a project
  // they refuse gets no folder or audio file from this command.
  if (auto gate = persistence::check_suggestion_recovery(*project); !gate)
    return std::move(gate).take_error();
  if (auto gate = persistence::ensure_no_pending_recovery(*project); !gate)
    return std::move(gate).take_error();
  const fs::path folder = persistence::narration_exports_folder(*project);
  if (auto made = persistence::make_folders(folder); !made)
    return make_error("Sorvel could not create the folder for mastered audio: " + made.error());
  // The name is built from the index and title kept in the take, not from the book's current
  // scripts, so mastering does not depend on the chapter still being listed.
  const std::string stem = audio::master_file_stem(take.script_index, take.script_title);
  auto encoded = audio::audio_engine_guard("write the mastered audio", [&] {
    return audio::encode_master(*mastered, folder, stem, record.settings);
  });
  if (!encoded) return make_error(audio::friendly_audio_error(encoded.error()));
  // Must follow the encode, because it is given the path of the MP3 just written along with the
  // mastered audio.
  auto measurement = audio::measure_master(encoded->mp3_path, *mastered);
  if (!measurement) return std::move(measurement).take_error();
  // Measurement, path, time and state are all set before the single replacement, so the record
  // never shows a take as mastered without its measurement.
  take.measurement = *measurement;
  take.mastered_path = encoded->mp3_path;
  take.mastered_at = persistence::current_timestamp();
  take.state = model::NarrationTakeState::Mastered;
  return record_result(persistence::replace_narration_take(*project, std::move(take)));
}

app::Answer narration_check(app::Call& call) {
  auto project = require_narration_project(call.arg<std::string>("projectPath"));
  const auto take_id = call.arg<std::string>("takeId");
  if (!project) return std::move(project).take_error();
  const model::NarrationFile record = persistence::load_narration_record(*project);
  // A pointer is enough here, since the record lives to the end of the handler and is not changed.
  const model::NarrationTake* take = find_take(record, take_id);
  if (!take) return make_error("That recording is no longer in this book.");
  // A take may have no measurement, and the check below reads it without testing again.
  if (!take->measurement)
    return make_error("That recording has not been measured yet. Import it again to measure it.");
  auto report = audio::audio_engine_guard("check that recording",
                                          [&] { return audio::acx_checks(*take->measurement); });
  if (!report) return std::move(report).take_error();
  return app::record_answer(*report);
}

}  // namespace

void register_narration_commands(app::AppContext& app) {
  app::register_command(app, "narration_get", narration_get);
  app::register_command(app, "narration_settings", narration_settings);
  app::register_command(app, "narration_scripts", narration_scripts);
  app::register_command(app, "narration_script_text", narration_script_text);
  app::register_command(app, "narration_import", narration_import);
  app::register_command(app, "narration_master", narration_master);
  app::register_command(app, "narration_check", narration_check);
  // The pronunciation, audiobook and recording commands are registered from here too, so a caller
  // needs this one function for the whole studio and should not register those groups again.
  register_pronunciation_commands(app);
  register_audiobook_commands(app);
  register_narration_recording_commands(app);
}

}  // namespace sorvel::commands
