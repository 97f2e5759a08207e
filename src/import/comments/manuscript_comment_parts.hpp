// The comments of a Word or OpenDocument manuscript, read out of the package's XML parts with
// the passage each one is anchored to: the source paragraph's text, the quoted passage, where
// the quote starts and how many earlier paragraphs had the same text. Placing them on the
// imported book's blocks is manuscript_comments' job.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/style/feature_records.hpp"

namespace sorvel::importers {

struct CommentAnchor {
  std::string paragraph_text;
  std::string quote;
  std::uint32_t start = 0;       // UTF-16 code units into `paragraph_text`
  std::uint32_t occurrence = 0;  // earlier paragraphs with the same collapsed text
};

// One comment as a reader gives it: where it is anchored (empty texts and 0 when it is anchored
// nowhere), its messages (the comment, then its replies) and whether it was marked done.
struct ManuscriptComment {
  std::string paragraph_text;
  std::string quote;
  std::vector<model::ImportedCommentMessage> messages;
  std::uint32_t start = 0;       // UTF-16 code units into `paragraph_text`
  std::uint32_t occurrence = 0;  // earlier paragraphs with the same collapsed text
  bool resolved = false;
};

// Paragraphs and comment ranges of one document part. Paragraphs may nest (text boxes, notes):
// each is bookkept on its own, and a range that runs over several paragraphs is cut at the end
// of the one where it starts.
class CommentAnchorTracker {
 public:
  void start_paragraph();
  void end_paragraph();
  void start_range(const std::string& id);
  void end_range(const std::string& id);
  void mark_reference(const std::string& id);
  void append_text(std::string_view text);

  bool in_paragraph() const { return !paragraphs_.empty(); }
  // Where the top paragraph stands now: its number and its length in UTF-16 code units.
  std::pair<std::uint64_t, std::uint32_t> position() const;
  // Moves the start of an open range; false when the id has no open range.
  bool move_range_start(const std::string& id, std::pair<std::uint64_t, std::uint32_t> start);

  const std::vector<std::string>& order() const { return order_; }
  const CommentAnchor* anchor(const std::string& id) const;

 private:
  struct Paragraph {
    std::uint64_t number = 0;
    std::string text;
  };
  struct Finished {
    bool same_paragraph = false;
    std::uint32_t end = 0;
    std::string id;
    std::uint64_t start_paragraph = 0;
    std::uint32_t start = 0;
  };
  void remember(const std::string& id);

  std::uint64_t counter_ = 0;
  std::vector<Paragraph> paragraphs_;
  std::vector<std::string> order_;
  std::set<std::string> ordered_;
  std::vector<std::string> pending_;
  std::map<std::string, std::pair<std::uint64_t, std::uint32_t>> open_;
  std::vector<Finished> finished_;
  std::map<std::string, CommentAnchor> anchors_;
  std::map<std::string, std::uint32_t> text_counts_;
};

// Splits at Unicode white space and joins the pieces with one blank.
std::string collapse_whitespace(std::string_view text);
// UTF-16 code units of a UTF-8 text.
std::uint32_t utf16_length(std::string_view text);

// "word/document.xml", "word/comments.xml" and, when the package has it, the text of
// "word/commentsExtended.xml" (empty when absent). Replies follow their comment; comments come
// in document order, those anchored nowhere last. Never fails: a part that breaks off gives what
// was read before the fault.
std::vector<ManuscriptComment> read_docx_comments(std::string_view document, std::string_view comments,
                                                  std::string_view extended);

// The annotations of an OpenDocument "content.xml", in document order.
std::vector<ManuscriptComment> read_odt_comments(std::string_view content);

}  // namespace sorvel::importers
