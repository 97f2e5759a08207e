// Synchronous arms whose work belongs to a feature that is not built yet. Each reads its
// arguments and applies the limits the arm itself owns, so the argument contract holds
// now; then it answers as the desktop does while that feature has nothing running:
//   - spelling and hyphenation: not available in this build;
//   - cancel_writing_page, ambient_source_release: null (no such request or source exists);
//   - the speech-job commands: no job exists, so the id is never the current one;
//   - the World Markdown commands: the live-session guard, then not available.
// The feature that lands re-registers its commands in its own module.
#include <map>
#include <string>
#include <vector>

#include "src/app/arguments.hpp"
#include "src/app/dispatcher.hpp"
#include "src/app/managed_states.hpp"
#include "src/commands/shell_commands.hpp"
#include "src/commands/sync_arms.hpp"

namespace sorvel::commands {

namespace {

app::Answer not_built(app::Call& call) { return make_error(app::not_available_text(call.command())); }

bool has_white_space(const std::string& word) {
  for (std::size_t i = 0; i < word.size(); ++i) {
    auto c = static_cast<unsigned char>(word[i]);
    if (c == ' ' || (c >= 0x09 && c <= 0x0d)) return true;
    // The non-ASCII white space of Unicode, by its UTF-8 lead bytes.
    std::string_view rest(word.data() + i, word.size() - i);
    for (std::string_view space : {"\xc2\x85", "\xc2\xa0", "\xe1\x9a\x80", "\xe2\x80\xa8", "\xe2\x80\xa9",
                                   "\xe2\x80\xaf", "\xe2\x81\x9f", "\xe3\x80\x80"}) {
      if (rest.starts_with(space)) return true;
    }
    if (rest.size() >= 3 && rest[0] == '\xe2' && rest[1] == '\x80' &&
        static_cast<unsigned char>(rest[2]) >= 0x80 && static_cast<unsigned char>(rest[2]) <= 0x8a) {
      return true;  // U+2000 to U+200A
    }
  }
  return false;
}

std::size_t characters(const std::string& text) {
  std::size_t n = 0;
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
  return n;
}

app::Answer check_live_spelling(app::Call& call) {
  (void)call.window();
  auto texts = call.arg<std::vector<std::string>>("texts");
  (void)call.arg<std::string>("language");
  std::size_t bytes = 0;
  for (const auto& t : texts) bytes += t.size();
  if (texts.size() > 100 || bytes > 200000) return make_error("Spelling batch is too large");
  return not_built(call);
}

app::Answer spelling_suggestions(app::Call& call) {
  (void)call.window();
  auto word = call.arg<std::string>("word");
  (void)call.arg<std::string>("language");
  bool automatic_only = call.arg<bool>("automaticOnly");
  if (automatic_only) return std::string("[]");
  if (word.size() > 400) return make_error("Word is too long");
  return not_built(call);
}

app::Answer set_spelling_dictionary(app::Call& call) {
  (void)call.window();
  (void)call.optional_arg<std::string>("language");
  (void)call.arg<std::vector<std::string>>("words");
  return not_built(call);
}

app::Answer hyphenation_word(app::Call& call) {
  auto language = call.arg<std::string>("language");
  auto word = call.arg<std::string>("word");
  if (characters(word) > 128 || language.size() > 64 || has_white_space(word))
    return make_error("Choose one word.");
  return not_built(call);
}

app::Answer cancel_writing_page(app::Call& call) {
  (void)call.arg<std::string>("requestId");
  return app::null_answer();
}

app::Answer ambient_source_release(app::Call& call) {
  (void)call.arg<std::string>("request");
  return app::null_answer();
}

app::Answer world_speech_job_cancel(app::Call& call) {
  (void)call.arg<std::string>("id");
  return make_error("This speech task is no longer active.");
}

app::Answer world_speech_job_state(app::Call& call) {
  (void)call.arg<std::string>("id");
  return make_error("This speech task is no longer active.");
}

// Reads the arguments of a guarded World Markdown command, then runs the guard.
app::Answer guarded_markdown(app::Call& call, bool sources_and_choices, const char* last_text_key) {
  (void)call.arg<std::string>("worldFile");
  (void)call.arg<json::Value>("expected");
  if (sources_and_choices) {
    (void)call.arg<std::vector<std::string>>("sources");
    (void)call.arg<json::Array>("choices");
  }
  if (last_text_key) (void)call.arg<std::string>(last_text_key);
  auto& state = call.state<app::CollabState>("state");
  return with_live_session_guard<std::string>(state,
                                              [&]() -> Result<std::string> { return not_built(call); });
}

app::Answer world_markdown_apply(app::Call& call) { return guarded_markdown(call, true, "revision"); }
app::Answer world_markdown_prepare(app::Call& call) { return guarded_markdown(call, true, nullptr); }
app::Answer world_markdown_export(app::Call& call) { return guarded_markdown(call, false, "path"); }
app::Answer world_markdown_history(app::Call& call) { return guarded_markdown(call, false, nullptr); }
app::Answer world_markdown_undo(app::Call& call) { return guarded_markdown(call, false, "batchId"); }

app::Answer world_markdown_templates(app::Call& call) {
  (void)call.arg<std::string>("path");
  (void)call.arg<std::map<std::string, std::map<std::string, std::string>>>("fields");
  return not_built(call);
}

}  // namespace

void register_feature_arms(app::AppContext& app) {
  app::register_command(app, "check_live_spelling", check_live_spelling);
  app::register_command(app, "spelling_suggestions", spelling_suggestions);
  app::register_command(app, "set_spelling_dictionary", set_spelling_dictionary);
  app::register_command(app, "hyphenation_word", hyphenation_word);
  app::register_command(app, "cancel_writing_page", cancel_writing_page);
  app::register_command(app, "ambient_source_release", ambient_source_release);
  app::register_command(app, "world_speech_job_cancel", world_speech_job_cancel);
  app::register_command(app, "world_speech_job_state", world_speech_job_state);
  app::register_command(app, "world_markdown_apply", world_markdown_apply);
  app::register_command(app, "world_markdown_prepare", world_markdown_prepare);
  app::register_command(app, "world_markdown_export", world_markdown_export);
  app::register_command(app, "world_markdown_history", world_markdown_history);
  app::register_command(app, "world_markdown_undo", world_markdown_undo);
  app::register_command(app, "world_markdown_templates", world_markdown_templates);
}

}  // namespace sorvel::commands
