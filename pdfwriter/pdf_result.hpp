// PdfResult<T>: what a writer operation gives back, a value or a PdfError whose display text
// callers put in front of the author (after their own prefix). The writer is self-contained,
// so it carries its own small result type rather than borrowing one from another folder.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace sorvel::pdfwriter {

class PdfError {
 public:
  explicit PdfError(std::string text) : text_(std::move(text)) {}
  const std::string& display_text() const { return text_; }

 private:
  std::string text_;
};

template <class T>
class [[nodiscard]] PdfResult {
 public:
  PdfResult(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  PdfResult(PdfError error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const PdfError& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, PdfError> state_;
};

struct Done {};

// What a save answers when memory ran out, whether in the save or in drawing it waited for.
inline constexpr const char* out_of_memory_text = "There was not enough memory to write the PDF document.";

}  // namespace sorvel::pdfwriter
