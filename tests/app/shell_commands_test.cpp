/*
 * Runs the shell's commands by name with raw JSON argument text and compares the exact answer or
 * error text. Most tests go through the fixture's `call`, which waits for the answer; two plain
 * tests call command helpers directly. Two kinds of failure are kept apart: an argument that
 * cannot be read gives a text beginning with "invalid args", while a command that read its
 * arguments refuses in its own words. Work meant for the main thread stays queued in the fake
 * shell, so the title test must run the loop before it looks at titles. State kept by the
 * application is read back through `app.states()` to show which calls had an effect.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "shell_fixture.hpp"
#include "src/app/command_registry.hpp"
#include "src/app/managed_states.hpp"
#include "src/commands/desktop/mobile_requests.hpp"
#include "src/commands/desktop/native_desktop.hpp"
#include "src/commands/desktop/sync_arms.hpp"

namespace sorvel::app::testing {
namespace {

// Shared, so a test can pass the window to `call` and still read its zoom or make it refuse
// afterwards. Each call makes a new window.
auto main_window() { return std::make_shared<FakeWindow>("main"); }

TEST_F(ShellTest, InterfaceZoomOnlyForTheMainWindowAndOnlyFiveScales) {
  auto main = main_window();
  EXPECT_EQ(call("interface_zoom_supported", "", main).value(), "true");
  // The labels differ from "main" by case, a trailing space or a suffix, so a prefix or case-blind
  // match would fail here. The scale sent is a valid one, which leaves the window as the reason
  // for the error.
  for (const char* label : {"Main", "main ", "mainx", "world-reference-1"}) {
    auto other = std::make_shared<FakeWindow>(label);
    EXPECT_EQ(call("interface_zoom_supported", "", other).value(), "false") << label;
    EXPECT_EQ(call("set_interface_zoom", R"({"scale":1.25})", other).error(), "INTERFACE_ZOOM_WINDOW")
        << label;
  }
  // "2" and "2.0" are the same number in JSON text, so both must be accepted. The order matters:
  // the check after the loop expects the last scale sent.
  for (const char* scale : {"1", "1.25", "1.5", "1.75", "2", "2.0"}) {
    EXPECT_EQ(call("set_interface_zoom", std::string(R"({"scale":)") + scale + "}", main).value(), "null")
        << scale;
  }
  EXPECT_EQ(main->zoom, 2);
  // 1.2 and 1.3 lie on either side of 1.25, so a command that rounded to the nearest step would
  // fail here. The others lie outside the range from 1 to 2.
  for (const char* scale : {"1.3", "1.2", "3", "0", "-1"}) {
    EXPECT_EQ(call("set_interface_zoom", std::string(R"({"scale":)") + scale + "}", main).error(),
              "INTERFACE_ZOOM_INVALID")
        << scale;
  }
  // Scale 1 passes the checks, so the call gets as far as the window, whose own text "the view is
  // gone" is replaced by the fixed code.
  main->refuse_zoom = true;
  EXPECT_EQ(call("set_interface_zoom", R"({"scale":1})", main).error(), "INTERFACE_ZOOM_FAILED");
  // No calling window: the shell's own argument error, naming `window`.
  EXPECT_EQ(call("interface_zoom_supported").error(),
            "invalid args `window` for command `interface_zoom_supported`: the calling web view is not the "
            "web view "
            "of a window");
}

// Values no JSON argument carries: NaN and a factor a hair above a step.
TEST(InterfaceZoom, ComparesFactorsExactly) {
  FakeWindow main("main");
  // NaN is unequal to every number and false in every ordered comparison, so a check written as
  // "refuse if below 1 or above 2" would let it through.
  for (const double scale : {std::nan(""), 1.2500001, 0.75})
    EXPECT_EQ(commands::apply_interface_zoom(main, scale).error(), "INTERFACE_ZOOM_INVALID") << scale;
  EXPECT_TRUE(commands::apply_interface_zoom(main, 1.75));
  // 1.75 has an exact binary form, so comparing the doubles with plain equality is sound.
  EXPECT_EQ(main.zoom, 1.75);
}

TEST_F(ShellTest, FixedAnswers) {
  EXPECT_EQ(call("snapshot_policy").value(),
            R"({"keepEverythingHours":48,"oneADayForDays":30,"thenOneAWeek":true,"maxSnapshots":200})");
  EXPECT_EQ(call("project_delete_mode").value(), "\"trash\"");
  EXPECT_EQ(call("book_folder_on_chromeos").value(), "false");
  EXPECT_EQ(call("typewriter_carriage_haptic").value(), "null");
  EXPECT_EQ(call("desktop_update_supported").value(), "false");
  // The support check is a callback on the application, and replacing it after startup changes the
  // very next answer, so the earlier "false" was not stored.
  app.update_supported = [] { return true; };
  EXPECT_EQ(call("desktop_update_supported").value(), "true");
  EXPECT_EQ(call("native_take_open_requests").value(), "[]");
  EXPECT_EQ(call("native_spelling_action", R"({"action":"learn"})", main_window()).error(),
            "Use the system spelling menu on this platform.");
}

TEST_F(ShellTest, ExportEventIsReadAndDropped) {
  EXPECT_EQ(call("native_export_event",
                 R"({"event":{"id":"e","phase":"done","label":"PDF","notify":true,"readyTitle":"Ready"}})")
                .value(),
            "null");
  // The same event by position instead of by key. Fields that the object form simply left out hold
  // their places as null, so `notify` and the ready title still land in their own slots.
  EXPECT_EQ(
      call("native_export_event", R"({"event":["e","done","PDF",null,null,null,false,"Ready"]})").value(),
      "null");
  EXPECT_EQ(
      call("native_export_event", "{}").error(),
      "invalid args `event` for command `native_export_event`: command native_export_event missing required "
      "key event");
  auto no_notify =
      call("native_export_event", R"({"event":{"id":"e","phase":"p","label":"l","readyTitle":"r"}})");
  // Searching backwards from position 0 can match only at the start of the text, so this means
  // "starts with". The wording after the prefix is checked just for the name of the absent key.
  EXPECT_EQ(no_notify.error().rfind("invalid args `event` for command `native_export_event`: ", 0), 0u);
  EXPECT_NE(no_notify.error().find("notify"), std::string::npos) << no_notify.error();
  // Neither the accepted events nor the refused ones reached the application's event sink.
  EXPECT_TRUE(events.events().empty());
}

TEST_F(ShellTest, DocumentTitleFollowsTheLastAcceptedState) {
  // Only the title varies. It is pasted into the JSON without escaping, so a title given here must
  // not contain quotes, backslashes or control characters.
  auto document = [](const std::string& title) {
    return R"({"document":{"title":")" + title +
           R"(","dirty":false,"path":null,"recent":[{"name":"A","path":"/a"}],)" +
           R"("recentLabel":"Recent","emptyLabel":"None"}})";
  };
  EXPECT_EQ(call("native_document_state", document("First")).value(), "null");
  EXPECT_EQ(call("native_document_state", document("Second")).value(), "null");
  // Both states were accepted before any queued work ran, so by now "First" is out of date.
  // Running the loop between the two calls would test something else.
  shell.run_main_loop();
  EXPECT_EQ(shell.titles, std::vector<std::string>{"Second"});  // the first is never shown

  std::string long_title;
  // Four bytes in UTF-8 and two units in UTF-16, so the cut shows what it counts: 600 of them are
  // 2400 bytes, and 512 whole characters are 2048 bytes. Counting bytes or UTF-16 units would give
  // a shorter title.
  for (int i = 0; i < 600; ++i) long_title += "\xf0\x9f\x93\x96";  // an astral character (open book)
  EXPECT_EQ(call("native_document_state", document(long_title)).value(), "null");
  shell.run_main_loop();
  EXPECT_EQ(shell.titles.back(), long_title.substr(0, 512 * 4));

  // One step for each accepted state: "First", "Second" and the long title. It is read before the
  // refused call below, whose effect on the counter is not tested.
  EXPECT_EQ(app.states().find<DesktopState>()->document_generation.load(), 3u);
  // The fake shell now turns work away instead of queueing it, and its error text must come back
  // as the command's answer unchanged.
  shell.refuse_work = true;
  EXPECT_EQ(call("native_document_state", document("Late")).error(), "the event loop has ended");
}

TEST_F(ShellTest, DocumentStateMustReadWhole) {
  // In order: no `dirty`, no `recent`, a recent entry without its `path`, a positional form with
  // five elements instead of six, and a plain string in place of the document.
  for (
      const char* args :
      {R"({"document":{"title":"T","path":"/p","recent":[],"recentLabel":"r","emptyLabel":"e"}})",
       R"({"document":{"title":"T","dirty":true,"recentLabel":"r","emptyLabel":"e"}})",
       R"({"document":{"title":"T","dirty":true,"recent":[{"name":"A"}],"recentLabel":"r","emptyLabel":"e"}})",
       R"({"document":["T",true,null,[],"r"]})", R"({"document":"T"})"}) {
    auto answer = call("native_document_state", args);
    ASSERT_FALSE(answer.ok()) << args;
    EXPECT_EQ(answer.error().rfind("invalid args `document` for command `native_document_state`: ", 0), 0u)
        << answer.error();
  }
  // By position the order is title, dirty, path, recent, recent label, empty label, and a recent
  // entry is name then path. The call after this one leaves `path` out altogether, which counts as
  // having none.
  EXPECT_EQ(call("native_document_state", R"({"document":["T",true,null,[["A","/a"]],"r","e"]})").value(),
            "null");
  EXPECT_EQ(call("native_document_state",
                 R"({"document":{"title":"T","dirty":true,"recent":[],"recentLabel":"r","emptyLabel":"e"}})")
                .value(),
            "null");
  // Only the two accepted documents moved the counter; the five refused ones failed at reading and
  // left it alone.
  EXPECT_EQ(app.states().find<DesktopState>()->document_generation.load(), 2u);
  // The document's rules refuse a key of its own given twice, nested ones included; a foreign key
  // given twice is ignored.
  struct Repeat {
    const char* args;
    // Null marks a request that must be accepted.
    const char* error;
  };
  for (const Repeat& r : std::vector<Repeat>{
           {R"({"document":{"title":"T","title":"U","dirty":true,"recent":[],"recentLabel":"r","emptyLabel":"e"}})",
            "duplicate field `title`"},
           {R"({"document":{"title":"T","dirty":true,"recent":[{"name":"A","path":"/a","path":"/b"}],)"
            R"("recentLabel":"r","emptyLabel":"e"}})",
            "duplicate field `path`"},
           {R"({"document":{"title":"T","x":1,"x":2,"dirty":true,"recent":[],"recentLabel":"r","emptyLabel":"e"}})",
            nullptr}}) {
    auto answer = call("native_document_state", r.args);
    if (r.error) {
      EXPECT_EQ(answer.error(), std::string("invalid args `document` for command `native_document_state`: ") +
                                    r.error);
    } else {
      EXPECT_EQ(answer.value(), "null") << answer.error();
    }
  }
}

TEST_F(ShellTest, RemindersAreReadAndNotScheduled) {
  std::string fifty = R"({"reminders":[)";
  // All fifty share one id, which also lacks the program's prefix. Neither is an error of reading:
  // the command still answers null.
  for (int i = 0; i < 50; ++i) {
    fifty += (i ? "," : "") + std::string(R"({"id":"r","title":"Write","fireAt":1700000000000,"body":"b"})");
  }
  fifty += "]}";
  EXPECT_EQ(call("native_reminders_replace", fifty).value(), "null");
  EXPECT_EQ(call("native_reminders_replace", R"({"reminders":[]})").value(), "null");
  // A fraction, the first integer beyond the signed 64-bit range (2^63; the largest that fits ends
  // in 807), and a string. Each must be refused, not rounded, wrapped or converted.
  for (const char* fire_at : {"1.5", "9223372036854775808", "\"soon\""}) {
    auto answer =
        call("native_reminders_replace",
             std::string(R"({"reminders":[{"id":"r","title":"t","body":"b","fireAt":)") + fire_at + "}]}");
    EXPECT_EQ(answer.error().rfind("invalid args `reminders` for command `native_reminders_replace`: ", 0),
              0u)
        << fire_at;
  }
  // The positional form: id, fireAt, title, body.
  EXPECT_EQ(call("native_reminders_replace", R"({"reminders":[["r",1700000000000,"Write","b"]]})").value(),
            "null");
  // The title stands where the time belongs. Elements are matched strictly by place, so the error
  // names the string found in the second slot.
  EXPECT_EQ(
      call("native_reminders_replace", R"({"reminders":[["r","Write",1700000000000,"b"]]})").error(),
      "invalid args `reminders` for command `native_reminders_replace`: invalid type: string \"Write\", "
      "expected i64");
  EXPECT_EQ(call("native_reminders_replace",
                 R"({"reminders":[{"id":"r","title":"t","body":"b","fireAt":1,"fireAt":2}]})")
                .error(),
            "invalid args `reminders` for command `native_reminders_replace`: duplicate field `fireAt`");
}

// Of the reminders read, only the program's own would count, at most fourteen, their texts cut
// by characters; the desktop then schedules none of them, not even to cancel earlier ones.
TEST_F(ShellTest, RemindersAreCleanedAndTheDesktopSchedulesNone) {
  // Collects whatever the command would pass on for scheduling. It must still be empty at the end
  // of the test.
  std::vector<std::vector<model::Reminder>> handed;
  app.schedule_reminders = [&](const std::vector<model::Reminder>& kept) { handed.push_back(kept); };
  // The prefix is 16 bytes long, so 48 more reach the longest id accepted, 64 bytes, and 49 go one
  // over.
  const std::string id = "sorvel-reminder-";
  auto repeat = [](const std::string& unit, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += unit;
    return out;
  };
  struct Case {
    model::Reminder given;
    bool kept;
  };
  const std::vector<Case> cases{
      {{id + repeat("x", 48), 1, "a", "b"}, true},    // 64 bytes
      {{id + repeat("x", 49), 1, "a", "b"}, false},   // 65 bytes
      {{"Sorvel-reminder-1", 1, "a", "b"}, false},    // the prefix is matched exactly
      {{"reminder-1", 1, "a", "b"}, false},
      {{id, 0, "a", "b"}, false},                     // a firing time must be above 0
      {{id, -1, "a", "b"}, false},
      {{id + "\xc3\xa9", 1700000000000, "", ""}, true},
  };
  std::vector<model::Reminder> given, expected;
  for (const auto& c : cases) {
    given.push_back(c.given);
    if (c.kept) expected.push_back(c.given);
  }
  // Compares whole reminders, so those kept must come back unaltered and in the order given,
  // including one with an empty title and body.
  EXPECT_EQ(commands::sanitize_native_reminders(given), expected);

  // The fifteenth valid reminder is dropped; 81 characters of title keep 80, 401 of body 400.
  std::vector<model::Reminder> fifteen;
  // The title is 81 two-byte characters, 162 bytes. Keeping 80 characters leaves 160 bytes, so a
  // limit counted in bytes would cut it to half that.
  for (int i = 0; i < 15; ++i)
    fifteen.push_back({id + std::to_string(i), 1700000000000, repeat("\xc3\xa9", 81), repeat("b", 401)});
  const auto cleaned = commands::sanitize_native_reminders(fifteen);
  // Ids run from 0 to 14 and the first fourteen stay, so the last one kept ends in 13.
  ASSERT_EQ(cleaned.size(), 14u);
  EXPECT_EQ(cleaned.back().id, "sorvel-reminder-13");
  EXPECT_EQ(cleaned[0].title, repeat("\xc3\xa9", 80));
  EXPECT_EQ(cleaned[0].body, repeat("b", 400));

  // These fifteen have the right prefix, a positive time and short texts, so cleaning would keep
  // fourteen. Nothing being handed over therefore cannot be put down to the filter.
  std::string list = R"({"reminders":[)";
  for (int i = 0; i < 15; ++i)
    list += (i ? "," : "") + std::string(R"({"id":"sorvel-reminder-)") + std::to_string(i) +
            R"(","fireAt":1700000000000,"title":"Write","body":"b"})";
  list += "]}";
  EXPECT_EQ(call("native_reminders_replace", list).value(), "null");
  EXPECT_EQ(call("native_reminders_replace", R"({"reminders":[]})").value(), "null");
  EXPECT_TRUE(handed.empty());
}

TEST_F(ShellTest, DialogsAndNotificationsAnswerUnavailable) {
  EXPECT_EQ(call("native_open_files", R"({"options":null})").error(),
            "The native file panel is available on macOS only");
  EXPECT_EQ(call("native_save_export", R"({"options":{"name":"a.pdf"}})").error(),
            "The native export panel is available on macOS only");
  EXPECT_EQ(call("native_pick_book_project", R"({"title":"Open"})").error(),
            "The package picker is available on macOS only");
  // Unlike the panels above, this answers with a value and not an error, and the answer is the
  // same whether or not permission is requested.
  EXPECT_EQ(call("native_notification_permission", R"({"request":true})").value(), "\"unavailable\"");
  EXPECT_EQ(call("native_notification_permission", R"({"request":false})").value(), "\"unavailable\"");
  EXPECT_EQ(call("native_notification_permission", "{}").error(),
            "invalid args `request` for command `native_notification_permission`: command "
            "native_notification_permission missing required key request");
}

TEST_F(ShellTest, MobileCommandsKeepTheirContractAndRefuse) {
  const std::string refusal = "Android document access is only available in the Android app.";
  EXPECT_EQ(call("android_import_document", R"({"uri":"content://x"})").error(), refusal);
  EXPECT_EQ(call("android_open_notification_settings").error(), refusal);
  // `sourcePath` may be absent, null or a string; all three read well and reach the platform's
  // refusal. A number, below, fails earlier, at reading.
  for (const char* source : {"", R"(,"sourcePath":null)", R"(,"sourcePath":"/s")"}) {
    EXPECT_EQ(call("android_finish_export", std::string(R"({"uri":"u","path":"/p")") + source + "}").error(),
              refusal);
  }
  EXPECT_EQ(call("android_finish_export", R"({"uri":"u","path":"/p","sourcePath":3})")
                .error()
                .rfind("invalid args `sourcePath` for command `android_finish_export`: ", 0),
            0u);
  EXPECT_EQ(call("android_notification_permission", R"({"request":false})").error(), refusal);
  EXPECT_EQ(call("android_notification_permission", R"({"request":true})").error(), refusal);

  // Builds a text of exactly the given number of bytes from whole units, filling the rest with 'a'
  // so that a multi-byte character is never split. For 16385 bytes of a two-byte unit that is 8192
  // units and one 'a'.
  auto text_of = [](std::size_t bytes, const std::string& unit) {
    std::string text;
    while (text.size() + unit.size() <= bytes) text += unit;
    text.append(bytes - text.size(), 'a');
    return text;
  };
  auto reminders = [&](std::size_t bytes) {
    return call("android_reminders_replace", R"({"reminders":")" + text_of(bytes, "\xc3\xa9") + "\"}");
  };
  // The size limits are inclusive and are checked before the platform refusal: at the limit the
  // refusal answers, one byte over the size error does.
  EXPECT_EQ(reminders(16384).error(), refusal);
  EXPECT_EQ(reminders(16385).error(), "Too many reminders.");  // fewer characters than bytes
  auto snapshot = [&](std::size_t bytes) {
    return call("android_widget_snapshot", R"({"snapshot":")" + text_of(bytes, "x") + "\"}");
  };
  EXPECT_EQ(snapshot(8192).error(), refusal);
  EXPECT_EQ(snapshot(8193).error(), "The widget snapshot is too large.");
}

// The return-loop requests as the Android bridge reads them: a method and its payload.
TEST(MobileRequests, EachCommandBuildsItsMethodAndPayload) {
  using commands::MobileRequest;
  const std::string reminders = R"([{"id":"r","at":"08:00"}])";
  // Each pair holds the request as built and as expected. A boolean travels as "1" or "0", JSON
  // text is passed on as it is, and a request with nothing to say has an empty payload.
  const std::pair<MobileRequest, MobileRequest> cases[] = {
      {commands::open_notification_settings_request(), {"openNotificationSettings", ""}},
      {commands::notification_permission_request(true), {"notificationPermission", "1"}},
      {commands::notification_permission_request(false), {"notificationPermission", "0"}},
      {commands::reminders_replace_request(reminders), {"replaceReminders", reminders}},
      {commands::widget_snapshot_request(R"({"words":3})"), {"writeWidgetSnapshot", R"({"words":3})"}},
  };
  for (const auto& [built, expected] : cases) {
    EXPECT_EQ(built.method, expected.method);
    EXPECT_EQ(built.payload, expected.payload) << expected.method;
  }
}

TEST_F(ShellTest, ExitGuardReadyNeedsABoolean) {
  EXPECT_EQ(call("set_app_exit_guard_ready", R"({"ready":true})").value(), "null");
  EXPECT_EQ(call("set_app_exit_guard_ready", R"({"ready":false})").value(), "null");
  EXPECT_EQ(call("set_app_exit_guard_ready", R"({"ready":"yes"})")
                .error()
                .rfind("invalid args `ready` for command `set_app_exit_guard_ready`: ", 0),
            0u);
  // Reporting the guard as ready, or as not ready, must not by itself permit the application to
  // exit.
  EXPECT_FALSE(app.states().find<ExitState>()->exit_allowed);
}

TEST_F(ShellTest, DiscardingPreparedImports) {
  auto& imports = *app.states().find<ManuscriptImports>();
  // Null entries are enough, because the test looks only at which ids remain.
  imports.prepared["a"] = nullptr;
  imports.prepared["b"] = nullptr;
  EXPECT_EQ(call("discard_manuscript_import", R"({"preparationIds":[]})").value(), "null");
  // The unknown id comes first on purpose: it must be passed over without an error and without
  // keeping "a" from being discarded.
  EXPECT_EQ(call("discard_manuscript_import", R"({"preparationIds":["zzz","a"]})").value(), "null");
  EXPECT_EQ(imports.prepared.size(), 1u);
  EXPECT_TRUE(imports.prepared.count("b"));
}

// The acceptance request is open to keys of its own; each chosen change takes only its two keys.
TEST_F(ShellTest, BranchAcceptanceRequestIsOpenAndItsSelectionsClosed) {
  // No project exists at this path, so a request that reads well still fails, but with an error
  // that lacks the argument prefix. That difference is what the first check relies on.
  const std::string project = R"("projectPath":"/no/such/book-for-acceptance")";
  auto review = [&](const std::string& request) {
    return call("branch_acceptance_review", "{" + project + R"(,"request":)" + request + "}");
  };
  const std::string argument_error = "invalid args `request` for command `branch_acceptance_review`: ";
  const auto open = review(R"({"revision":"r","selected":[["c",true]],"note":"kept by the front end"})");
  ASSERT_FALSE(open);
  EXPECT_EQ(open.error().find(argument_error), std::string::npos) << open.error();
  // The same extra key `note` that the request tolerated a moment ago is refused inside a
  // selection.
  EXPECT_EQ(review(R"({"revision":"r","selected":[{"id":"c","resolveConflict":true,"note":"n"}]})").error(),
            argument_error + "unknown field `note`, expected `id` or `resolveConflict`");
  EXPECT_EQ(review(R"({"revision":"r","selected":[["c",true],1]})").error(),
            argument_error + "invalid type: integer `1`, expected struct Selection");
  EXPECT_EQ(review(R"(["r",[]])").error(),
            argument_error + "invalid length 2, expected struct Request with 3 elements");
}

TEST_F(ShellTest, ArchiveRestoreRefusesARepeatedOrOtherKeyInTheReview) {
  // Complete and well formed, so any argument error comes from the tail a case adds.
  const std::string source =
      R"({"projectPath":"/no/such/book.bookproj","worldFile":"/no/w.json","bookId":"b","worldId":"w",)"
      R"("bookTitle":"T","worldName":"W","bookSha256":"0","worldSha256":"0","seriesId":null})";
  // The tail is placed after `branchId` inside `expected`, so a case that gives `branchId` again
  // repeats the one written here.
  auto restore = [&](const std::string& tail) {
    return call("branch_archive_restore",
                R"({"projectPath":"/no/such/book.bookproj","expected":{"archivePath":"/no/a.zip",)"
                R"("archiveSha256":"0","source":)" +
                    source + R"(,"branchId":"x")" + tail + "}}");
  };
  const std::string argument_error = "invalid args `expected` for command `branch_archive_restore`: ";
  const struct {
    const char* tail;
    const char* error;
  } cases[] = {
      {R"(,"name":"a","name":"b")", "duplicate field `name`"},
      {R"(,"name":"a","branchId":"y")", "duplicate field `branchId`"},
      {R"(,"name":"a","extra":1)",
       "unknown field `extra`, expected one of `archivePath`, `archiveSha256`, `source`, `branchId`, `name`"},
  };
  for (const auto& c : cases) EXPECT_EQ(restore(c.tail).error(), argument_error + c.error) << c.tail;
  // A well-formed review passes the reading and fails later, at the work itself.
  const auto whole = restore(R"(,"name":"a")");
  // The paths do not exist, so failure is expected; what matters is that the error is not one of
  // reading the argument.
  ASSERT_FALSE(whole);
  EXPECT_EQ(whole.error().find(argument_error), std::string::npos) << whole.error();
}

}  // namespace
}  // namespace sorvel::app::testing
