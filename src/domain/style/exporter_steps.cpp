/*
 * Turns plain text into HTML fragments, copies a limited number of characters as UTF-8, and tidies
 * review-copy team members singly or as a list. The HTML steps nest: paragraphs go through the
 * line-break step, which goes through the escaping step. No state is kept between calls; results
 * are returned or appended to the caller's string.
 */
#include "src/domain/style/exporter_steps.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <array>
#include <cstdint>

#include "model/story/utf.hpp"
#include "src/domain/markup_entities.hpp"

namespace sorvel::domain {

namespace {

// The next code point of `text` at `i`, moving `i` past it; a malformed sequence gives -1.
UChar32 next_code_point(std::string_view text, std::size_t& i) {
  UChar32 c;
  // U8_NEXT advances its index argument itself and counts in int32_t, so the offset is copied in
  // here and back to `i` afterwards.
  int32_t at = static_cast<int32_t>(i);
  U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), at, static_cast<int32_t>(text.size()), c);
  i = static_cast<std::size_t>(at);
  return c;
}

void append_utf8(std::string& out, UChar32 c) {
  // U8_APPEND_UNSAFE does no checking, so the -1 of a malformed sequence must become U+FFFD before
  // it is encoded.
  if (c < 0) c = 0xFFFD;
  std::array<std::uint8_t, U8_MAX_LENGTH> buf{};
  int32_t n = 0;
  U8_APPEND_UNSAFE(buf.data(), n, c);
  out.append(reinterpret_cast<const char*>(buf.data()), static_cast<std::size_t>(n));
}

}  // namespace

std::string escape_html(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const std::string_view entity = markup_entity(static_cast<unsigned char>(c), false);
    if (entity.empty()) {
      out += c;
    } else {
      out += entity;
    }
  }
  return out;
}

void append_html_with_breaks(std::string_view text, std::string& out) {
  // Escaped first, so the breaks are the only markup added.
  for (char c : escape_html(text)) {
    if (c == '\n') {
      out += "<br/>";
    } else {
      out += c;
    }
  }
}

void append_html_paragraphs(const std::vector<std::string>& paragraphs, std::string& out) {
  for (const std::string& p : paragraphs) {
    out += "<p>";
    append_html_with_breaks(p, out);
    out += "</p>\n";
  }
}

CharsAppended push_chars_limited(std::string_view text, std::size_t limit, std::string& out) {
  std::size_t count = 0;
  for (std::size_t i = 0;; ++count) {
    // Tested before the end of the text, so "abc" with a limit of 3 gives reached_limit and with 4
    // text_ended; a limit of 0 gives reached_limit even for an empty text.
    if (count == limit) return CharsAppended::reached_limit;
    if (i >= text.size()) return CharsAppended::text_ended;
    append_utf8(out, next_code_point(text, i));
  }
}

bool is_known_arc_member_state(std::string_view state) {
  for (std::string_view known : {"invited", "sent", "accepted", "reviewed", "declined", "downloaded"}) {
    if (state == known) return true;
  }
  return false;
}

std::optional<model::ArcTeamMember> normalize_arc_team_member(model::ArcTeamMember member,
                                                              const std::function<std::string()>& new_id) {
  // Comes before the id step, so `new_id` is not called for a member that is dropped.
  if (model::utf::is_blank(member.email)) return std::nullopt;
  if (model::utf::is_blank(member.id)) member.id = new_id();
  if (!is_known_arc_member_state(member.state)) member.state = "invited";
  return member;
}

// Members sharing an e-mail or an id are all kept; nothing is merged.
std::vector<model::ArcTeamMember> normalize_team_members(std::vector<model::ArcTeamMember> members,
                                                         const std::function<std::string()>& new_id) {
  std::vector<model::ArcTeamMember> kept;
  kept.reserve(members.size());
  for (model::ArcTeamMember& m : members) {
    if (auto stored = normalize_arc_team_member(std::move(m), new_id)) kept.push_back(std::move(*stored));
  }
  return kept;
}

}  // namespace sorvel::domain
