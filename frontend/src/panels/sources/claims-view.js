// The claims of the sources panel: the selected words of the text marked as a statement of fact
// with the sources that back it, and every claim judged against the book as it now reads.
import { judgeClaim, sourceName, verdictWords } from "./claims.js";
import { el } from "../../ui/panel-kit.js";
import { selectionAnchor } from "../../room/main.js";

const tone = { gone: "bad", changed: "bad", sourceDeleted: "bad", unbacked: "warn", backed: "ok" };

// `apparatus()` gives the panel's apparatus, `save(working)` stores it (true once stored).
export function claimsView({ context, apparatus, save, say }) {
  const backers = el("fieldset", { class: "claim-backers" });
  const locator = el("input", { id: "claim-locator", "aria-label": "Where in the sources", autocomplete: "off",
    placeholder: "Where in the sources, e.g. pp. 4–6" });
  const note = el("input", { id: "claim-note", "aria-label": "Note on the claim", autocomplete: "off", placeholder: "Note" });
  const form = el("form", { class: "claim-mark" },
    el("p", { class: "hint" }, "Select the words of a statement in the text, tick the sources that back it, then mark it."),
    backers, locator, note,
    el("button", { type: "submit", id: "claim-mark" }, "Mark the selected words as a claim"));
  const list = el("ul", { class: "claim-list", "aria-label": "Claims" });
  const element = el("section", { class: "claims", "aria-label": "Claims" }, el("h3", {}, "Claims"), form, list);

  const drawBackers = () => {
    const sources = apparatus().sources;
    backers.replaceChildren(el("legend", {}, "Backed by"), ...sources.map((source, i) =>
      el("label", { class: "check" },
        el("input", { type: "checkbox", id: `claim-source-${i + 1}`, value: source.id }), ` ${sourceName(source)}`)));
    if (!sources.length) backers.append(el("span", { class: "hint" }, "No sources yet: add one below to back a claim."));
  };

  const card = (claim, index) => {
    const { sources } = apparatus();
    const { outcome, found } = judgeClaim(claim, context.book, sources);
    const { label, sentence } = verdictWords(outcome, claim, sources);
    const words = claim.text ? `“${claim.text}”` : "A statement without words";
    const show = found && el("button", { type: "button", id: `claim-show-${index + 1}`, "aria-label": `Show the claim ${words} in the text`, onclick: () => {
      const at = outcome === "changed" ? 0 : found.text.indexOf(claim.text);
      const length = outcome === "changed" ? found.text.length : claim.text.length;
      if (!context.goToText({ sectionId: found.section.id, nodeId: claim.nodeId, runIndex: 0, charOffset: at, length }))
        context.status("That paragraph could not be shown.");
    } }, "Show in the text");
    const remove = el("button", { type: "button", id: `claim-remove-${index + 1}`, "aria-label": `Remove the claim ${words}`, onclick: async () => {
      const kept = apparatus().claims;
      apparatus().claims = kept.filter((c) => c !== claim);
      if (await save("Removing the claim…")) say(`Removed the claim ${words}.`, "ok");
      else apparatus().claims = kept;
      draw();
      // The keys stay in the list: on the claim now in this place, or on marking a new one.
      (list.querySelector(`#claim-remove-${index + 1}`) ?? form.querySelector("#claim-mark")).focus();
    } }, "Remove");
    return { label, item: el("li", { class: `claim ${outcome}` },
      el("p", { class: "claim-words" }, words),
      el("p", { class: `status ${tone[outcome]}` }, el("strong", {}, label), ` — ${sentence}`),
      claim.locator ? el("p", { class: "hint" }, `Where in the sources: ${claim.locator}`) : null,
      claim.note ? el("p", { class: "hint" }, `Note: ${claim.note}`) : null,
      el("div", { class: "row" }, show, remove)) };
  };

  function draw() {
    context.currentSection?.();  // the open chapter's latest words are judged too
    drawBackers();
    const cards = apparatus().claims.map(card);
    list.replaceChildren(...cards.map((c) => c.item));
    if (!cards.length) list.append(el("li", { class: "hint" }, "No claims yet."));
    // For whoever drives the window: the verdicts as shown, in order.
    document.body.dataset.claims = cards.map((c) => c.label).join(", ") || "none";
  }

  form.addEventListener("submit", async (event) => {
    event.preventDefault();
    const anchor = selectionAnchor(context.room, "claim");
    if (anchor.problem) return say(anchor.problem, "bad");
    const sourceIds = [...backers.querySelectorAll("input")].filter((box) => box.checked).map((box) => box.value);
    const claim = { id: crypto.randomUUID(), nodeId: anchor.blockId, text: anchor.quote, sourceIds,
      locator: locator.value.trim(), note: note.value.trim() };
    apparatus().claims.push(claim);
    if (await save("Marking the claim…")) {
      say(`Marked “${claim.text}” as a claim.`, "ok");
      locator.value = note.value = "";
    } else {
      apparatus().claims = apparatus().claims.filter((c) => c !== claim);
    }
    draw();
  });

  return { element, draw };
}
