// Moving an event along the timeline by the keys: a day, a month, a year on the World's own
// calendar (a day of the month that the next month lacks becomes its last day; years roll over
// at both ends), and plain days where the World has no calendar.
import { test } from "node:test";
import assert from "node:assert/strict";
import { dateOfDay, dayOfDate, prepareCalendar, starterCalendar } from "../../../frontend/src/world/timeline/calendar.js";
import { dayAfterKey, stripSpan } from "../../../frontend/src/world/timeline/timeline_strip.js";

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
});
