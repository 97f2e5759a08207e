// The pictures of the single-file HTML document: each image block's asset read from the
// project's assets folder and carried as a data address. A picture used twice is read once.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "json/result.hpp"
#include "model/book/book.hpp"

namespace sorvel::exporting {

class HtmlPictures {
 public:
  HtmlPictures(const model::Book& book, std::filesystem::path project)
      : book_(book), project_(std::move(project)) {}

  // "data:<type>;base64,<bytes>" of the asset, or the sentence that stops the export.
  Result<std::string> data_address(const std::string& asset_id);

  // The figure of an image block, its picture carried inside.
  Result<std::string> figure(const model::ImageNode& image);

 private:
  const model::Book& book_;
  std::filesystem::path project_;
  std::map<std::string, std::string> cache_;  // asset id to data address
};

}  // namespace sorvel::exporting
