// The share dialog at 1280 × 800 by real clicks and keys while guests come and go: guests joined
// here over the loopback network as a guest's window joins. The invitation code the author types
// is the one guests are given, whole; a guest's row stays where it was while others join and
// leave; a guest who left keeps a greyed row until the dialog is opened again; and sending a guest
// away is asked first, its question standing where it was asked, so a click meant for something
// else sends no one away.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "src/collab/net/guest_client.hpp"
#include "src/collab/net/net_runtime.hpp"
// After the program's headers: Xlib defines macros (Bool, None...) that they would meet.
#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sorvel::testing::room;
namespace collab = sorvel::collab;

namespace {

class ShareGuests : public WritingRoom {
 protected:
  // A guest of that name joined at the host's port with its code.
  std::shared_ptr<collab::GuestClient> join(const std::string& port, const std::string& code,
                                            const std::string& name) {
    auto endpoint =
        collab::local_endpoint("127.0.0.1", static_cast<std::uint16_t>(std::stoi(port)), code, name);
    EXPECT_TRUE(std::holds_alternative<collab::SessionEndpoint>(endpoint));
    if (!std::holds_alternative<collab::SessionEndpoint>(endpoint)) return nullptr;
    auto joined = collab::join_session(runtime_, std::get<collab::SessionEndpoint>(endpoint), {},
                                       [](std::string_view, collab::EventPayload) {});
    EXPECT_TRUE(std::holds_alternative<std::shared_ptr<collab::GuestClient>>(joined)) << name;
    if (!std::holds_alternative<std::shared_ptr<collab::GuestClient>>(joined)) return nullptr;
    auto guest = std::get<std::shared_ptr<collab::GuestClient>>(joined);
    guests_.push_back(guest);
    return guest;
  }
  void TearDown() override {
    for (auto& guest : guests_) {
      guest->shutdown_guest_client();
      guest->join();
    }
    WritingRoom::TearDown();
  }
  // The box of the first element the selector finds ("" when none).
  std::string rect(const std::string& selector) {
    return ask_page("(() => { const e = document.querySelector(\"" + selector +
                    "\"); if (!e) return ''; const r = e.getBoundingClientRect(); "
                    "return [r.left, r.top, r.right, r.bottom].map(Math.round).join(','); })()");
  }
  Box box_of(const std::string& selector) {
    Box b;
    std::sscanf(rect(selector).c_str(), "%d,%d,%d,%d", &b.left, &b.top, &b.right, &b.bottom);
    return b;
  }
  void click_at(int x, int y) {
    run(environment() + "xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) +
        " click 1");
  }
  std::string text_of(const std::string& selector) {
    return ask_page("document.querySelector(\"" + selector + "\")?.textContent ?? ''");
  }

  collab::NetRuntime runtime_{2};
  std::vector<std::shared_ptr<collab::GuestClient>> guests_;
};

}  // namespace

// On the novel imported from an empty home.
TEST_F(ShareGuests, RowsStayInPlaceAndSendingAGuestAwayIsAskedFirst) {
  ASSERT_FALSE(import_novel(dir_ / "books").empty());
  ASSERT_TRUE(focus_text());

  // The author opens the dialog, clicks into the code's field and types at once.
  keys("ctrl+alt+v");
  ASSERT_TRUE(wait_page("panel", "Share this book"));
  const Box code = box_of("#share-code");
  ASSERT_GT(code.right, code.left);
  click_at(code.x(0.5), code.y(0.5));
  type("bennet2027");
  ASSERT_TRUE(focus_on("share-name", "shift+Tab"));
  type("Elizabeth");
  const Box start = box_of("#share-start");
  click_at(start.x(0.5), start.y(0.5));
  ASSERT_TRUE(wait_page("collab", "hosting")) << slurp(dir_ / "window.log");
  EXPECT_EQ(page_value("collabCode"), "BENNET2027");
  EXPECT_EQ(text_of("#share-invite-code"), "BENNET2027");
  const std::string port = page_value("collabPort");
  ASSERT_FALSE(port.empty());

  const Box close = box_of("dialog.panel > button");
  auto jane = join(port, "BENNET2027", "Jane");
  auto lydia = join(port, "BENNET2027", "Lydia");
  auto kitty = join(port, "BENNET2027", "Kitty");
  ASSERT_TRUE(jane && lydia && kitty);
  ASSERT_TRUE(wait_page("collabGuests", "3"));
  const Box kitty_kick = box_of("li[data-guest]:nth-child(3) .share-kick");
  ASSERT_GT(kitty_kick.right, kitty_kick.left);
  EXPECT_EQ(text_of("li[data-guest]:nth-child(3) .share-guest-name"), "Kitty");

  // Lydia leaves: her row stays, greyed, and Kitty's is where it was; nor has Close moved.
  lydia->shutdown_guest_client();
  ASSERT_TRUE(wait_page("collabGuests", "2"));
  EXPECT_EQ(text_of("li[data-guest]:nth-child(2)"), "Lydia (left) ");
  EXPECT_EQ(
      ask_page("String(document.querySelector('li[data-guest]:nth-child(2)').classList.contains('gone'))"),
      "true");
  EXPECT_EQ(rect("li[data-guest]:nth-child(3) .share-kick"),
            std::to_string(kitty_kick.left) + "," + std::to_string(kitty_kick.top) + "," +
                std::to_string(kitty_kick.right) + "," + std::to_string(kitty_kick.bottom));
  const Box close_now = box_of("dialog.panel > button");
  EXPECT_EQ(close_now.top, close.top) << "Close moved as guests came and went";
  shot("share-guests-left.png");

  // Two clicks on Kitty's "Send away…": the first asks, the second lands on "Keep"; she stays.
  click_at(kitty_kick.x(0.5), kitty_kick.y(0.5));
  click_at(kitty_kick.x(0.5), kitty_kick.y(0.5));
  EXPECT_EQ(text_of("li[data-guest]:nth-child(3)"), "Kitty Send away…");
  EXPECT_EQ(page_value("collabGuests"), "2");

  // Asked again and answered: she is sent away, her row greyed in its place.
  click_at(kitty_kick.x(0.5), kitty_kick.y(0.5));
  const Box send = box_of("li[data-guest]:nth-child(3) .share-kick-confirm");
  ASSERT_GT(send.right, send.left);
  shot("share-guests-send-away.png");
  click_at(send.x(0.5), send.y(0.5));
  ASSERT_TRUE(wait_page("collabGuests", "1"));
  EXPECT_EQ(text_of("li[data-guest]:nth-child(3)"), "Kitty (sent away) ");

  // Opened again, the dialog shows only the guest who is still here.
  click_at(close_now.x(0.5), close_now.y(0.5));
  ASSERT_TRUE(wait_page_change("panel", "Share this book").empty());
  keys("ctrl+alt+v");
  ASSERT_TRUE(wait_page("panel", "Share this book"));
  EXPECT_EQ(
      ask_page("[...document.querySelectorAll('li[data-guest]')].map((li) => li.textContent).join('|')"),
      "Jane Send away…");
  EXPECT_EQ(page_value("extent"), "1280x800 in 1280x800");
}

// The invitation code typed at once after the click into its field, in one stream of events with
// nothing waited for between them, on the join screen from an empty home and in the share dialog
// of the imported novel: the first letter is not lost ("bennet2027" once read "ENNET2027"). Both
// are reached by the mouse, as an author who came by the menus: no key comes between the last
// click and this one. The page is busy with the pointer's move onto the field (as it is while it
// reads the rest of a book): WebKit keeps the click behind that move while it gives the page the
// first key at once, which then reaches the control that had the keyboard before the click.
TEST_F(ShareGuests, AnInvitationCodeTypedAtOnceAfterItsClickKeepsItsFirstLetter) {
  const auto click = [&](const Box& at) {
    ASSERT_GT(at.right, at.left);
    click_at(at.x(0.5), at.y(0.5));
  };
  const auto click_and_type = [&](const std::string& field, const std::string& text) {
    const Box at = box_of(field);
    ASSERT_GT(at.right, at.left) << field;
    ask_page(
        "(document.addEventListener('pointermove', function busy() { document.removeEventListener("
        "'pointermove', busy, true); const t = performance.now(); while (performance.now() - t < 400); }, "
        "true), '')");
    run(environment() + "xdotool mousemove --sync " + std::to_string(at.x(0.5)) + " " +
        std::to_string(at.y(0.5)) + " click 1 type --delay 40 " + quoted(text));
  };
  // The field's text once the page has taken every key (a busy page takes them late).
  const auto typed_into = [&](const std::string& id, std::size_t letters) {
    std::string value;
    for (int i = 0; i < 100 && value.size() < letters; ++i) {
      value = ask_page("document.getElementById('" + id + "').value");
      if (value.size() < letters) std::this_thread::sleep_for(100ms);
    }
    std::this_thread::sleep_for(500ms);
    return ask_page("document.getElementById('" + id + "').value");
  };
  const fs::path books = dir_ / "books";
  fs::create_directories(books);
  start_on_shelf();
  ASSERT_NO_FATAL_FAILURE(click(box_of("#join-shared")));
  for (int i = 0; i < 100 && box_of("#join-code").right == 0; ++i) std::this_thread::sleep_for(100ms);
  click_and_type("#join-code", "bennet2027");
  EXPECT_EQ(typed_into("join-code", 10), "bennet2027");
  shot("join-code-typed-at-once.png");
  ASSERT_TRUE(focus_on("join-back"));
  keys("Return");

  ASSERT_TRUE(focus_on("new-parent"));
  type(books.string());
  ASSERT_TRUE(focus_on("import-manuscript"));
  keys("Return");
  choose_in_dialog("Choose a manuscript",
                   fs::path(SORVEL_SOURCE_DIR) / "tests/fixtures/novel/the-lighthouse-keepers-daughter.md");
  ASSERT_TRUE(wait_page("importReviewed", "1", 180s)) << slurp(dir_ / "window.log");
  ASSERT_TRUE(focus_on("import-make"));
  keys("Return");
  ASSERT_TRUE(wait_page("room", "open", 180s));
  ASSERT_NO_FATAL_FAILURE(click(box_of("[data-menu=Book]")));
  // The menu's entry once the menu is shown (a busy page takes the click late).
  Box share;
  for (int i = 0; i < 100 && share.right == 0; ++i) {
    std::sscanf(ask_page("(() => { const e = [...document.querySelectorAll('.menu:not([hidden]) button')]"
                         ".find((b) => b.textContent.startsWith('Share this book')); const r = "
                         "e?.getBoundingClientRect(); return r ? [r.left, r.top, r.right, r.bottom]"
                         ".map(Math.round).join(',') : ''; })()")
                    .c_str(),
                "%d,%d,%d,%d", &share.left, &share.top, &share.right, &share.bottom);
    if (share.right == 0) std::this_thread::sleep_for(100ms);
  }
  ASSERT_NO_FATAL_FAILURE(click(share));
  ASSERT_TRUE(wait_page("panel", "Share this book"));
  click_and_type("#share-code", "bennet2027");
  EXPECT_EQ(typed_into("share-code", 10), "bennet2027") << page_value("focus");
  shot("share-code-typed-at-once.png");
}
