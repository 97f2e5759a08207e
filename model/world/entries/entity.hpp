// An entry of a World's encyclopedia (a person, a place, a thing or any kind the author names),
// as kept in the World's `entities` list and in a saved board moment. Field order is the
// positional order and the written key order; the table lives in entity.cpp.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "model/world/calendar/calendar.hpp"
#include "model/world/entries/entry_attachments.hpp"
#include "model/world/world.hpp"

namespace sorvel::model {

// Unknown keys are skipped. Only `id`, `kind` and `name` are required, and only they are always
// written; every other key is written when it is not at its default. Reading checks the
// reference model ("Invalid 3D reference model."), the media links and the voice memos
// (entry_attachments.hpp) each at its own key, before the entry's next key is read.
struct WorldEntity {
  std::string id;
  std::string kind;
  std::string name;
  std::vector<std::string> aliases;
  std::map<std::string, std::string> fields;
  std::string summary;
  std::string body;
  std::vector<std::string> tags;
  std::string image;
  std::optional<WorldReferenceModel> reference_model;
  std::vector<WorldMediaReference> media_references;
  std::vector<WorldVoiceMemo> voice_memos;
  bool pinned = false;
  std::string parent_id;
  std::string created_at;
  std::string updated_at;
  // For a fact of `fields` under the same key, the first book of a series that may show it.
  std::map<std::string, std::uint32_t> fact_positions;
  std::optional<WorldSeriesPresence> series_presence;
  std::optional<std::int64_t> born_day;
  std::optional<std::int64_t> died_day;
  bool operator==(const WorldEntity&) const = default;
};
SORVEL_JSON_RECORD(WorldEntity);

// The empty entry the importers start each new entry from: the three texts given, everything
// else empty or absent; written, it has exactly `id`, `kind` and `name`.
WorldEntity new_world_entity(std::string id, std::string kind, std::string name);

}  // namespace sorvel::model
