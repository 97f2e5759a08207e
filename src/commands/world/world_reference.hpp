// The World reference window: a second window beside the main one that shows World
// material. The window itself is the shell's (GTK); this module holds its rules: where
// it reopens, when its bounds are kept, how its end is reported, and the command
// `world_reference_window` that finds, closes or focuses it.
//
// The shell implements ReferenceWindow for each reference window it builds and
// ReferenceWindowHost for listing and asking its windows; it calls
// install_reference_window_host once at start. Without a window (`sorvel invoke`) no
// host is installed and no reference window is open.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/record.hpp"
#include "json/result.hpp"
#include "src/app/app_context.hpp"

namespace sorvel::commands {

inline constexpr std::string_view kReferenceLabelPrefix = "world-reference-";
inline constexpr std::string_view kReferenceBoundsFileName = "world-reference-window.json";
inline constexpr std::string_view kReferenceClosedEvent = "world-reference-closed";
inline constexpr std::uint32_t kReferenceMinWidth = 360;
inline constexpr std::uint32_t kReferenceMinHeight = 320;

// More than 15 bytes, the first 16 being "world-reference-".
bool is_reference_label(std::string_view label);

// What the main window's new-window handler needs to build one.
inline constexpr std::string_view kReferenceWindowTitle = "World — Sorvel";
inline constexpr std::string_view kReferenceWindowUrl = "about:blank";
// "world-reference-" and the next number of this run (1, 2, ...); never reused, from any thread.
std::string next_reference_window_label();
// A reference window's navigation filter: only "about:blank" (its new windows are all refused).
bool allow_reference_navigation(std::string_view url);

// Saved bounds in physical pixels: outer position, inner size.
struct ReferenceBounds {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
SORVEL_JSON_RECORD(ReferenceBounds);

// One compact object, keys x, y, width, height.
std::string write_reference_bounds_json(const ReferenceBounds& bounds);
// The object (all four keys, none twice, others ignored) or an array of the four numbers.
Result<ReferenceBounds> read_reference_bounds(std::string_view text);

// A monitor's work area (the monitor less panels), physical pixels.
struct WorkArea {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct RestoredBounds {
  std::uint32_t width = 0, height = 0;  // inner size
  std::int32_t x = 0, y = 0;            // outer position
};

// The bounds to restore on the first work area that leaves more than 100 pixels right
// of and 48 below the saved position; none when no work area does.
std::optional<RestoredBounds> restored_reference_bounds(const ReferenceBounds& saved,
                                                        const std::vector<WorkArea>& work_areas);

// A built reference window, as these rules use it. Main thread only.
class ReferenceWindow {
 public:
  virtual ~ReferenceWindow() = default;
  virtual std::string label() const = 0;
  virtual std::optional<std::pair<std::int32_t, std::int32_t>> outer_position() const = 0;
  virtual std::optional<std::pair<std::uint32_t, std::uint32_t>> inner_size() const = 0;
  // Failures are ignored by the caller.
  virtual void set_inner_size(std::uint32_t width, std::uint32_t height) = 0;
  virtual void set_outer_position(std::int32_t x, std::int32_t y) = 0;
  virtual std::vector<WorkArea> monitor_work_areas() const = 0;
};

enum class ReferenceWindowEvent { CloseRequested, FocusLost, Destroyed, Other };

// Sends an event to the main window only; errors are the caller's to ignore.
using EmitToMain = std::function<void(std::string_view name, std::string_view payload_json)>;

// The event handler prepare_reference_window installs: keeps the window's bounds on a
// close request or loss of focus, and reports its destruction.
class ReferenceWindowEvents {
 public:
  ReferenceWindowEvents(ReferenceWindow& window, std::filesystem::path folder, EmitToMain emit_to_main);
  void handle_reference_window_event(ReferenceWindowEvent event);

 private:
  void save_bounds();
  ReferenceWindow& window_;
  std::filesystem::path folder_;
  std::filesystem::path file_;
  EmitToMain emit_to_main_;
};

// Restores the saved bounds onto a newly built reference window and answers the handler
// to install on it. `local_data_folder` is the application local data folder; when it
// cannot be resolved nothing is restored and no handler is answered (so nothing is saved
// and the window's end is not reported).
std::unique_ptr<ReferenceWindowEvents> prepare_reference_window(
    ReferenceWindow& window, const Result<std::filesystem::path>& local_data_folder, EmitToMain emit_to_main);

// Listing and asking the shell's windows, from any thread.
class ReferenceWindowHost {
 public:
  virtual ~ReferenceWindowHost() = default;
  // Labels of the open windows that hold a web view.
  virtual std::vector<std::string> web_view_window_labels() const = 0;
  // Posts a destruction (no close request) to the main thread; does not wait.
  virtual Result<void> post_destroy(std::string_view label) = 0;
  virtual Result<void> focus(std::string_view label) = 0;
};

// The shell's host; null (the default) means there is no window.
void install_reference_window_host(ReferenceWindowHost* host);
ReferenceWindowHost* reference_window_host();

// Posts the destruction of every open reference window; failures are ignored.
void destroy_reference_windows(ReferenceWindowHost& host);

// The body of `world_reference_window`: answers a label, none, or the error text.
Result<std::optional<std::string>> world_reference_window_command(ReferenceWindowHost* host,
                                                                  std::string_view calling_label,
                                                                  std::string_view action,
                                                                  const std::optional<std::string>& label);

void register_world_reference_commands(app::AppContext& app);

}  // namespace sorvel::commands
