// The one error of live collaboration: every collaboration operation fails with one of these
// kinds, and every collaboration command answers the front end with its message.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace sorvel::collab {

enum class CollabErrorKind : std::uint8_t {
  Cancelled,
  InviteMismatch,
  SessionFull,
  SessionEnded,
  Unreachable,
  AccountUnconfirmed,
  RelayUnavailable,
  RelayBusy,
  SessionLimit,
  EditsPending,
  Other,
  AlreadyHosting,
  InOtherSession,
  NotHosting,
  NotInSession,
  AlreadyLeft,
  TooBig,
  VersionMismatch,
  StartFailed,
  Unreadable,
};

struct CollabError {
  CollabErrorKind kind = CollabErrorKind::Other;
  std::string text;           // Other, StartFailed, Unreadable
  std::uint64_t size = 0;     // TooBig
  std::uint64_t limit = 0;    // TooBig
  std::uint32_t version = 0;  // VersionMismatch

  static CollabError of(CollabErrorKind kind) { return CollabError{kind, {}, 0, 0, 0}; }
  static CollabError unreadable(std::string text) {
    return CollabError{CollabErrorKind::Unreadable, std::move(text), 0, 0, 0};
  }
  static CollabError too_big(std::uint64_t size, std::uint64_t limit) {
    return CollabError{CollabErrorKind::TooBig, {}, size, limit, 0};
  }
  static CollabError version_mismatch(std::uint32_t v) {
    return CollabError{CollabErrorKind::VersionMismatch, {}, 0, 0, v};
  }
  bool operator==(const CollabError&) const = default;
};

std::string collab_error_message(const CollabError& error);

// A value or a CollabError.
template <class T>
using CollabResult = std::variant<T, CollabError>;

}  // namespace sorvel::collab
