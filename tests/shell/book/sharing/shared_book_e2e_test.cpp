// Two windows on one machine share a book, each on a display and in a home of its own, driven by
// real keys at 1280x800: one author opens a new book and shares its chapter on this network, the
// other joins from the shelf with the address and code, and what either types appears in the other,
// also after a replace-all over the book made the shared chapter anew.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/shell/two_windows.hpp"

namespace fs = std::filesystem;
using namespace sorvel::testing::room;

class SharedBook : public TwoWindows {
 protected:
  // The open book shared by Hana with the code "salt2roads" from the share panel, and joined by
  // Ines from her shelf with the address and code.
  void share_with_one_guest() {
    keys("ctrl+alt+v");
    ASSERT_TRUE(wait_page("panel", "Share this book"));
    ASSERT_TRUE(focus_on("share-name"));
    keys("ctrl+a");
    type("Hana");
    ASSERT_TRUE(focus_on("share-code"));
    type("salt2roads");
    ASSERT_TRUE(focus_on("share-start"));
    keys("Return");
    ASSERT_TRUE(wait_page("collab", "hosting")) << slurp(dir_ / "window.log");
    const std::string port = page_value("collabPort");
    ASSERT_FALSE(port.empty());
    keys("Escape");
    wait_page_change("panel", "Share this book");

    as_guest([&] {
      start_on_shelf();
      ASSERT_TRUE(focus_on("join-shared"));
      keys("Return");
      ASSERT_TRUE(wait_page("joined", "form"));
      ASSERT_TRUE(focus_on("join-address"));
      type("127.0.0.1:" + port);
      ASSERT_TRUE(focus_on("join-code"));
      type("SALT2ROADS");
      ASSERT_TRUE(focus_on("join-name"));
      type("Ines");
      ASSERT_TRUE(focus_on("join-start"));
      keys("Return");
      ASSERT_TRUE(wait_page("joined", "editing")) << slurp(dir_ / "window.log");
    });
    ASSERT_TRUE(wait_page("collabGuests", "1"));
  }

  // The guest drags what CARD finds in its copy of the chapter onto the end of what ONTO finds,
  // with the mouse: pressed and moved a little until the guest's page has begun the drag, taken
  // onto the target and moved there until the page has the drag over it, then released. A page or
  // window slow under load begins a drag or follows the pointer late; a pointer taken on or
  // released before then would carry no drag at all.
  void guest_drags(const std::string& card, const std::string& onto) {
    as_guest([&] {
      const Box from = still_box(card);
      const Box to = still_box(onto);
      ASSERT_GT(from.right, from.left);
      ASSERT_GT(to.right, to.left);
      const std::string window =
          run(environment() + "xdotool search --onlyvisible --name 'Sorvel' | head -1");
      ASSERT_FALSE(window.empty());
      const std::string w = " --window " + window.substr(0, window.find('\n'));
      const auto at = [](int x, int y) { return " " + std::to_string(x) + " " + std::to_string(y); };
      // The page notes a drag begun and one over the target; a drag's first event over an element
      // is its dragenter, the later ones its dragovers.
      ASSERT_EQ(
          ask_page("(() => { window.dragBegun = 'no'; window.dragOver = 'no'; window.dragOnto = () => (" +
                   onto +
                   "); if (!window.dragHeard) { window.dragHeard = true;"
                   " document.addEventListener('dragstart', () => { window.dragBegun = 'yes'; }, true);"
                   " for (const kind of ['dragenter', 'dragover']) document.addEventListener(kind,"
                   " (e) => { if (window.dragOnto()?.contains(e.target)) window.dragOver = 'yes'; },"
                   " true); } return 'heard'; })()"),
          "heard");
      // Up to 200 looks at what the page says, the pointer moved a pixel to and fro between them,
      // as a hand trembles until the drag takes.
      const auto until_page_says = [&](const std::string& flag, const char* there, const char* back) {
        for (int look = 0; look < 200; ++look) {
          if (ask_page("window." + flag) == "yes") return true;
          run(environment() + "xdotool mousemove_relative -- " + (look % 2 ? back : there));
          std::this_thread::sleep_for(100ms);
        }
        return false;
      };
      run(environment() + "xdotool mousemove --sync" + w + at(from.x(0.5), from.y(0.5)) +
          " sleep 0.3 mousedown 1 sleep 0.3 mousemove_relative 0 6");
      ASSERT_TRUE(until_page_says("dragBegun", "0 1", "0 -1")) << "the guest's page never began the drag";
      run(environment() + "xdotool sleep 0.2 mousemove" + w + at(to.x(0.9), to.y(0.8) - 8) +
          " sleep 0.3 mousemove" + w + at(to.x(0.9), to.y(0.8)));
      ASSERT_TRUE(until_page_says("dragOver", "1 0", "-1 0"))
          << "the guest's page never had the drag over " << onto;
      run(environment() + "xdotool mouseup 1");
    });
  }
};

TEST_F(SharedBook, TwoWindowsEditOneChapterTogether) {
  fs::create_directories(dir_ / "books");
  const fs::path book = project(invoke(
      "create_project", "{\"name\":\"Salt Roads\",\"parentDir\":\"" + (dir_ / "books").string() + "\"}"));
  open(book, "Salt Roads");
  keys("ctrl+shift+n F6");
  type("Salt on the wind.");

  keys("ctrl+alt+v");
  shot("shared-book-panel.png");
  ASSERT_TRUE(wait_page("panel", "Share this book"));
  ASSERT_TRUE(focus_on("share-name"));
  keys("ctrl+a");
  type("Hana");
  ASSERT_TRUE(focus_on("share-code"));
  type("salt2roads");
  ASSERT_TRUE(focus_on("share-start"));
  keys("Return");
  ASSERT_TRUE(wait_page("collab", "hosting")) << slurp(dir_ / "window.log");
  EXPECT_EQ(page_value("collabCode"), "SALT2ROADS");
  const std::string port = page_value("collabPort");
  ASSERT_FALSE(port.empty());
  shot("shared-book-hosting.png");
  keys("Escape");
  wait_page_change("panel", "Share this book");

  as_guest([&] {
    start_on_shelf();
    EXPECT_EQ(page_value("extent"), "1280x800 in 1280x800");
    ASSERT_TRUE(focus_on("join-shared"));
    keys("Return");
    ASSERT_TRUE(wait_page("joined", "form"));
    ASSERT_TRUE(focus_on("join-address"));
    type("127.0.0.1:" + port);
    ASSERT_TRUE(focus_on("join-code"));
    type("SALT2ROADS");
    ASSERT_TRUE(focus_on("join-name"));
    type("Ines");
    ASSERT_TRUE(focus_on("join-start"));
    keys("Return");
    ASSERT_TRUE(wait_page("joined", "editing")) << slurp(dir_ / "window.log");
    EXPECT_EQ(page_value("sharedText"), "Salt on the wind.");
    EXPECT_EQ(page_value("extent"), "1280x800 in 1280x800");
    // The shared chapter has the keyboard, with the cursor at its start.
    type("Ines was here. ");
  });
  ASSERT_TRUE(wait_page("collabGuests", "1"));
  ASSERT_TRUE(wait_page_holds("collabText", "Ines was here. Salt on the wind."));

  ASSERT_TRUE(focus_text());
  keys("End");
  type(" Hana answers.");
  ASSERT_TRUE(wait_page_holds("collabText", "Salt on the wind. Hana answers."));
  as_guest([&] {
    ASSERT_TRUE(wait_page_holds("sharedText", "Ines was here. Salt on the wind. Hana answers."));
    shot("shared-book-guest.png");
  });
  // A replace-all over the book from another chapter makes the shared chapter anew: the guest
  // starts again from it, and goes on editing with the host.
  keys("ctrl+shift+n F6");
  type("Fresh water.");
  keys("ctrl+shift+f");
  type("wind");
  ASSERT_TRUE(wait_page("findCount", "1 match"));
  keys("Tab Tab Tab Tab");
  type("breeze");
  keys("Tab Tab Return");
  ASSERT_TRUE(wait_page("findCount", "Replaced 1"));
  keys("Escape");
  as_guest([&] {
    ASSERT_TRUE(wait_page_holds("sharedText", "Ines was here. Salt on the breeze. Hana answers."));
    type("Ines again. ");
  });
  ASSERT_TRUE(wait_page_holds("collabText", "Ines again. Ines was here. Salt on the breeze. Hana answers."));

  // The guests' words are the book's: the host saves them.
  save_and_wait(book / "book.json");
  EXPECT_NE(slurp(book / "book.json").find("Ines again. Ines was here. Salt on the breeze."),
            std::string::npos);
  EXPECT_NE(slurp(book / "book.json").find("Fresh water."), std::string::npos);

  // The host closes the window: the guest hears that the session ended, and keeps the text shown.
  ASSERT_TRUE(close_window("Salt Roads — Sorvel"));
  as_guest([&] {
    ASSERT_TRUE(wait_page("joined", "closed"));
    EXPECT_EQ(page_value("sharedText"), "Ines again. Ines was here. Salt on the breeze. Hana answers.");
    shot("shared-book-ended.png");
  });
}

// The host types in an epigraph whose words call a numbered note while the guest takes away the
// note before it: the epigraph's call is numbered anew under the host's keyboard, and every letter
// the host types goes on into the same field.
TEST_F(SharedBook, TheHostTypesOnInACardWhoseCallTheGuestRenumbers) {
  fs::create_directories(dir_ / "books");
  const fs::path book = project(invoke(
      "create_project", "{\"name\":\"Salt Roads\",\"parentDir\":\"" + (dir_ / "books").string() + "\"}"));
  const fs::path book_json = book / "book.json";
  std::string stored = slurp(book_json);
  const std::string none = "\"sections\": []";
  ASSERT_NE(stored.find(none), std::string::npos);
  stored.replace(stored.find(none), none.size(),
                 R"("sections": [{"kind": "chapter", "id": "c1", "title": "The Tolls", "nodes": [
    {"kind": "paragraph", "id": "p1", "runs": [{"text": "Toll"}, {"text": "1", "footnoteRef": "n1"}]},
    {"kind": "Footnote", "id": "n1", "marker": "1", "content": [{"text": "Dues."}]},
    {"kind": "Epigraph", "id": "e1", "runs": [{"text": "Grain"}, {"text": "2", "footnoteRef": "n2"}, {"text": " and salt"}]},
    {"kind": "Footnote", "id": "n2", "marker": "2", "content": [{"text": "Tolls."}]}]}])");
  std::ofstream(book_json, std::ios::trunc) << stored;
  open(book, "Salt Roads");
  ASSERT_TRUE(focus_text());

  ASSERT_NO_FATAL_FAILURE(share_with_one_guest());

  const std::string words = "document.querySelector('.card[data-kind=Epigraph] textarea')";
  const auto shown = [&] { return ask_page("(" + words + ")?.value ?? ''"); };
  const auto typing_there = [&] {
    return ask_page("document.activeElement === " + words + " ? 'yes' : 'no'");
  };
  ASSERT_TRUE(click_still(words));
  keys("ctrl+End");
  type(" oil");
  for (int i = 0; i < 100 && shown() != "Grain2 and salt oil"; ++i) std::this_thread::sleep_for(50ms);
  ASSERT_EQ(shown(), "Grain2 and salt oil");

  // The guest takes away the first note's card, and its call with it: the epigraph's note is 1 now.
  as_guest([&] {
    keys("ctrl+Home End Right");
    keys("Delete");
  });
  for (int i = 0; i < 200 && shown().rfind("Grain1", 0) != 0; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(shown(), "Grain1 and salt oil");
  EXPECT_EQ(typing_there(), "yes");
  type(" and wine");
  for (int i = 0; i < 100 && shown() != "Grain1 and salt oil and wine"; ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_EQ(shown(), "Grain1 and salt oil and wine");
  EXPECT_EQ(typing_there(), "yes");
  // Words typed right after the call are the epigraph's words, as in a paragraph, not the call's.
  keys("ctrl+Home Right Right Right Right Right Right");
  type(", indeed");
  for (int i = 0; i < 100 && shown() != "Grain1, indeed and salt oil and wine"; ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_EQ(shown(), "Grain1, indeed and salt oil and wine");
  shot("shared-book-card-typed-on.png");
  save_and_wait(book_json);
  const std::string saved = slurp(book_json);
  EXPECT_NE(saved.find("indeed and salt oil and wine\""), std::string::npos) << saved;
  EXPECT_EQ(saved.find("\"1,"), std::string::npos) << saved;
}

// The host types in an epigraph's card while the guest drags that card to the chapter's end: the
// card the host sees moves under the keyboard, which stays in its field with the caret where it
// was, and every letter typed on goes into it.
TEST_F(SharedBook, TheHostTypesOnInACardTheGuestMovesToTheEnd) {
  fs::create_directories(dir_ / "books");
  const fs::path book = project(invoke(
      "create_project", "{\"name\":\"Salt Roads\",\"parentDir\":\"" + (dir_ / "books").string() + "\"}"));
  const fs::path book_json = book / "book.json";
  std::string stored = slurp(book_json);
  const std::string none = "\"sections\": []";
  ASSERT_NE(stored.find(none), std::string::npos);
  stored.replace(stored.find(none), none.size(),
                 R"("sections": [{"kind": "chapter", "id": "c1", "title": "The Tolls", "nodes": [
    {"kind": "paragraph", "id": "p1", "runs": [{"text": "Toll on the bridge."}]},
    {"kind": "Epigraph", "id": "e1", "runs": [{"text": "Grain"}]},
    {"kind": "paragraph", "id": "p2", "runs": [{"text": "The road ends at the quay, where the boats wait."}]}]}])");
  std::ofstream(book_json, std::ios::trunc) << stored;
  open(book, "Salt Roads");
  ASSERT_TRUE(focus_text());

  ASSERT_NO_FATAL_FAILURE(share_with_one_guest());

  const std::string words = "document.querySelector('.card[data-kind=Epigraph] textarea')";
  const auto shown = [&] { return ask_page("(" + words + ")?.value ?? ''"); };
  const auto typing_there = [&] {
    return ask_page("document.activeElement === " + words + " ? 'yes' : 'no'");
  };
  // The chapter's blocks in order, a card by its kind.
  const auto order = [&] {
    return ask_page(
        "[...document.querySelector('.chapter-text').children].map((e) => e.dataset.kind"
        " ?? e.textContent.slice(0, 4)).join('|')");
  };
  ASSERT_TRUE(click_still(words));
  keys("ctrl+End");
  type(" and");
  for (int i = 0; i < 100 && shown() != "Grain and"; ++i) std::this_thread::sleep_for(50ms);
  ASSERT_EQ(shown(), "Grain and");
  keys("Left Left Left Left");  // the caret before " and", where the host goes on typing

  // The guest drags its copy of the card onto the end of the chapter's last paragraph.
  ASSERT_NO_FATAL_FAILURE(
      guest_drags("document.querySelector('.shared-chapter .card')",
                  "document.querySelector('.shared-chapter .chapter-text > p:last-child')"));
  for (int i = 0; i < 200 && order() != "Toll|The |Epigraph"; ++i) std::this_thread::sleep_for(50ms);
  ASSERT_EQ(order(), "Toll|The |Epigraph") << "the guest's drag did not move the card";
  EXPECT_EQ(typing_there(), "yes");
  type(" salt");
  for (int i = 0; i < 100 && shown() != "Grain salt and"; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(shown(), "Grain salt and");
  EXPECT_EQ(typing_there(), "yes");
  shot("shared-book-card-moved-typed-on.png");
  save_and_wait(book_json);
  const std::string saved = slurp(book_json);
  EXPECT_NE(saved.find("\"Grain salt and\""), std::string::npos) << saved;
  EXPECT_LT(saved.find("The road ends"), saved.find("Grain salt and")) << saved;
}

// A chapter holding two epigraphs of one identifier (one pasted twice) and a sign: the host types
// in the second epigraph while the guest drags the first to the chapter's end, then picks the
// sign's "Compact" choice with the keyboard while the guest drags the sign: the letters stay in the
// epigraph typed in, the choice keeps the keyboard, and the book saves both.
TEST_F(SharedBook, TheHostKeepsTheKeyboardInALikeCardAndInAChoiceTheGuestMoves) {
  fs::create_directories(dir_ / "books");
  const fs::path book = project(invoke(
      "create_project", "{\"name\":\"Salt Roads\",\"parentDir\":\"" + (dir_ / "books").string() + "\"}"));
  const fs::path book_json = book / "book.json";
  std::string stored = slurp(book_json);
  const std::string none = "\"sections\": []";
  ASSERT_NE(stored.find(none), std::string::npos);
  stored.replace(stored.find(none), none.size(),
                 R"("sections": [{"kind": "chapter", "id": "c1", "title": "The Tolls", "nodes": [
    {"kind": "paragraph", "id": "p1", "runs": [{"text": "Toll on the bridge."}]},
    {"kind": "Epigraph", "id": "e1", "runs": [{"text": "Grain"}]},
    {"kind": "Epigraph", "id": "e1", "runs": [{"text": "Grain"}]},
    {"kind": "Sign", "id": "s1", "text": "Tolls ahead", "signStyle": "plain", "compact": false},
    {"kind": "paragraph", "id": "p2", "runs": [{"text": "The road ends at the quay, where the boats wait."}]}]}])");
  std::ofstream(book_json, std::ios::trunc) << stored;
  open(book, "Salt Roads");
  ASSERT_TRUE(focus_text());

  ASSERT_NO_FATAL_FAILURE(share_with_one_guest());

  // The host's field is marked where it takes the keyboard, so that it is known wherever it goes.
  const std::string held = "document.querySelector('[data-held]')";
  const auto shown = [&] { return ask_page("(" + held + ")?.value ?? ''"); };
  const auto holding = [&] { return ask_page("document.activeElement === " + held + " ? 'yes' : 'no'"); };
  const auto order = [&] {
    return ask_page(
        "[...document.querySelector('.chapter-text').children].map((e) => e.dataset.kind"
        " ?? e.textContent.slice(0, 4)).join('|')");
  };
  ASSERT_TRUE(click_still("document.querySelectorAll('.card[data-kind=Epigraph] textarea')[1]"));
  ASSERT_EQ(
      ask_page("document.activeElement === document.querySelectorAll('.card[data-kind=Epigraph] textarea')[1]"
               " ? (document.activeElement.dataset.held = 'words') : 'no'"),
      "words");
  keys("ctrl+End");
  type(" and");
  for (int i = 0; i < 100 && shown() != "Grain and"; ++i) std::this_thread::sleep_for(50ms);
  ASSERT_EQ(shown(), "Grain and");

  ASSERT_NO_FATAL_FAILURE(
      guest_drags("document.querySelector('.shared-chapter .card')",
                  "document.querySelector('.shared-chapter .chapter-text > p:last-child')"));
  for (int i = 0; i < 200 && order() != "Toll|Epigraph|Sign|The |Epigraph"; ++i)
    std::this_thread::sleep_for(50ms);
  ASSERT_EQ(order(), "Toll|Epigraph|Sign|The |Epigraph") << "the guest's drag did not move the card";
  EXPECT_EQ(holding(), "yes");
  type(" salt");
  for (int i = 0; i < 100 && shown() != "Grain and salt"; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(shown(), "Grain and salt");
  EXPECT_EQ(ask_page("document.querySelectorAll('.card[data-kind=Epigraph] textarea')[1].value"), "Grain");

  // The sign's words, then Tab to its choices: "Compact" has the keyboard.
  ask_page("delete " + held + ".dataset.held");
  ASSERT_TRUE(click_still("document.querySelector('.card[data-kind=Sign] textarea')"));
  const std::string compact = "document.querySelector('.card[data-kind=Sign] [data-key=compact] select')";
  for (int i = 0; i < 4 && ask_page("document.activeElement === " + compact + " ? 'yes' : 'no'") != "yes";
       ++i) {
    keys("Tab");
    ASSERT_TRUE(keys_taken());
  }
  ASSERT_EQ(ask_page("document.activeElement === " + compact +
                     " ? (document.activeElement.dataset.held = 'choice') : 'no'"),
            "choice");
  ASSERT_NO_FATAL_FAILURE(
      guest_drags("document.querySelectorAll('.shared-chapter .card')[1]",
                  "document.querySelector('.shared-chapter .chapter-text > p:last-of-type')"));
  for (int i = 0; i < 200 && order() != "Toll|Epigraph|The |Sign|Epigraph"; ++i)
    std::this_thread::sleep_for(50ms);
  ASSERT_EQ(order(), "Toll|Epigraph|The |Sign|Epigraph") << "the guest's drag did not move the sign";
  EXPECT_EQ(holding(), "yes");
  keys("y");
  for (int i = 0; i < 100 && shown() != "yes"; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(shown(), "yes");
  shot("shared-book-like-cards-moved.png");
  save_and_wait(book_json);
  const std::string saved = slurp(book_json);
  EXPECT_NE(saved.find("\"Grain and salt\""), std::string::npos) << saved;
  EXPECT_LT(saved.find("\"Grain and salt\""), saved.find("The road ends")) << saved;
  EXPECT_LT(saved.find("The road ends"), saved.find("\"compact\": true")) << saved;
  EXPECT_LT(saved.find("\"compact\": true"), saved.find("\"Grain\"")) << saved;
}
