/*
 * Creates the model objects an import is assembled from, with fresh UUIDs where they need an
 * identity and default settings where the source gives none. new_imported_book joins the style
 * profile, export settings, timestamps and finished sections into a book; the smaller functions
 * make the chapters and content nodes that go into those sections. section_nodes then gives access
 * to the node list of a section whichever kind it is.
 */
#include "src/import/assembly/imported_book.hpp"

#include "src/import/assembly/heading_classify.hpp"
#include "src/persistence/files/timestamp.hpp"
#include "src/persistence/files/uuid.hpp"

namespace sorvel::importers {

// The id comes from the caller, who also needs it to mark the profile as active.
model::StyleProfile default_import_style_profile(std::string id) {
  model::StyleProfile profile;
  profile.id = std::move(id);
  profile.name = "Classic Fiction";
  profile.category = "fiction";
  profile.built_in_key = "classic-fiction";
  profile.typography.body_font_family = "Georgia";
  profile.typography.heading_font_family = "Georgia";
  profile.typography.base_font_size_pt = 11;
  profile.typography.line_height_multiplier = 1.5f;
  profile.typography.paragraph_spacing_em = 0;
  // Paragraphs are set apart by this indent, as the spacing between them is zero. At the 11 pt
  // base size, 1.5 em is 16.5 pt.
  profile.typography.first_line_indent_em = 1.5f;
  profile.typography.drop_first_line_indent_after_heading = true;
  profile.typography.small_caps_tracking_em = 0;
  model::HeadingStyleRule rule;
  // Only level 1 gets a rule here; headings of other levels have none in this profile.
  rule.level = 1;
  rule.font_size_pt = 18;
  rule.font_weight = "normal";
  rule.spacing_before_em = 3;
  rule.spacing_after_em = 2;
  rule.tracking_em = 0;
  profile.heading_rules.push_back(rule);
  profile.scene_break_glyph = "* * *";
  profile.chapter_start_new_page = true;
  // The values are matched by position, so reordering the fields of model::PageSettings would
  // change their meaning without an error.
  profile.page_settings = model::PageSettings{5.5f, 8.5f, 0.875f, 0.875f, 0.875f, 0.625f};
  profile.chapter_opener_sink_lines = 0;
  profile.chapter_ornament_scale = 0;
  profile.chapter_opener_gap_em = 0;
  profile.header_image_gap_em = 0;
  profile.scene_break_ornament_scale = 0;
  return profile;
}

model::ExportSettings default_import_export_settings() {
  model::ExportSettings settings;
  settings.print = model::default_print_export_settings();
  settings.epub.include_table_of_contents = true;
  return settings;
}

model::Book new_imported_book(std::string title, std::vector<model::Section> sections) {
  model::Book book;
  // Made once and used twice: the active id has to equal the id of the profile in the list.
  const std::string profile_id = persistence::new_uuid_v4();
  book.style_profiles.push_back(default_import_style_profile(profile_id));
  book.active_style_profile_id = profile_id;
  book.created_at = persistence::current_timestamp();
  // Copied rather than read from the clock again, so a new book has two equal timestamps.
  book.updated_at = book.created_at;
  book.id = persistence::new_uuid_v4();
  book.metadata.title = std::move(title);
  book.metadata.language = "en-GB";
  book.export_settings = default_import_export_settings();
  book.sections = std::move(sections);
  return book;
}

// The number is stored as given, with no check for gaps or duplicates, and numbering is up to the
// caller.
model::Chapter new_chapter(std::string title, std::uint32_t number) {
  model::Chapter chapter;
  chapter.id = persistence::new_uuid_v4();
  chapter.title = std::move(title);
  chapter.chapter_number = number;
  return chapter;
}

model::ContentNode make_paragraph_node(std::vector<model::TextRun> runs) {
  model::Paragraph paragraph;
  paragraph.id = persistence::new_uuid_v4();
  paragraph.runs = std::move(runs);
  return paragraph;
}

model::TextRun plain_run(std::string text) {
  model::TextRun run;
  run.text = std::move(text);
  return run;
}

// Empty text still gives a paragraph, holding one run with empty text.
model::ContentNode text_paragraph_node(std::string text) {
  return make_paragraph_node({plain_run(std::move(text))});
}

// The level is not checked against a range here.
model::ContentNode heading_node(std::string text, std::uint8_t level) {
  model::Heading heading;
  heading.id = persistence::new_uuid_v4();
  heading.level = level;
  heading.text = std::move(text);
  return heading;
}

model::ContentNode scene_break_node() {
  model::SceneBreak scene_break;
  scene_break.id = persistence::new_uuid_v4();
  return scene_break;
}

// The pointer leads into the section itself, so changes through it change the section, and it is
// valid only while the section exists and keeps its kind. Any other kind of section gives nullptr,
// which callers have to test for.
std::vector<model::ContentNode>* section_nodes(model::Section& section) {
  if (auto* chapter = std::get_if<model::Chapter>(&section)) return &chapter->nodes;
  if (auto* front = std::get_if<model::FrontMatterBlock>(&section)) return &front->nodes;
  if (auto* back = std::get_if<model::BackMatterBlock>(&section)) return &back->nodes;
  return nullptr;
}

// Reuses the lookup above so the list of kinds stands in one place. The cast changes nothing in
// the section, and the result is const again for the caller.
const std::vector<model::ContentNode>* section_nodes(const model::Section& section) {
  return section_nodes(const_cast<model::Section&>(section));
}

}  // namespace sorvel::importers
