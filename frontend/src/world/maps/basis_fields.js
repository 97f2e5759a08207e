// A time of the World chosen in the author's words: a day of its calendar (year, month and day;
// a day number when the World keeps no calendar), one of its events by name, or a chapter of one
// of its books. `read()` answers { basis } or { refused } (in words).
import { html, labelled } from "../draw.js";
import { dateOfDay, dayOfDate, prepareCalendar } from "../timeline/calendar.js";

const kKinds = [["day", "A day of the calendar"], ["event", "An event"], ["order", "A place in a book"]];

// `prefix` names the fields' ids; `world` and `books` (the books' chapters) are offered; `start`,
// a basis, is shown first.
export function basisFields(prefix, world, books, start = null) {
  const math = prepareCalendar(world.calendar);
  const events = [...(world.events ?? [])].filter((e) => e?.id).sort((a, b) => (a.day ?? 0) - (b.day ?? 0));
  const option = (value, words, chosen) => { const o = html("option", { value }, words); if (chosen) o.selected = true; return o; };
  const kind = html("select", { id: `${prefix}-kind`, "aria-label": "Holds from" },
    ...kKinds.map(([k, words]) => option(k, words, (start?.kind ?? "day") === k)));
  const startDay = start?.kind === "day" ? start.day : events[0]?.day ?? 0;
  const year = html("input", { type: "number", step: "1", id: `${prefix}-year`, class: "narrow", "aria-label": "Year" });
  const month = html("select", { id: `${prefix}-month`, "aria-label": "Month" });
  const day = html("input", { type: "number", step: "1", min: "1", id: `${prefix}-day`, class: "narrow", "aria-label": "Day" });
  const dayNumber = html("input", { type: "number", step: "1", id: `${prefix}-daynumber`, class: "narrow", "aria-label": "Day number", value: String(startDay) });
  if (math) {
    const date = dateOfDay(math, startDay);
    year.value = String(date.year);
    day.value = String(date.day);
    month.append(...world.calendar.months.map((m, i) => option(String(i), m.name || `Month ${i + 1}`, i === date.month)));
  }
  const event = html("select", { id: `${prefix}-event`, "aria-label": "The event" },
    ...events.map((e) => option(e.id, e.title || "An untitled event", start?.kind === "event" && start.eventId === e.id)));
  const book = html("select", { id: `${prefix}-book`, "aria-label": "The book" },
    ...books.map((b, i) => option(String(i), b.title || "Untitled book", start?.kind === "order" && start.bookId === b.id)));
  const chapter = html("select", { id: `${prefix}-chapter`, "aria-label": "The chapter" });
  const chapters = () => chapter.replaceChildren(...(books[Number(book.value)]?.scenes ?? []).map((c) =>
    option(c.id, c.title || "Untitled chapter", start?.kind === "order" && start.sectionId === c.id)));
  book.addEventListener("change", chapters);
  chapters();

  const rest = html("div", { class: "map-row basis-fields" });
  const show = () => {
    if (kind.value === "day") rest.replaceChildren(...(math ? [labelled("Year", year), labelled("Month", month), labelled("Day", day)] : [labelled("Day number", dayNumber)]));
    else if (kind.value === "event") rest.replaceChildren(events.length ? labelled("The event", event) : html("p", { class: "hint" }, "The World has no events yet: add them on the timeline."));
    else rest.replaceChildren(books.length ? labelled("Book", book) : html("p", { class: "hint" }, "No book of this World can be reached from here."),
      books.length ? labelled("Chapter", chapter) : null);
  };
  kind.addEventListener("change", show);
  show();

  function read() {
    if (kind.value === "event") return event.value ? { basis: { kind: "event", eventId: event.value } } : { refused: "Choose the event the state holds from." };
    if (kind.value === "order") {
      const b = books[Number(book.value)];
      return b && chapter.value ? { basis: { kind: "order", bookId: b.id, sectionId: chapter.value } } : { refused: "Choose the book and the chapter the state holds from." };
    }
    if (!math) {
      if (!/^-?\d+$/.test(dayNumber.value.trim())) return { refused: "The day is a whole number." };
      return { basis: { kind: "day", day: Number(dayNumber.value.trim()) } };
    }
    if (!/^-?\d+$/.test(year.value.trim())) return { refused: "The year is a whole number." };
    if (!/^\d+$/.test(day.value.trim())) return { refused: "Give the day of the month." };
    const at = dayOfDate(math, BigInt(year.value.trim()), Number(month.value), Number(day.value));
    if (at === null) return { refused: `${world.calendar.months[Number(month.value)]?.name ?? "That month"} has no day ${day.value.trim()} that year.` };
    return { basis: { kind: "day", day: Number(at) } };
  }
  return { node: html("div", { class: "basis-chooser" }, labelled("Holds from", kind), rest), read, focus: () => kind.focus() };
}
