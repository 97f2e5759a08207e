// Records of series: the registry entries (`Series`, `SeriesBookRef`), the update plan of a
// series rename (`SeriesBookUpdate`, `SeriesWorldUpdate`), the request of a World's series
// transfer. Field order is the positional order and the written key order; the tables live in
// series.cpp (the apparatus update's too). The series bible that a companion request carries is the bible
// family's (model/bible/bible.hpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/record.hpp"
#include "json/value.hpp"
#include "model/apparatus/apparatus.hpp"
#include "model/bible/bible.hpp"
#include "model/book/book.hpp"
#include "model/series/series_transfer_request.hpp"
#include "model/world/world_document.hpp"

namespace sorvel::model {

// A member book of a series.
struct SeriesBookRef {
  std::string project_path;
  std::uint32_t position = 0;
  std::optional<std::string> blurb;
  std::optional<std::string> link;
  bool operator==(const SeriesBookRef&) const = default;
};
SORVEL_JSON_RECORD(SeriesBookRef);

// A series of the registry `series.json`; its World file is `worldPath` joined with
// "world.json".
struct Series {
  std::string id;
  std::string name;
  std::vector<SeriesBookRef> books;
  std::optional<std::string> world_path;
  bool operator==(const Series&) const = default;
};
SORVEL_JSON_RECORD(Series);

// One member book of a rename plan: the book as the preview saw it and the book to write.
struct SeriesBookUpdate {
  std::string project_path;
  Book expected_book;
  Book book;
  bool operator==(const SeriesBookUpdate&) const = default;
};
SORVEL_JSON_RECORD(SeriesBookUpdate);

// One World of a rename plan, likewise.
struct SeriesWorldUpdate {
  std::string world_file;
  World expected_world;
  World world;
  bool operator==(const SeriesWorldUpdate&) const = default;
};
SORVEL_JSON_RECORD(SeriesWorldUpdate);

// One member's apparatus as the caller read it and the apparatus to store in its place.
struct SeriesApparatusUpdate {
  std::string project_path;
  ApparatusFile expected_apparatus;
  ApparatusFile apparatus;
  bool operator==(const SeriesApparatusUpdate&) const = default;
};
SORVEL_JSON_RECORD(SeriesApparatusUpdate);

// The first series whose `id` equals `series_id` byte for byte; null when none does.
const Series* find_series_by_id(const std::vector<Series>& series, std::string_view series_id);
inline Series* find_series_by_id(std::vector<Series>& series, std::string_view series_id) {
  return const_cast<Series*>(find_series_by_id(std::as_const(series), series_id));
}

}  // namespace sorvel::model
