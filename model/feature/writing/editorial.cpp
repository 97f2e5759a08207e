// Field tables of the editorial side-file records.
#include "model/feature/writing/editorial.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

// Gives the editorial enums their JSON words and binds the side-file records to their keys. Words
// are matched to enumerators by position, so they must stay in the order of the enum: "accepted"
// is second and stands for Status::accepted. The three status functions expose the same
// conversions to callers outside the tables. Records held in a list have their table before that
// of the record holding them.
SORVEL_JSON_ENUM_TEXT_WORDS(Status, "pending", "accepted", "rejected");
SORVEL_JSON_ENUM_WORDS(ReimportAction, "accept", "skip");

// Wraps the name in a JSON string value and reads that, so a bare name and a value from a file get
// the same comparison and the same error.
Result<Status> suggestion_status_from_name(std::string_view name) {
  return j::read_value<Status>(j::Value(name));
}

Result<Status> read_suggestion_status(std::string_view text) { return j::read_text<Status>(text); }

j::Value suggestion_status_to_value(Status status) { return j::to_value(status); }

SORVEL_JSON_RECORD_TABLE(StyleSheetEntry, "StyleSheetEntry", j::RecordOptions{},
                         j::field<&StyleSheetEntry::term>("term"),
                         j::field<&StyleSheetEntry::decision>("decision"),
                         j::field<&StyleSheetEntry::source>("source"),
                         j::field<&StyleSheetEntry::added_at>("addedAt"));

// `entries` has no default, so a style sheet of {"version":1} fails to read, unlike a comments
// file, whose `threads` may be missing.
SORVEL_JSON_RECORD_TABLE(StyleSheetFile, "StyleSheetFile", j::RecordOptions{},
                         j::field<&StyleSheetFile::version>("version"),
                         j::field<&StyleSheetFile::entries>("entries"));

SORVEL_JSON_RECORD_TABLE(CommentMessage, "CommentMessage", j::RecordOptions{},
                         j::field<&CommentMessage::id>("id"),
                         j::field<&CommentMessage::author_key>("authorKey"),
                         j::field<&CommentMessage::author_name>("authorName"),
                         j::field<&CommentMessage::text>("text"), j::field<&CommentMessage::at>("at"));

// A thread's positional form is its first nine fields; the lost-call marks are kept by key alone,
// and read tolerantly (the keys a build before them skipped as unknown).
SORVEL_JSON_RECORD_TABLE(
    CommentThread, "CommentThread", j::RecordOptions{.positional_fields = 9},
    j::field<&CommentThread::id>("id"), j::field<&CommentThread::section_id>("sectionId"),
    j::field<&CommentThread::block_id>("blockId"), j::field<&CommentThread::quote>("quote"),
    j::field<&CommentThread::start>("start"), j::field<&CommentThread::end>("end"),
    j::field<&CommentThread::created_at>("createdAt"),
    j::field<&CommentThread::resolved>("resolved", j::defaulted),
    j::field<&CommentThread::messages>("messages", j::defaulted),
    j::read_tolerantly(j::field<&CommentThread::lost_call_start>("lostCallStart", j::optional_defaulted,
                                                                 j::omit_absent)),
    j::read_tolerantly(j::field<&CommentThread::lost_call_end>("lostCallEnd", j::optional_defaulted,
                                                               j::omit_absent)));

// A file of {"version":1} reads as having no threads; the version itself stays required.
SORVEL_JSON_RECORD_TABLE(CommentsFile, "CommentsFile", j::RecordOptions{},
                         j::field<&CommentsFile::version>("version"),
                         j::field<&CommentsFile::threads>("threads", j::defaulted));

// The table takes `dismissed` as it comes. Sorting and removing repeats is left to the store, so a
// list read here may have neither done.
SORVEL_JSON_RECORD_TABLE(ContinuityFile, "ContinuityFile", j::RecordOptions{},
                         j::field<&ContinuityFile::version>("version"),
                         j::field<&ContinuityFile::dismissed>("dismissed"));

// Both fields are required, so the struct's starting action, accept, never stands in for a missing
// answer.
SORVEL_JSON_RECORD_TABLE(ReimportDecision, "ReimportDecision", j::RecordOptions{},
                         j::field<&ReimportDecision::incoming_index>("incomingIndex", j::required, {},
                                                                     &j::usize_ops),
                         j::field<&ReimportDecision::action>("action"));

}  // namespace sorvel::model
