// The timeline: the World's events in the order of its calendar, each dated in the calendar's own
// months and eras with its week day and moons, its length in years, months and days; a new event
// placed by year, month and day on a track; the tracks; and the calendar itself (its months, first
// year, leap years, week days, moons and eras).
import { el, field } from "../dom.js";
import { dateOfDay, dayOfDate, daysOfLength, lengthParts, prepareCalendar, shownDate, starterCalendar } from "./calendar.js";
import { entryName, splitList } from "../entries/entries.js";
import { linkedText, linkedWords } from "../entries/linked_text.js";
import { newId } from "../../room/ids.js";
import { dayDetails, lastingWords, timelineStrip } from "./timeline_strip.js";
import { redrawWhereFocusWent, trackChoice, tracksEditor } from "./tracks.js";

export function mountTimeline(container, context) {
  const { session } = context;
  const memory = context.memory ?? {};
  const draw = (focusId) => {
    const world = session.world;
    const math = prepareCalendar(world.calendar);
    container.replaceChildren(el("div", { class: "timeline" },
      timelineStrip(world, math, session, draw, (text) => context.status(text, "ok"), memory),
      el("section", { class: "timeline-events", "aria-label": "Events" }, el("h2", {}, "Events"),
        eventList(world, math, session, context, draw), eventForm(world, math, session, context, draw)),
      el("section", { class: "timeline-calendar", "aria-label": "Tracks and calendar" },
        el("h2", {}, "Tracks"), tracksEditor(world, session, draw, (text) => context.status(text, "ok")),
        el("h2", {}, "Calendar"), calendarEditor(world, session, draw))));
    document.body.dataset.worldEvents = String(world.events?.length ?? 0);
    document.body.dataset.worldEventDays = (world.events ?? []).map((e) => String(e.day)).join(",");
    document.body.dataset.worldEventIds = (world.events ?? []).map((e) => e.id).join(",");
    if (focusId) document.getElementById(focusId)?.focus();
  };
  draw();
  return { unmount() {} };
}

// A link in an event's note opens its entry in the encyclopedia.
const toEntry = (context) => (entry) => context.open("Encyclopedia", entry.id);

function eventList(world, math, session, context, draw) {
  const events = [...(world.events ?? [])].sort((a, b) => (BigInt(a.day) < BigInt(b.day) ? -1 : BigInt(a.day) > BigInt(b.day) ? 1 : 0));
  if (!events.length) return el("p", { class: "world-empty" }, "No events yet.");
  const track = (id) => (world.tracks ?? []).find((t) => t.id === id)?.name;
  const follow = toEntry(context);
  return el("ol", { class: "events", id: "world-events" }, ...events.map((event) => el("li", { class: "event" },
    el("p", { class: "event-date" }, shownDate(math, event.day),
      ...[dayDetails(world.calendar, event.day), lastingWords(math, event)].filter(Boolean).map((w) => ` · ${w}`)),
    el("strong", { class: "event-title" }, event.title || "An untitled event"),
    event.track && track(event.track) ? el("span", { class: "hint" }, ` · ${track(event.track)}`) : null,
    (event.entities ?? []).length ? el("p", { class: "event-entries" }, `With ${event.entities.map((id) => entryName(world, id)).join(", ")}`) : null,
    event.note ? el("p", { class: "event-note" }, ...linkedWords(world, event.note, follow)) : null,
    el("button", { type: "button", class: "small", id: `event-edit-${event.id}`, title: "Change this event",
      onclick: (e) => e.currentTarget.closest("li").replaceWith(eventEditor(world, event, session, follow, draw)) }, "Change"),
    el("button", { type: "button", class: "small", title: "Remove this event", onclick: () => {
      session.change((w) => { w.events = (w.events ?? []).filter((e) => e !== event); });
      draw("event-title");
    } }, "Remove"))));
}

// One event changed in place: what happens, how long, who takes part and the note.
function eventEditor(world, event, session, follow, draw) {
  const math = prepareCalendar(world.calendar);
  const title = el("input", { id: "event-edit-title", autocomplete: "off", value: event.title ?? "" });
  const lasting = lengthFields(math, event.day, event.durationDays ?? 0, "event-edit");
  const onTrack = trackChoice(world, event.track, "event-edit-track");
  const who = el("input", { id: "event-edit-entries", autocomplete: "off",
    value: (event.entities ?? []).map((id) => entryName(world, id)).join(", "), placeholder: "names, separated by commas" });
  const note = linkedText({ id: "event-edit-note", rows: 2, world: () => session.world, value: () => event.note, follow });
  const said = el("p", { class: "status bad", role: "status" });
  const form = el("form", { class: "event-form event-editor", "aria-label": "Change the event" },
    field("What happens", title), lasting.row, field("Track", onTrack), field("Who or what takes part", who), field("Note", note.node), said,
    el("div", { class: "form-actions" }, el("button", { type: "submit", class: "primary", id: "event-edit-done" }, "Keep the changes"),
      el("button", { type: "button", onclick: () => draw() }, "Cancel")));
  form.addEventListener("submit", (e) => {
    e.preventDefault();
    if (!title.value.trim()) { said.textContent = "Say what happens."; return title.focus(); }
    const days = lasting.days(event.day);
    if (typeof days === "string") { said.textContent = days; return lasting.focus(); }
    const ids = [];
    for (const name of splitList(who.value)) {
      const found = (world.entities ?? []).filter((x) => String(x.name).trim().toLocaleLowerCase() === name.toLocaleLowerCase());
      if (found.length !== 1) { said.textContent = found.length ? `${found.length} entries are named “${name}”.` : `No entry is named “${name}”.`; return who.focus(); }
      ids.push(found[0].id);
    }
    session.change((w) => {
      const held = (w.events ?? []).find((x) => x.id === event.id);
      if (!held) return;
      held.title = title.value.trim();
      held.durationDays = days;
      // A track is written only when the author chose another (an empty one from elsewhere stays).
      if (onTrack.value !== (event.track ?? "")) {
        if (onTrack.value) held.track = onTrack.value; else delete held.track;
      }
      if (ids.length) held.entities = ids; else delete held.entities;
      const noted = note.stored().trim();
      if (noted) held.note = noted; else delete held.note;
    });
    draw(`event-edit-${event.id}`);
  });
  queueMicrotask(() => title.focus());
  return el("li", { class: "event editing" }, form);
}

function eventForm(world, math, session, context, draw) {
  const title = el("input", { id: "event-title", autocomplete: "off", required: "" });
  const said = el("p", { class: "status bad", role: "status" });
  const entries = el("input", { id: "event-entries", autocomplete: "off", placeholder: "names, separated by commas" });
  const note = linkedText({ id: "event-note", rows: 2, world: () => session.world, value: () => "", follow: toEntry(context) });
  const lasting = lengthFields(math, null, 1, "event");
  const onTrack = trackChoice(world, null, "event-track");
  let when;
  // Year, month and day on the calendar; without one, a day number.
  const year = el("input", { id: "event-year", type: "number", step: "1", autocomplete: "off" });
  const month = el("select", { id: "event-month" });
  const day = el("input", { id: "event-day", type: "number", min: "1", step: "1", value: "1" });
  const dayNumber = el("input", { id: "event-daynumber", type: "number", step: "1", value: "0" });
  if (math) {
    const last = (world.events ?? []).at(-1);
    const start = dateOfDay(math, last ? last.day : 0);
    year.value = String(start.year);
    month.replaceChildren(...world.calendar.months.map((m, i) => el("option", { value: String(i) }, m.name)));
    month.value = String(start.month);
    when = el("div", { class: "date-row" }, field("Year", year), field("Month", month), field("Day", day));
  } else {
    when = el("div", { class: "date-row" }, field("Day number", dayNumber,
      "Give the World a calendar (on the right) to date events in its own months."));
  }
  const form = el("form", { class: "event-form", "aria-label": "A new event" }, el("h3", {}, "A new event"),
    field("What happens", title), when, lasting.row, field("Track", onTrack), field("Who or what takes part", entries),
    el("datalist", { id: "event-entry-names" }), field("Note", note.node), said,
    el("button", { type: "submit", class: "primary", id: "event-add" }, "Add the event"));
  form.addEventListener("submit", (e) => {
    e.preventDefault();
    if (!title.value.trim()) { said.textContent = "Say what happens."; return title.focus(); }
    let at;
    if (math) {
      if (!/^-?\d+$/.test(year.value.trim())) { said.textContent = "The year is a whole number."; return year.focus(); }
      at = dayOfDate(math, BigInt(year.value.trim()), Number(month.value), Number(day.value));
      if (at === null) { said.textContent = `${world.calendar.months[Number(month.value)].name} has no day ${day.value} that year.`; return day.focus(); }
    } else {
      if (!/^-?\d+$/.test(dayNumber.value.trim())) { said.textContent = "The day is a whole number."; return dayNumber.focus(); }
      at = BigInt(dayNumber.value.trim());
    }
    if (at > 9223372036854775807n || at < -9223372036854775808n) { said.textContent = "That day is too far from the calendar's start."; return; }
    const days = lasting.days(Number(at));
    if (typeof days === "string") { said.textContent = days; return lasting.focus(); }
    const ids = [];
    for (const name of splitList(entries.value)) {
      const found = (world.entities ?? []).filter((x) => String(x.name).trim().toLocaleLowerCase() === name.toLocaleLowerCase());
      if (found.length !== 1) { said.textContent = found.length ? `${found.length} entries are named “${name}”.` : `No entry is named “${name}”.`; return entries.focus(); }
      ids.push(found[0].id);
    }
    const event = { id: newId(), title: title.value.trim(), day: Number(at), durationDays: days };
    if (!Number.isSafeInteger(event.day)) { said.textContent = "That day is too far from the calendar's start to keep."; return; }
    if (onTrack.value) event.track = onTrack.value;
    if (ids.length) event.entities = ids;
    if (note.stored().trim()) event.note = note.stored().trim();
    session.change((w) => { w.events = [...(w.events ?? []), event]; });
    context.status(`“${event.title}” is on the timeline, ${shownDate(math, event.day)}.`, "ok");
    draw("event-title");
  });
  return form;
}

// How long an event lasts: years, months and days on the World's calendar (days alone without
// one). `days(start)` gives the length in days from that day, or the sentence that says what is wrong.
function lengthFields(math, day, durationDays, prefix) {
  const parts = math && day !== null ? lengthParts(math, day, durationDays) : { years: 0, months: 0, days: Number(durationDays) };
  const box = (unit, value) => el("input", { id: `${prefix}-${unit}`, type: "number", min: "0", step: "1", value: String(value),
    "aria-label": `Lasting: ${unit}` });
  const years = box("years", parts.years), months = box("months", parts.months), days = box("days", parts.days);
  const row = math
    ? el("fieldset", { class: "date-row lasting" }, el("legend", {}, "Lasting"), field("Years", years), field("Months", months), field("Days", days))
    : field("Lasting (days)", days);
  let wrong = days;
  return {
    row,
    focus: () => wrong.focus(),
    days(start) {
      const read = (input) => {
        const v = input.value.trim();
        return v === "" ? 0 : /^\d+$/.test(v) ? Number(v) : NaN;
      };
      const given = { years: math ? read(years) : 0, months: math ? read(months) : 0, days: read(days) };
      for (const [unit, input] of [["years", years], ["months", months], ["days", days]]) {
        if (!Number.isSafeInteger(given[unit])) { wrong = input; return `Lasting: a whole number of ${unit}.`; }
      }
      const total = daysOfLength(math, start, given);
      if (!Number.isSafeInteger(total) || total < 0 || total > 4294967295) { wrong = years; return "That is longer than a timeline can hold."; }
      return total;
    },
  };
}

function calendarEditor(world, session, draw) {
  const calendar = world.calendar;
  if (!calendar) {
    const name = el("input", { id: "calendar-name", autocomplete: "off", value: `The calendar of ${world.name}` });
    const form = el("form", { class: "calendar-start" },
      el("p", {}, "This World keeps no calendar yet. Start with twelve months, then rename and resize them as the World counts time."),
      field("Name of the calendar", name), el("button", { type: "submit", id: "calendar-start" }, "Start the calendar"));
    form.addEventListener("submit", (e) => {
      e.preventDefault();
      session.change((w) => { w.calendar = starterCalendar(name.value.trim() || "Calendar"); });
      draw("event-title");
    });
    return form;
  }
  const change = (fn) => session.change((w) => fn(w.calendar));
  const said = el("p", { class: "status bad", role: "status" });
  const whole = (input, apply, { min = -Infinity } = {}) => input.addEventListener("input", () => {
    const v = input.value.trim();
    if (!/^-?\d+$/.test(v) || Number(v) < min || !Number.isSafeInteger(Number(v))) { said.textContent = "A whole number, please."; return; }
    said.textContent = "";
    apply(Number(v));
  });
  const name = el("input", { id: "calendar-name", autocomplete: "off", value: calendar.name });
  name.addEventListener("input", () => change((c) => { c.name = name.value; }));
  const epoch = el("input", { id: "calendar-epoch", type: "number", step: "1", value: String(calendar.epochYear ?? 0) });
  whole(epoch, (v) => change((c) => { c.epochYear = v; }));
  const months = (calendar.months ?? []).map((m, i) => {
    const mName = el("input", { autocomplete: "off", value: m.name, "aria-label": `Name of month ${i + 1}` });
    mName.addEventListener("input", () => change((c) => { c.months[i].name = mName.value; }));
    const mDays = el("input", { type: "number", min: "0", step: "1", value: String(m.days), "aria-label": `Days of ${m.name}` });
    whole(mDays, (v) => change((c) => { c.months[i].days = v; }), { min: 0 });
    return el("li", { class: "month" }, mName, mDays, el("button", { type: "button", class: "small", title: `Remove ${m.name}`, onclick: () => {
      change((c) => { c.months.splice(i, 1); });
      draw();
    } }, "Remove"));
  });
  const leap = calendar.leap ?? null;
  const every = el("input", { id: "leap-every", type: "number", min: "0", step: "1", value: String(leap?.every ?? 0) });
  whole(every, (v) => change((c) => { c.leap = { ...(c.leap ?? { month: 0, days: 1 }), every: v }; }), { min: 0 });
  const leapMonth = el("select", { id: "leap-month" }, ...(calendar.months ?? []).map((m, i) => el("option", { value: String(i) }, m.name)));
  leapMonth.value = String(leap?.month ?? 0);
  leapMonth.addEventListener("change", () => change((c) => { c.leap = { ...(c.leap ?? { every: 0, days: 1 }), month: Number(leapMonth.value) }; }));
  const leapDays = el("input", { id: "leap-days", type: "number", min: "0", step: "1", value: String(leap?.days ?? 1) });
  whole(leapDays, (v) => change((c) => { c.leap = { ...(c.leap ?? { every: 0, month: 0 }), days: v }; }), { min: 0 });
  // Week days: names in order, and the one day 0 falls on.
  const weekNames = el("input", { id: "calendar-daynames", autocomplete: "off", value: (calendar.dayNames ?? []).join(", "),
    placeholder: "names, separated by commas" });
  weekNames.addEventListener("change", () => {
    const names = splitList(weekNames.value);
    change((c) => { if (names.length) c.dayNames = names; else delete c.dayNames; });
    redrawWhereFocusWent(draw);
  });
  const firstDay = el("select", { id: "calendar-weekoffset" }, ...(calendar.dayNames ?? []).map((n, i) => el("option", { value: String(i) }, n)));
  if (calendar.dayNames?.length) firstDay.value = String(Number(BigInt(calendar.weekOffset ?? 0) % BigInt(calendar.dayNames.length)));
  firstDay.addEventListener("change", () => change((c) => { if (Number(firstDay.value)) c.weekOffset = Number(firstDay.value); else delete c.weekOffset; }));
  const moons = (calendar.moons ?? []).map((moon, i) => {
    const shown = el("input", { type: "checkbox", id: `moon-shown-${i}`, checked: Boolean(moon.includeInChronology) });
    shown.addEventListener("change", () => change((c) => { if (shown.checked) c.moons[i].includeInChronology = true; else delete c.moons[i].includeInChronology; }));
    return el("li", { class: "moon" }, el("strong", {}, moon.name), ` every ${moon.cycleDays} days `,
      el("label", {}, shown, " shown with events"),
      el("button", { type: "button", class: "small", title: `Remove the moon ${moon.name}`, onclick: () => { change((c) => { c.moons.splice(i, 1); }); draw("moon-name"); } }, "Remove"));
  });
  const moonName = el("input", { id: "moon-name", autocomplete: "off", "aria-label": "Name of the moon", placeholder: "Name of the moon" });
  const moonCycle = el("input", { id: "moon-cycle", type: "number", min: "0", step: "any", "aria-label": "Days from one new moon to the next", placeholder: "days a cycle" });
  const moonNew = el("input", { id: "moon-offset", type: "number", step: "any", "aria-label": "A day of a new moon (day number)", placeholder: "a new moon on day" });
  const moonForm = el("form", { class: "inline-form" }, moonName, moonCycle, moonNew, el("button", { type: "submit" }, "Add the moon"));
  moonForm.addEventListener("submit", (e) => {
    e.preventDefault();
    const cycle = Number(moonCycle.value);
    const offset = moonNew.value.trim() === "" ? 0 : Number(moonNew.value);
    if (!moonName.value.trim() || !Number.isFinite(cycle) || cycle <= 0 || !Number.isFinite(offset)) {
      said.textContent = "A moon needs a name and how many days its cycle lasts.";
      return;
    }
    const moon = { name: moonName.value.trim(), cycleDays: cycle, includeInChronology: true };
    if (offset) moon.offsetDays = offset;
    change((c) => { c.moons = [...(c.moons ?? []), moon]; });
    draw("moon-name");
  });
  const eras = (calendar.eras ?? []).map((era, i) => el("li", {}, el("strong", {}, era.name),
    ` from ${shownDate(prepareCalendar(calendar), era.startsOnDay)}`, era.yearSuffix ? ` (years “${era.yearSuffix}”)` : "",
    el("button", { type: "button", class: "small", onclick: () => { change((c) => { c.eras.splice(i, 1); }); draw(); } }, "Remove")));
  const eraName = el("input", { id: "era-name", autocomplete: "off", "aria-label": "Name of the era", placeholder: "Name of the era" });
  const eraYear = el("input", { id: "era-year", type: "number", step: "1", "aria-label": "Begins in the year", placeholder: "first year" });
  const eraSuffix = el("input", { id: "era-suffix", autocomplete: "off", "aria-label": "Years written with", placeholder: "years written with (optional)" });
  const eraForm = el("form", { class: "inline-form" }, eraName, eraYear, eraSuffix, el("button", { type: "submit" }, "Add the era"));
  eraForm.addEventListener("submit", (e) => {
    e.preventDefault();
    const math = prepareCalendar(calendar);
    if (!eraName.value.trim() || !/^-?\d+$/.test(eraYear.value.trim()) || !math) { said.textContent = "An era needs a name and its first year."; return; }
    const era = { name: eraName.value.trim(), startsOnDay: Number(dayOfDate(math, BigInt(eraYear.value.trim()), 0, 1)) };
    if (!Number.isSafeInteger(era.startsOnDay)) { said.textContent = "That day is too far from the calendar's start to keep."; return; }
    if (eraSuffix.value.trim()) era.yearSuffix = eraSuffix.value.trim();
    change((c) => { c.eras = [...(c.eras ?? []), era]; });
    draw("era-name");
  });
  return el("div", { class: "calendar-editor" },
    field("Name", name), field("The year of day 0", epoch),
    el("h3", {}, "Months"), el("ol", { class: "months" }, ...months),
    el("button", { type: "button", id: "month-add", onclick: () => {
      change((c) => { c.months = [...(c.months ?? []), { name: `Month ${(c.months?.length ?? 0) + 1}`, days: 30 }]; });
      draw();
    } }, "Add a month"),
    el("h3", {}, "Leap years"),
    el("div", { class: "date-row" }, field("Every … years (0: none)", every), field("Month that grows", leapMonth), field("By … days", leapDays)),
    el("h3", {}, "Week days"),
    el("div", { class: "date-row" }, field("Names of the week days", weekNames), calendar.dayNames?.length ? field("Day 0 is a", firstDay) : null),
    el("h3", {}, "Moons"), moons.length ? el("ul", { class: "moons" }, ...moons) : null, moonForm,
    el("h3", {}, "Eras"), eras.length ? el("ul", {}, ...eras) : null, eraForm, said);
}
