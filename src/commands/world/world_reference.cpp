/*
 * Restores and saves a reference window's place, reports its end, and answers the command that
 * finds, closes or focuses one. prepare_reference_window reads the bounds file, fits the bounds to
 * a monitor and returns the handler that later rewrites that same file. The command takes a
 * separate path, reaching windows through the installed host and telling them apart by label
 * prefix. The host pointer and the label counter are the only shared state, and both are atomic.
 */
#include "src/commands/world/world_reference.hpp"

#include <algorithm>
#include <atomic>

#include "json/text.hpp"
#include "src/app/arguments.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/writes/plain_write.hpp"

namespace sorvel::commands {
namespace j = sorvel::json;

// One table serves both writing and reading, so renaming a key would make files saved earlier
// unreadable and their windows would open without restored bounds.
SORVEL_JSON_RECORD_TABLE(ReferenceBounds, "ReferenceBounds", j::RecordOptions{},
                         j::field<&ReferenceBounds::x>("x"), j::field<&ReferenceBounds::y>("y"),
                         j::field<&ReferenceBounds::width>("width"),
                         j::field<&ReferenceBounds::height>("height"));

namespace {

// Only the pointer is kept, not ownership: whoever installs a host must keep it alive for as long
// as it is installed.
std::atomic<ReferenceWindowHost*> g_host{nullptr};
std::atomic<std::uint64_t> world_reference_counter{1};

// The saved bounds are read whole, at any size: a link is followed (dotfile setups), anything
// that is not a regular file is passed over.
std::optional<std::string> read_bounds_file(const std::filesystem::path& path) {
  auto text = persistence::read_whole_file(path, persistence::FileKind::Settings, persistence::Links::Follow);
  // The error is dropped: a missing or unreadable file just means there is nothing to restore.
  if (!text) return std::nullopt;
  return std::move(*text);
}

}  // namespace

bool is_reference_label(std::string_view label) {
  // The bare prefix is 16 bytes long and passes too, as no number after it is required:
  // "world-reference-" and "world-reference-7" are accepted, "main" is not.
  return label.size() > 15 && label.substr(0, kReferenceLabelPrefix.size()) == kReferenceLabelPrefix;
}

std::string next_reference_window_label() {
  // fetch_add reads and advances in one step, so two threads cannot get the same number.
  return std::string(kReferenceLabelPrefix) + std::to_string(world_reference_counter.fetch_add(1));
}

// The whole text must match, so "about:blank#top" is refused as well.
bool allow_reference_navigation(std::string_view url) { return url == kReferenceWindowUrl; }

std::string write_reference_bounds_json(const ReferenceBounds& bounds) { return j::write_compact(bounds); }

Result<ReferenceBounds> read_reference_bounds(std::string_view text) {
  return j::read_record<ReferenceBounds>(text);
}

std::optional<RestoredBounds> restored_reference_bounds(const ReferenceBounds& saved,
                                                        const std::vector<WorkArea>& work_areas) {
  // 64-bit sums: a position near the 32-bit limits must not wrap into a fit.
  const std::int64_t x = saved.x, y = saved.y;
  for (const WorkArea& area : work_areas) {
    const std::int64_t wx = area.x, wy = area.y, ww = area.width, wh = area.height;
    // On an area at 0,0 of 1920 by 1080, x may run from 0 to 1819 and y from 0 to 1031. The saved
    // size is not tested, so a window may still reach past the right or bottom edge.
    if (wx <= x && wy <= y && x + 100 < wx + ww && y + 48 < wy + wh) {
      RestoredBounds restored;
      // The minimum is applied first and the area last, so the area wins: a saved width of 200 on
      // an area 300 wide becomes 360, then 300. std::clamp would not do, as its behaviour is
      // undefined when the lower limit exceeds the upper.
      restored.width = std::min(std::max(saved.width, kReferenceMinWidth), area.width);
      restored.height = std::min(std::max(saved.height, kReferenceMinHeight), area.height);
      restored.x = saved.x;
      restored.y = saved.y;
      return restored;
    }
  }
  return std::nullopt;
}

// file_ is built from the member folder_, since the parameter has been moved from by then; this
// relies on folder_ being declared before file_. The window is held by reference and must outlive
// the handler.
ReferenceWindowEvents::ReferenceWindowEvents(ReferenceWindow& window, std::filesystem::path folder,
                                             EmitToMain emit_to_main)
    : window_(window),
      folder_(std::move(folder)),
      file_(folder_ / kReferenceBoundsFileName),
      emit_to_main_(std::move(emit_to_main)) {}

void ReferenceWindowEvents::handle_reference_window_event(ReferenceWindowEvent event) {
  switch (event) {
    case ReferenceWindowEvent::CloseRequested:
    case ReferenceWindowEvent::FocusLost:
      save_bounds();  // the close goes on as usual
      break;
    case ReferenceWindowEvent::Destroyed:
      if (emit_to_main_) {
        try {
          // The payload is the label as a JSON string, quotes included. Whatever this throws stops
          // here, so it cannot leave the event handler.
          emit_to_main_(kReferenceClosedEvent, j::write_compact(j::Value(window_.label())));
        } catch (...) {
          // The main window may be gone already.
        }
      }
      break;
    case ReferenceWindowEvent::Other:
      break;
  }
}

void ReferenceWindowEvents::save_bounds() {
  const auto position = window_.outer_position();
  const auto size = window_.inner_size();
  // If either measure is missing nothing is written, and the bounds saved before stay in place.
  if (!position || !size) return;
  const ReferenceBounds bounds{position->first, position->second, size->first, size->second};
  // On the window's own thread, so no lock and no recovery gate: a failed or torn save only
  // loses the window's place (a damaged file reads as no saved bounds).
  (void)persistence::make_folders(folder_);
  (void)persistence::write_file_plainly(file_, write_reference_bounds_json(bounds));
}

std::unique_ptr<ReferenceWindowEvents> prepare_reference_window(
    ReferenceWindow& window, const Result<std::filesystem::path>& local_data_folder,
    EmitToMain emit_to_main) {
  if (!local_data_folder) return nullptr;
  const std::filesystem::path& folder = local_data_folder.value();
  // A step that yields nothing skips only the restore. The handler is still made below, so a later
  // save can replace a missing or damaged file.
  if (const auto text = read_bounds_file(folder / kReferenceBoundsFileName)) {
    if (const auto saved = read_reference_bounds(*text)) {
      if (const auto restored = restored_reference_bounds(*saved, window.monitor_work_areas())) {
        window.set_inner_size(restored->width, restored->height);
        window.set_outer_position(restored->x, restored->y);
      }
    }
  }
  return std::make_unique<ReferenceWindowEvents>(window, folder, std::move(emit_to_main));
}

void install_reference_window_host(ReferenceWindowHost* host) { g_host.store(host); }
ReferenceWindowHost* reference_window_host() { return g_host.load(); }

void destroy_reference_windows(ReferenceWindowHost& host) {
  // The labels come as a list of their own, so windows going away meanwhile do not disturb the
  // loop.
  for (const std::string& label : host.web_view_window_labels())
    if (is_reference_label(label)) (void)host.post_destroy(label);
}

Result<std::optional<std::string>> world_reference_window_command(ReferenceWindowHost* host,
                                                                  std::string_view calling_label,
                                                                  std::string_view action,
                                                                  const std::optional<std::string>& label) {
  if (calling_label != "main") return make_error("Open World from the writing desk.");
  // A null host gives an empty list. No label can then be found in it, so the host-> calls further
  // down are not reached with null.
  const std::vector<std::string> open = host ? host->web_view_window_labels() : std::vector<std::string>{};
  if (action == "identify") {
    for (const std::string& candidate : open)
      if (is_reference_label(candidate)) return std::optional<std::string>(candidate);
    return std::optional<std::string>();
  }
  // A label that is absent, of another kind or no longer open answers none, not an error. This
  // comes before the action is checked, so an unknown action gets its error only when the label
  // names an open reference window.
  if (!label || !is_reference_label(*label) || std::find(open.begin(), open.end(), *label) == open.end())
    return std::optional<std::string>();
  Result<void> done;
  if (action == "close")
    done = host->post_destroy(*label);
  else if (action == "focus")
    done = host->focus(*label);
  else
    return make_error("Unknown reference window action.");
  // Success answers none too; for "close" it means the destruction was posted, not that the window
  // is gone.
  if (!done) return std::move(done).take_error();
  return std::optional<std::string>();
}

namespace {

app::Answer world_reference_window(app::Call& call) {
  const std::string calling_label = call.window().label();
  const auto action = call.arg<std::string>("action");
  const auto label = call.optional_arg<std::string>("label");
  auto answer = world_reference_window_command(reference_window_host(), calling_label, action, label);
  if (!answer) return std::move(answer).take_error();
  return answer->has_value() ? app::string_answer(**answer) : app::null_answer();
}

}  // namespace

void register_world_reference_commands(app::AppContext& app) {
  app::register_command(app, "world_reference_window", world_reference_window);
}

}  // namespace sorvel::commands
