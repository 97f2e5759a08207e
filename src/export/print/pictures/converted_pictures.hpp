// Pictures decoded and converted into image objects, kept for the whole process by the SHA-256
// of their file's bytes: every composition of a book (each preview after an edit, each export)
// places the same pictures, and converting them is a large part of composing a short one. The
// key is the content, not the asset id, so a picture replaced under the same name is converted
// again, and one file placed by two books is converted once. Bounded by the decoded bytes.
#pragma once

#include <cstddef>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "pdfwriter/pdf_images.hpp"

namespace sorvel::print {

struct ConvertedPicture {
  pdfwriter::PdfImage image;  // shared and never changed, so one copy serves every composition
  std::uint32_t width = 0, height = 0;
};

class ConvertedPictures {
 public:
  static constexpr std::size_t kDefaultBudgetBytes = 128u << 20;

  explicit ConvertedPictures(std::size_t budget_bytes = kDefaultBudgetBytes) : budget_(budget_bytes) {}

  std::optional<ConvertedPicture> find(const std::string& content_hash);
  // `bytes` is what the picture holds decoded; a picture larger than the budget is not kept.
  void keep(const std::string& content_hash, ConvertedPicture picture, std::size_t bytes);

  std::size_t kept_count();

 private:
  struct Entry {
    ConvertedPicture picture;
    std::size_t bytes = 0;
    std::list<std::string>::iterator age;
  };
  std::mutex mutex_;
  std::size_t budget_;
  std::size_t kept_bytes_ = 0;
  std::map<std::string, Entry> entries_;
  std::list<std::string> ages_;  // most recently used first
};

// The one table the compositions of this process share.
ConvertedPictures& converted_pictures();

}  // namespace sorvel::print
