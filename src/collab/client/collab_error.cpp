/*
 * Turns a collaboration error into the sentence a person reads. The kind alone picks the sentence,
 * and five kinds also work in the error's own text or numbers, so those fields must be filled when
 * the error is made.
 */
#include "src/collab/client/collab_error.hpp"

namespace sorvel::collab {

std::string collab_error_message(const CollabError& e) {
  switch (e.kind) {
    case CollabErrorKind::Cancelled:
      return "The editing session was cancelled.";
    case CollabErrorKind::InviteMismatch:
      return "That invite code did not match. Check it with whoever is hosting, then try again.";
    case CollabErrorKind::SessionFull:
      return "That session is full. Ask the host to make room for you.";
    case CollabErrorKind::SessionEnded:
      return "That session has ended.";
    case CollabErrorKind::Unreachable:
      return "Could not reach that session. Check the code, and that you are online, then try again.";
    case CollabErrorKind::AccountUnconfirmed:
      return "Sorvel could not confirm your account with the session service. Sign in again, then try "
             "hosting online.";
    case CollabErrorKind::RelayUnavailable:
      return "Could not open an online editing session. The session service may be temporarily "
             "unavailable. Try starting the session again shortly.";
    case CollabErrorKind::RelayBusy:
      return "The online session service is busy. Try again shortly.";
    case CollabErrorKind::SessionLimit:
      return "Your account already has the maximum number of online sessions open. Stop an existing "
             "session, then try again.";
    case CollabErrorKind::EditsPending:
      return "Your latest edits are still waiting for the host. Wait for the editing session to "
             "reconnect, then try again.";
    // The text goes out unchanged, so it has to be a full sentence already. Other is also the
    // default kind, so a default-built error gives an empty message.
    case CollabErrorKind::Other:
      return e.text;
    case CollabErrorKind::AlreadyHosting:
      return "You are already hosting a session. Stop it before you join someone else's.";
    case CollabErrorKind::InOtherSession:
      return "You are in someone else's session. Leave it before you host your own.";
    case CollabErrorKind::NotHosting:
      return "You are not hosting a session.";
    case CollabErrorKind::NotInSession:
      return "You are not in a session.";
    case CollabErrorKind::AlreadyLeft:
      return "That person has already left the session.";
    // For a size of 40000000 and a limit of 33554432 this reads "(40000000 bytes, and the limit is
    // 33554432)".
    case CollabErrorKind::TooBig:
      return "That is too big to send in one go (" + std::to_string(e.size) + " bytes, and the limit is " +
             std::to_string(e.limit) + ").";
    // The number is the other side's format: decode_wire_frame fills it from the message's own v,
    // so a message with v 2 gives "session format 2".
    case CollabErrorKind::VersionMismatch:
      return "The other app is running a different version of Sorvel (it speaks session format " +
             std::to_string(e.version) + "). Update both, then try again.";
    // The text follows a colon here and in Unreadable, so it reads best as a clause.
    case CollabErrorKind::StartFailed:
      return "The session could not be started: " + e.text;
    case CollabErrorKind::Unreadable:
      return "Something arrived that this version could not read: " + e.text;
  }
  // Reached only by a value outside the enumerators. The switch has no default, so a compiler can
  // warn when a new kind is left without a message.
  return e.text;
}

}  // namespace sorvel::collab
