// Make an independent copy: chosen entries of this World go into another World with identities
// of their own. The author picks the entries, reviews what the copy brings and where every link
// that leaves the selection goes (to an entry of the other World, or kept as plain text), then
// copies; the copy can be undone while the other World has no later edits.
import { el } from "./dom.js";
import { errorText } from "./session.js";

const newOperationId = () => (crypto.randomUUID ? crypto.randomUUID()
  : "10000000-1000-4000-8000-100000000000".replace(/[018]/g, (c) =>
    (c ^ (crypto.getRandomValues(new Uint8Array(1))[0] & (15 >> (c / 4)))).toString(16)));

// `screen` is the World screen: its session (the source World) and `invoke`.
export function openIndependentCopy(screen) {
  const { session, invoke } = screen;
  const sourceFile = session.worldFile;
  const dialog = el("dialog", { class: "panel independent-copy", "aria-label": "Make an independent copy" });
  const line = el("p", { class: "status info", role: "status", "aria-live": "polite" });
  const say = (text, kind = "info") => { line.textContent = text; line.className = `status ${kind}`; };
  const destination = el("input", { id: "copy-destination", size: 50, "aria-label": "The other book, or the other World's folder",
    placeholder: "Choose the other book…" });
  // The other book's folder (or a World's own folder) is chosen, not typed; the World file in it is
  // the back end's business.
  const choose = el("button", { type: "button", id: "copy-destination-choose", onclick: async () => {
    const picked = await invoke("plugin:dialog|open", { options: { title: "Choose the book or World to copy into", directory: true } })
      .catch((error) => { say(errorText(error), "bad"); return null; });
    if (typeof picked === "string" && picked) { destination.value = picked; say(""); }
  } }, "Choose…");
  const destinationFile = () => {
    const chosen = destination.value.trim().replace(/[/\\]+$/, "");
    return /\.json$/i.test(chosen) ? chosen : `${chosen}/world.json`;
  };
  const notes = el("input", { type: "checkbox", id: "copy-notes" });
  const entries = (session.world.entities ?? []).map((entry) => ({ entry,
    box: el("input", { type: "checkbox", value: entry.id, "aria-label": entry.name || "Unnamed entry" }) }));
  const picker = el("fieldset", { class: "copy-entries" }, el("legend", {}, "Entries to copy"),
    ...(entries.length ? entries.map(({ entry, box }) => el("label", { class: "copy-entry" }, box,
      ` ${entry.name || "Unnamed entry"}`, entry.kind ? el("span", { class: "kind" }, ` (${entry.kind})`) : null))
      : [el("p", { class: "empty" }, "This World has no entries yet.")]));
  const reviewArea = el("div", { class: "copy-review", "aria-live": "polite" });
  let operationId = newOperationId();
  const choices = {};

  const request = () => ({ operationId, entries: entries.filter((e) => e.box.checked).map((e) => e.entry.id),
    references: { ...choices }, includeNotes: notes.checked });
  const args = () => ({ sourceFile, destinationFile: destinationFile(), request: request() });

  async function review() {
    if (!request().entries.length) return say("Choose at least one entry to copy.", "bad");
    if (!destination.value.trim()) return say("Say which World the copy goes into.", "bad");
    if (!(await screen.save())) return say("This World could not be saved, so nothing was reviewed.", "bad");
    let seen;
    try {
      seen = await invoke("world_prepare_independent_copy", args());
    } catch (error) {
      return say(errorText(error), "bad");
    }
    const plan = seen.plan;
    const others = seen.destinationEntries;
    const links = plan.references.map((ref) => {
      const select = el("select", { "aria-label": `Where the link to ${ref.name} goes` },
        el("option", { value: "" }, "Keep it as plain text"),
        ...(ref.detachOnly ? [] : others.map((o) => el("option", { value: o.id }, `Link to ${o.name} in ${seen.destinationName}`))));
      if (ref.choice !== null && ref.choice !== undefined) select.value = ref.choice;
      select.addEventListener("change", () => { choices[ref.id] = select.value; });
      choices[ref.id] = select.value;
      return el("li", {}, el("span", {}, `${ref.name}: `), select);
    });
    const copyButton = el("button", { type: "button", class: "primary", id: "confirm-independent-copy" },
      plan.unresolved.length ? "Review again with these choices" : "Copy these entries");
    copyButton.addEventListener("click", () => (plan.unresolved.length ? review() : apply(seen)));
    reviewArea.replaceChildren(el("div", { class: "copy-review-box", role: "group", "aria-label": "Review the copy" },
      el("h3", {}, `Copy into ${seen.destinationName}`),
      el("p", {}, `${plan.entries.length} ${plan.entries.length === 1 ? "entry" : "entries"}` +
        (plan.notes ? `, ${plan.notes} note ${plan.notes === 1 ? "card" : "cards"}` : "") +
        (Object.keys(plan.assets).length ? `, ${Object.keys(plan.assets).length} images` : "") + " will be copied as:"),
      el("ul", {}, ...plan.entries.map((e) => el("li", {}, e.name))),
      links.length ? el("div", {}, el("p", {}, "These links lead outside what you chose. Say where each one goes:"),
        el("ul", { class: "copy-links" }, ...links)) : null,
      ...plan.warnings.map((w) => el("p", { class: "hint" }, w)),
      el("div", { class: "review-actions" }, copyButton,
        el("button", { type: "button", onclick: () => reviewArea.replaceChildren() }, "Cancel"))));
    say(plan.unresolved.length ? "Choose where each link goes, then review again." : "Ready to copy.", "info");
    copyButton.focus();
  }

  async function apply(seen) {
    try {
      const done = await invoke("world_apply_independent_copy", { ...args(), revision: seen.revision });
      const copied = operationId;
      operationId = newOperationId();
      document.body.dataset.independentCopy = copied;
      const undo = el("button", { type: "button", id: "undo-independent-copy" }, "Undo this copy");
      undo.addEventListener("click", async () => {
        try {
          await invoke("world_undo_independent_copy", { destinationFile: destinationFile(), operationId: copied });
          reviewArea.replaceChildren();
          say(`The copy was taken out of ${seen.destinationName} again.`, "ok");
        } catch (error) {
          say(errorText(error), "bad");
        }
      });
      reviewArea.replaceChildren(el("p", {}, `${done.entryIds.length} ${done.entryIds.length === 1 ? "entry is" : "entries are"} now in ${seen.destinationName}, independent of this World.`), undo);
      say("Copied.", "ok");
    } catch (error) {
      say(errorText(error), "bad");
    }
  }

  const reviewButton = el("button", { type: "button", class: "primary", id: "review-independent-copy", onclick: review }, "Review the copy…");
  dialog.append(el("div", { class: "panel-body" }, el("h2", {}, "Make an independent copy"),
    el("p", {}, "The chosen entries are copied into another World with identities of their own: later changes on either side stay on that side."),
    el("label", { for: "copy-destination" }, "Copy into the World of "), destination, choose, picker,
    el("label", {}, notes, " Copy the note cards attached to these entries"),
    el("div", { class: "review-actions" }, reviewButton), reviewArea, line),
  el("button", { type: "button", onclick: () => dialog.close() }, "Close"));
  const opener = document.activeElement;
  dialog.addEventListener("close", () => { dialog.remove(); if (opener?.isConnected) opener.focus?.(); });
  document.body.append(dialog);
  dialog.showModal();
  destination.focus();
}
