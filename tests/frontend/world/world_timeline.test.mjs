// Moving an event along the timeline by the keys: a day, a month, a year on the World's own
// calendar (a day of the month that the next month lacks becomes its last day; years roll over
// at both ends), and plain days where the World has no calendar; lengths in years, months and
// days; week days and moon phases; labels stacked so none covers another.
import { test } from "node:test";
import assert from "node:assert/strict";
import { dateOfDay, dayOfDate, daysOfLength, lengthParts, lengthWords, moonWords, prepareCalendar, starterCalendar, weekdayOf }
  from "../../../frontend/src/world/timeline/calendar.js";
import { dayAfterKey, dayDetails, stackRows, stripSpan, zoomAfterKey } from "../../../frontend/src/world/timeline/timeline_strip.js";
import { mountTimeline } from "../../../frontend/src/world/timeline/timeline.js";
import { installDocument } from "../fake_dom.mjs";

const calendar = { ...starterCalendar("Fen reckoning"), leap: { every: 4, month: 1, days: 1 } };
const math = prepareCalendar(calendar);
const at = (year, month, day) => Number(dayOfDate(math, BigInt(year), month, day));
const words = (day) => {
  const d = dateOfDay(math, day);
  return `${d.year}-${d.month + 1}-${d.day}`;
};

test("the keys move an event by a day, a month and a year on the calendar", () => {
  const cases = [
    [at(3, 0, 31), "ArrowRight", false, "3-2-1"],
    [at(3, 0, 1), "ArrowLeft", false, "2-12-31"],
    [at(3, 0, 31), "ArrowRight", true, "3-2-28"],   // no 31st of February
    [at(4, 0, 31), "ArrowRight", true, "4-2-29"],   // a leap year's February
    [at(3, 11, 15), "ArrowRight", true, "4-1-15"],  // into the next year
    [at(3, 0, 15), "ArrowLeft", true, "2-12-15"],   // back into the year before
    [at(-2, 0, 15), "ArrowLeft", true, "-3-12-15"], // before the calendar's first year
    [at(4, 1, 29), "PageDown", false, "5-2-28"],
    [at(4, 1, 29), "PageUp", false, "3-2-28"],
  ];
  for (const [day, key, shift, expected] of cases) {
    assert.equal(words(dayAfterKey(math, day, key, shift)), expected, `${words(day)} ${shift ? "shift+" : ""}${key}`);
  }
  assert.equal(dayAfterKey(math, 10, "Enter", false), null);
});

test("without a calendar a month is thirty days and a year 365", () => {
  assert.equal(dayAfterKey(null, 100, "ArrowRight", true), 130);
  assert.equal(dayAfterKey(null, 100, "ArrowLeft", false), 99);
  assert.equal(dayAfterKey(null, 100, "PageUp", false), -265);
});

test("the strip spans the events with room at both ends", () => {
  assert.deepEqual(stripSpan([{ day: 33 }]), { from: 18, to: 48 });
  assert.deepEqual(stripSpan([{ day: 0 }, { day: 1000 }]), { from: -80, to: 1080 });
  // An event's length reaches the strip's far end: ten years from day 0.
  assert.equal(stripSpan([{ day: 0, durationDays: 3652 }]).to, 3652 + 293);
});

test("a length reads in the calendar's years, months and days and goes back to the same days", () => {
  const cases = [
    [at(300, 0, 1), at(310, 0, 1), "10 years"],
    [at(3, 0, 31), at(3, 1, 28), "1 month"],               // to the last day of a shorter month
    [at(3, 0, 31), at(3, 2, 1), "1 month and 1 day"],
    [at(4, 1, 29), at(5, 1, 28), "1 year"],                // from a leap day
    [at(-2, 11, 30), at(1, 2, 2), "2 years, 2 months and 2 days"],
    [at(3, 5, 1), at(3, 5, 1), "no time"],
  ];
  for (const [from, to, expected] of cases) {
    const parts = lengthParts(math, from, to - from);
    assert.equal(lengthWords(parts), expected, `${words(from)} to ${words(to)}`);
    assert.equal(daysOfLength(math, from, parts), to - from, `${words(from)} to ${words(to)} and back`);
  }
  assert.equal(lengthWords(lengthParts(null, 5, 1200)), "1,200 days");
});

test("the week day and the moons shown with events are those of the event's day", () => {
  const week = { ...calendar, dayNames: ["Sunnan", "Monan", "Tirs"], weekOffset: 1,
    moons: [{ name: "Sel", cycleDays: 8, offsetDays: -4, includeInChronology: true }, { name: "Hidden", cycleDays: 3 },
      { name: "Vey", cycleDays: 29.5, includeInChronology: true }] };
  assert.deepEqual([0, 1, 2, -1, -2].map((d) => weekdayOf(week, d)), ["Monan", "Tirs", "Sunnan", "Sunnan", "Tirs"]);
  assert.equal(weekdayOf(calendar, 0), null);
  assert.equal(moonWords(week, 0), "Sel full, Vey new");
  assert.equal(moonWords(week, -2), "Sel first quarter, Vey waning crescent"); // before the offsets too
  assert.equal(moonWords(week, 23), "Sel waxing gibbous, Vey last quarter");
  assert.equal(moonWords(calendar, 0), "");
  // A far day reaches the window rounded: its week day and moons are not the stored day's.
  assert.equal(dayDetails(week, 9007199254740993), "");
});

test("labels that would cover each other go on rows of their own", () => {
  // A long span, a label inside it, one just clear of the first, one touching it.
  const rows = stackRows([{ left: 0, right: 500 }, { left: 100, right: 180 }, { left: 508, right: 600 }, { left: 180, right: 260 }]);
  assert.deepEqual(rows, [0, 1, 0, 2]);
});

test("+ and − step the zoom, 0 shows the whole timeline", () => {
  assert.deepEqual([[1, "+"], [2, "="], [4, "-"], [1, "-"], [16, "0"], [128, "+"]].map(([z, k]) => zoomAfterKey(z, k)), [2, 4, 2, 1, 1, 128]);
  assert.equal(zoomAfterKey(4, "a"), null);
});

test("an era whose first day the window cannot hold exactly is refused, a nearer one is added", () => {
  const doc = installDocument();
  // A year of 30 days: year 400000000000000 begins past 2^53.
  for (const [year, added] of [["400000000000000", false], ["300000000", true]]) {
    const session = { world: { name: "W", calendar: { name: "C", months: [{ name: "M", days: 30 }] } },
      change(fn) { fn(this.world); } };
    mountTimeline(doc.body, { session, status() {} });
    doc.getElementById("era-name").value = "Late";
    doc.getElementById("era-year").value = year;
    doc.getElementById("era-name").closest("form").dispatch("submit");
    assert.equal((session.world.calendar.eras ?? []).length, added ? 1 : 0, year);
    if (!added) assert.match(doc.body.textContent, /That day is too far from the calendar's start to keep\./);
  }
});
