// Recording a chapter's narration: choose and test a microphone, start a take, pause, resume,
// take back the last piece, watch the level, and keep the take for one chapter's script or throw
// it away. One take at a time lives in the narration recording slot between the commands, in
// memory; keeping it writes it into the book's narration folder. A take has no bound of its own
// on size or length.
#include <cstdio>
#include <mutex>
#include <optional>

#include "src/app/arguments.hpp"
#include "src/app/channels.hpp"
#include "src/app/command_registry.hpp"
#include "src/app/runtime.hpp"
#include "src/audio/capture/capture.hpp"
#include "src/audio/narration/audio_engine_guard.hpp"
#include "src/audio/narration/narration_takes.hpp"
#include "src/commands/narration/narration.hpp"
#include "src/domain/routines/slug.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/narration/narration_store.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"

namespace sorvel::commands {
namespace {

namespace fs = std::filesystem;

constexpr char kSlotBroken[] = "The recording was interrupted and cannot be continued. Start it again.";

struct NarrationSlot {
  std::mutex mutex;
  bool broken = false;
  std::optional<audio::CaptureHandle> take;
};

// Never destroyed: a take still recording when the program ends keeps its file up to the last
// checkpoint, as after a crash, instead of being thrown away on the way out.
NarrationSlot& narration_slot() {
  static NarrationSlot* slot = new NarrationSlot;
  return *slot;
}

// The slot held for one command; a command that fails while holding it breaks it.
class SlotHold {
 public:
  SlotHold() : lock_(narration_slot().mutex), exceptions_(std::uncaught_exceptions()) {}
  ~SlotHold() {
    if (std::uncaught_exceptions() > exceptions_) narration_slot().broken = true;
  }
  bool broken() const { return narration_slot().broken; }
  std::optional<audio::CaptureHandle>& take() { return narration_slot().take; }

 private:
  std::unique_lock<std::mutex> lock_;
  int exceptions_;
};

// "chapter-01-the-storm.wav"; an empty slug stays empty.
std::string take_file_name(std::uint64_t index, std::string_view title) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%02llu", static_cast<unsigned long long>(index + 1));
  return "chapter-" + std::string(digits) + "-" + domain::slugify(title) + ".wav";
}

// The front end's level channel, which must be given.
std::string meter_channel(app::Call& call) {
  const json::Value* value = app::find_argument(call, "meter");
  if (value == nullptr)
    throw app::ArgumentError(
        app::invalid_args_text("meter", call.command(), app::missing_key_message(call.command(), "meter")));
  return app::channel_event_name(call, "meter", *value);
}

app::Answer narration_input_devices(app::Call&) {
  auto listed = audio::audio_engine_guard("look for microphones", [] { return audio::list_microphones(); });
  if (!listed) return std::move(listed).take_error();
  return app::record_answer(*listed);
}

// The clip is the answer itself, raw bytes: the command table marks it so, and the window hands
// the page those bytes.
app::Answer narration_microphone_test(app::Call& call) {
  const auto device = call.optional_arg<std::string>("deviceId");
  const auto channel = meter_channel(call);
  app::AppContext& app = call.app();
  auto clip = app.runtime().run_blocking<std::string>([&] {
    return audio::audio_engine_guard("test the microphone", [&] {
      return audio::test_microphone(device, [&](double peak_db) {
        (void)app.emit(channel, json::write_compact(json::Value(peak_db)));
      });
    });
  });
  if (!clip) return std::move(clip).take_error();
  return std::move(*clip);
}

app::Answer narration_record_start(app::Call& call) {
  const auto device = call.optional_arg<std::string>("deviceId");
  SlotHold hold;
  if (hold.broken()) return make_error(kSlotBroken);
  hold.take().reset();  // an earlier take is stopped and its audio discarded
  auto started = audio::audio_engine_guard("open the microphone",
                                           [&] { return audio::start_capture(device, std::nullopt); });
  if (!started) return std::move(started).take_error();
  hold.take().emplace(std::move(*started));
  return app::null_answer();
}

app::Answer narration_record_pause(app::Call&) {
  SlotHold hold;
  if (hold.broken()) return make_error(kSlotBroken);
  if (hold.take()) audio::pause_capture(*hold.take());
  return app::null_answer();
}

app::Answer narration_record_resume(app::Call&) {
  SlotHold hold;
  if (hold.broken()) return make_error(kSlotBroken);
  if (!hold.take()) return make_error("There is no recording to carry on with.");
  if (auto resumed = audio::resume_capture(*hold.take()); !resumed) return std::move(resumed).take_error();
  return app::null_answer();
}

app::Answer narration_record_state(app::Call&) {
  SlotHold hold;
  if (hold.broken()) return make_error(kSlotBroken);
  if (!hold.take()) return app::null_answer();
  return app::record_answer(audio::capture_state(*hold.take()));
}

app::Answer narration_record_redo(app::Call&) {
  SlotHold hold;
  if (hold.broken()) return make_error(kSlotBroken);
  if (!hold.take()) return make_error("There is no recording to take back.");
  return app::json_answer(json::Value(audio::take_back_last_piece(*hold.take())));
}

app::Answer narration_record_cancel(app::Call&) {
  SlotHold hold;
  if (hold.broken()) return make_error(kSlotBroken);
  hold.take().reset();
  return app::null_answer();
}

app::Answer narration_record_finish(app::Call& call) {
  const auto path = call.arg<std::string>("projectPath");
  const auto index = call.arg<std::uint64_t>("scriptIndex");
  auto guard = persistence::storage_lock();
  auto project = require_narration_project(path);
  if (!project) return std::move(project).take_error();
  auto scripts = list_narration_scripts(*project);
  if (!scripts) return std::move(scripts).take_error();
  if (index >= scripts->size())
    return make_error(
        "That chapter is no longer in this book. Reopen the Narration Studio to see the current list.");
  if (auto gate = persistence::check_suggestion_recovery(*project); !gate)
    return std::move(gate).take_error();
  if (auto gate = persistence::ensure_no_pending_recovery(*project); !gate)
    return std::move(gate).take_error();
  std::optional<audio::CaptureHandle> take;
  {
    SlotHold hold;
    if (hold.broken()) return make_error(kSlotBroken);
    if (!hold.take()) return make_error("There is no recording to keep.");
    take = std::move(hold.take());
    hold.take().reset();
  }
  const std::string& title = (*scripts)[index].title;
  const fs::path file = *project / "narration" / take_file_name(index, title);
  auto written = audio::audio_engine_guard(
      "save that recording", [&] { return audio::finish_capture_to_wav(std::move(*take), file); });
  if (!written) return std::move(written).take_error();
  auto saved = audio::add_take_from_file(*project, index, title, file);
  if (!saved) return std::move(saved).take_error();
  return persistence::narration_record_result(*saved);
}

}  // namespace

void register_narration_recording_commands(app::AppContext& app) {
  app::register_command(app, "narration_input_devices", narration_input_devices);
  app::register_command(app, "narration_microphone_test", narration_microphone_test);
  app::register_command(app, "narration_record_start", narration_record_start);
  app::register_command(app, "narration_record_pause", narration_record_pause);
  app::register_command(app, "narration_record_resume", narration_record_resume);
  app::register_command(app, "narration_record_state", narration_record_state);
  app::register_command(app, "narration_record_redo", narration_record_redo);
  app::register_command(app, "narration_record_cancel", narration_record_cancel);
  app::register_command(app, "narration_record_finish", narration_record_finish);
}

}  // namespace sorvel::commands
