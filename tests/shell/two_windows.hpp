// Two windows on one machine, each on a display and in a home of its own: the fixture's own window
// is the host's, and the guest's window, home and display are swapped in while the test speaks to it.
#pragma once

#include <signal.h>

#include <filesystem>
#include <string>

#include "tests/shell/room_fixture.hpp"

namespace sorvel::testing::room {

class TwoWindows : public WritingRoom {
 protected:
  void SetUp() override {
    WritingRoom::SetUp();
    if (HasFatalFailure()) return;
    guest_dir_ = dir_ / "guest";
    fs::create_directories(guest_dir_ / "home");
    const fs::path named = guest_dir_ / "display";
    guest_xvfb_ = std::stoi(run("Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp 5>" + named.string() +
                                " >/dev/null 2>&1 & echo $!"));
    for (int i = 0; i < 200 && guest_display_.empty(); ++i) {
      std::string number = slurp(named);
      while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
      if (!number.empty())
        guest_display_ = ":" + number;
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_FALSE(guest_display_.empty()) << "the guest's Xvfb did not start";
    Display* x = XOpenDisplay(guest_display_.c_str());
    ASSERT_NE(x, nullptr);
    XAutoRepeatOff(x);
    XSync(x, False);
    XCloseDisplay(x);
  }
  void TearDown() override {
    as_guest([&] { stop(); });
    if (guest_xvfb_ > 0) kill(guest_xvfb_, SIGTERM);
    WritingRoom::TearDown();
  }
  template <class F>
  void as_guest(F f) {
    swap_sides();
    f();
    swap_sides();
  }
  void swap_sides() {
    std::swap(dir_, guest_dir_);
    std::swap(display_, guest_display_);
    std::swap(program_, guest_program_);
  }
  // Waits until the page's KEY holds `part`.
  bool wait_page_holds(const std::string& key, const std::string& part,
                       std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      if (page_value(key).find(part) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << key << " never held \"" << part << "\"; it holds \"" << page_value(key) << "\"";
    return false;
  }

  fs::path guest_dir_;
  std::string guest_display_;
  int guest_xvfb_ = -1;
  int guest_program_ = -1;
};

}  // namespace sorvel::testing::room
