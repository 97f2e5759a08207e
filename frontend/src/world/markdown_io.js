// The World as editable Markdown: "Export the World as Markdown" (the entries, or blank entry
// templates, saved as a ZIP), "Import into the World" (a folder or ZIP of notes, reviewed entry
// by entry in words before anything changes) and the list of earlier imports, each of which can
// be undone. A World from another tool comes in whole through the portable import instead.
import { el } from "./dom.js";
import { errorText } from "./session.js";

const kKindWords = { person: "person", place: "place", thing: "thing", event: "event", lore: "lore",
  faction: "faction", ecology: "ecology" };
// The prompts an author answers in each template.
const kTemplatePrompts = { person: { age: "", wants: "" }, place: { climate: "" }, thing: { origin: "" },
  event: { when: "" }, lore: { source: "" }, faction: { goal: "" }, ecology: { habitat: "" } };
const kEntryParts = { name: "name", kind: "kind", summary: "summary", body: "article", image: "picture",
  aliases: "other names", tags: "tags", fields: "fields", parentId: "parent", pinned: "pinned",
  bornDay: "first day", diedDay: "last day" };

const folderOf = (path) => path.replace(/[/\\][^/\\]*$/, "");

// What an author can bring in, how it is picked and what the progress line says meanwhile.
const kSources = [
  { value: "markdown-folder", label: "Markdown notes in a folder", directory: true,
    title: "Choose the folder of notes", reading: "Reading the notes…" },
  { value: "markdown-zip", label: "Markdown notes in a ZIP", title: "Choose the ZIP of notes",
    filters: [{ name: "ZIP archive", extensions: ["zip"] }], reading: "Reading the notes…" },
];

export function mountMarkdown(place, { session, invoke, projectPath }) {
  const said = el("p", { class: "status", role: "status", "aria-live": "polite", id: "markdown-status" });
  const say = (text, kind = "info") => { said.textContent = text; said.className = `status ${kind}`; };
  const saved = async () => { if (session.unsaved) { say("Saving the World…"); await session.save(); } };
  const start = () => projectPath ? `${projectPath}/exports` : folderOf(session.worldFile);
  const name = () => (session.world.name || "World").trim().replace(/[/\\:]/g, "-");

  // Export.
  const what = el("select", { id: "markdown-export-what", "aria-label": "What to export" },
    el("option", { value: "entries" }, "The World’s entries"),
    el("option", { value: "templates" }, "Blank entry templates, one for each kind"));
  const exportButton = el("button", { type: "button", id: "markdown-export" }, "Export the World as Markdown…");
  exportButton.addEventListener("click", () => busy(exportButton, async () => {
    const templates = what.value === "templates";
    await saved();
    const path = await invoke("plugin:dialog|save", { options: { title: "Export the World as Markdown",
      defaultPath: `${start()}/${name()} ${templates ? "templates" : "notes"}.zip`,
      filters: [{ name: "ZIP archive", extensions: ["zip"] }] } });
    if (!path) return say("");
    say("Exporting…");
    if (templates) {
      await invoke("world_markdown_templates", { path, fields: kTemplatePrompts });
      say(`Seven entry templates were written to ${path}.`, "good");
    } else {
      const count = await invoke("world_markdown_export", { worldFile: session.worldFile, expected: session.world, path });
      say(`${count === 1 ? "One entry was" : `${count} entries were`} written to ${path}. Edit them in any editor and bring them back here.`, "good");
    }
  }));

  // Import: the review.
  const review = el("div", { id: "markdown-review", class: "markdown-review" });
  const applyButton = el("button", { type: "button", id: "markdown-apply", disabled: true }, "Apply these changes");
  const cancelButton = el("button", { type: "button", id: "markdown-cancel" }, "Cancel");
  cancelButton.addEventListener("click", () => { current = null; review.replaceChildren(); say("Nothing was changed."); });
  let current = null;  // { sources, plan (the prepare the review shows), choices }

  const request = (sources, choices) => ({ worldFile: session.worldFile, expected: session.world, sources, choices });
  const kind = el("select", { id: "world-import-kind", "aria-label": "What to import" },
    ...kSources.map((source) => el("option", { value: source.value }, source.label)));
  kind.value = kSources[0].value;
  const choose = (source) => busy(null, async () => {
    // Folders open beside the book (or the World), where an author keeps their other work.
    const beside = folderOf(projectPath || folderOf(session.worldFile));
    const picked = await invoke("plugin:dialog|open", { options: source.directory
      ? { title: source.title, directory: true, defaultPath: beside } : { title: source.title, filters: source.filters } });
    if (!picked) return;
    await saved();
    say(source.reading);
    const sources = [Array.isArray(picked) ? picked[0] : picked];
    // Every note that names an entry of this World is compared with it; the rest are new.
    const first = await invoke("world_markdown_prepare", request(sources, []));
    const choices = first.rows.map((row) => row.before
      ? { path: row.path, action: "update", targetId: row.targetId }
      : row.candidates.length ? { path: row.path, action: "skip" } : { path: row.path, action: "add" });
    let plan = await invoke("world_markdown_prepare", request(sources, choices));
    let settled = false;
    for (const row of plan.rows) {
      const choice = choices.find((c) => c.path === row.path);
      if (choice.action === "update" && sameEntry(row)) {
        choice.action = "skip";
        settled = true;
      }
    }
    // Reviewed again with the unchanged notes left out: a copy of a note no longer clashes with
    // the original, and the review shows what Apply will do with the choices it shows.
    if (settled) plan = await invoke("world_markdown_prepare", request(sources, choices));
    current = { sources, plan, choices };
    showReview();
    document.body.dataset.worldImport = "review";
    say("");
  });

  // The review made again from the notes as they are now, with the choices shown.
  const reviewAgain = async () => {
    const seen = current;
    const again = await invoke("world_markdown_prepare", request(seen.sources, seen.choices));
    if (current !== seen) return false;
    current.plan = again;
    showReview();
    return true;
  };

  const showReview = () => {
    const { plan: { rows }, choices } = current;
    const items = rows.map((row, i) => {
      const choice = choices[i];
      const unchanged = row.before && sameEntry(row);
      const state = !row.before && choice.action !== "update" ? "New"
        : unchanged ? "Unchanged" : choice.action === "skip" ? "Left out" : row.issues.length ? "Needs a decision" : "Changed";
      const picker = el("select", { id: `markdown-choice-${i}`, "aria-label": `What to do with ${row.name}` },
        el("option", { value: "add" }, "Add as a new entry"),
        ...(row.targetId && row.before ? [el("option", { value: "update" }, `Update “${row.before.name ?? row.name}”`)] : []),
        el("option", { value: "skip" }, "Leave it out"));
      picker.value = choice.action;
      // What the list shows is what Apply sends.
      if (picker.value !== choice.action) choice.action = picker.value;
      picker.addEventListener("change", () => busy(null, async () => {
        choice.action = picker.value;
        // Reviewed again at once: the row says what this choice does, with the others as they are.
        if (await reviewAgain()) document.getElementById(`markdown-choice-${i}`)?.focus();
      }));
      const detail = state === "Changed" ? `what changes: ${changedParts(row).join(", ") || "its connections"}`
        : state === "New" ? `a new ${kKindWords[row.kind] ?? (row.kind || "entry")}` : "";
      return el("li", { class: `markdown-row ${state.toLowerCase().replace(/ /g, "-")}` },
        el("strong", {}, `${state}: `), `${row.name || row.path}`, detail ? ` — ${detail}` : "", " ", picker,
        row.issues.length && choice.action !== "skip" ? el("ul", { class: "issues" }, ...row.issues.map((t) => el("li", {}, t))) : null);
    });
    const kept = (session.world.entities ?? []).filter((e) => !rows.some((r) => r.targetId === e.id));
    // The page's own replaceChildren would write a left-out part as the word "null".
    review.replaceChildren(...[el("h3", {}, "What will change"),
      items.length ? el("ul", {}, ...items) : el("p", {}, "Nothing in it can be brought in."),
      kept.length ? el("p", {}, `${kept.length === 1 ? "One entry has no note here and stays as it is"
        : `${kept.length} entries have no note here and stay as they are`}: ${kept.map((e) => e.name).join(", ")}.`) : null,
      el("div", { class: "row" }, applyButton, cancelButton)].filter(Boolean));
    applyButton.disabled = !choices.some((c) => c.action !== "skip");
    // The review in words, for the window tests that read the page's state.
    document.body.dataset.worldImportReview = review.textContent;
  };

  applyButton.addEventListener("click", () => busy(applyButton, async () => {
    // Apply takes the revision the review showed: a note edited since then is refused, not
    // written into the World unseen.
    const { sources, choices, plan } = current;
    if (!plan.canImport)
      return say("Some notes still need a decision: choose what to do with them, or leave them out.", "bad");
    say("Applying…");
    let result, dropped;
    try {
      // While the notes are written in, the World on screen is not saved over them.
      dropped = await session.replaceWith(async () =>
        (result = await invoke("world_markdown_apply", { ...request(sources, choices), revision: plan.revision })).world);
    } catch (error) {
      // The author sees the review of the notes as they are now, and the refusal's own words.
      await reviewAgain().catch(() => {});
      document.body.dataset.worldImport = "refused";
      throw error;
    }
    current = null;
    review.replaceChildren();
    say(`Brought in: ${plan.added} new, ${plan.updated} updated. You can undo this below.`
      + (dropped ? " What was changed in the World while it was replaced is not kept." : ""), dropped ? "bad" : "good");
    document.body.dataset.worldImport = "applied";
    await showHistory();
  }));

  // History.
  const history = el("ul", { id: "markdown-history", class: "markdown-history" });
  const showHistory = async () => {
    const rows = await invoke("world_markdown_history", { worldFile: session.worldFile, expected: session.world });
    if (!rows.length) return history.replaceChildren(el("li", {}, "Nothing has been imported into this World yet."));
    history.replaceChildren(...rows.map((row, i) => {
      const when = new Date(row.createdAt);
      const words = `${isNaN(when) ? row.createdAt : when.toLocaleString()}: ${row.entries === 1 ? "one entry" : `${row.entries} entries`}`;
      if (row.undone) return el("li", {}, `${words} (undone)`);
      const undo = el("button", { type: "button", id: `markdown-undo-${i}`, disabled: row.conflicts.length > 0 }, "Undo");
      undo.addEventListener("click", () => busy(undo, async () => {
        await saved();
        const dropped = await session.replaceWith(() =>
          invoke("world_markdown_undo", { worldFile: session.worldFile, expected: session.world, batchId: row.id }));
        say("The import was undone." + (dropped ? " What was changed in the World while it was replaced is not kept." : ""), dropped ? "bad" : "good");
        document.body.dataset.worldImport = "undone";
        await showHistory();
      }));
      return el("li", {}, words, " ", undo,
        row.conflicts.length ? el("ul", { class: "issues" }, ...row.conflicts.map((t) => el("li", {}, t))) : null);
    }));
  };

  async function busy(button, work) {
    if (button) button.disabled = true;
    try { await work(); } catch (error) { say(errorText(error), "bad"); } finally { if (button) button.disabled = false; }
  }

  place.replaceChildren(el("div", { class: "world-markdown" },
    el("h2", {}, "Export the World as Markdown"),
    el("p", {}, "Each entry becomes a Markdown file you can edit in any editor."),
    el("div", { class: "row" }, what, exportButton),
    el("h2", {}, "Import into the World"),
    el("p", {}, "Bring back edited notes, or a World kept in another tool. You see every change before anything is written."),
    el("div", { class: "row" }, kind,
      el("button", { type: "button", id: "world-import-choose",
        onclick: () => choose(kSources.find((s) => s.value === kind.value) ?? kSources[0]) }, "Choose…")),
    review,
    el("h2", {}, "Earlier imports"),
    history,
    said));
  showHistory().catch((error) => say(errorText(error), "bad"));
  return { unmount() {} };
}

// Whether a note leaves its entry and connections as they are.
function sameEntry(row) {
  return JSON.stringify(normal(row.before)) === JSON.stringify(normal(row.after)) &&
    JSON.stringify(row.beforeConnections) === JSON.stringify(row.afterConnections);
}

function normal(entry) {
  if (!entry) return entry;
  const out = {};
  for (const key of Object.keys(entry).sort()) {
    const v = entry[key];
    if (v === "" || v === null || v === false || (Array.isArray(v) && !v.length) ||
        (v && typeof v === "object" && !Array.isArray(v) && !Object.keys(v).length)) continue;
    out[key] = v;
  }
  return out;
}

function changedParts(row) {
  const before = normal(row.before) ?? {}, after = normal(row.after) ?? {};
  const keys = new Set([...Object.keys(before), ...Object.keys(after)]);
  return [...keys].filter((k) => JSON.stringify(before[k]) !== JSON.stringify(after[k])).map((k) => kEntryParts[k] ?? k);
}

