// Scrivener projects made here: a binder file and a Files/Data folder per document, read as a
// manuscript (parts, chapters, front and back matter, labels, what stays behind) and as the
// sources of a World.
#include <gtest/gtest.h>

#include <fstream>

#include "src/import/assembly/manuscript_preparation.hpp"
#include "src/import/scrivener/scrivener_binder.hpp"
#include "src/import/scrivener/scrivener_reader.hpp"
#include "tests/persistence/temp_folder.hpp"

namespace sorvel::importers {
namespace {

namespace fs = std::filesystem;

// Builds binder XML as plain strings, writes it with RTF and synopsis files into a temporary
// project folder, then runs the readers on it. Manuscript tests flatten the resulting book into
// short text rows through outline() and compare the whole list, while World tests look at the
// documents found outside the draft. The parser tests skip the disk and hand a string straight to
// parse_scrivener_binder. Titles, ids and extra markup go into the XML unescaped, so a test writes
// its own references, such as &amp;amp; for an ampersand, and can also pass in damaged markup or
// raw bytes.
std::string text_item(const std::string& id, const std::string& title, const std::string& extra = "") {
  return "<BinderItem UUID=\"" + id + "\" Type=\"Text\"><Title>" + title + "</Title>" + extra +
         "</BinderItem>";
}
// The children string may hold several items joined end to end, or be empty, which still writes an
// empty Children element. The type is what tells a draft or trash folder from a plain one.
std::string folder_item(const std::string& id, const std::string& title, const std::string& children,
                        const std::string& type = "Folder") {
  return "<BinderItem UUID=\"" + id + "\" Type=\"" + type + "\"><Title>" + title + "</Title><Children>" +
         children + "</Children></BinderItem>";
}
// The settings text lands beside the Binder element, after it and inside the project root, so
// label and status names are met only after the items that refer to them by id.
std::string binder(const std::string& items, const std::string& settings = "") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ScrivenerProject><Binder>" + items + "</Binder>" +
         settings + "</ScrivenerProject>";
}

class ScrivenerImport : public persistence::testing::TempFolderTest {
 protected:
  // Each file stream is a temporary that closes at the end of its statement, so the binder is
  // complete on disk before the path is returned. A second call with the same names truncates and
  // rewrites the same binder, which lets a test loop over several binders in one folder.
  fs::path project(const std::string& binder_xml, const std::string& folder = "Novel.scriv",
                   const std::string& binder_name = "Novel.scrivx") {
    const fs::path path = root() / folder;
    fs::create_directories(path);
    std::ofstream(path / binder_name, std::ios::binary) << binder_xml;
    return path;
  }
  // Writes the content where the reader looks for it, under Files/Data and the document's id. An
  // empty synopsis leaves no synopsis file at all, so the case of a missing synopsis is the
  // default one.
  void document(const fs::path& project, const std::string& id, const std::string& rtf,
                const std::string& synopsis = "") {
    const fs::path folder = project / "Files" / "Data" / id;
    fs::create_directories(folder);
    std::ofstream(folder / "content.rtf", std::ios::binary) << rtf;
    if (!synopsis.empty()) std::ofstream(folder / "synopsis.txt", std::ios::binary) << synopsis;
  }
  // Can be called repeatedly in one test: creating a folder that exists is no error, and the
  // readings then share it.
  fs::path staging() {
    fs::create_directories(root() / "stage");
    return root() / "stage";
  }
};

// What each section is, in the book's order: "part 1 Title", "chapter 3 Title", "front role",
// "back role".
std::vector<std::string> outline(const model::Book& book) {
  // A section of another kind adds no row. The numbers are read straight from the section, so a
  // part or chapter must have been numbered by the import before it gets here.
  std::vector<std::string> rows;
  for (const auto& section : book.sections) {
    if (const auto* part = std::get_if<model::Part>(&section))
      rows.push_back("part " + std::to_string(*part->part_number) + " " + part->title);
    else if (const auto* chapter = std::get_if<model::Chapter>(&section))
      rows.push_back("chapter " + std::to_string(*chapter->chapter_number) + " " + chapter->title);
    else if (const auto* front = std::get_if<model::FrontMatterBlock>(&section))
      rows.push_back("front " + front->role);
    else if (const auto* back = std::get_if<model::BackMatterBlock>(&section))
      rows.push_back("back " + back->role);
  }
  return rows;
}

// Returns the first match, as a reference into the book, so the book must outlive it. With no
// match it throws, which GoogleTest reports as a failure of the running test.
const model::Chapter& chapter_titled(const model::Book& book, const std::string& title) {
  for (const auto& section : book.sections)
    if (const auto* chapter = std::get_if<model::Chapter>(&section); chapter && chapter->title == title)
      return *chapter;
  throw std::runtime_error("no chapter " + title);
}

TEST_F(ScrivenerImport, DraftBecomesPartsChaptersAndMatter) {
  // Act One holds three documents and becomes a part. Act Two holds one and gives only its
  // chapter, with no part row. Act Three has a single direct child, but that child has two of its
  // own, so three documents make it part 2. The blank title and the CDATA title both come out as
  // "Untitled", and label -1 has no entry in the settings.
  const std::string draft =
      text_item("fm1", "  Epigraph ") +
      folder_item("f1", "Act One",
                  text_item("a", "Arrival", "<LabelID>1</LabelID><StatusID>7</StatusID>") +
                      text_item("b", "  ", "<LabelID>-1</LabelID>") + text_item("c", "Storm &amp; Sea")) +
      text_item("d", "Interlude", "<LabelID>2</LabelID>") +
      folder_item("f2", "Act Two", text_item("e", "Lone")) +
      folder_item(
          "f3", "Act Three",
          text_item("g", "Parent",
                    "<Children>" + text_item("h", "Child A") + text_item("i", "Child B") + "</Children>")) +
      text_item("fm2", "COPYRIGHT PAGE") + text_item("bm", "About the Author") +
      text_item("j", "<![CDATA[Lost]]>") + text_item("../x", "Climber");
  const std::string labels =
      "<LabelSettings><Title>Label</Title><Labels><Label ID=\"1\">Blue</Label><Label ID=\"2\"> "
      "</Label></Labels>"
      "</LabelSettings><StatusSettings><StatusItems><Status ID=\"7\">First "
      "Draft</Status></StatusItems></StatusSettings>";
  // Only Research is expected among what stays behind, with its four documents r1, r2, r4 and r5
  // counted through the nested folder Deep. The trash and the empty Templates folder are neither
  // named nor counted.
  const std::string items =
      folder_item("dr", "Draft", draft, "DraftFolder") +
      folder_item("r", "Research",
                  text_item("r1", "N1") + text_item("r2", "N2") +
                      folder_item("r3", "Deep", text_item("r4", "N3") + text_item("r5", "N4"))) +
      folder_item("t", "Trash", text_item("t1", "Old") + text_item("t2", "Older"), "TrashFolder") +
      folder_item("empty", "Templates", "");
  const fs::path folder = project(binder(items, labels));
  // Only three of the thirteen documents get a content file. The others must import as empty
  // sections without being reported as unreadable, which is kept for a file that exists and cannot
  // be read as RTF.
  document(folder, "a", R"({\rtf1 The ship came in.\par Gulls.\par})", "  Arrival at dawn.\n");
  document(folder, "c", "not rtf at all");
  document(folder, "fm1", R"({\rtf1 A quotation.\par})");

  std::vector<std::string> progress;
  auto read = read_scrivener_manuscript(
      folder, staging(), [&](std::string_view stage, std::uint32_t done, std::uint32_t total) {
        progress.push_back(std::string(stage) + std::to_string(done) + "/" + std::to_string(total));
      });
  ASSERT_TRUE(read) << read.error();
  const model::Book& book = read->book;
  EXPECT_EQ(outline(book),
            (std::vector<std::string>{"front epigraph", "part 1 Act One", "chapter 1 Arrival",
                                      "chapter 2 Untitled", "chapter 3 Storm & Sea", "chapter 4 Interlude",
                                      "chapter 5 Lone", "part 2 Act Three", "chapter 6 Parent",
                                      "chapter 7 Child A", "chapter 8 Child B", "front copyright",
                                      "back about_the_author", "chapter 9 Untitled", "chapter 10 Climber"}));
  // The outline has 15 rows, and the two parts have no document read for them, which leaves 13.
  // Progress is told before each document, so it runs from 0/13 to 12/13 and never reaches 13/13.
  EXPECT_EQ(progress.size(), 13u);
  EXPECT_EQ(progress.front(), "documents0/13");
  EXPECT_EQ(progress.back(), "documents12/13");
  // The title is the project folder's name without its extension. Nothing in the binder gives a
  // language, so en-GB is the import's own default.
  EXPECT_EQ(book.metadata.title, "Novel");
  EXPECT_EQ(book.metadata.language, "en-GB");

  const auto& arrival = chapter_titled(book, "Arrival");
  ASSERT_EQ(arrival.nodes.size(), 2u);
  EXPECT_EQ(std::get<model::Paragraph>(arrival.nodes[0]).runs.at(0).text, "The ship came in.");
  // The file holds leading spaces and a final line break, and both are trimmed away.
  EXPECT_EQ(arrival.synopsis, "Arrival at dawn.");
  EXPECT_EQ(arrival.labels, std::vector<std::string>{"Blue"});
  EXPECT_EQ(arrival.card_status, "First Draft");
  EXPECT_TRUE(chapter_titled(book, "Interlude").labels.empty());  // a label with a blank name
  EXPECT_EQ(std::get<model::FrontMatterBlock>(book.sections[0]).nodes.size(), 1u);
  // A content file that is not RTF is reported; a document id that climbs out reads as empty.
  EXPECT_EQ(read->unreadable, std::vector<std::string>{"Storm & Sea"});
  EXPECT_TRUE(chapter_titled(book, "Climber").nodes.empty());
  EXPECT_EQ(read->left_behind, std::vector<std::string>{"Research"});
  // Counts documents, not items: the folders Research and Deep add nothing to the four.
  EXPECT_EQ(read->left_behind_documents, 4u);
}

TEST_F(ScrivenerImport, FindsTheBinderFromTheFileOrTheFolder) {
  // This folder has the plain type, so the draft can be found only by its title, compared without
  // regard to letter case or to the spaces around it.
  const std::string items = folder_item("dr", "  MANUSCRIPT ", text_item("a", "One"));
  const fs::path folder = project(binder(items), "Book.scriv", "b.scrivx");
  // A second binder in the same folder, with its extension in capitals. Each binder holds a
  // different chapter title, so the outline shows which of the two was read.
  std::ofstream(folder / "a.SCRIVX") << binder(folder_item("dr", "Draft", text_item("a", "From A")));
  std::ofstream(folder / "notes.txt") << "x";
  // Turns success and failure into the same kind of value: the outline rows, or one row holding
  // the error code. The empty progress callback must be accepted as well.
  const auto chapters = [&](const fs::path& source) {
    auto read = read_scrivener_manuscript(source, staging(), {});
    return read ? outline(read->book) : std::vector<std::string>{read.error()};
  };
  EXPECT_EQ(chapters(folder), std::vector<std::string>{"chapter 1 From A"});  // "a" sorts first
  EXPECT_EQ(chapters(folder / "a.SCRIVX"), std::vector<std::string>{"chapter 1 From A"});
  EXPECT_EQ(chapters(folder / "b.scrivx"), std::vector<std::string>{"chapter 1 One"});  // titled Manuscript
  EXPECT_EQ(chapters(folder / "notes.txt"), std::vector<std::string>{"SCRIVENER_NOT_A_PROJECT"});
  EXPECT_EQ(chapters(root() / "missing"), std::vector<std::string>{"SCRIVENER_FOLDER_UNREADABLE"});
  fs::create_directories(root() / "plain");
  EXPECT_EQ(chapters(root() / "plain"), std::vector<std::string>{"SCRIVENER_NO_BINDER"});
  // The preparation accepts any folder or a binder file for "scriv", and carries the side results.
  EXPECT_TRUE(check_manuscript_format(root() / "plain", "scriv"));
  // No such file was made here, so this check goes by the name alone. Whether a binder is really
  // there is found out later, when the project is read.
  EXPECT_TRUE(check_manuscript_format(root() / "x.scrivx", "scriv"));
  EXPECT_EQ(check_manuscript_format(root() / "x.txt", "scriv").error(), "IMPORT_UNSUPPORTED:x.txt");
}

TEST_F(ScrivenerImport, TheBookIsTitledByTheProjectFolderWithOrWithoutATrailingSlash) {
  const fs::path folder = project(binder(folder_item("dr", "Draft", text_item("a", "One"))));
  // Four spellings of one folder. With a trailing slash or "/." the last path component is empty
  // or a dot, so the title cannot simply be taken from it; both readers have to get back to
  // Novel.scriv.
  for (const std::string& source :
       {folder.string(), folder.string() + "/", folder.string() + "//", folder.string() + "/./"}) {
    auto read = read_scrivener_manuscript(source, staging(), {});
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->book.metadata.title, "Novel") << source;
    auto sources = read_scrivener_world_sources(source);
    ASSERT_TRUE(sources) << sources.error();
    EXPECT_EQ(sources->title, "Novel") << source;
  }
  // A path ending in ".." names no folder of its own: the book is "Imported Book", the World
  // sources have no title.
  fs::create_directories(folder / "Files" / "up");
  // Steps up from Files/up to Files and then to the project folder, so the binder is found
  // although the path's last component is "..". The folder "up" has to exist, because the system
  // resolves each step on disk.
  const std::string up = (folder / "Files" / "up" / "..").string() + "/..";
  auto read = read_scrivener_manuscript(up, staging(), {});
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->book.metadata.title, "Imported Book");
  auto sources = read_scrivener_world_sources(up);
  ASSERT_TRUE(sources) << sources.error();
  EXPECT_FALSE(sources->title);
}

TEST(ScrivenerWorldText, QuotesAndListItemsKeepTheirRunsTogether) {
  // Splits the text into several runs, as formatting inside a sentence would, so that a separator
  // wrongly put between runs would show up in the result.
  const auto runs = [](std::initializer_list<const char*> texts) {
    std::vector<model::TextRun> out;
    for (const char* text : texts) out.push_back(model::TextRun{.text = text});
    return out;
  };
  model::BlockQuote quote{
      .id = "q", .attribution = std::string("Anon"), .runs = runs({"Tall ", "ships", " "})};
  model::ListBlock list{.id = "l", .list_type = "bullet"};
  list.items.push_back({.runs = runs({"First ", "mate"})});
  list.items.push_back({.runs = runs({"Cook"})});
  model::Paragraph paragraph;
  paragraph.id = "p";
  paragraph.runs = runs({" Born ", "at sea."});
  // Runs are joined as they stand, so the space inside "Tall " is the one between the words, and
  // only the ends of the whole are trimmed. The quote's attribution is left out, and list items
  // are set apart by a line break.
  EXPECT_EQ(content_node_plain_text(quote), "Tall ships");
  EXPECT_EQ(content_node_plain_text(list), "First mate\nCook");
  EXPECT_EQ(content_node_plain_text(paragraph), "Born at sea.");
}

TEST_F(ScrivenerImport, BinderFailures) {
  // From the top: a closing tag that was never opened, nesting too deep, a binder with no items,
  // items but no draft, and a draft holding only empty folders. The last two differ because an
  // empty draft was at least found.
  const struct {
    std::string xml;
    std::string code;
  } cases[] = {
      {binder("<BinderItem Type=\"DraftFolder\"><Title>Draft</Title></Children></BinderItem>"),
       "SCRIVENER_BINDER_DAMAGED"},
      // Items nested deeper than the XML reader follows: refused, not walked down the stack.
      {binder([] {
         std::string deep;
         for (int i = 0; i < 5000; ++i) deep += "<BinderItem Type=\"Folder\">";
         return deep;
       }()),
       "SCRIVENER_BINDER_DAMAGED"},
      {"<ScrivenerProject><Binder/></ScrivenerProject>", "SCRIVENER_BINDER_EMPTY"},
      {binder(folder_item("r", "Research", text_item("a", "One"))), "SCRIVENER_NO_DRAFT"},
      {binder(folder_item("dr", "Draft", folder_item("f", "Empty", "") + "<BinderItem Type=\"Folder\"/>",
                          "DraftFolder")),
       "SCRIVENER_DRAFT_EMPTY"},
  };
  for (const auto& c : cases) {
    // Each case writes over the binder of the one before, in the same folder.
    const fs::path folder = project(c.xml);
    auto read = read_scrivener_manuscript(folder, staging(), {});
    ASSERT_FALSE(read) << c.code;
    EXPECT_EQ(read.error(), c.code);
    // The general preparation must pass the reader's code on unchanged, since it is compared with
    // the very same string.
    EXPECT_EQ(prepare_manuscript(folder, staging(), "scriv", ChapterSplit::Automatic, {}).error(), c.code);
  }
}

// The binder is read whole whatever its size: one past 256 MB is parsed, not refused unread (its
// tail of zero bytes, kept sparse on disk, is what the parser turns away).
TEST_F(ScrivenerImport, ALargeBinderIsReadWhole) {
  const fs::path folder = project(binder(folder_item("dr", "Draft", text_item("a", "One"), "DraftFolder")));
  // Grows the file to 269,484,032 bytes, 1 MB past the 256 MB mark. The valid XML stays at the
  // front, and the added part reads as zero bytes.
  fs::resize_file(folder / "Novel.scrivx", 257ull * 1024 * 1024);
  auto read = read_scrivener_manuscript(folder, staging(), {});
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), "SCRIVENER_BINDER_DAMAGED");
}

// Attribute values are taken as written, references and all; text is read with its references.
TEST(ScrivenerBinder, AttributeValuesAreTakenAsWritten) {
  // Decoded, &amp;#49; would be "1" and &amp;#120; would be "x". Both labels would then share the
  // id "1" and one would be lost; taken as written they stay two entries. Spaces around the item's
  // label id are still trimmed. Here the label id is an attribute, where other tests give it as an
  // element.
  auto read = parse_scrivener_binder(binder(
      "<BinderItem UUID=\"a&amp;b\" Type=\"Te&#120;t\" LabelID=\" &#49; \"><Title>Storm &amp; Sea</Title>"
      "</BinderItem>",
      "<LabelSettings><Labels><Label ID=\"&#49;\">Blue</Label><Label ID=\"1\">Red</Label></Labels>"
      "</LabelSettings>"));
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->items.size(), 1u);
  const BinderItem& item = read->items[0];
  EXPECT_EQ(item.id, "a&amp;b");
  EXPECT_EQ(item.type, "Te&#120;t");
  EXPECT_EQ(item.label_id, "&#49;");
  EXPECT_EQ(item.title, "Storm & Sea");
  EXPECT_EQ(read->label_names, (std::map<std::string, std::string>{{"&#49;", "Blue"}, {"1", "Red"}}));
}

// A malformed attribute is skipped and the ones after it are read; the binder is not refused.
TEST(ScrivenerBinder, AMalformedAttributeIsSkipped) {
  // From the top: a name without a value, an unquoted value, a "&lt;" inside a value, a bare
  // ampersand, a repeated name and a name starting with a digit. When UUID is skipped the id comes
  // from ID, or is empty if there is none. Of two good values the first is kept. A missing space
  // between attributes, single quotes and a "&gt;" inside quotes do no harm.
  const struct {
    std::string tag;
    std::string id, type;
  } cases[] = {
      {"<BinderItem UUID=\"a\" Expanded Type=\"Text\">", "a", "Text"},
      {"<BinderItem Type=Folder UUID=\"a\" Type=\"Text\">", "a", "Text"},
      {"<BinderItem UUID=\"a<b\" ID=\"c\" Type=\"Text\">", "c", "Text"},
      {"<BinderItem UUID=\"a & b\" Type=\"Text\">", "", "Text"},
      {"<BinderItem UUID=\"a\" UUID=\"b\" Type=\"Text\">", "a", "Text"},
      {"<BinderItem 1st=\"x\" =\"y\" UUID=\"a\"Type='Te>xt'>", "a", "Te>xt"},
  };
  for (const auto& c : cases) {
    // The broken tag inside the comment must not be read as an item, or the item count would be
    // wrong. The tag under test sits one level down, inside a folder, and the label carries an
    // unquoted Color, so skipping is checked for labels as well.
    auto read = parse_scrivener_binder(
        binder("<!-- <BinderItem Broken> --><BinderItem UUID=\"f\" Type=\"Folder\"><Children>" + c.tag +
                   "<Title>One</Title></BinderItem></Children></BinderItem>",
               "<LabelSettings><Labels><Label ID=\"1\" Color=0.5>Red</Label></Labels></LabelSettings>"));
    ASSERT_TRUE(read) << c.tag << ": " << read.error();
    ASSERT_EQ(read->items.size(), 1u) << c.tag;
    ASSERT_EQ(read->items[0].children.size(), 1u) << c.tag;
    const BinderItem& item = read->items[0].children[0];
    EXPECT_EQ(item.id, c.id) << c.tag;
    EXPECT_EQ(item.type, c.type) << c.tag;
    EXPECT_EQ(item.title, "One") << c.tag;
    EXPECT_EQ(read->label_names, (std::map<std::string, std::string>{{"1", "Red"}})) << c.tag;
  }
}

// A reference to an entity nothing declares is no damage: a value keeps it as written, and in
// text it reads as nothing.
TEST(ScrivenerBinder, UndeclaredEntitiesAreNotExpanded) {
  auto read = parse_scrivener_binder(binder(
      "<BinderItem UUID=\"a&foo;b\" Title=\"a &foo; b\" Type=\"Text\"><Title>Storm &foo;&amp; Sea</Title>"
      "</BinderItem>"));
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->items.size(), 1u);
  // The item also has a Title attribute, yet its title below comes from the Title element.
  EXPECT_EQ(read->items[0].id, "a&foo;b");
  EXPECT_EQ(read->items[0].type, "Text");
  EXPECT_EQ(read->items[0].title, "Storm & Sea");
  // The standalone declaration makes no difference to an undeclared entity. This item is an empty
  // element that has only an ID, and it still counts as an item with that id.
  auto standalone = parse_scrivener_binder(
      "<?xml version=\"1.0\" standalone=\"yes\"?>"

      "<ScrivenerProject><Binder><BinderItem ID=\"&x;\"/></Binder>"
      "</ScrivenerProject>");
  ASSERT_TRUE(standalone) << standalone.error();
  EXPECT_EQ(standalone->items.at(0).id, "&x;");
}

TEST_F(ScrivenerImport, ADraftWithAMalformedAttributeIsImported) {
  // The fault is in the draft's own tag, after its type. Were the whole tag dropped, there would
  // be no draft to import.
  const fs::path folder =
      project(binder("<BinderItem UUID=\"dr\" Type=\"DraftFolder\" Created=2020-01-01><Title>Draft</Title>"
                     "<Children>" +
                     text_item("a", "One") + "</Children></BinderItem>"));
  document(folder, "a", "{\\rtf1 Hello.}");
  auto read = read_scrivener_manuscript(folder, staging(), {});
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(outline(read->book), (std::vector<std::string>{"chapter 1 One"}));
}

// Of the empty elements only a binder item counts: an empty title or label inside an open one
// neither ends it nor starts another.
TEST(ScrivenerBinder, EmptyElementsOtherThanItemsCountForNothing) {
  // The title is the text from both sides of the empty element, "Storm" and " Sea", joined. Label
  // 2 gets no entry, and the label it stands in keeps its name.
  auto read = parse_scrivener_binder(
      binder("<BinderItem UUID=\"x\"><Title>Storm<Title/> Sea</Title></BinderItem>",
             "<LabelSettings><Labels><Label ID=\"1\">Red<Label ID=\"2\"/></Label></Labels></LabelSettings>"));
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->items.size(), 1u);
  EXPECT_EQ(read->items[0].title, "Storm Sea");
  EXPECT_EQ(read->label_names, (std::map<std::string, std::string>{{"1", "Red"}}));
}

// A binder that ends while items are still open keeps the items it closed, and one with no
// element at all holds no item; an end inside a tag is damage.
TEST(ScrivenerBinder, ItemsStillOpenAtTheEndAreDropped) {
  auto read = parse_scrivener_binder(
      "<ScrivenerProject><Binder><BinderItem UUID=\"a\" Type=\"Text\"><Title>One</Title></BinderItem>"
      "<BinderItem UUID=\"b\" Type=\"Folder\"><Title>Open</Title><Children>"
      "<BinderItem UUID=\"c\" Type=\"Text\"><Title>Inner</Title></BinderItem>\n");
  ASSERT_TRUE(read) << read.error();
  // Item "c" was closed, but its parent "b" was not, so it goes with the parent and only "a" is
  // left.
  ASSERT_EQ(read->items.size(), 1u);
  EXPECT_EQ(read->items[0].title, "One");
  EXPECT_EQ(parse_scrivener_binder("<ScrivenerProject><Binder><BinderItem UUID=\"a\" Ty").error(),
            "SCRIVENER_BINDER_DAMAGED");
  EXPECT_EQ(parse_scrivener_binder("<?xml version=\"1.0\"?>\n").error(), "SCRIVENER_BINDER_EMPTY");
}

// What a document type declares is not used: its entities are never expanded, a reference to
// one reads as written in an attribute and as nothing in text, and a parameter entity changes
// nothing either.
TEST(ScrivenerBinder, DocumentTypeDeclarationsAreIgnored) {
  // The comment inside the declaration holds "] &gt;", which must not be taken for the
  // declaration's end. The ATTLIST line gives Type a default of "Text", which lets the loop below
  // check that defaults are not applied.
  const std::string dtd =
      "<?xml version=\"1.0\"?>\n<!-- made by hand -->\n<!DOCTYPE ScrivenerProject [<!ENTITY a \"aaaa\">"
      "<!ENTITY b \"&a;&a;&a;\"><!-- ] > --><!ATTLIST BinderItem Type CDATA \"Text\">]>\n";
  // Expanded, the entity b would put twelve letters "a" between A and B in the first title; the
  // expected title is just "AB". The built-in &amp;amp; is also kept as written in an attribute.
  const struct {
    std::string xml;
    std::string id;
    std::string title;
  } cases[] = {
      {dtd + "<ScrivenerProject><Binder><BinderItem UUID=\"x\"><Title>A&b;B</Title></BinderItem></Binder>"
             "</ScrivenerProject>",
       "x", "AB"},
      {"<!DOCTYPE ScrivenerProject><ScrivenerProject><Binder><BinderItem><Title>Plain</Title></BinderItem>"
       "</Binder></ScrivenerProject>",
       "", "Plain"},
      {dtd + "<ScrivenerProject><Binder><BinderItem UUID=\"&a;\"><Title>T</Title></BinderItem></Binder>"
             "</ScrivenerProject>",
       "&a;", "T"},
      {"<!DOCTYPE ScrivenerProject [<!ENTITY % p \"<!ENTITY c 'ccc'>\"> %p;]><ScrivenerProject><Binder>"
       "<BinderItem ID=\"&c;-&amp;\"><Title>[&c;]</Title></BinderItem></Binder></ScrivenerProject>",
       "&c;-&amp;", "[]"},
  };
  for (const auto& c : cases) {
    auto read = parse_scrivener_binder(c.xml);
    ASSERT_TRUE(read) << read.error() << ": " << c.xml;
    ASSERT_EQ(read->items.size(), 1u) << c.xml;
    EXPECT_EQ(read->items[0].id, c.id) << c.xml;
    EXPECT_EQ(read->items[0].title, c.title) << c.xml;
    EXPECT_EQ(read->items[0].type, "") << "a declared default is not written: " << c.xml;
  }
}

TEST_F(ScrivenerImport, WorldSourcesAreTheDocumentsOutsideTheDraft) {
  const std::string items =
      folder_item("dr", "Draft", text_item("a", "Chapter"), "DraftFolder") +
      folder_item("r", "Research",
                  "<BinderItem UUID=\"p\" Type=\"PDF\"><Title>Map scan</Title></BinderItem>" +
                      folder_item("c", "Characters", text_item("m", " Mara ")) + text_item("n", "Town")) +
      folder_item("t", "Trash", text_item("o", "Old"), "TrashFolder");
  // The World's title drops both the extension and the "(copy)" mark, which leaves "Saga".
  const fs::path folder = project(binder(items), "Saga (copy).scriv");
  document(folder, "m", R"({\rtf1 Tall.\par\s1 Past\par Born at sea.\par})", "The captain.");
  document(folder, "n", "garbage");
  auto read = read_scrivener_world_sources(folder);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->title, "Saga");
  // The PDF item is not a text document, so it is listed by title here and not among the
  // documents.
  EXPECT_EQ(read->not_text, std::vector<std::string>{"Map scan"});
  ASSERT_EQ(read->documents.size(), 2u);
  const auto& mara = read->documents[0];
  EXPECT_EQ(mara.title, "Mara");
  // The folders run from the outermost inwards and leave out the document itself.
  EXPECT_EQ(mara.folders, (std::vector<std::string>{"Research", "Characters"}));
  // Paragraphs are set apart by a blank line, and the styled one reads like the rest.
  EXPECT_EQ(mara.text, "Tall.\n\nPast\n\nBorn at sea.");
  EXPECT_EQ(mara.synopsis, "The captain.");
  EXPECT_FALSE(mara.unreadable);
  // An unreadable document stays in the list, flagged and with empty text, so its title is not
  // lost.
  EXPECT_TRUE(read->documents[1].unreadable);
  EXPECT_EQ(read->documents[1].text, "");
}

// A binder or synopsis holding bytes that are not UTF-8 is still read: an id or a synopsis gets
// one replacement character for each invalid sequence (a character cut short is one U+FFFD, not
// one for each of its bytes), and a piece of title text that cannot be decoded gives nothing.
TEST_F(ScrivenerImport, InvalidUtf8LosesOnlyWhatHoldsIt) {
  // The byte pair E2 82 begins a three-byte character and F0 9F 98 a four-byte one, both cut
  // short. The literal is split after \xFF because the letters "ea" are hex digits and would
  // otherwise be read as part of the escape. All four items sit beside the draft, which makes them
  // World sources.
  const std::string items = folder_item("dr", "Draft", text_item("a", "Chapter"), "DraftFolder") +
                            text_item("x\xE2\x82y\xF0\x9F\x98", "Cut") + text_item("s", "Sea") +
                            text_item("t", "Storm &amp; S\xFF" "ea") + text_item("u", "\xC3");
  const fs::path folder = project(binder(items));
  document(folder, "s", R"({\rtf1 Waves.\par})", "Dawn \xE2\x82 at \xF0\x9F\x98sea \xFF");
  auto read = read_scrivener_world_sources(folder);
  ASSERT_TRUE(read) << read.error();
  std::vector<std::string> titles;
  for (const auto& document : read->documents) titles.push_back(document.title);
  // The reference divides the third title into pieces: "Storm " and the ampersand survive, and the
  // piece with the bad byte is dropped whole, its "Sea" included. The last title has nothing left
  // and becomes "Untitled".
  EXPECT_EQ(titles, (std::vector<std::string>{"Cut", "Sea", "Storm &", "Untitled"}));
  // Five invalid bytes in two cut characters give two replacement characters, and the good letters
  // between them stay.
  EXPECT_EQ(read->documents[0].id, "x\uFFFDy\uFFFD");
  EXPECT_EQ(read->documents[1].synopsis, "Dawn \uFFFD at \uFFFDsea \uFFFD");
}

TEST_F(ScrivenerImport, AContentFileReachedThroughALinkIsRead) {
  const fs::path folder = project(
      binder(folder_item("dr", "Draft", text_item("a", "Arrival") + text_item("b", "Gone"), "DraftFolder")));
  std::ofstream(root() / "kept.rtf", std::ios::binary) << R"({\rtf1 The ship came in.\par})";
  fs::create_directories(folder / "Files" / "Data" / "a");
  // The link's target lies outside the project folder and is read all the same.
  fs::create_symlink(root() / "kept.rtf", folder / "Files" / "Data" / "a" / "content.rtf");
  fs::create_directories(folder / "Files" / "Data" / "b");
  fs::create_symlink(root() / "nowhere.rtf", folder / "Files" / "Data" / "b" / "content.rtf");
  auto read = read_scrivener_manuscript(folder, staging(), {});
  ASSERT_TRUE(read) << read.error();
  // The dangling link under "b" counts as having no content, not as a file that failed to read.
  EXPECT_TRUE(read->unreadable.empty());
  const auto& arrival = std::get<model::Chapter>(read->book.sections.at(0));
  ASSERT_EQ(arrival.nodes.size(), 1u);
  EXPECT_EQ(std::get<model::Paragraph>(arrival.nodes[0]).runs.at(0).text, "The ship came in.");
  EXPECT_TRUE(std::get<model::Chapter>(read->book.sections.at(1)).nodes.empty());  // a dangling link: absent
}

TEST_F(ScrivenerImport, ASynopsisReachedThroughALinkIsRead) {
  const fs::path folder = project(
      binder(folder_item("dr", "Draft", text_item("a", "Arrival"), "DraftFolder") + text_item("m", "Mara")));
  // Writing the content first also creates the document's folder, which the link below needs. No
  // synopsis is passed, so its name is free for the link.
  document(folder, "a", R"({\rtf1 The ship came in.\par})");
  document(folder, "m", R"({\rtf1 The captain.\par})");
  std::ofstream(root() / "kept.txt", std::ios::binary) << "Arrival at dawn.";
  fs::create_symlink(root() / "kept.txt", folder / "Files" / "Data" / "a" / "synopsis.txt");
  fs::create_symlink(root() / "kept.txt", folder / "Files" / "Data" / "m" / "synopsis.txt");
  auto read = read_scrivener_manuscript(folder, staging(), {});
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(std::get<model::Chapter>(read->book.sections.at(0)).synopsis, "Arrival at dawn.");
  // The same project goes through the other reader, where only Mara counts because Arrival lies in
  // the draft.
  auto world = read_scrivener_world_sources(folder);
  ASSERT_TRUE(world) << world.error();
  ASSERT_EQ(world->documents.size(), 1u);
  EXPECT_EQ(world->documents[0].synopsis, "Arrival at dawn.");
}

}  // namespace
}  // namespace sorvel::importers
