// The Android build's document commands as the desktop answers them (the document picker and
// sharing): each keeps its argument contract, then refuses with the return loop's sentence.
#include <string>
#include <utility>

#include "src/app/arguments.hpp"
#include "src/commands/desktop/mobile_requests.hpp"
#include "src/commands/desktop/shell_commands.hpp"

namespace sorvel::commands {

// The arguments go where blocking work runs, as on Android.
app::Answer run_document_request(app::Call& call, DocumentRequest request) {
  return refuse_on_blocking_pool(call, std::move(request));
}

namespace {

app::Answer android_import_document(app::Call& call) {
  return run_document_request(call, {call.arg<std::string>("uri"), {}, {}});
}

app::Answer android_prepare_export(app::Call& call) {
  return run_document_request(call, {call.arg<std::string>("uri"), {}, {}});
}

app::Answer android_share_document(app::Call& call) {
  return run_document_request(call, {call.arg<std::string>("uri"), {}, {}});
}

app::Answer android_finish_export(app::Call& call) {
  DocumentRequest request;
  request.uri = call.arg<std::string>("uri");
  request.path = call.arg<std::string>("path");
  request.source_path = call.optional_arg<std::string>("sourcePath");
  return run_document_request(call, std::move(request));
}

}  // namespace

void register_android_document_commands(app::AppContext& app) {
  app::register_command(app, "android_import_document", android_import_document);
  app::register_command(app, "android_prepare_export", android_prepare_export);
  app::register_command(app, "android_share_document", android_share_document);
  app::register_command(app, "android_finish_export", android_finish_export);
}

}  // namespace sorvel::commands
