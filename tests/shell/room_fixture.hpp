// The window under a virtual display for the window tests: a folder and home of the test's own,
// a display of its own, the program started on a book, real key events (xdotool), waits on what
// the page says it has finished (its body's data attributes, written under SORVEL_E2E_STATE),
// screenshots, and a clean stop.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// After the model headers of the includer: Xlib defines macros (Bool, None...) that they would meet.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace sorvel::testing::room {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The shipped program, unless the test is built to run another build of it (SORVEL_ROOM_PROGRAM).
#ifdef SORVEL_ROOM_PROGRAM
inline const std::string kProgram = SORVEL_ROOM_PROGRAM;
#else
inline const std::string kProgram = std::string(SORVEL_BINARY_DIR) + "/src/sorvel";
#endif
inline const fs::path kShots = fs::path(SORVEL_BINARY_DIR) / "tests/shell/writing-room";

inline std::string run(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  const int s = pclose(pipe);
  if (status) *status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
  return out;
}

inline std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline ino_t inode(const fs::path& p) {
  struct stat st {};
  return stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A folder of the test's own with the home inside it, kept for inspection when the test failed.
class TestHome : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("sorvel-room-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "home");
  }
  void TearDown() override {
    if (!HasFailure())
      fs::remove_all(dir_);
    else
      std::fprintf(stderr, "kept %s for inspection\n", dir_.c_str());
  }
  // Every run gets its own home and XDG folders, and never joins a running instance.
  std::string home_environment() const {
    const std::string home = (dir_ / "home").string();
    return "env HOME=" + home + " XDG_CONFIG_HOME=" + home + "/config XDG_DATA_HOME=" + home +
           "/data XDG_CACHE_HOME=" + home + "/cache XDG_RUNTIME_DIR=" + home + " XDG_DOCUMENTS_DIR=" + home +
           "/Documents SORVEL_INSTANCE=1 ";
  }

  fs::path dir_;
};

class WritingRoom : public TestHome {
 protected:
  void SetUp() override {
    TestHome::SetUp();
    fs::create_directories(kShots);
    // The server picks a free display itself and names it when it is ready: no two tests
    // (nor another user's) can meet on one.
    const fs::path named = dir_ / "display";
    xvfb_ = std::stoi(run("Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp 5>" + named.string() +
                          " >/dev/null 2>&1 & echo $!"));
    for (int i = 0; i < 200 && display_.empty(); ++i) {
      std::string number = slurp(named);
      while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
      if (!number.empty())
        display_ = ":" + number;
      else
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
    // No key repeat: on a busy machine xdotool can be held up between a key's press and its
    // release for longer than the repeat delay, and the page would get the key twice.
    Display* x = XOpenDisplay(display_.c_str());
    ASSERT_NE(x, nullptr) << "cannot reach " << display_;
    XAutoRepeatOff(x);
    XSync(x, False);
    XCloseDisplay(x);
  }
  void TearDown() override {
    stop();
    if (xvfb_ > 0) kill(xvfb_, SIGTERM);
    TestHome::TearDown();
  }
  std::string environment() const {
    return home_environment() + "DISPLAY=" + display_ +
           " SORVEL_E2E_STATE=" + (dir_ / "page-state.json").string() + " ";
  }
  std::string invoke(const std::string& name, const std::string& args) {
    int status = 0;
    std::string out = run(environment() + kProgram + " invoke " + name + " " + quoted(args), &status);
    EXPECT_EQ(status, 0) << out;
    return out;
  }
  // Starts the window on a book and waits until the room shows it, ready for typing (the
  // window takes the page's title, "BOOK — Sorvel").
  void open(const fs::path& book, const std::string& title) {
    fs::remove(dir_ / "page-state.json");
    program_ =
        std::stoi(run(environment() + kProgram + " " + quoted("sorvel://book/open?path=" + book.string()) +
                      " >" + (dir_ / "window.log").string() + " 2>&1 & echo $!"));
    ASSERT_TRUE(wait_page("room", "open")) << slurp(dir_ / "window.log");
    ASSERT_TRUE(wait_title("^" + title + " — Sorvel$", 60s)) << slurp(dir_ / "window.log");
  }
  // Starts the window with no book, as an author does, and waits for the shelf to be drawn.
  void start_on_shelf() {
    fs::remove(dir_ / "page-state.json");
    program_ =
        std::stoi(run(environment() + kProgram + " >" + (dir_ / "window.log").string() + " 2>&1 & echo $!"));
    ASSERT_TRUE(wait_page("state", "ready")) << slurp(dir_ / "window.log");
  }
  // From an empty home, as an author starts: the shelf's import of FILE into the folder BOOKS,
  // up to its review.
  void import_to_review(const fs::path& books, const fs::path& file) {
    start_on_shelf();
    import_from_shelf(books, file);
  }
  // The same from the shelf already shown (another book on it, say): the page counts the reviews
  // it has shown, and this one is the next.
  void import_from_shelf(const fs::path& books, const fs::path& file) {
    const std::string shown = page_value("importReviewed");
    const std::string next = std::to_string(std::stoi("0" + shown) + 1);
    ASSERT_TRUE(focus_on("new-parent"));
    type(books.string());
    ASSERT_TRUE(focus_on("import-manuscript"));
    keys("Return");
    choose_in_dialog("Choose a manuscript", file);
    ASSERT_TRUE(wait_page("importReviewed", next, 180s)) << slurp(dir_ / "window.log");
  }
  // From an empty home: the CC0 novel of the fixtures made a book through the shelf's import and
  // its review, the room open on it; answers the book's folder in BOOKS.
  fs::path import_novel(const fs::path& books) {
    fs::create_directories(books);
    import_to_review(books,
                     fs::path(SORVEL_SOURCE_DIR) / "tests/fixtures/novel/the-lighthouse-keepers-daughter.md");
    if (::testing::Test::HasFatalFailure()) return {};
    EXPECT_TRUE(focus_on("import-make"));
    keys("Return");
    EXPECT_TRUE(wait_page("room", "open", 180s));
    EXPECT_TRUE(wait_title("^the-lighthouse-keepers-daughter — Sorvel$", 120s));
    return only_book(books);
  }
  // What the page says KEY is ("" when it says nothing of it).
  std::string page_value(const std::string& key) {
    const std::string state = slurp(dir_ / "page-state.json"), wanted = "\"" + key + "\":\"";
    const std::size_t at = state.find(wanted);
    if (at == std::string::npos) return "";
    const std::size_t from = at + wanted.size();
    return state.substr(from, state.find('"', from) - from);
  }
  // What the page answers to SCRIPT, an expression whose value is a string, evaluated in the page
  // as it is now (where controls are drawn, the text shown); "" when no answer came.
  std::string ask_page(const std::string& script, std::chrono::seconds limit = 30s) {
    const fs::path ask = dir_ / "page-state.json.ask", answer = dir_ / "page-state.json.answer";
    fs::remove(answer);
    std::ofstream(dir_ / "page-state.json.ask.part", std::ios::binary) << script;
    fs::rename(dir_ / "page-state.json.ask.part", ask);
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!fs::exists(answer) && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(50ms);
    if (!fs::exists(answer)) {
      ADD_FAILURE() << "the page never answered " << script;
      return "";
    }
    const std::string said = slurp(answer);
    fs::remove(answer);
    return said;
  }
  // The page's box of a drawing or control ("left,top,right,bottom"), and points inside it.
  struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
    int x(double f) const { return left + static_cast<int>((right - left) * f); }
    int y(double f) const { return top + static_cast<int>((bottom - top) * f); }
  };
  Box box(const std::string& key) {
    Box b;
    std::sscanf(page_value(key).c_str(), "%d,%d,%d,%d", &b.left, &b.top, &b.right, &b.bottom);
    return b;
  }
  // Where the page draws the element SCRIPT finds, once it is laid out: the same box on two readings
  // a quarter of a second apart, and the element itself (or what it holds) under the box's middle,
  // not something still laid over it. A card being laid out moves between a reading and a click.
  // An empty box when it never settles within `limit`.
  Box still_box(const std::string& script, std::chrono::seconds limit = 30s) {
    const std::string ask = "(() => { const e = (" + script +
                            "); if (!e) return ''; const r = e.getBoundingClientRect();"
                            " const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);"
                            " return (hit && e.contains(hit) ? '' : 'covered ') +"
                            " [r.left, r.top, r.right, r.bottom].map(Math.round).join(','); })()";
    std::string last;
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      const std::string now = ask_page(ask);
      if (!now.empty() && now == last && now.rfind("covered", 0) != 0) {
        Box b;
        std::sscanf(now.c_str(), "%d,%d,%d,%d", &b.left, &b.top, &b.right, &b.bottom);
        if (b.right > b.left && b.bottom > b.top) return b;
      }
      last = now;
      std::this_thread::sleep_for(250ms);
    }
    ADD_FAILURE() << "what " << script << " finds never stood still; it was " << last;
    return {};
  }
  // A click in the middle of what SCRIPT finds, once it stands still (still_box).
  bool click_still(const std::string& script) {
    const Box b = still_box(script);
    if (b.right <= b.left) return false;
    run(environment() + "xdotool mousemove --sync " + std::to_string(b.x(0.5)) + " " +
        std::to_string(b.y(0.5)) + " click 1");
    return true;
  }
  // Waits until the page says KEY is something other than `old`, and answers it.
  std::string wait_page_change(const std::string& key, const std::string& old,
                               std::chrono::seconds limit = 30s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      const std::string now = page_value(key);
      if (now != old) return now;
      std::this_thread::sleep_for(50ms);
    }
    return old;
  }
  // Waits until the focused control's description ("TAG#ID LABEL@BOX") holds `part`.
  bool wait_focus(const std::string& part, std::chrono::seconds limit = 30s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      if (page_value("focus").find(part) != std::string::npos) return true;
      std::this_thread::sleep_for(50ms);
    }
    ADD_FAILURE() << "the focus never reached " << part << "; it is on " << page_value("focus");
    return false;
  }
  // F6 until the chapter's text has the focus (the room goes round its areas with it).
  bool focus_text() {
    for (int i = 0; i < 5; ++i) {
      std::string focus = page_value("focus");
      for (int k = 0; k < 20 && focus.find("Chapter text") == std::string::npos; ++k) {
        std::this_thread::sleep_for(50ms);
        focus = page_value("focus");
      }
      if (focus.find("Chapter text") != std::string::npos) return true;
      keys("F6");
      if (!keys_taken()) return false;
    }
    ADD_FAILURE() << "F6 never reached the text; the focus is on " << page_value("focus");
    return false;
  }
  bool dialog_shown(const std::string& title) {
    return !run(environment() + "xdotool search --onlyvisible --name " + quoted("^" + title + "$")).empty();
  }
  // The file dialog titled `title` (opened by the keys sent before) given `file`: its path typed
  // into the dialog's location (Ctrl+L) as an author would, read back (Ctrl+A selects it), then
  // Return given to the dialog until it closes.
  void choose_in_dialog(const std::string& title, const fs::path& file) {
    ASSERT_TRUE(wait_title("^" + title + "$", 30s)) << slurp(dir_ / "window.log");
    focus_dialog(title);
    keys("ctrl+l");
    ASSERT_TRUE(type_path_read_back(file, "file-dialog-location.png"))
        << "the dialog's location does not hold the path; it holds " << selected_text();
    accept_dialog(title, "file-dialog-open.png");
  }
  // The dialog TITLE shown and given the keyboard.
  void focus_dialog(const std::string& title) {
    for (int i = 0; i < 300 && !dialog_shown(title); ++i) std::this_thread::sleep_for(100ms);
    run(environment() + "xdotool search --onlyvisible --name " + quoted("^" + title + "$") +
        " windowfocus --sync");
  }
  // `file` typed into the field that has the keyboard until it reads back whole (three tries);
  // `shot_if_not` taken when it never does.
  bool type_path_read_back(const fs::path& file, const std::string& shot_if_not) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      keys("ctrl+a");
      type(file.string());
      keys("ctrl+a");
      // The selection changes once the field has taken the keys, which under load comes later
      // than xdotool's return: it is waited for, not read once.
      const auto until = std::chrono::steady_clock::now() + 10s;
      do {
        if (selected_text() == file.string()) return true;
        std::this_thread::sleep_for(100ms);
      } while (std::chrono::steady_clock::now() < until);
    }
    shot(shot_if_not);
    return false;
  }
  // Waits until the page says KEY is VALUE: its body's data attributes, which the window writes
  // to a file for the tests (the shelf drawn, the room open, a panel shown, search results).
  bool wait_page(const std::string& key, const std::string& value, std::chrono::seconds limit = 60s) {
    const std::string wanted = "\"" + key + "\":\"" + value + "\"";
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      if (slurp(dir_ / "page-state.json").find(wanted) != std::string::npos) return true;
      std::this_thread::sleep_for(50ms);
    }
    ADD_FAILURE() << "the page never said " << wanted << "; it says " << slurp(dir_ / "page-state.json");
    return false;
  }
  // Sends the right Shift key alone, which changes nothing a test reads (as any key does, in the
  // chapter text it counts for the writing minute and the undo history's typing time and ends the
  // editor's moment of taking a cursor at the start for a focus reset; it puts the room's idle work,
  // the first word count, 300 ms later; it ends a run of early letters being kept, and marks the
  // block list's choice as one made by keys), and waits until the page has taken it (it counts
  // them: "keysTaken"). Keys are taken in the order sent, so every key sent before has then been
  // handled too, and what the page says afterwards is what they left.
  bool keys_taken(std::chrono::seconds limit = 60s) {
    const std::string before = page_value("keysTaken");
    keys("Shift_R");
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      const std::string now = page_value("keysTaken");
      if (!now.empty() && now != before) return true;
      std::this_thread::sleep_for(50ms);
    }
    ADD_FAILURE() << "the page never took the keys sent; it says " << slurp(dir_ / "page-state.json");
    return false;
  }
  // Presses KEY (Tab, shift+Tab...) until TARGET has the keyboard: the control of that id, or the
  // one the page names by those words. The focus is read only once the page has handled every key
  // sent before (keys_taken): a busy page takes a key late, and a focus read before that (or a
  // change of the focused control's box or words meanwhile) would have a second key pressed while
  // the first was still on its way, and the focus would pass its target.
  bool focus_on(const std::string& target, const std::string& key = "Tab", int presses = 80) {
    const auto reached = [&](const std::string& focus) {
      const std::size_t hash = focus.find('#'), space = focus.find(' '), at = focus.rfind('@');
      if (hash == std::string::npos || space == std::string::npos || at == std::string::npos) return false;
      return focus.substr(hash + 1, space - hash - 1) == target ||
             focus.substr(space + 1, at - space - 1) == target;
    };
    if (!keys_taken()) return false;
    std::string focus = page_value("focus");
    for (int i = 0; i <= presses; ++i) {
      if (reached(focus)) return true;
      keys(key);
      if (!keys_taken()) return false;
      focus = page_value("focus");
    }
    ADD_FAILURE() << "the keys never reached " << target << "; the page has " << focus;
    return false;
  }
  // The save chooser TITLE (opened by the keys sent before) given `file`: its path typed into the
  // chooser's name field, which has the keyboard, and read back before Return, as choose_in_dialog
  // does for the open chooser.
  void save_in_dialog(const std::string& title, const fs::path& file) {
    ASSERT_TRUE(wait_title("^" + title + "$", 60s)) << slurp(dir_ / "window.log");
    focus_dialog(title);
    ASSERT_TRUE(type_path_read_back(file, "save-dialog-name.png"))
        << "the chooser's name does not hold the path; it holds " << selected_text();
    accept_dialog(title, "save-dialog-open.png");
  }
  // Return given to the file dialog TITLE once its path has been read back, and the dialog waited
  // for until it has closed (`shot_if_open` taken when it does not).
  //
  // A dialog that takes Return closes half a second later (it checks the typed path, and its
  // accept button is drawn pressed for a quarter of a second before and after). A Return sent
  // again in that half second reaches the window behind once the dialog has gone, where "Choose a
  // file…" still has the keyboard: it opens a second, empty dialog that no Return closes. So
  // Return is sent once and the dialog's own window waited for until it has gone. It is sent
  // again only while that same window is still up long after: the dialog ignores Return while
  // its accept button is greyed (until it has checked the text that was typed).
  void accept_dialog(const std::string& title, const std::string& shot_if_open) {
    const std::string dialog = shown_window(title);
    ASSERT_FALSE(dialog.empty()) << "no dialog titled " << title;
    const auto still_up = [&] { return shown_window(title) == dialog; };
    for (int attempt = 0; attempt < 3 && still_up(); ++attempt) {
      keys("Return");
      for (int i = 0; i < 200 && still_up(); ++i) std::this_thread::sleep_for(100ms);
    }
    if (dialog_shown(title)) shot(shot_if_open);
    ASSERT_FALSE(still_up()) << "the dialog did not take the path";
    ASSERT_FALSE(dialog_shown(title)) << "a second dialog opened after the first closed";
  }
  // The X window of the shown dialog titled TITLE ("" when none is shown).
  std::string shown_window(const std::string& title) {
    std::string id = run(environment() + "xdotool search --onlyvisible --name " + quoted("^" + title + "$"));
    id = id.substr(0, id.find('\n'));
    return id;
  }
  // Waits until the page says anything of KEY (a count that is not known beforehand).
  bool wait_page_has(const std::string& key, std::chrono::seconds limit = 60s) {
    const std::string wanted = "\"" + key + "\":\"";
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      if (slurp(dir_ / "page-state.json").find(wanted) != std::string::npos) return true;
      std::this_thread::sleep_for(50ms);
    }
    ADD_FAILURE() << "the page never said " << key << "; it says " << slurp(dir_ / "page-state.json");
    return false;
  }
  bool wait_title(const std::string& pattern, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      if (!run(environment() + "xdotool search --name " + quoted(pattern)).empty()) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }
  // Key events reach the page in the order sent; where a key starts work that the next keys
  // depend on (a panel, a draft opened), the test waits for the page to say it is done.
  void keys(const std::string& k) { run(environment() + "xdotool key --delay 60 " + k); }
  void type(const std::string& t) { run(environment() + "xdotool type --delay 40 " + quoted(t)); }
  // Gives each of these characters (Unicode code points) a spare key of the test's display for the
  // whole test, so xdotool types them with that key. Left to itself, xdotool binds a spare key for
  // each such character and unbinds it right after the key press; a window that reads the new key
  // map late, as on a busy machine, finds the key unbound and the character is lost.
  void bind_keys(std::initializer_list<unsigned> characters) {
    Display* x = XOpenDisplay(display_.c_str());
    ASSERT_NE(x, nullptr) << "cannot reach " << display_;
    int low = 0, high = 0, per = 0;
    XDisplayKeycodes(x, &low, &high);
    KeySym* map = XGetKeyboardMapping(x, low, high - low + 1, &per);
    auto next = characters.begin();
    for (int code = high; code >= low && next != characters.end(); --code) {
      bool spare = true;
      for (int i = 0; i < per; ++i) spare = spare && map[(code - low) * per + i] == NoSymbol;
      if (!spare) continue;
      KeySym symbol = 0x01000000 | *next++;
      XChangeKeyboardMapping(x, code, 1, &symbol, 1);
    }
    XFree(map);
    XSync(x, False);
    XCloseDisplay(x);
    ASSERT_EQ(next, characters.end()) << "the display has too few spare keys";
  }
  // The text selected on the test's display (the PRIMARY selection), as its owner gives it: an
  // entry given Ctrl+A holds all its text there. A window answers only between its events, so an
  // answer also says that the keys sent before it were handled. Empty when nothing is selected or
  // no answer came.
  std::string selected_text() {
    Display* x = XOpenDisplay(display_.c_str());
    if (!x) return "";
    // Until the window has taken the selection, the display itself answers "none" at once, before
    // the window has handled the keys: wait for an owner first (a busy window takes it late).
    for (int i = 0; i < 600 && XGetSelectionOwner(x, XA_PRIMARY) == None; ++i)
      std::this_thread::sleep_for(50ms);
    const Window requestor = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
    const Atom into = XInternAtom(x, "SORVEL_TEST_SELECTION", False);
    XConvertSelection(x, XA_PRIMARY, XInternAtom(x, "UTF8_STRING", False), into, requestor, CurrentTime);
    XFlush(x);
    std::string text;
    XEvent event{};
    for (int i = 0; i < 600; ++i) {  // a window on a busy machine can take seconds to answer
      if (XCheckTypedWindowEvent(x, requestor, SelectionNotify, &event)) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, rest = 0;
        unsigned char* data = nullptr;
        if (event.xselection.property != None &&
            XGetWindowProperty(x, requestor, into, 0, 1 << 16, True, AnyPropertyType, &type, &format, &count,
                               &rest, &data) == Success &&
            data) {
          text.assign(reinterpret_cast<const char*>(data), count);
        }
        if (data) XFree(data);
        break;
      }
      std::this_thread::sleep_for(50ms);
    }
    XDestroyWindow(x, requestor);
    XCloseDisplay(x);
    return text;
  }
  // A screenshot once the frames of the keys sent have been drawn.
  void shot(const std::string& name) { shot_into(kShots, name); }
  // The same into a folder of a test's own, made if it is not there yet.
  void shot_into(const fs::path& folder, const std::string& name) {
    std::this_thread::sleep_for(400ms);
    fs::create_directories(folder);
    run(environment() + "import -window root " + (folder / name).string());
    EXPECT_TRUE(fs::exists(folder / name)) << name;
  }
  // Ctrl+S, then waits for the book file to be replaced (the atomic writer gives it a new inode).
  void save_and_wait(const fs::path& book_json) {
    const ino_t before = inode(book_json);
    keys("ctrl+s");
    for (int i = 0; i < 600 && inode(book_json) == before; ++i) std::this_thread::sleep_for(100ms);
    EXPECT_NE(inode(book_json), before) << "the book was not saved";
  }
  // Asks the window to close as a window manager would (WM_DELETE_WINDOW) and waits for the
  // program to end. The window takes its new title a moment after its page changes (seconds on a
  // busy machine), so the window is looked for until it carries TITLE.
  bool close_window(const std::string& title) {
    std::string id;
    for (int i = 0; i < 300 && id.empty(); ++i) {
      id = run(environment() + "xdotool search --name " + quoted(title) + " | head -1");
      if (id.empty()) std::this_thread::sleep_for(100ms);
    }
    Display* x = XOpenDisplay(display_.c_str());
    if (!x || id.empty()) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = std::stoul(id);
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(x, event.xclient.window, False, NoEventMask, &event);
    XCloseDisplay(x);
    for (int i = 0; i < 300 && kill(program_, 0) == 0; ++i) std::this_thread::sleep_for(100ms);
    const bool ended = kill(program_, 0) != 0;
    if (ended) program_ = -1;
    return ended;
  }
  // The window's page process (WebKit's web process among the window's descendants).
  pid_t web_process() {
    std::map<pid_t, pid_t> parent;
    std::map<pid_t, std::string> name;
    for (const auto& entry : fs::directory_iterator("/proc")) {
      const std::string stat = slurp(entry.path() / "stat");
      const std::size_t open = stat.find('('), close = stat.rfind(')');
      if (open == std::string::npos || close == std::string::npos) continue;
      const pid_t pid = std::atoi(entry.path().filename().c_str());
      name[pid] = stat.substr(open + 1, close - open - 1);
      parent[pid] = std::atoi(stat.c_str() + close + 4);  // ") S PPID"
    }
    for (const auto& [pid, comm] : name) {
      if (comm.rfind("WebKitWebProces", 0) != 0) continue;
      for (pid_t up = parent[pid]; up > 1; up = parent[up])
        if (up == program_) return pid;
    }
    return 0;
  }
  // Ends the program and waits until it is gone: a window started next with the same home
  // would otherwise share its web data folders with one still going away.
  void stop() {
    if (program_ > 0) {
      kill(program_, SIGTERM);
      for (int i = 0; i < 300 && kill(program_, 0) == 0; ++i) std::this_thread::sleep_for(100ms);
      if (kill(program_, 0) == 0) {
        kill(program_, SIGKILL);
        for (int i = 0; i < 100 && kill(program_, 0) == 0; ++i) std::this_thread::sleep_for(100ms);
      }
      program_ = -1;
    }
  }
  // The one book folder the shelf made in FOLDER.
  fs::path only_book(const fs::path& folder) {
    std::vector<fs::path> made;
    for (const auto& entry : fs::directory_iterator(folder)) made.push_back(entry.path());
    EXPECT_EQ(made.size(), 1u);
    return made.empty() ? folder : made.front();
  }
  fs::path project(const std::string& created) {
    const std::size_t at = created.find("\"path\":\"");
    return created.substr(at + 8, created.find('"', at + 8) - at - 8);
  }
  // A new book of that title in the "books" folder, made through the program; answers its folder.
  fs::path new_book(const std::string& title) {
    fs::create_directories(dir_ / "books");
    return project(invoke("create_project", "{\"name\":\"" + title + "\",\"parentDir\":\"" +
                                                (dir_ / "books").string() + "\"}"));
  }
  // On the shelf: a new book of that title made by keys, and the room open on it.
  bool make_book_on_shelf(const std::string& title) {
    if (!focus_on("new-name")) return false;  // the new book's name; the folder is filled in
    type(title);
    keys("Return");
    return wait_page("room", "open") && wait_title("^" + title + " — Sorvel$", 60s);
  }
  // In the room: the Book menu's "The World…", by keys.
  bool choose_the_world() {
    keys("F10 Return");
    if (!wait_focus("BUTTON#book-details")) return false;
    keys("Down Down");
    if (!wait_focus("BUTTON#world-menu")) return false;
    keys("Return");
    return true;
  }
  // The same for a book without a World: the window asks the new World's name first (left empty,
  // the one it proposes), then shows the World.
  bool create_the_world(const std::string& name) {
    if (!choose_the_world() || !wait_focus("INPUT#new-world-name")) return false;
    if (!name.empty()) type(name);
    keys("Return");
    return wait_page("world", "open");
  }
  // In the World: a new entry by keys (Ctrl+Shift+N, its name, its kind, Return), after which the
  // World holds `count` entries.
  void add_entry(const std::string& name, const std::string& kind, int count) {
    keys("ctrl+shift+n");
    ASSERT_TRUE(wait_focus("INPUT#new-entry-name"));
    type(name);
    keys("Tab");
    ASSERT_TRUE(wait_focus("INPUT#new-entry-kind"));
    type(kind);
    keys("Return");
    ASSERT_TRUE(wait_page("worldEntries", std::to_string(count)));
  }
  // The book opened in the room, then its World from the Book menu.
  bool open_world(const fs::path& book, const std::string& title) {
    open(book, title);
    return choose_the_world() && wait_page("world", "open");
  }
  // In the World: the Boards section by Alt+7, and a new board of that name made there.
  bool new_board(const std::string& name) {
    keys("alt+7");
    if (!wait_page("worldSection", "Boards") || !focus_on("new-board-name")) return false;
    type(name);
    keys("Tab Return");
    return true;
  }
  // The book opened in the room, and a World made for it (the name the window proposes).
  bool open_with_new_world(const fs::path& book, const std::string& title) {
    open(book, title);
    return create_the_world("");
  }
  // Waits until the World file holds that text (a save the window made).
  bool wait_world(const fs::path& world, const std::string& text) {
    const auto holds = [&] { return slurp(world).find(text) != std::string::npos; };
    for (int i = 0; i < 600 && !holds(); ++i) std::this_thread::sleep_for(100ms);
    return holds();
  }
  // The folder's path typed into the chooser's location with its slash, Return to open it, then
  // the chooser's Open button (Alt+O) takes the folder it shows.
  void choose_folder_in_dialog(const std::string& title, const fs::path& folder) {
    ASSERT_TRUE(wait_title("^" + title + "$", 30s)) << slurp(dir_ / "window.log");
    focus_dialog(title);
    keys("ctrl+l");
    ASSERT_TRUE(type_path_read_back(folder.string() + "/", "folder-dialog-location.png"))
        << "the dialog's location holds " << selected_text();
    keys("Return");
    const std::string dialog = shown_window(title);
    for (int attempt = 0; attempt < 3 && shown_window(title) == dialog; ++attempt) {
      keys("alt+o");
      for (int i = 0; i < 100 && shown_window(title) == dialog; ++i) std::this_thread::sleep_for(100ms);
    }
    if (dialog_shown(title)) shot("folder-dialog-open.png");
    ASSERT_FALSE(dialog_shown(title)) << "the folder chooser did not take the folder";
  }
  // The page is the window's 1280x800 and scrolls neither way.
  void fits(const std::string& where) {
    int sw = 0, sh = 0, w = 0, h = 0;
    const std::string extent = page_value("extent");
    ASSERT_EQ(std::sscanf(extent.c_str(), "%dx%d in %dx%d", &sw, &sh, &w, &h), 4) << extent;
    EXPECT_EQ(w, 1280) << where;
    EXPECT_EQ(h, 800) << where;
    EXPECT_LE(sw, w) << where << ": " << extent;
    EXPECT_LE(sh, h) << where << ": " << extent;
  }
  // "Branch Book" in the "books" folder, with a World of its own to branch with it.
  fs::path branch_book() {
    fs::create_directories(dir_ / "books");
    const fs::path book = project(invoke(
        "create_project", "{\"name\":\"Branch Book\",\"parentDir\":\"" + (dir_ / "books").string() + "\"}"));
    std::ofstream(book / "world.json", std::ios::binary)
        << R"({"id":"world-1","name":"Marches","createdAt":"c","updatedAt":"u"})";
    return book;
  }

  std::string display_;
  int xvfb_ = -1;
  int program_ = -1;
};

}  // namespace sorvel::testing::room
