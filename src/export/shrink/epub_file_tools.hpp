// Work on an EPUB file that already exists: its weight report, and making it smaller by
// dropping unused pictures, scaling down large ones and re-encoding opaque ones as JPEG. Both go
// through the package rewrite, so a book whose references cannot all be accounted for is left
// exactly as it was. The file is replaced only by a whole, smaller archive.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "model/feature/publishing/export_reports.hpp"
#include "src/export/shrink/epub_images.hpp"
#include "src/export/shrink/package_inventory.hpp"

namespace sorvel::exporting::shrink {

// The non-directory entries of the archive in order, read under caps (entry size, total size,
// compression ratio).
Result<std::vector<EpubEntry>> read_epub_entries(const std::filesystem::path& path);

struct ShrunkImage {
  std::string path;
  std::uint64_t was_bytes = 0;
  std::uint64_t now_bytes = 0;
  std::string action;  // "dropped", "resized", "recompressed"
};

struct ShrinkResult {
  std::uint64_t was_bytes = 0;
  std::uint64_t now_bytes = 0;
  std::vector<ShrunkImage> images;
};

Result<ShrinkResult> shrink_epub(const std::filesystem::path& path);

struct EpubWeightEntry {
  std::string path;
  std::uint64_t bytes = 0;
  std::string kind;
  std::optional<ImageDimensions> dimensions;
  bool referenced = true;
  EpubImagePlan plan = EpubImagePlan::leave;
};

struct EpubWeightReport {
  std::string path;
  std::uint64_t total_bytes = 0;
  std::vector<EpubWeightEntry> entries;
  std::uint64_t unreferenced_image_bytes = 0;
  std::uint64_t oversized_image_bytes = 0;
  bool can_shrink = false;
};

Result<EpubWeightReport> weigh_epub(const std::filesystem::path& path);

std::string write_shrink_result(const ShrinkResult& result);
// One entry as the report writes it: `width` and `height` null without decoded dimensions.
model::WeightReportEntry weight_report_entry(const EpubWeightEntry& entry);
std::string write_weight_report(const EpubWeightReport& report);

}  // namespace sorvel::exporting::shrink
