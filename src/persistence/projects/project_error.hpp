// The one error value of the project store and the text an author reads for it.
#pragma once

#include <string>

#include "json/result.hpp"

namespace sorvel::persistence {

enum class ProjectErrorKind { Io, Json, Damaged, InvalidManifest, NotFound, AlreadyExists };

struct ProjectError {
  ProjectErrorKind kind = ProjectErrorKind::Io;
  // Io: the system's message or a refusal sentence; Json: the parser's message;
  // Damaged: the parser's message; InvalidManifest, NotFound, AlreadyExists: the carried text.
  std::string message;
  // Damaged only: the file name the file was found by.
  std::string file;

  static ProjectError io(std::string message) { return {ProjectErrorKind::Io, std::move(message), {}}; }
  static ProjectError json(std::string message) { return {ProjectErrorKind::Json, std::move(message), {}}; }
  static ProjectError damaged(std::string file, std::string message) {
    return {ProjectErrorKind::Damaged, std::move(message), std::move(file)};
  }
  static ProjectError invalid_manifest(std::string text) {
    return {ProjectErrorKind::InvalidManifest, std::move(text), {}};
  }
  static ProjectError not_found(std::string text) {
    return {ProjectErrorKind::NotFound, std::move(text), {}};
  }
  static ProjectError already_exists(std::string folder_name) {
    return {ProjectErrorKind::AlreadyExists, std::move(folder_name), {}};
  }
};

std::string format_project_error(const ProjectError& error);

// A Json error found while reading one of the three project files becomes Damaged with that
// file's name; every other kind passes unchanged.
ProjectError damaged_if_json(ProjectError error, const std::string& file_name);

// Store operations return a value or one ProjectError.
template <class T>
class [[nodiscard]] ProjectResult {
 public:
  ProjectResult(T value) : value_(std::move(value)), ok_(true) {}
  ProjectResult(ProjectError error) : error_(std::move(error)) {}
  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  T& value() & { return value_; }
  const T& value() const& { return value_; }
  T&& value() && { return std::move(value_); }
  T* operator->() { return &value_; }
  const T* operator->() const { return &value_; }
  T& operator*() & { return value_; }
  const T& operator*() const& { return value_; }
  const ProjectError& error() const { return error_; }
  // The author's text, for callers that answer a command.
  std::string error_text() const { return format_project_error(error_); }

 private:
  T value_{};
  ProjectError error_{};
  bool ok_ = false;
};

struct Unit {};
using ProjectStatus = ProjectResult<Unit>;
inline ProjectStatus project_ok() { return Unit{}; }

// The text form used across module boundaries.
template <class T>
Result<T> to_result(ProjectResult<T> result) {
  if (!result) return make_error(format_project_error(result.error()));
  return std::move(result).value();
}

}  // namespace sorvel::persistence
