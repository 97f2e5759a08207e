/*
 * Gives every remark on a block of the manuscript a comment id and a paragraph id, then writes the
 * comments, their threading and their marks as XML text. All the writers must be fed from one
 * docx_comments_from result: the id ties a comment to its marks in the paragraph, and para ties it
 * to its entry in the extended part. For the marks, a caller can cut a block's text at
 * docx_comment_cuts, turn each cut into a byte position and ask for the markup there.
 */
#include "src/export/docx/docx_comments.hpp"

#include <cstdio>

#include "model/story/utf.hpp"
#include "src/export/docx/docx_package.hpp"

namespace sorvel::exporting {
namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// Eight hex digits and the closing zero fill the nine bytes exactly: 1 gives "00000001".
std::string para_id(std::uint32_t n) {
  char buffer[9];
  std::snprintf(buffer, sizeof buffer, "%08X", n);
  return buffer;
}

// A w:date takes an xsd:dateTime; a remark's time that is not one is left out.
bool looks_like_date_time(const std::string& at) {
  // The length test comes first, as it makes every index below valid. Only the shape of the first
  // 19 characters counts; a tail such as "Z" is not looked at.
  if (at.size() < 19 || at[4] != '-' || at[7] != '-' || at[10] != 'T' || at[13] != ':' || at[16] != ':')
    return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18})
    if (at[i] < '0' || at[i] > '9') return false;
  return true;
}

// The remark's text as one paragraph, its line breaks kept.
std::string comment_runs(const std::string& text) {
  // Takes text that is already escaped, since the tags added here must stay markup. "a\nb" gives
  // two runs, the second opening with w:br; a carriage return is dropped, so "\r\n" makes one
  // break.
  std::string out = "<w:r><w:t xml:space=\"preserve\">";
  for (char c : text) {
    if (c == '\n')
      out += "</w:t></w:r><w:r><w:br/><w:t xml:space=\"preserve\">";
    else if (c != '\r')
      out += c;
  }
  return out + "</w:t></w:r>";
}

}  // namespace

DocxComments docx_comments_from(const model::CommentsFile& file, const std::set<std::string>& block_ids) {
  DocxComments out;
  // Starts at 1 because a parent_para of 0 means no parent. If the first thread kept has three
  // remarks, they get paras 1, 2, 3 and parents 0, 1, 1.
  std::uint32_t next_para = 1;
  for (const model::CommentThread& thread : file.threads) {
    if (thread.messages.empty() || !block_ids.count(thread.block_id)) continue;
    // An end before the start is raised to it: 5 to 3 becomes the empty passage 5 to 5.
    DocxCommentRange range{thread.start, std::max(thread.start, thread.end), {}};
    std::uint32_t first_para = 0;
    for (const model::CommentMessage& message : thread.messages) {
      DocxComment comment;
      // The id is the remark's index in out.comments, so it must be taken before the push below.
      comment.id = static_cast<std::uint32_t>(out.comments.size());
      comment.author = message.author_name;
      comment.date = looks_like_date_time(message.at) ? message.at : "";
      comment.text = message.text;
      comment.para = next_para++;
      comment.parent_para = first_para;
      comment.done = thread.resolved;
      if (first_para == 0) first_para = comment.para;
      range.ids.push_back(comment.id);
      out.comments.push_back(std::move(comment));
    }
    out.ranges[thread.block_id].push_back(std::move(range));
  }
  return out;
}

std::string docx_comments_xml(const DocxComments& comments) {
  std::string out = std::string(kDeclaration) +
                    "<w:comments xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                    "xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\">";
  for (const DocxComment& comment : comments.comments) {
    out += "<w:comment w:id=\"" + std::to_string(comment.id) + "\" w:author=\"" +
           escape_xml_attr(comment.author) + "\"";
    if (!comment.date.empty()) out += " w:date=\"" + escape_xml_attr(comment.date) + "\"";
    out += "><w:p w14:paraId=\"" + para_id(comment.para) + "\">" +
           comment_runs(escape_xml_attr(comment.text)) + "</w:p></w:comment>";
  }
  return out + "</w:comments>";
}

std::string docx_comments_extended_xml(const DocxComments& comments) {
  std::string out = std::string(kDeclaration) +
                    "<w15:commentsEx xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\">";
  for (const DocxComment& comment : comments.comments) {
    out += "<w15:commentEx w15:paraId=\"" + para_id(comment.para) + "\"";
    if (comment.parent_para != 0) out += " w15:paraIdParent=\"" + para_id(comment.parent_para) + "\"";
    out += std::string(" w15:done=\"") + (comment.done ? "1" : "0") + "\"/>";
  }
  return out + "</w15:commentsEx>";
}

std::string docx_comment_marks_at(const std::vector<DocxCommentRange>& ranges, std::uint32_t offset) {
  std::string out;
  // Starts go out before ends, so an empty passage still opens before it closes.
  for (const auto& range : ranges)
    if (range.start == offset)
      for (auto id : range.ids) out += "<w:commentRangeStart w:id=\"" + std::to_string(id) + "\"/>";
  for (const auto& range : ranges)
    if (range.end == offset)
      for (auto id : range.ids)
        out += "<w:commentRangeEnd w:id=\"" + std::to_string(id) + "\"/><w:r><w:commentReference w:id=\"" +
               std::to_string(id) + "\"/></w:r>";
  return out;
}

std::set<std::uint32_t> docx_comment_cuts(const std::vector<DocxCommentRange>& ranges) {
  std::set<std::uint32_t> cuts;
  for (const auto& range : ranges) {
    cuts.insert(range.start);
    cuts.insert(range.end);
  }
  return cuts;
}

std::size_t docx_utf16_byte_offset(const std::string& text, std::uint32_t units) {
  std::size_t at = 0;
  std::uint32_t counted = 0;
  // A character above U+FFFF counts as two units and is not split: in "a", U+1F600, "b" both 2 and
  // 3 units give byte 5.
  while (at < text.size() && counted < units) {
    const char32_t c = model::utf::next(text, at);
    counted += c > 0xFFFF ? 2 : 1;
  }
  return at;
}

}  // namespace sorvel::exporting
