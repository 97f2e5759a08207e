// What the cloud screens say of a book's series, from this device's records alone (the series
// list and the versions cloud updates kept; never a request to the cloud): the book's place in
// its series and that the series World travels with each backup, that a restored book is back
// in its series, and which kept versions bring a series World back when put back.
import { el } from "../../ui/panel-kit.js";

// { series: {id, name, position, world} | null, versions: [{file, series, world, problem}] }
export function bookSeries(invoke, projectPath) {
  return invoke("cloud_book_series", { projectPath }).catch(() => ({ series: null, versions: [] }));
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

// What putting a kept version back does to the series, or why it cannot be put back.
export function versionSeriesWords(saved) {
  if (!saved) return "";
  if (saved.problem) return `It cannot be put back: ${saved.problem.replace(/\.$/, "")}.`;
  return saved.world
    ? `Putting it back also brings back the World of the series “${saved.series}” as it was then.`
    : `Putting it back also keeps its place in the series “${saved.series}”.`;
}

export const cardSeriesWords = (place) => (place ? `Book ${place.position} of the series “${place.name}”` : "");

// Each shelf card with a `.card-series` line says which series its book is in.
export async function showCardSeries(invoke, list) {
  const spans = [...list.querySelectorAll(".card-series")].filter((span) => span.dataset.path);
  await Promise.all(spans.map(async (span) => {
    span.textContent = cardSeriesWords((await bookSeries(invoke, span.dataset.path)).series);
  }));
  document.body.dataset.shelfSeries = [...list.querySelectorAll(".book")]
    .map((li) => `${li.querySelector(".card-title").textContent}: ${li.querySelector(".card-series")?.textContent ?? ""}`)
    .join("|");
}

export const seriesLine = () => el("p", { id: "cloud-series", hidden: "" });
