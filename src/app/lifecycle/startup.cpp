/*
 * Turns one environment value into a start-up decision and then fills the application in a fixed
 * sequence. The options carry the value together with optional callbacks, and an empty callback
 * skips its step. The value is decoded as UTF-8 and scanned for anything that is not blank, which
 * decides whether the guard goes in between the states and the plug-ins. Finding the ornament
 * folder is a separate step that shares nothing with the rest.
 */
#include "src/app/lifecycle/startup.hpp"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "src/app/managed_states.hpp"

namespace sorvel::app {

namespace {

// Decodes one UTF-8 scalar at text[i]; -1 for an invalid sequence.
int decode_utf8(const std::string& text, std::size_t& i) {
  // Plain char may be signed; without the cast a byte from 0x80 up could turn negative and pass
  // for ASCII.
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char c = byte(i);
  // The lead byte's high bits give the length; a stray continuation byte such as 0x80 matches none
  // and gets 0.
  int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (length == 0 || i + length > text.size()) return -1;
  // The mask drops the length bits: E3 80 80 starts as 3, becomes 0xC0, then 0x3000, which counts
  // as white space.
  int cp = length == 1 ? c : c & (0x7f >> length);
  for (int k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xc0) != 0x80) return -1;
    cp = (cp << 6) | (byte(i + k) & 0x3f);
  }
  // Refuses overlong forms: C0 A0 would decode to 0x20, below the two-byte minimum of 0x80.
  static constexpr int minimum[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < minimum[length] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return -1;
  i += length;
  return cp;
}

// Unicode's White_Space property.
bool is_white_space(int cp) {
  return (cp >= 0x09 && cp <= 0x0d) || cp == 0x20 || cp == 0x85 || cp == 0xa0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200a) || cp == 0x2028 || cp == 0x2029 || cp == 0x202f || cp == 0x205f ||
         cp == 0x3000;
}

}  // namespace

StartupOptions startup_options_from_environment() {
  StartupOptions options;
  if (const char* value = std::getenv("SORVEL_INSTANCE")) options.instance_variable = value;
  return options;
}

bool single_instance_guard_wanted(const std::optional<std::string>& instance_variable) {
  if (!instance_variable) return true;
  const std::string& text = *instance_variable;
  bool has_content = false;
  // The index moves only on a successful decode, so the loop relies on returning at the first
  // failure. It does not stop at the first visible character, because an invalid byte further on
  // still changes the answer.
  for (std::size_t i = 0; i < text.size();) {
    int cp = decode_utf8(text, i);
    if (cp < 0) return true;  // not valid text: as if unset
    if (!is_white_space(cp)) has_content = true;
  }
  return !has_content;
}

void start_application(AppContext& app, const StartupOptions& options) {
  auto& states = app.states();
  states.add("ExitState", std::make_shared<ExitState>());
  states.add("DesktopState", std::make_shared<DesktopState>());
  states.add("AmbientTransport", std::make_shared<AmbientTransport>());
  states.add("ManuscriptImports", std::make_shared<ManuscriptImports>());
  states.add("WorldCompanions", std::make_shared<WorldCompanions>());
  states.add("CollabState", std::make_shared<CollabState>());

  // The plug-in name is added only together with the guard itself, so a run without the callback
  // lists neither.
  if (single_instance_guard_wanted(options.instance_variable) && options.register_single_instance_guard) {
    options.register_single_instance_guard(app);
    app.add_plugin({"single-instance"});
  }
  if (options.register_update_state) options.register_update_state(app);

  // The shell's services, then the program's own plug-ins registered by name only.
  for (const char* name : {"updater", "dialog", "deep-link", "shell", "opener", "http", "return-loop",
                           "document-export", "web-auth"}) {
    app.add_plugin({name});
  }

  if (options.register_commands) options.register_commands(app);
}

void resolve_ornament_folder() {
  std::error_code ec;
  // The error_code overload reports failure without throwing; the folder is then left as it was.
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return;
  auto dir = exe.parent_path();
  // The first existing directory wins: for /usr/bin the second candidate is
  // /usr/share/sorvel/resources/ornaments once its ".." is folded.
  for (const auto& candidate : {dir / "resources/ornaments", dir / "../share/sorvel/resources/ornaments"}) {
    if (std::filesystem::is_directory(candidate, ec)) {
      set_ornament_folder(std::filesystem::weakly_canonical(candidate, ec));
      return;
    }
  }
}

}  // namespace sorvel::app
