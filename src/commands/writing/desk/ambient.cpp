/*
 * Serves the desk's ambient sound commands: loading and changing the library, loading and saving
 * the playback preferences, and turning a chosen sound into a URL. The load, save and URL handlers
 * resolve the folders they need, run the file work through run_blocking, and reduce its failures
 * to "ambient:" codes. Both URL commands go through stream_url, which registers the caller's
 * request id with the app::AmbientTransport held in the app's states and then starts the stream;
 * ambient_source_release gives up the same id. That transport has to be in the states before a URL
 * or release command runs.
 */
#include "src/commands/writing/desk/ambient.hpp"

#include <unistd.h>

#include <functional>

#include "src/ambient_server/ambient_transport.hpp"
#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/fonts/catalogue/ambient_catalogue.hpp"
#include "src/persistence/ambient/ambient_changes.hpp"
#include "src/persistence/ambient/ambient_library.hpp"
#include "src/persistence/ambient/ambient_playback_open.hpp"
#include "src/persistence/ambient/ambient_preferences.hpp"
#include "src/platform/app_folders.hpp"

namespace sorvel::commands {
namespace {

namespace fs = std::filesystem;

// The shipped music beside the installed program: <prefix>/share/sorvel/resources/audio/music.
Result<fs::path> music_folder() {
  // /proc/self/exe is Linux's link to the running executable, so the result depends on neither the
  // working directory nor PATH. Taking the parent twice drops the file name and its folder:
  // /usr/bin/program gives /usr/share/sorvel/resources/audio/music. Whether that folder exists is
  // not tested here.
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return make_error("ambient:read");
  return program.parent_path().parent_path() / "share/sorvel/resources/audio/music";
}

// Every failure is a bare "ambient:" code: the work's own code passes on, and anything else (the
// blocking pool's "blocking task failed: ..." when the work ends abnormally) becomes `fallback`.
Error ambient_failure(const std::string& error, const char* fallback) {
  // rfind with position 0 can match only at the start, which makes it a prefix test:
  // "ambient:unsupported" passes on unchanged, while a text with "ambient:" further along becomes
  // the fallback.
  return make_error(error.rfind("ambient:", 0) == 0 ? error : std::string(fallback));
}

app::Answer ambient_library_load(app::Call& call) {
  auto data = platform::application_data_folder();
  if (!data) return make_error("ambient:read");
  auto music = music_folder();
  if (!music) return std::move(music).take_error();
  // The handler waits for the work's result, so the lambda can borrow data and music from this
  // frame by reference.
  auto view = call.app().runtime().run_blocking<model::AmbientLibraryView>([&] {
    return persistence::load_ambient_library(*data, *music, fonts::find_ambient_catalogue_track);
  });
  if (!view) return ambient_failure(view.error(), "ambient:read");
  return app::record_answer(*view);
}

app::Answer ambient_library_change(app::Call& call) {
  auto revision = call.arg<std::uint64_t>("revision");
  auto change = call.arg<model::AmbientChange>("change");
  auto data = platform::application_data_folder();
  if (!data) return make_error("ambient:write");
  auto music = music_folder();
  // music_folder's own code passes on as it is, so a change can answer "ambient:read" although the
  // other refusals here fall back to "ambient:write".
  if (!music) return std::move(music).take_error();
  auto view = call.app().runtime().run_blocking<model::AmbientLibraryView>([&] {
    return persistence::apply_ambient_change(*data, revision, change, *music,
                                             fonts::find_ambient_catalogue_track);
  });
  if (!view) return ambient_failure(view.error(), "ambient:write");
  return app::record_answer(*view);
}

app::Answer ambient_preferences_load(app::Call& call) {
  auto data = platform::application_data_folder();
  if (!data) return make_error("ambient:read");
  auto preferences = call.app().runtime().run_blocking<model::AmbientPreferences>(
      [&] { return persistence::read_ambient_preferences(*data); });
  if (!preferences) return ambient_failure(preferences.error(), "ambient:read");
  return app::record_answer(*preferences);
}

app::Answer ambient_preferences_save(app::Call& call) {
  auto revision = call.arg<std::uint64_t>("revision");
  auto volume = call.arg<double>("volume");
  auto muted = call.arg<bool>("muted");
  // A caller may leave repeatMode out; the store then receives an empty optional, not a default
  // mode picked here.
  auto repeat_mode = call.optional_arg<model::AmbientRepeatMode>("repeatMode");
  auto data = platform::application_data_folder();
  if (!data) return make_error("ambient:write");
  auto preferences = call.app().runtime().run_blocking<model::AmbientPreferences>(
      [&] { return persistence::save_ambient_preferences(*data, revision, volume, muted, repeat_mode); });
  if (!preferences) return ambient_failure(preferences.error(), "ambient:write");
  return app::record_answer(*preferences);
}

// The content type a library source is served as, from its file's extension in any letter case.
std::optional<std::string> content_type_of(const fs::path& path) {
  // The extension comes with its dot, which is dropped before the lookup: "Rain.MP3" gives ".MP3",
  // then "MP3", then "mp3", and so "audio/mpeg". A name without an extension stays empty and
  // matches no entry.
  std::string extension = path.extension().string();
  if (!extension.empty()) extension.erase(0, 1);
  // std::tolower is undefined for negative values other than EOF, so bytes of non-ASCII names go
  // through unsigned char first.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  static const std::pair<std::string_view, std::string_view> kTypes[] = {{"wav", "audio/wav"},
                                                                         {"mp3", "audio/mpeg"},
                                                                         {"m4a", "audio/mp4"},
                                                                         {"aac", "audio/aac"},
                                                                         {"flac", "audio/flac"}};
  for (const auto& [known, type] : kTypes)
    if (extension == known) return std::string(type);
  // ambient_source_url turns this into "ambient:unsupported", so a new format needs an entry in
  // the table above before it can be played.
  return std::nullopt;
}

// The stream reads its file's byte ranges on the runtime's pool for blocking work.
ambient_server::BlockingWork blocking_work(app::Call& call) {
  // The returned function can be called after the command has answered, when `call` is gone. It
  // therefore holds a reference to the runtime alone, which has to outlive every stream using it.
  app::Runtime& runtime = call.app().runtime();
  return [&runtime](std::function<void()> job) { runtime.spawn_blocking(std::move(job)); };
}

// The throw stops a command before a null transport is dereferenced; callers get a plain reference
// and need no test of their own.
app::AmbientTransport& transport_of(app::Call& call) {
  auto* transport = call.app().states().find<app::AmbientTransport>();
  if (!transport) throw std::logic_error("the ambient transport is not registered");
  return *transport;
}

// The request is registered before its file is opened, so a newer request that registers
// meanwhile wins; every failure after the registration releases it again.
app::Answer stream_url(app::Call& call, const std::string& request,
                       const std::function<Result<std::string>(app::AmbientTransport&)>& start_stream) {
  app::AmbientTransport& transport = transport_of(call);
  // A refused registration returns without a release, since this call then holds nothing under
  // that id.
  if (auto registered = ambient_server::register_ambient_request(transport, request); !registered)
    return std::move(registered).take_error();
  // start_stream runs to its end inside this call, which is why the handlers' lambdas may capture
  // their own locals by reference.
  auto url = start_stream(transport);
  if (!url) {
    ambient_server::release_ambient_request(transport, request);
    return std::move(url).take_error();
  }
  return app::json_answer(json::Value(*url));
}

// Opens a library sound by revision and id, then derives the content type from the canonical path
// of the file actually opened, not from anything the caller sent.
app::Answer ambient_source_url(app::Call& call) {
  const auto revision = call.arg<std::uint64_t>("revision");
  const auto id = call.arg<std::string>("id");
  const auto request = call.arg<std::string>("request");
  return stream_url(call, request, [&](app::AmbientTransport& transport) -> Result<std::string> {
    auto data = platform::application_data_folder();
    if (!data) return make_error("ambient:read");
    auto music = music_folder();
    if (!music) return std::move(music).take_error();
    auto opened = call.app().runtime().run_blocking<persistence::ProbedAudioFile>([&] {
      return persistence::open_selected_ambient_source(*data, revision, id, *music,
                                                       fonts::find_ambient_catalogue_track);
    });
    if (!opened) return ambient_failure(opened.error(), "ambient:read");
    const auto type = content_type_of(opened->canonical);
    if (!type) return make_error("ambient:unsupported");
    return ambient_server::start_ambient_stream(transport, request, *type, std::move(opened->file),
                                                blocking_work(call));
  });
}

// Plays a track of the shipped catalogue, so it needs neither the data folder nor a revision, and
// the content type is fixed instead of being looked up by extension.
app::Answer focus_desk_music_url(app::Call& call) {
  const auto id = call.arg<std::string>("id");
  const auto request = call.arg<std::string>("request");
  return stream_url(call, request, [&](app::AmbientTransport& transport) -> Result<std::string> {
    auto music = music_folder();
    if (!music) return std::move(music).take_error();
    auto file = call.app().runtime().run_blocking<persistence::OpenFile>([&] {
      return persistence::open_catalogue_track_file(*music, id, fonts::find_ambient_catalogue_track);
    });
    if (!file) return ambient_failure(file.error(), "ambient:read");
    return ambient_server::start_ambient_stream(transport, request, "audio/mpeg", std::move(file).value(),
                                                blocking_work(call));
  });
}

// The outcome of the release is not examined: the answer is null whether or not the id was still
// registered.
app::Answer ambient_source_release(app::Call& call) {
  ambient_server::release_ambient_request(transport_of(call), call.arg<std::string>("request"));
  return app::null_answer();
}

}  // namespace

void register_ambient_commands(app::AppContext& app) {
  // The built-in catalogue's genres are held to the library's own vocabulary.
  fonts::set_ambient_tag_check([](const std::vector<std::string>& tags) -> std::optional<std::string> {
    // The sense is the reverse of a Result: an empty optional accepts the tags, and a text is the
    // reason they are refused.
    if (auto valid = persistence::validate_ambient_tags(tags); !valid) return valid.error();
    return std::nullopt;
  });
  app::register_command(app, "ambient_library_load", ambient_library_load);
  app::register_command(app, "ambient_library_change", ambient_library_change);
  app::register_command(app, "ambient_source_url", ambient_source_url);
  app::register_command(app, "focus_desk_music_url", focus_desk_music_url);
  app::register_command(app, "ambient_source_release", ambient_source_release);
  app::register_command(app, "ambient_preferences_load", ambient_preferences_load);
  app::register_command(app, "ambient_preferences_save", ambient_preferences_save);
}

}  // namespace sorvel::commands
