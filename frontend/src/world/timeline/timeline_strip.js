// The timeline as a strip: every event a mark at its place between the first and the last, to
// be moved to another date. A mark dragged with the pointer is let go on its new day; with the
// keyboard, the arrows move the chosen mark a day, with Shift a month, Page Up and Page Down a
// year (on the World's calendar; without one a month is thirty days and a year 365).
import { el } from "../dom.js";
import { afterLayout, reportBox } from "../draw.js";
import { dateOfDay, dayOfDate, formatDay } from "./calendar.js";

const kMinDay = -9007199254740991, kMaxDay = 9007199254740991;

// The first and last day the strip shows: the events' span with room at both ends.
export function stripSpan(events) {
  if (!events.length) return { from: 0, to: 1 };
  const days = events.map((e) => Number(e.day));
  let from = Math.min(...days), to = Math.max(...days);
  const room = Math.max(15, Math.ceil((to - from) * 0.08));
  from -= room;
  to += room;
  return { from, to };
}

// The day `steps` months (or years, `months` 12 per step) from `day`, the day of the month kept
// or, where the month is shorter, its last day.
function monthsFrom(math, day, months) {
  const date = dateOfDay(math, day);
  const count = math.calendar.months.length;
  let index = BigInt(date.month) + BigInt(months);
  let year = date.year + (index >= 0n ? index / BigInt(count) : -((-index + BigInt(count) - 1n) / BigInt(count)));
  index = ((index % BigInt(count)) + BigInt(count)) % BigInt(count);
  for (let d = date.day; d >= 1; d -= 1) {
    const at = dayOfDate(math, year, Number(index), d);
    if (at !== null) return Number(at);
  }
  // A month of no days: the first day of the next month that has some.
  for (let k = 1; k <= count; k += 1) {
    const at = dayOfDate(math, year, (Number(index) + k) % count, 1);
    if (at !== null) return Number(at);
  }
  return day;
}

// The day a key moves an event to, or null for a key that does not move it.
export function dayAfterKey(math, day, key, shift) {
  const months = (n) => (math ? monthsFrom(math, day, n) : day + 30 * n);
  const years = (n) => (math ? monthsFrom(math, day, n * math.calendar.months.length) : day + 365 * n);
  switch (key) {
    case "ArrowLeft": return shift ? months(-1) : day - 1;
    case "ArrowRight": return shift ? months(1) : day + 1;
    case "PageUp": return years(-1);
    case "PageDown": return years(1);
    default: return null;
  }
}

export function timelineStrip(world, math, session, draw, say) {
  const events = [...(world.events ?? [])].sort((a, b) => Number(a.day) - Number(b.day));
  if (!events.length) return null;
  const span = stripSpan(events);
  const words = (day) => (math ? formatDay(math, day) : `day ${day}`);
  const place = (day) => `${(((Number(day) - span.from) / (span.to - span.from)) * 100).toFixed(3)}%`;
  const track = el("div", { class: "timeline-track" });
  const hint = el("p", { class: "hint", id: "timeline-strip-hint" },
    "Drag an event along the strip to move it, or choose it and press the arrows: a day, with Shift a month, Page Up or Page Down a year.");
  const strip = el("div", { class: "timeline-strip", role: "group", "aria-label": "The events along the timeline" },
    track, el("span", { class: "timeline-end" }, words(span.from)), el("span", { class: "timeline-end last" }, words(span.to)));

  const move = (event, day) => {
    if (!Number.isSafeInteger(day) || day < kMinDay || day > kMaxDay || day === Number(event.day)) return;
    session.change((w) => {
      const held = (w.events ?? []).find((x) => x.id === event.id);
      if (held) held.day = day;
    });
    say(`“${event.title || "An untitled event"}” is now on ${words(day)}.`);
    draw(`event-mark-${event.id}`);
  };

  for (const event of events) {
    const mark = el("button", { type: "button", class: "timeline-mark", id: `event-mark-${event.id}`,
      title: `${event.title || "An untitled event"}, ${words(event.day)}`,
      "aria-label": `${event.title || "An untitled event"}, ${words(event.day)}` }, event.title || "An untitled event");
    mark.style.left = place(event.day);
    mark.addEventListener("keydown", (e) => {
      if (e.ctrlKey || e.metaKey || e.altKey) return;
      const to = dayAfterKey(math, Number(event.day), e.key, e.shiftKey);
      if (to === null) return;
      e.preventDefault();
      move(event, to);
    });
    mark.addEventListener("pointerdown", (e) => {
      if (e.button) return;
      e.preventDefault();
      mark.focus();
      mark.setPointerCapture?.(e.pointerId);
      const box = track.getBoundingClientRect();
      const dayAt = (x) => Math.round(span.from + ((x - box.left) / Math.max(1, box.width)) * (span.to - span.from));
      const startX = e.clientX;
      let moved = false;
      const onMove = (m) => {
        if (Math.abs(m.clientX - startX) > 3) moved = true;
        if (!moved) return;
        const day = Math.min(span.to, Math.max(span.from, dayAt(m.clientX)));
        mark.style.left = place(day);
        hint.textContent = `Let go to move “${event.title || "An untitled event"}” to ${words(day)}.`;
      };
      const onUp = (u) => {
        mark.removeEventListener("pointermove", onMove);
        mark.removeEventListener("pointerup", onUp);
        mark.removeEventListener("pointercancel", onUp);
        if (!moved || u.type === "pointercancel") return;
        move(event, Math.min(span.to, Math.max(span.from, dayAt(u.clientX))));
      };
      mark.addEventListener("pointermove", onMove);
      mark.addEventListener("pointerup", onUp);
      mark.addEventListener("pointercancel", onUp);
    });
    track.append(mark);
  }
  afterLayout(() => reportBox("timelineStrip", track));
  return el("div", { class: "timeline-strip-part" }, strip, hint);
}
