// The series' shared World: start it (new and empty, as a copy of one member book's World, or by
// moving that book's World into the series, with an exact copy kept so that it can be given
// back), and later give a moved book its own World back. Every step is reviewed in words first;
// nothing is written until the author confirms the review they read.
import { el } from "./dom.js";
import { errorText } from "./session.js";

const count = (n, one, many) => `${n} ${n === 1 ? one : many}`;
const size = (bytes) => (bytes < 1024 ? count(bytes, "byte", "bytes")
  : bytes < 1048576 ? `${Math.round(bytes / 1024)} KB` : `${(bytes / 1048576).toFixed(1)} MB`);

// The review of a transfer, in words.
export function transferWords(review) {
  const { request } = review;
  const lines = [`The series “${review.seriesName.trim()}” gets its shared World in ${review.destination}.`];
  if (!request.sourceProject) lines.push("It starts empty.");
  else if (!request.promote) {
    lines.push(`It starts as a copy of “${review.sourceName}” (${count(review.entities, "entry", "entries")}, ` +
      `${count(review.assets, "picture", "pictures")}, ${size(review.assetBytes)}); that book keeps its own World.`);
  } else {
    lines.push(`“${review.sourceName}” (${count(review.entities, "entry", "entries")}, ` +
      `${count(review.assets, "picture", "pictures")}) moves into the series. The book's own World file is taken out; ` +
      `an exact copy is kept at ${review.originalBackup}, so the book can have it back later.`);
  }
  lines.push(`All ${count(review.bookProjects.length, "book", "books")} of the series will use it.`);
  if (review.missingMedia.length) lines.push(`These pictures are named but missing: ${review.missingMedia.join(", ")}.`);
  return lines;
}

// The review of a restore, in words.
export function restoreWords(review) {
  const by = (state) => review.assets.filter((a) => a.state === state).length;
  const lines = [`“${review.originalName}” (${count(review.entities, "entry", "entries")}) goes back into ` +
    `“${review.bookTitle}” as ${review.destination}. The series keeps its shared World “${review.sharedName}”.`];
  const missing = by("missing"), same = by("same"), replace = by("replace");
  if (review.assets.length) {
    lines.push(`Pictures: ${count(missing, "is", "are")} put back, ${count(same, "is", "are")} already there` +
      (replace ? `, ${count(replace, "was", "were")} changed since and would be replaced ` +
        `(the current ones are kept in ${review.currentAssetBackup}).` : "."));
  }
  if (review.missingMedia.length) lines.push(`These pictures were already missing: ${review.missingMedia.join(", ")}.`);
  return lines;
}

// One folder named two ways: trailing separators aside.
const sameFolder = (a, b) => String(a ?? "").replace(/[/\\]+$/, "") === String(b ?? "").replace(/[/\\]+$/, "");

// The series that lists the book of `projectPath`, as `series_get` gives it (its books and its
// World); null when no series lists it. `series_list` names each series and counts its books.
export async function seriesOfBook(invoke, projectPath) {
  for (const entry of (await invoke("series_list", {})) ?? []) {
    const series = await invoke("series_get", { seriesId: entry.id });
    if ((series?.books ?? []).some((b) => sameFolder(b.projectPath, projectPath))) return series;
  }
  return null;
}

// `screen`: the World screen (its `invoke`, the book it was opened from as `context.projectPath`,
// `save()` and `reopen()`), or, from the shelf, `{ invoke }` with `seriesId` naming the series.
// `onChanged` hears of a series World started or given back; `onClosed` of the dialog closed
// (by default the keys go back to where it was opened from).
export function openSeriesWorld(screen, { seriesId = "", onChanged = () => {}, onClosed = null } = {}) {
  const { invoke } = screen;
  const projectPath = screen.context?.projectPath ?? "";
  const dialog = el("dialog", { class: "panel series-world", "aria-label": "The series World" });
  const line = el("p", { class: "status info", role: "status", "aria-live": "polite" });
  const say = (text, kind = "info") => { line.textContent = text; line.className = `status ${kind}`; };
  const body = el("div", { class: "series-world-body", "aria-live": "polite" });
  const review = el("div", { class: "series-world-review", "aria-live": "polite" });
  const attempt = async (work) => { try { return await work(); } catch (error) { say(errorText(error), "bad"); return undefined; } };

  function showReview(heading, lines, actions) {
    review.replaceChildren(el("div", { class: "review-box", role: "group", "aria-label": heading },
      el("h3", {}, heading), ...lines.map((text) => el("p", {}, text)),
      el("div", { class: "review-actions" }, ...actions,
        el("button", { type: "button", onclick: () => review.replaceChildren() }, "Cancel"))));
    actions[actions.length - 1]?.focus?.();
  }

  async function start(series) {
    const choices = (await attempt(() => invoke("world_series_seed_choices", { seriesId: series.id }))) ?? [];
    const options = [{ label: "A new, empty World", request: { seriesId: series.id, sourceProject: null, promote: false } }];
    for (const choice of choices) {
      const from = { seriesId: series.id, sourceProject: choice.projectPath };
      options.push({ label: `A copy of the World of “${choice.title}”`, request: { ...from, promote: false }, choice },
        { label: `Move the World of “${choice.title}” into the series`, request: { ...from, promote: true }, choice });
    }
    const radios = options.map((option, index) => {
      const radio = el("input", { type: "radio", name: "series-world-start", value: String(index), id: `series-world-start-${index}` });
      if (option.choice && !option.choice.available) radio.disabled = true;
      if (index === 0) radio.checked = true;
      return el("label", { class: "series-world-option" }, radio, ` ${option.label}`,
        option.choice && !option.choice.available ? el("span", { class: "hint" }, ` — ${option.choice.reason}`) : null);
    });
    const chosen = () => options[Number(radios.find((r) => r.querySelector("input").checked)?.querySelector("input").value ?? 0)];
    const reviewButton = el("button", { type: "button", class: "primary", id: "review-series-world" }, "Review…");
    reviewButton.addEventListener("click", async () => {
      const { request } = chosen();
      const seen = await attempt(() => invoke("world_prepare_series_transfer", { request }));
      if (!seen) return;
      const go = el("button", { type: "button", class: "primary", id: "confirm-series-world" },
        request.promote ? "Move it into the series" : "Start the series World");
      go.addEventListener("click", async () => {
        // What the screen shows is what moves or is copied: it is saved first.
        if (screen.save && !(await screen.save())) return say("The World could not be saved, so the series World was not started.", "bad");
        const done = await attempt(() => (request.promote
          ? invoke("world_promote_to_series", { projectPath: request.sourceProject, seriesId: series.id, review: seen })
          : invoke("world_apply_series_transfer", { review: seen })));
        if (!done) return;
        review.replaceChildren();
        say(`The series “${series.name}” now has its shared World “${done.name}”; every book of the series opens it.`, "ok");
        document.body.dataset.seriesWorld = "started";
        onChanged();
        await screen.reopen?.();
        await show();
      });
      showReview("Review the series World", transferWords(seen), [go]);
      say("Read the review, then confirm.", "info");
    });
    body.replaceChildren(el("fieldset", {}, el("legend", {}, `How should the World of “${series.name}” begin?`), ...radios),
      el("div", { class: "review-actions" }, reviewButton));
    radios[0].querySelector("input").focus();
  }

  async function restoreOffer(series) {
    const origin = await attempt(() => invoke("world_promotion_origin", { seriesId: series.id }));
    if (origin === undefined) return;
    if (!origin) return body.replaceChildren(el("p", {}, `The series “${series.name}” has its shared World.`));
    if (origin.worldExists) {
      return body.replaceChildren(el("p", {}, `The series “${series.name}” has its shared World, and “${origin.bookTitle}” ` +
        "has its own World again."));
    }
    const offer = el("button", { type: "button", class: "primary", id: "review-promotion-restore" },
      `Give “${origin.bookTitle}” its own World back…`);
    offer.addEventListener("click", async () => {
      const seen = await attempt(() => invoke("world_prepare_promotion_restore", { seriesId: series.id }));
      if (!seen) return;
      const changed = seen.assets.some((a) => a.state === "replace");
      const approve = el("input", { type: "checkbox", id: "replace-changed-pictures" });
      const go = el("button", { type: "button", class: "primary", id: "confirm-promotion-restore" }, "Give it back");
      go.addEventListener("click", async () => {
        const done = await attempt(() => invoke("world_apply_promotion_restore",
          { review: seen, replaceChangedAssets: approve.checked }));
        if (!done) return;
        review.replaceChildren();
        say(`“${seen.bookTitle}” has its World “${done.name}” back.`, "ok");
        document.body.dataset.seriesWorld = "restored";
        onChanged();
        await show();
      });
      const lines = restoreWords(seen);
      showReview("Review giving the World back", lines,
        changed ? [el("label", {}, approve, " Replace the changed pictures"), go] : [go]);
    });
    body.replaceChildren(el("p", {}, `“${origin.originalName}” was moved from “${origin.bookTitle}” into the series; ` +
      "an exact copy of it was kept."), el("div", { class: "review-actions" }, offer));
  }

  async function show() {
    const series = await attempt(() => (seriesId ? invoke("series_get", { seriesId }) : seriesOfBook(invoke, projectPath)));
    if (series === undefined) return;
    if (!series) return body.replaceChildren(el("p", {}, "This book is not in a series, so there is no series World to start."));
    return series.worldPath ? restoreOffer(series) : start(series);
  }

  dialog.append(el("div", { class: "panel-body" }, el("h2", {}, "The series World"), body, review, line),
    el("button", { type: "button", onclick: () => dialog.close() }, "Close"));
  // Closed, the keys go back to where the dialog was opened from.
  const opener = document.activeElement;
  dialog.addEventListener("close", () => {
    dialog.remove();
    if (onClosed) onClosed();
    else if (opener?.isConnected) opener.focus?.();
  });
  document.body.append(dialog);
  dialog.showModal();
  return show();
}
