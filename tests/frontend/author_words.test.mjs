// What the panels say to an author, under node: dates as the book's language writes them, a
// refusal carrying the system's reason put into words that say what to do, the writing streak on
// a day of writing that does not count yet, and a narration take's verdict.
import { test } from "node:test";
import assert from "node:assert/strict";
import { bookDate, bookDateTime, dateLocale } from "../../frontend/src/ui/book-dates.js";
import { refusalWords } from "../../frontend/src/ui/refusal-words.js";
import { streakWords } from "../../frontend/src/panels/desk/desk-words.js";
import { checkVerdict } from "../../frontend/src/panels/narration/narration-words.js";

test("a date is written as the book's language writes it", () => {
  const day = new Date(2025, 2, 3, 10, 15);
  assert.equal(bookDate(day, "en-GB"), "3 March 2025");
  assert.equal(bookDate(day, "en-US"), "March 3, 2025");
  assert.equal(bookDate(day, "en_GB"), "3 March 2025");  // as some books store it
  assert.match(bookDateTime(day, "en-GB"), /^3 March 2025.*10:15$/);
  // No language, or no language at all, falls back on the window's own form rather than failing.
  for (const language of ["", undefined, "not a tag!"]) assert.equal(dateLocale(language), undefined);
  assert.equal(bookDate("not a date", "en-GB"), "an unknown day");
});

test("a refusal with the system's reason says what to do; other refusals are left as they are", () => {
  const cases = [
    ["Cannot create PDF: Operation not permitted (os error 1)",
      "The PDF could not be written: this folder does not let Sorvel write there. Choose another folder, such as one in your Documents."],
    ["Error: Cannot create PDF: No space left on device (os error 28)",
      "The PDF could not be written: the disk is full. Make room on it, or choose a folder on another disk."],
    ["Could not read /books/a: Is a directory (os error 21)", "Could not read /books/a: Is a directory."],
    ["Project folder not found: /books/a", "Project folder not found: /books/a"],
    [new Error("Permission denied (os error 13)"),
      "That could not be done: this folder does not let Sorvel write there. Choose another folder, such as one in your Documents."],
  ];
  for (const [error, words] of cases) assert.equal(refusalWords(error), words);
});

test("a day of writing that is not kept yet says what it needs instead of a bare zero", () => {
  const record = (days, current = 0, best = 0) => ({ streak: { current, best, restTokens: 0 }, days,
    settings: { minWords: 100, minActiveMinutes: 10 } });
  const today = "2025-03-03";
  const cases = [
    [record([]), "Streak: 0 days in a row (best 0 days)"],
    [record([{ date: today, netWords: 40, activeMinutes: 2, kept: false }]),
      "Streak: today starts it at 100 words or 10 minutes of writing (60 words to go; best 0 days)"],
    [record([{ date: today, netWords: 40, activeMinutes: 2, kept: false }], 3, 5),
      "Streak: 3 days in a row (best 5 days) · today joins it at 100 words or 10 minutes of writing (60 words to go)"],
    [record([{ date: today, netWords: 120, activeMinutes: 12, kept: true }], 1, 1), "Streak: 1 day in a row (best 1 day)"],
  ];
  for (const [stats, words] of cases) assert.equal(streakWords(stats, today), words);
});

test("a short mastered take's length is blamed for its loudness alone", () => {
  const cases = [
    [{ failed: 1, fixable: 0, mastered: true, tooShort: true },
      "1 of the retailer's rules is not met; mastering again cannot fix it, as the take is too short (see below)."],
    [{ failed: 2, fixable: 0, mastered: true, tooShort: true },
      "2 of the retailer's rules are not met; mastering again cannot fix them: the loudness is below the rule as the take is "
      + "too short (see below), and the other rule needs a cleaner recording."],
    [{ failed: 3, fixable: 0, mastered: true, tooShort: true },
      "3 of the retailer's rules are not met; mastering again cannot fix them: the loudness is below the rule as the take is "
      + "too short (see below), and the other 2 need a cleaner recording."],
    [{ failed: 2, fixable: 0, mastered: true, tooShort: false },
      "2 of the retailer's rules are not met; mastering again cannot fix them: a cleaner recording is needed."],
  ];
  for (const [counts, words] of cases) assert.equal(checkVerdict(counts), words);
});
