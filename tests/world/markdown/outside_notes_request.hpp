// Notes from another tool read through the storage layer's import request: the World commands
// take Markdown notes alone, so a test of an outside source's notes builds the request itself
// from the same arguments and answers as the commands do.
#pragma once

#include <string>

#include "json/record.hpp"
#include "json/text.hpp"
#include "src/app/app_context.hpp"
#include "src/persistence/world/markdown/import_plan.hpp"
#include "src/persistence/world/markdown/markdown_import.hpp"

namespace sorvel::commands::testing {

// `name` is "world_markdown_prepare" or "world_markdown_apply"; `args` holds their arguments and
// `format`, the source kind.
inline app::Answer outside_notes_call(const std::string& name, const std::string& args) {
  auto parsed = json::parse(args);
  if (!parsed) return std::move(parsed).take_error();
  const json::Value& value = *parsed;
  persistence::MarkdownImportRequest request;
  request.world_file = value["worldFile"].as_string();
  auto expected = json::read_value<model::World>(value["expected"]);
  if (!expected) return std::move(expected).take_error();
  request.expected = std::move(*expected);
  auto sources = json::read_value<std::vector<std::string>>(value["sources"]);
  if (!sources) return std::move(sources).take_error();
  request.sources = std::move(*sources);
  auto choices = json::read_value<std::vector<persistence::MarkdownChoice>>(value["choices"]);
  if (!choices) return std::move(choices).take_error();
  request.choices = std::move(*choices);
  request.format = value["format"].as_string();
  if (name == "world_markdown_prepare") {
    auto plan = persistence::prepare_markdown_import(request);
    if (!plan) return std::move(plan).take_error();
    return json::write_compact(persistence::markdown_import_plan_json(*plan));
  }
  auto applied = persistence::apply_markdown_import(request, value["revision"].as_string());
  if (!applied) return std::move(applied).take_error();
  std::string out = "{\"world\":";
  model::world_to_json_writer(applied->world, out);
  out += ",\"batchId\":";
  json::append_quoted(out, applied->batch_id);
  return out + "}";
}

}  // namespace sorvel::commands::testing
