// The timeline as a strip: a lane for each track, every event a mark at its place (an event with a
// length a bar as long as it lasts), labels stacked where they would cover each other, and a zoom
// that widens the strip inside its scroller. A mark dragged with the pointer is let go on its new
// day; with the keyboard, the arrows move the chosen mark a day, with Shift a month, Page Up and
// Page Down a year (on the World's calendar; without one a month is thirty days and a year 365);
// + and − zoom in and out, 0 shows the whole timeline again.
import { el } from "../dom.js";
import { afterLayout, reportBox } from "../draw.js";
import { addMonths, dayIsExact, lengthParts, lengthWords, moonWords, shownDate, weekdayOf } from "./calendar.js";

const kMinDay = -9007199254740991, kMaxDay = 9007199254740991;
export const kZoomSteps = [1, 2, 4, 8, 16, 32, 64, 128];
const kRowHeight = 34, kLabelGap = 8, kLaneNameWidth = 118;

const endOf = (event) => Number(event.day) + Number(event.durationDays ?? 0);

// The first and last day the strip shows: the events' span, their lengths included, with room at
// both ends.
export function stripSpan(events) {
  if (!events.length) return { from: 0, to: 1 };
  let from = Math.min(...events.map((e) => Number(e.day))), to = Math.max(...events.map(endOf));
  const room = Math.max(15, Math.ceil((to - from) * 0.08));
  from -= room;
  to += room;
  return { from, to };
}

// The row of each label, in the order given: a label goes on the first row where it clears the
// label before it by the gap; boxes are { left, right } in pixels.
export function stackRows(boxes, gap = kLabelGap) {
  const rowEnds = [];
  const rows = new Array(boxes.length);
  [...boxes.keys()].sort((a, b) => boxes[a].left - boxes[b].left || a - b).forEach((i) => {
    let row = rowEnds.findIndex((end) => boxes[i].left >= end + gap);
    if (row < 0) row = rowEnds.length;
    rowEnds[row] = boxes[i].right;
    rows[i] = row;
  });
  return rows;
}

// The day a key moves an event to, or null for a key that does not move it.
export function dayAfterKey(math, day, key, shift) {
  const months = (n) => (math ? addMonths(math, day, n) : day + 30 * n);
  const years = (n) => (math ? addMonths(math, day, n * math.calendar.months.length) : day + 365 * n);
  switch (key) {
    case "ArrowLeft": return shift ? months(-1) : day - 1;
    case "ArrowRight": return shift ? months(1) : day + 1;
    case "PageUp": return years(-1);
    case "PageDown": return years(1);
    default: return null;
  }
}

// The zoom a key asks for from `zoom`, or null for a key that does not zoom.
export function zoomAfterKey(zoom, key) {
  const at = Math.max(0, kZoomSteps.indexOf(zoom));
  if (key === "+" || key === "=") return kZoomSteps[Math.min(kZoomSteps.length - 1, at + 1)];
  if (key === "-" || key === "_") return kZoomSteps[Math.max(0, at - 1)];
  if (key === "0") return 1;
  return null;
}

// What the calendar says of an event's day beyond its date: its week day and the moons shown with
// events ("a Tirsday · Sel full"); nothing for a far day, whose week day the window cannot know.
export function dayDetails(calendar, day) {
  if (!dayIsExact(day)) return "";
  const weekday = weekdayOf(calendar, day);
  return [weekday ? `a ${weekday}` : "", moonWords(calendar, day)].filter(Boolean).join(" · ");
}

// How long an event lasts, in the calendar's units ("lasting 10 years"); "" for a single day.
export function lastingWords(math, event) {
  const days = Number(event.durationDays ?? 0);
  return days > 1 ? `lasting ${lengthWords(lengthParts(math, event.day, days))}` : "";
}

export function timelineStrip(world, math, session, draw, say, memory = {}) {
  const events = [...(world.events ?? [])].sort((a, b) => Number(a.day) - Number(b.day));
  if (!events.length) return null;
  const span = stripSpan(events);
  const zoom = kZoomSteps.includes(memory.timelineZoom) ? memory.timelineZoom : 1;
  const words = (day) => shownDate(math, day);
  const place = (day) => `${(((Number(day) - span.from) / (span.to - span.from)) * 100).toFixed(4)}%`;
  const untitled = (event) => event.title || "An untitled event";
  const hint = el("p", { class: "hint", id: "timeline-strip-hint" },
    "Drag an event along the strip to move it, or choose it and press the arrows: a day, with Shift a month, Page Up or Page Down a year. + and − zoom, 0 shows it all.");

  // One lane for each track, then one for the events on none (or on a track no longer there).
  const tracks = world.tracks ?? [];
  const known = new Set(tracks.map((t) => t.id));
  const lanes = tracks.map((t) => ({ name: t.name || "An unnamed track", events: events.filter((e) => e.track === t.id) }));
  const loose = events.filter((e) => !e.track || !known.has(e.track));
  if (loose.length) lanes.push({ name: tracks.length ? "On no track" : "Events", events: loose });

  const laneTracks = [];
  const marks = [];
  const scroller = el("div", { class: "timeline-scroller", id: "timeline-scroller" });
  // Zoomed, the tracks widen by the zoom; the lanes' names keep their width.
  const inner = el("div", { class: "timeline-lanes", style: `width: calc(${zoom} * (100% - ${kLaneNameWidth}px) + ${kLaneNameWidth}px)` });
  scroller.append(inner);

  const move = (event, day) => {
    if (!Number.isSafeInteger(day) || day < kMinDay || day > kMaxDay || day === Number(event.day)) return;
    session.change((w) => {
      const held = (w.events ?? []).find((x) => x.id === event.id);
      if (held) held.day = day;
    });
    say(`“${untitled(event)}” is now on ${words(day)}.`);
    draw(`event-mark-${event.id}`);
  };

  for (const lane of lanes.filter((l) => l.events.length || tracks.length)) {
    const track = el("div", { class: "timeline-track" });
    laneTracks.push(track);
    inner.append(el("div", { class: "timeline-lane", role: "group", "aria-label": lane.name },
      el("div", { class: "timeline-lane-name" }, lane.name), track));
    for (const event of lane.events) {
      const lasting = lastingWords(math, event);
      const about = [`${untitled(event)}, ${words(event.day)}`, dayDetails(world.calendar, event.day), lasting].filter(Boolean).join(", ");
      const mark = el("button", { type: "button", class: lasting ? "timeline-mark span" : "timeline-mark", id: `event-mark-${event.id}`,
        title: about, "aria-label": about }, untitled(event));
      mark.style.left = place(event.day);
      const bar = lasting ? el("div", { class: "timeline-bar", id: `event-bar-${event.id}`, "aria-hidden": "true" }) : null;
      if (bar) {
        bar.style.left = place(event.day);
        bar.style.width = `${((Number(event.durationDays) / (span.to - span.from)) * 100).toFixed(4)}%`;
      }
      marks.push({ mark, bar, track });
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
          if (bar) bar.style.left = place(day);
          hint.textContent = `Let go to move “${untitled(event)}” to ${words(day)}.`;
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
      track.append(...[bar, mark].filter(Boolean));
    }
  }

  // A new zoom keeps the middle of what was shown in the middle.
  const zoomTo = (next, focusId) => {
    if (next === zoom) return;
    const middle = scroller.scrollWidth ? (scroller.scrollLeft + scroller.clientWidth / 2) / scroller.scrollWidth : 0.5;
    memory.timelineZoom = next;
    memory.timelineMiddle = middle;
    draw(focusId);
  };
  const zoomWords = el("span", { class: "hint", id: "timeline-zoom-shown" }, zoom === 1 ? "The whole timeline" : `Zoomed in ${zoom} times`);
  const tools = el("div", { class: "timeline-tools", role: "toolbar", "aria-label": "Zoom" },
    el("button", { type: "button", class: "small", id: "timeline-zoom-out", title: "Zoom out (−)", disabled: zoom === 1,
      onclick: () => zoomTo(zoomAfterKey(zoom, "-"), "timeline-zoom-out") }, "− Zoom out"),
    el("button", { type: "button", class: "small", id: "timeline-zoom-in", title: "Zoom in (+)", disabled: zoom === kZoomSteps.at(-1),
      onclick: () => zoomTo(zoomAfterKey(zoom, "+"), "timeline-zoom-in") }, "+ Zoom in"),
    el("button", { type: "button", class: "small", id: "timeline-zoom-all", title: "Show the whole timeline (0)", disabled: zoom === 1,
      onclick: () => zoomTo(1, "timeline-zoom-all") }, "Show it all"),
    zoomWords);
  const part = el("div", { class: "timeline-strip-part", "data-zoom": String(zoom) }, tools,
    el("div", { class: "timeline-strip", role: "group", "aria-label": "The events along the timeline" }, scroller,
      el("div", { class: "timeline-ends" }, el("span", { class: "timeline-end" }, words(span.from)),
        el("span", { class: "timeline-end last" }, words(span.to)))),
    hint);
  part.addEventListener("keydown", (e) => {
    if (e.ctrlKey || e.metaKey || e.altKey || e.target.matches?.("input, textarea, select")) return;
    const next = zoomAfterKey(zoom, e.key);
    if (next === null) return;
    e.preventDefault();
    zoomTo(next, e.target.id || undefined);
  });

  afterLayout(() => {
    // Labels stacked: each lane as deep as its rows.
    for (const track of laneTracks) {
      const own = marks.filter((m) => m.track === track);
      const boxes = own.map(({ mark, bar }) => {
        // A label that would run past the end of the track is drawn before its day instead.
        let left = mark.offsetLeft;
        if (left + mark.offsetWidth > track.clientWidth && left - mark.offsetWidth >= 0) {
          mark.classList.add("before");
          left -= mark.offsetWidth;
          mark.style.left = `${left}px`;
        }
        return { left, right: Math.max(left + mark.offsetWidth, bar ? bar.offsetLeft + bar.offsetWidth : 0) };
      });
      const rows = stackRows(boxes);
      own.forEach(({ mark, bar }, i) => {
        mark.style.top = `${rows[i] * kRowHeight}px`;
        if (bar) bar.style.top = `${rows[i] * kRowHeight + 24}px`;
      });
      track.style.height = `${Math.max(1, ...rows.map((r) => r + 1)) * kRowHeight}px`;
    }
    if (memory.timelineMiddle !== undefined) {
      scroller.scrollLeft = memory.timelineMiddle * scroller.scrollWidth - scroller.clientWidth / 2;
      delete memory.timelineMiddle;
    }
    document.activeElement?.closest?.(".timeline-track") && document.activeElement.scrollIntoView({ block: "nearest", inline: "nearest" });
    if (laneTracks.length) reportBox("timelineStrip", laneTracks[0]);
    document.body.dataset.timelineZoom = String(zoom);
  });
  return part;
}
