// The ink of the pictures a composition placed, for the print-risk report's coverage check.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "model/book/book.hpp"
#include "src/domain/print_checks/recorders/print_risk_recorder.hpp"
#include "src/domain/print_checks/risk/print_risk_report.hpp"

namespace sorvel::commands {

// The mean ink of the picture at `image` (decoded in any format the picture decoder reads),
// paired with its printed area; none for a file that cannot be read or has no pixels.
std::optional<domain::ImageInk> image_ink_coverage(const std::filesystem::path& image, double area_mm2);

// The ink of each placed picture, read from the project's assets and decoded in any format the
// picture decoder reads; no ink over no area (0, 0) for a picture that names no asset or whose
// file cannot be read.
std::vector<std::optional<domain::ImageInk>> placed_image_ink(const std::vector<domain::ImagePlacementRecord>& images,
                                                              const model::Book& book, const std::string& project);

}  // namespace sorvel::commands
