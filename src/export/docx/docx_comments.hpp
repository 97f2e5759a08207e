// The book's comment threads in the DOCX manuscript: each remark a comment of
// `word/comments.xml`, the replies tied to the thread's first remark and a resolved thread marked
// done in `word/commentsExtended.xml`, and each thread's passage marked in its paragraph.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/feature/writing/editorial.hpp"

namespace sorvel::exporting {

struct DocxComment {
  std::uint32_t id = 0;
  std::string author;
  std::string date;  // empty when the remark's time is not a date and time
  std::string text;
  std::uint32_t para = 0;         // the paragraph id of its text
  std::uint32_t parent_para = 0;  // 0 for the first remark of a thread
  bool done = false;
};

// A passage of a block, in UTF-16 code units of the block's text, and the comments on it.
struct DocxCommentRange {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::vector<std::uint32_t> ids;
};

struct DocxComments {
  std::vector<DocxComment> comments;
  std::map<std::string, std::vector<DocxCommentRange>> ranges;  // by block id
  bool empty() const { return comments.empty(); }
};

// The threads on blocks the manuscript holds, in the file's order; a thread without remarks is
// left out.
DocxComments docx_comments_from(const model::CommentsFile& file, const std::set<std::string>& block_ids);

std::string docx_comments_xml(const DocxComments& comments);
std::string docx_comments_extended_xml(const DocxComments& comments);

// The markup at one offset of a block's text: the passages that start there, then those that end
// there with their comment references. Each offset is marked once.
std::string docx_comment_marks_at(const std::vector<DocxCommentRange>& ranges, std::uint32_t offset);

// The offsets where passages start or end, ascending.
std::set<std::uint32_t> docx_comment_cuts(const std::vector<DocxCommentRange>& ranges);

// The byte position in UTF-8 text of a UTF-16 offset (the end when the text is shorter).
std::size_t docx_utf16_byte_offset(const std::string& text, std::uint32_t units);

}  // namespace sorvel::exporting
