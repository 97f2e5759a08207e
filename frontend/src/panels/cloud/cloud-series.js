// What the cloud screens say of a book's series, from this device's series list alone (never a
// request to the cloud): the book's place in its series and that the series World travels with
// each backup, that a restored book is back in its series, and that a version a cloud update kept
// brings the series World back when put back (the update keeps the series link the book had).
import { el } from "../../ui/panel-kit.js";

// A project path as the series list compares it: without trailing separators.
const bare = (path) => String(path).replace(/[\\/]+$/, "");

// Every series with its books: [{ id, name, world, books: [{projectPath, position}] }].
export async function seriesWithBooks(invoke) {
  const listed = await invoke("series_list", {}).catch(() => []);
  const all = await Promise.all(listed.map((entry) => invoke("series_get", { seriesId: entry.id }).catch(() => null)));
  return all.filter(Boolean).map((series) => ({ id: series.id, name: series.name, world: Boolean(series.worldPath),
    books: series.books ?? [] }));
}

// The first series (in list order) that holds the book: {id, name, position, world}, or null.
export function placeIn(all, projectPath) {
  const wanted = bare(projectPath);
  for (const series of all) {
    const book = series.books.find((ref) => bare(ref.projectPath) === wanted);
    if (book) return { id: series.id, name: series.name, position: book.position, world: series.world };
  }
  return null;
}

export async function bookSeries(invoke, projectPath) {
  return placeIn(await seriesWithBooks(invoke), projectPath);
}

export function seriesWords(place) {
  if (!place) return "";
  const carried = place.world ? "its place in the series and the series World" : "its place in the series";
  const back = place.world ? "into the series with its World" : "into the series";
  return `This is book ${place.position} of the series “${place.name}”. Each backup carries ${carried}, ` +
    `so restoring it on another computer puts it back ${back}.`;
}

export function backInSeriesWords(place) {
  return `It is back in its series “${place.name}” as book ${place.position}` +
    (place.world ? ", with the series World." : ".");
}

// What putting a version kept by a cloud update back does to the series of a book in one. A
// version carries the series link the book had when it was kept, which the panel cannot see, so
// the sentence says it on that condition.
export function versionSeriesWords(place) {
  if (!place) return "";
  return place.world
    ? `If it was kept while the book was in the series “${place.name}”, putting it back also brings back the series World as it was then.`
    : `If it was kept while the book was in the series “${place.name}”, putting it back also keeps its place there.`;
}

export const cardSeriesWords = (place) => (place ? `Book ${place.position} of the series “${place.name}”` : "");

// Each shelf card with a `.card-series` line says which series its book is in.
export async function showCardSeries(invoke, list) {
  const spans = [...list.querySelectorAll(".card-series")].filter((span) => span.dataset.path);
  const all = spans.length ? await seriesWithBooks(invoke) : [];
  for (const span of spans) span.textContent = cardSeriesWords(placeIn(all, span.dataset.path));
  document.body.dataset.shelfSeries = [...list.querySelectorAll(".book")]
    .map((li) => `${li.querySelector(".card-title").textContent}: ${li.querySelector(".card-series")?.textContent ?? ""}`)
    .join("|");
}

export const seriesLine = () => el("p", { id: "cloud-series", hidden: "" });
