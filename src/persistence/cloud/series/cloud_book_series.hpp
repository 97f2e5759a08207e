// How a book stands with its series for the cloud screens, from this device's records alone:
// the series the registry lists it in (whose membership, and shared World if it has one, travel
// with its cloud backups), and which of its kept recovery versions bring a series World back.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "json/result.hpp"

namespace sorvel::persistence::cloud_series {

struct CloudSeriesPlace {
  std::string id;
  std::string name;
  std::uint32_t position = 0;
  bool world = false;  // the series has a shared World
};
SORVEL_JSON_RECORD(CloudSeriesPlace);

// A recovery version kept with the series link its book had when it was replaced; `problem` is
// why that saved link could not be read (putting the version back would then be refused).
struct CloudVersionSeries {
  std::string file;  // "cloud-recovery:<copy id>"
  std::string series;
  bool world = false;
  std::optional<std::string> problem;
};
SORVEL_JSON_RECORD(CloudVersionSeries);

struct CloudBookSeries {
  std::optional<CloudSeriesPlace> series;
  std::vector<CloudVersionSeries> versions;
};
SORVEL_JSON_RECORD(CloudBookSeries);

Result<CloudBookSeries> cloud_book_series(const std::filesystem::path& registry,
                                          const std::filesystem::path& book_folder);

}  // namespace sorvel::persistence::cloud_series
