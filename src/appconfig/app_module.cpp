/*
 * Carries start-up from the asset table to the rest of the program, and answers simple queries
 * from the finished context. The builder's result crosses from its thread through a local variable
 * that the waiting caller owns. That hand-over rests on the join: nothing is read before the
 * thread has ended. The context then moves to the heap, and the main window's entry is taken from
 * that final place.
 */
#include "src/appconfig/app_module.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <utility>

namespace sorvel::appconfig {
namespace {

std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Major 1, minor 45, patch 2 with pre "rc" and build "7" gives "1.45.2-rc+7"; empty parts leave
// out their sign too.
std::string version_text(const SemanticVersion& v) {
  std::string out = std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
  if (!v.pre.empty()) out += "-" + v.pre;
  if (!v.build.empty()) out += "+" + v.build;
  return out;
}

// The pointer is borrowed from the waiting caller, so nothing is freed here. An exception leaving
// this function would end the process.
void* run_job(void* raw) {
  (*static_cast<const std::function<void()>*>(raw))();
  return nullptr;
}

}  // namespace

Result<void> run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& work) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // The pthread calls return their error number, so one variable carries the first failure to
  // strerror, and a refused stack size skips the creation.
  int failed = pthread_attr_setstacksize(&attr, stack_bytes);
  pthread_t thread;
  if (failed == 0) failed = pthread_create(&thread, &attr, run_job, const_cast<std::function<void()>*>(&work));
  pthread_attr_destroy(&attr);
  if (failed != 0) {
    return make_error("unable to create thread with " + std::to_string(stack_bytes >> 20) + "MiB stack: " +
                      std::strerror(failed));
  }
  // The join keeps `work` and all it captures by reference alive until the thread is done.
  pthread_join(thread, nullptr);
  return {};
}

Result<Result<AppContext>> build_app_context_on_own_thread(const FrontEndAssets& assets) {
  std::optional<Result<AppContext>> built;
  const auto build = [&] {
    try {
      built.emplace(build_app_context(assets));
    } catch (const std::exception& e) {  // out of memory, say: the build is aborted all the same
      built.emplace(make_error(e.what()));
    }
  };
  // Once the thread has run, `built` is filled by either the result or the caught error, so it can
  // be dereferenced below.
  if (auto ran = run_on_thread_with_stack(kContextBuilderStack, build); !ran) return std::move(ran).take_error();
  return Result<Result<AppContext>>(std::move(*built));
}

std::optional<WindowConfig> take_main_window(AppContext& context) {
  for (WindowConfig& window : context.configuration.windows) {
    if (window.label != "main" || !window.create) continue;
    // Cleared before the copy is made, so the returned entry also carries `create` as false, and a
    // repeated call skips this window.
    window.create = false;
    return window;
  }
  return std::nullopt;
}

int start_window_program(const FrontEndAssets& assets, const std::function<int(WindowStart)>& rest) {
  auto on_thread = build_app_context_on_own_thread(assets);
  if (!on_thread) {  // start-up stops before anything was built
    std::fprintf(stderr, "sorvel: %s\n", on_thread.error().c_str());
    return 1;
  }
  Result<AppContext>& context = *on_thread;
  if (!context) {
    std::fprintf(stderr, "sorvel: the application context failed during creation: %s\n",
                 context.error().c_str());
    return 101;
  }
  WindowStart start;
  start.context = std::make_unique<AppContext>(std::move(*context));
  start.main_entry = take_main_window(*start.context);
  return rest(std::move(start));
}

std::optional<std::string> app_module_answer(const AppContext& context, std::string_view command) {
  if (command == "name") return json_string(context.package.name);
  if (command == "version") return json_string(version_text(context.package.version));
  if (command == "identifier") return json_string(context.configuration.identifier);
  if (command == "default_window_icon") {
    // The text "null" is an answer; the empty optional at the end means the command is not handled
    // here.
    if (!context.default_window_icon) return "null";
    const RgbaImage& icon = *context.default_window_icon;
    std::string out = "{\"width\":" + std::to_string(icon.width) + ",\"height\":" + std::to_string(icon.height) +
                      ",\"rgba\":[";
    for (std::size_t i = 0; i < icon.pixels.size(); ++i) {
      if (i) out += ',';
      out += std::to_string(icon.pixels[i]);
    }
    return out + "]}";
  }
  return std::nullopt;
}

}  // namespace sorvel::appconfig
