// Field tables of the outside sources' import reports.
#include "model/world/results/import_reports.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

// Each entry ties a struct member to its JSON key by member pointer, so renaming the member leaves
// the stored key alone, while editing the quoted text changes the format: retained_parts is stored
// as "retainedParts". No field here carries a presence flag, unlike those of VaultImportReport.
SORVEL_JSON_RECORD_TABLE(
    DocxImportReport, "DocxImportReport", j::RecordOptions{}, j::field<&DocxImportReport::file>("file"),
    j::field<&DocxImportReport::entry_id>("entryId"), j::field<&DocxImportReport::paragraphs>("paragraphs"),
    j::field<&DocxImportReport::headings>("headings"), j::field<&DocxImportReport::lists>("lists"),
    j::field<&DocxImportReport::tables>("tables"), j::field<&DocxImportReport::notes>("notes"),
    j::field<&DocxImportReport::images>("images"),
    j::field<&DocxImportReport::retained_parts>("retainedParts"),
    j::field<&DocxImportReport::simplified>("simplified"),
    j::field<&DocxImportReport::missing_media>("missingMedia"),
    j::field<&DocxImportReport::blocked>("blocked"));

// The words follow the order of the enumerators, so "retained", the third word, stands for
// Retained. Reordering one side alone would pair words with the wrong actions.
SORVEL_JSON_ENUM_WORDS(PropertyReviewAction, "aliases", "tags", "retained", "unsupported", "duplicate",
                       "invalid");
// Only values is defaulted, since rows other than "aliases" and "tags" have no mapped texts. The
// field key has no omit flag, so an "invalid" row still carries it, as an empty string.
SORVEL_JSON_RECORD_TABLE(PropertyReviewRow, "PropertyReviewRow", j::RecordOptions{},
                         j::field<&PropertyReviewRow::note>("note"),
                         j::field<&PropertyReviewRow::field>("field"),
                         j::field<&PropertyReviewRow::action>("action"),
                         j::field<&PropertyReviewRow::values>("values", j::defaulted));

// These words reach both the vault and the Notion report through UnresolvedNoteLink, so a changed
// word changes both.
SORVEL_JSON_ENUM_WORDS(LinkIssueReason, "missing", "ambiguous", "unsupported");
SORVEL_JSON_RECORD_TABLE(UnresolvedNoteLink, "UnresolvedNoteLink", j::RecordOptions{},
                         j::field<&UnresolvedNoteLink::note>("note"),
                         j::field<&UnresolvedNoteLink::target>("target"),
                         j::field<&UnresolvedNoteLink::reason>("reason"));
// Every list and the count are defaulted here, while the Notion table gives its fields of the same
// names no such flag.
SORVEL_JSON_RECORD_TABLE(VaultImportReport, "VaultImportReport", j::RecordOptions{},
                         j::field<&VaultImportReport::notes>("notes", j::defaulted),
                         j::field<&VaultImportReport::excluded>("excluded", j::defaulted),
                         j::field<&VaultImportReport::unresolved_images>("unresolvedImages", j::defaulted),
                         j::field<&VaultImportReport::converted_links>("convertedLinks", j::defaulted),
                         j::field<&VaultImportReport::properties>("properties", j::defaulted),
                         j::field<&VaultImportReport::unresolved_links>("unresolvedLinks", j::defaulted));

// source_id is the only optional member: a page whose file name bore no id holds no value, and
// j::null_when_absent has that written as null rather than dropped.
SORVEL_JSON_RECORD_TABLE(NotionPage, "NotionPage", j::RecordOptions{}, j::field<&NotionPage::path>("path"),
                         j::field<&NotionPage::name>("name"),
                         j::field<&NotionPage::source_id>("sourceId", j::optional, j::null_when_absent),
                         j::field<&NotionPage::entry_id>("entryId"));
// Columns "Name", "Tag", "Name" give duplicateColumns [3], because positions count from 1 and only
// the repeat is listed, not the first use.
SORVEL_JSON_RECORD_TABLE(NotionTable, "NotionTable", j::RecordOptions{}, j::field<&NotionTable::path>("path"),
                         j::field<&NotionTable::rows>("rows"), j::field<&NotionTable::columns>("columns"),
                         j::field<&NotionTable::duplicate_columns>("duplicateColumns"));
// The link and image keys stand in another order than in the vault report, where unresolvedImages
// comes before convertedLinks, so the two orders cannot be shared.
SORVEL_JSON_RECORD_TABLE(NotionImportReport, "NotionImportReport", j::RecordOptions{},
                         j::field<&NotionImportReport::pages>("pages"),
                         j::field<&NotionImportReport::tables>("tables"),
                         j::field<&NotionImportReport::excluded>("excluded"),
                         j::field<&NotionImportReport::other_files>("otherFiles"),
                         j::field<&NotionImportReport::html_notes>("htmlNotes"),
                         j::field<&NotionImportReport::converted_links>("convertedLinks"),
                         j::field<&NotionImportReport::unresolved_links>("unresolvedLinks"),
                         j::field<&NotionImportReport::unresolved_images>("unresolvedImages"));

// kind is a plain string rather than an enumeration, so no word list in this table limits it to
// the three kinds.
SORVEL_JSON_RECORD_TABLE(ScrivenerWorldDocument, "ScrivenerWorldDocument", j::RecordOptions{},
                         j::field<&ScrivenerWorldDocument::title>("title"),
                         j::field<&ScrivenerWorldDocument::folders>("folders"),
                         j::field<&ScrivenerWorldDocument::kind>("kind"),
                         j::field<&ScrivenerWorldDocument::entry_id>("entryId"),
                         j::field<&ScrivenerWorldDocument::has_synopsis>("hasSynopsis"));
// Each element of documents is described by the ScrivenerWorldDocument table. pictures is a 32-bit
// count, while the counts of the other reports have 64 bits.
SORVEL_JSON_RECORD_TABLE(ScrivenerImportReport, "ScrivenerImportReport", j::RecordOptions{},
                         j::field<&ScrivenerImportReport::project>("project"),
                         j::field<&ScrivenerImportReport::documents>("documents"),
                         j::field<&ScrivenerImportReport::unreadable>("unreadable"),
                         j::field<&ScrivenerImportReport::not_text>("notText"),
                         j::field<&ScrivenerImportReport::pictures>("pictures"));

}  // namespace sorvel::model
