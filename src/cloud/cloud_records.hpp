// The records the cloud backup feature exchanges with the maker's service, keeps beside its
// recovery copies and answers the front end with. Unlike project files their keys are snake_case.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "json/record.hpp"
#include "json/value.hpp"

namespace sorvel::cloud_sync {

// One stored revision of a cloud book as the service describes it.
struct CloudBookMetadata {
  std::string id;
  std::string project_id;
  std::string title;
  std::uint64_t revision = 0;
  std::string sha256;
  std::uint64_t size_bytes = 0;
  std::string updated_at;  // the service's own text; passed on, never interpreted

  bool operator==(const CloudBookMetadata&) const = default;
};
SORVEL_JSON_RECORD(CloudBookMetadata);

// The error value of every cloud command.
struct CloudError {
  std::string code;
  std::string detail;
  std::optional<std::uint16_t> status;
  std::optional<CloudBookMetadata> book;

  bool operator==(const CloudError&) const = default;
};
SORVEL_JSON_RECORD(CloudError);

// A value or an error: what the cloud commands answer (with a `CloudError`) and what the cloud
// file operations give (with their local error).
template <class T, class E>
class [[nodiscard]] CloudValueOr {
 public:
  CloudValueOr(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  CloudValueOr(E error) : state_(std::in_place_index<1>, std::move(error)) {}
  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  T& operator*() { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const E& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, E> state_;
};

// The record kept beside each local recovery copy of a book.
struct HistoryRecord {
  std::string project_id;
  std::string reason;
  std::string created_at;
};
SORVEL_JSON_RECORD(HistoryRecord);

inline constexpr std::string_view kLocalCloudError = "local_cloud_error";

// A failure found on this machine: code "local_cloud_error", no status, no book.
CloudError cloud_error_from_text(std::string detail);

// The error as the front end receives it: code and detail, then status and book only when present.
json::Value cloud_error_value(const CloudError& error);

}  // namespace sorvel::cloud_sync
