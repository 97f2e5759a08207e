/*
 * Puts series transfers and promotion restores behind commands that mostly take one path: read the
 * arguments, obtain the series registry, run the persistence operation, and turn its outcome into
 * text or an error. The work comes in pairs: a prepare command answers a review, and an apply
 * command takes a review back as an argument, so nothing is kept here between the two calls. The
 * commands that write answer the resulting World through written_world_answer. Registration also
 * installs the recovery steps and hands the series commands a way to try a transfer.
 */
#include "src/commands/world/world_promotion_commands.hpp"

#include "model/world/results/command_result_writer.hpp"
#include "model/world/world_document.hpp"
#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/commands/world/world_frame.hpp"
#include "src/commands/world/world_series_commands.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/world/promotion/promotion_origin.hpp"
#include "src/persistence/world/promotion/promotion_restore_apply.hpp"
#include "src/persistence/world/series_transfer/series_transfer_apply.hpp"

namespace sorvel::commands {
namespace {

namespace p = sorvel::persistence;
namespace fs = std::filesystem;

app::Answer world_promotion_origin(app::Call& call) {
  const auto series_id = call.arg<std::string>("seriesId");
  return with_series_registry(
      call, [&](const fs::path& registry) { return p::promotion_origin(registry, series_id); });
}

app::Answer world_prepare_series_transfer(app::Call& call) {
  const auto request = call.arg<model::series_transfer::Request>("request");
  return with_series_registry(call, [&](const fs::path& registry) -> Result<std::string> {
    auto review = p::prepare_series_transfer(registry, request);
    if (!review) return std::move(review).take_error();
    return json::write_compact(*review);
  });
}

// A World an operation wrote, answered as the World's record writes it; the operation's plan read
// it as a World before writing.
Result<std::string> written_world_answer(const json::Value& world) {
  // Reading the value as a typed World first makes the answer follow the record's own writer. An
  // error here comes after the operation has returned success, so it does not mean that nothing
  // was written.
  auto typed = model::deserialize_world_value_ref(world);
  if (!typed) return std::move(typed).take_error();
  return model::to_json_value_boxed(std::move(*typed));
}

// Shared by the plain apply and the promotion, so both answer in the same form. A check that
// belongs to only one of them has to be made before this call.
Result<std::string> apply_transfer(const fs::path& registry, const model::SeriesTransferReview& review) {
  auto world = p::apply_series_transfer(registry, review);
  if (!world) return std::move(world).take_error();
  return written_world_answer(*world);
}

app::Answer world_apply_series_transfer(app::Call& call) {
  const auto review = call.arg_refusing_repeated_keys<model::SeriesTransferReview>("review");
  return with_series_registry(call,
                              [&](const fs::path& registry) { return apply_transfer(registry, review); });
}

app::Answer world_promote_to_series(app::Call& call) {
  const auto project = call.arg<std::string>("projectPath");
  const auto series_id = call.arg<std::string>("seriesId");
  // Optional, so that a call without a review reaches the guarded body and gets the message there
  // instead of an argument error.
  const auto review = call.optional_arg_refusing_repeated_keys<model::SeriesTransferReview>("review");
  // The review is checked against the call before anything is looked up or read from disk; only
  // then is the series registry found.
  auto& state = call.state<app::CollabState>("state");
  // Uses the guard alone because with_series_registry hands its body a registry that is already
  // found, which would put that lookup ahead of the review checks.
  auto answer = run_session_guarded<std::string>(state, [&]() -> Result<std::string> {
    if (!review) return make_error("Review the source and destination before promoting this World.");
    // The promote flag, the series and the source project must all agree with the call. The
    // presence test stands before the dereference, so an absent source_project is refused without
    // being read. The project is compared as written: a review for "/books/one" does not match a
    // call for "/books/one/".
    if (!review->request.promote || review->request.series_id != series_id ||
        !review->request.source_project || *review->request.source_project != project)
      return make_error("The promotion does not match its review.");
    auto registry = p::series_registry_path();
    if (!registry) return std::move(registry).take_error();
    return apply_transfer(*registry, *review);
  });
  if (!answer) return std::move(answer).take_error();
  return std::move(*answer);
}

app::Answer world_prepare_promotion_restore(app::Call& call) {
  const auto series_id = call.arg<std::string>("seriesId");
  return with_series_registry(call, [&](const fs::path& registry) -> Result<std::string> {
    auto review = p::prepare_promotion_restore(registry, series_id);
    if (!review) return std::move(review).take_error();
    return json::write_compact(*review);
  });
}

app::Answer world_apply_promotion_restore(app::Call& call) {
  // This review goes through its own reader function, unlike the transfer review, which is read as
  // a record.
  const auto review = app::arg_read_by(call, "review", &model::promotion_restore::read_review_argument);
  const auto replace = call.arg<bool>("replaceChangedAssets");
  return with_series_registry(call, [&](const fs::path& registry) -> Result<std::string> {
    auto world = p::apply_promotion_restore(registry, review, replace);
    if (!world) return std::move(world).take_error();
    return written_world_answer(*world);
  });
}

}  // namespace

void register_world_promotion_commands(app::AppContext& app) {
  // Interrupted transfers and restores are finished whenever the series list, a book or a World
  // is opened.
  p::install_series_transfer_recovery();
  p::install_promotion_restore_recovery();
  // The seed choices try a whole transfer from each member book.
  set_series_transfer_preparation([](const model::series_transfer::Request& request) -> Result<void> {
    // Looked up on each try, not captured at registration, so a failure to find the registry is
    // reported by that try.
    auto registry = p::series_registry_path();
    if (!registry) return std::move(registry).take_error();
    auto review = p::prepare_series_transfer(*registry, request);
    // A review that was prepared is dropped: the caller learns only that preparing succeeded, or
    // the error that stopped it.
    if (!review) return std::move(review).take_error();
    return {};
  });
  app::register_command(app, "world_promotion_origin", world_promotion_origin);
  app::register_command(app, "world_prepare_series_transfer", world_prepare_series_transfer);
  app::register_command(app, "world_apply_series_transfer", world_apply_series_transfer);
  app::register_command(app, "world_promote_to_series", world_promote_to_series);
  app::register_command(app, "world_prepare_promotion_restore", world_prepare_promotion_restore);
  app::register_command(app, "world_apply_promotion_restore", world_apply_promotion_restore);
}

}  // namespace sorvel::commands
