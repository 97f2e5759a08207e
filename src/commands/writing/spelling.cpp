// The live spelling commands, each answered from the calling window's spelling session
// (src/spelling/), and the proofing sweep of a whole book (src/domain/proofing/).
#include "src/commands/writing/spelling.hpp"

#include <optional>
#include <string>
#include <vector>

#include "model/book/book.hpp"
#include "model/style/feature_records.hpp"
#include "model/style/readers/feature_record_readers.hpp"
#include "model/style/readers/repeated_keys.hpp"
#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/domain/proofing/proof_sweep.hpp"
#include "src/spelling/live_spelling.hpp"

namespace sorvel::commands {

namespace {

app::Answer check_live_spelling(app::Call& call) {
  auto label = call.window().label();
  auto texts = call.arg<std::vector<std::string>>("texts");
  auto language = call.arg<std::string>("language");
  auto batch = spelling::check_spelling_batch(label, texts, language);
  if (!batch) return std::move(batch).take_error();
  return spelling::batch_json(*batch);
}

app::Answer spelling_suggestions(app::Call& call) {
  auto label = call.window().label();
  auto word = call.arg<std::string>("word");
  auto language = call.arg<std::string>("language");
  bool automatic_only = call.optional_arg<bool>("automaticOnly").value_or(false);
  auto words = spelling::suggest_spellings(label, word, language, automatic_only);
  if (!words) return std::move(words).take_error();
  return spelling::words_json(*words);
}

app::Answer set_spelling_dictionary(app::Call& call) {
  auto label = call.window().label();
  auto language = call.optional_arg<std::string>("language");
  auto words = call.optional_arg<std::vector<std::string>>("words").value_or(std::vector<std::string>());
  auto status = spelling::set_user_dictionary_words(label, language, words);
  if (!status) return std::move(status).take_error();
  return spelling::status_json(*status);
}

// The sweep reads only its arguments: no file, no lock, no event.
app::Answer proof_sweep(app::Call& call) {
  auto book = call.arg<model::Book>("book");
  // A settings object that repeats a key is refused, not read with its last value; any other
  // object goes to the settings' reader, an array to their positional form.
  std::optional<model::ProofSweepSettings> settings;
  if (const json::Value* given = app::find_argument(call, "settings");
      given != nullptr && !given->is_null()) {
    if (given->is_object() && !model::repeats_a_key(*given))
      settings = app::arg_read_by<model::ProofSweepSettings>(call, "settings",
                                                             &model::read_proof_sweep_settings_from_value);
    else
      settings = call.arg_refusing_repeated_keys<model::ProofSweepSettings>("settings");
  }
  return app::record_answer(domain::proof_sweep(book, settings));
}

}  // namespace

void register_spelling_commands(app::AppContext& app) {
  app::register_command(app, "check_live_spelling", check_live_spelling);
  app::register_command(app, "spelling_suggestions", spelling_suggestions);
  app::register_command(app, "set_spelling_dictionary", set_spelling_dictionary);
  app::register_command(app, "proof_sweep", proof_sweep);
}

}  // namespace sorvel::commands
