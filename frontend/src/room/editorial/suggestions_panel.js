// Suggested edits: each proposed change to the book shown in place, the words it takes out struck
// through and the words it puts in underlined, with Accept and Reject for each and for all. An
// accepted edit changes the book on disk in one step; the room then makes the same edit in its
// text, where undo can take it back.
// The paragraph under the cursor can be given a suggested rewording too.
import { el } from "../form.js";
import { cursorBlockId } from "./anchor.js";
import { sectionTitle } from "../outline/outline.js";
import { blockText, rewordRuns, wordDiff } from "./text_diff.js";
import { refusalWords } from "../../ui/refusal-words.js";

export const title = "Suggested edits";
export const key = "KeyG";  // Ctrl+Alt+G
export const menu = "Tools";

const kStatusWords = { pending: "Waiting for your decision", accepted: "Accepted", rejected: "Rejected" };

// The section with the id, at any depth of the outline or of a box set's books.
function findSection(book, id) {
  const walk = (sections) => {
    for (const section of sections || []) {
      if (section.id === id) return section;
      const inner = walk(section.sections);
      if (inner) return inner;
    }
    return null;
  };
  return walk(book.sections) || (book.boxSetBooks || []).map((b) => walk(b.sections)).find(Boolean) || null;
}

function sectionWithBlock(book, blockId) {
  const walk = (sections) => {
    for (const section of sections || []) {
      if ((section.nodes || []).some((n) => n.id === blockId)) return section;
      const inner = walk(section.sections);
      if (inner) return inner;
    }
    return null;
  };
  return walk(book.sections);
}

function inlineChange(before, after) {
  return el("p", { class: "suggestion-text" }, ...wordDiff(before, after).map((piece) =>
    piece.kind === "same" ? piece.text : el(piece.kind === "out" ? "del" : "ins", {}, piece.text)));
}

export async function mount(container, context) {
  const { invoke, projectPath } = context;
  const line = el("p", { class: "status info", role: "status", "aria-live": "polite" });
  const say = (text, kind = "info") => { line.textContent = text; line.className = `status ${kind}`; };
  const list = el("div", { class: "suggestions", role: "list", "aria-label": "Suggested edits" });
  const acceptAll = el("button", { type: "button", id: "suggestions-accept-all", onclick: () => decideAll("accepted") }, "Accept all");
  const rejectAll = el("button", { type: "button", id: "suggestions-reject-all", onclick: () => decideAll("rejected") }, "Reject all");
  const proposal = el("textarea", { id: "suggestion-text", rows: 3, "aria-label": "Suggested wording for the paragraph at the cursor" });
  const propose = el("button", { type: "button", id: "suggestion-add", onclick: () => suggest() }, "Suggest this wording");
  container.append(el("h2", {}, "Suggested edits"), line, el("div", { class: "row" }, acceptAll, rejectAll), list,
    el("h3", {}, "Suggest a new wording for the paragraph at the cursor"), proposal, el("div", { class: "row" }, propose));

  let book = null, document_ = null;
  const accepted = [];  // the patches the book took, in order
  const blockAtCursor = cursorBlockId(context.room);

  async function load() {
    if (!(await context.save())) return say("Save the book first: it could not be saved just now.", "bad");
    say("Reading the suggested edits…");
    try {
      const snapshot = await invoke("session_suggestions_snapshot", { projectPath });
      book = snapshot.book;
      document_ = snapshot.document;
      say("");
      draw();
      const block = blockAtCursor && sectionWithBlock(book, blockAtCursor)?.nodes.find((n) => n.id === blockAtCursor);
      proposal.value = block ? blockText(block) : "";
      propose.disabled = !block;
    } catch (error) {
      say(refusalWords(error), "bad");
    }
  }

  function card(suggestion) {
    const patch = suggestion.patch;
    const before = patch.before.map(blockText).join("\n"), after = patch.after.map(blockText).join("\n");
    const section = book && findSection(book, patch.sectionId);
    const pending = suggestion.status === "pending";
    return el("article", { class: `suggestion ${suggestion.status}`, role: "listitem" },
      el("p", { class: "suggestion-who" }, el("strong", {}, suggestion.authorName || "Someone"),
        section ? ` · in “${sectionTitle(section)}”` : "", ` · ${kStatusWords[suggestion.status]}`),
      inlineChange(before, after),
      pending ? el("div", { class: "row" },
        el("button", { type: "button", "aria-label": `Accept this edit by ${suggestion.authorName || "someone"}`,
          onclick: () => decide(suggestion, "accepted") }, "Accept"),
        el("button", { type: "button", "aria-label": `Reject this edit by ${suggestion.authorName || "someone"}`,
          onclick: () => decide(suggestion, "rejected") }, "Reject")) : null);
  }

  function draw() {
    const all = document_.suggestions;
    const order = { pending: 0, accepted: 1, rejected: 2 };
    const sorted = [...all].sort((a, b) => order[a.status] - order[b.status]);
    list.replaceChildren(...sorted.map(card));
    const pending = all.filter((s) => s.status === "pending").length;
    if (!all.length) list.append(el("p", { class: "hint" }, "No suggested edits for this book."));
    acceptAll.disabled = rejectAll.disabled = pending === 0;
    document.body.dataset.suggestions = ["pending", "accepted", "rejected"]
      .map((status) => all.filter((s) => s.status === status).length).join("/");
  }

  async function decide(suggestion, decision, quiet = false) {
    if (!quiet) say(decision === "accepted" ? "Accepting the edit…" : "Rejecting the edit…");
    try {
      const answer = await invoke("session_suggestions_decide", { projectPath, expectedRevision: document_.revision,
        suggestionId: suggestion.id, expectedSuggestionRevision: suggestion.revision, decision, expectedBook: book });
      if (decision === "accepted") accepted.push(suggestion.patch);
      book = answer.book;
      document_ = answer.document;
      draw();
      if (!quiet) say(decision === "accepted" ? "Edit accepted: the book is changed." : "Edit rejected.", "ok");
      return true;
    } catch (error) {
      say(refusalWords(error), "bad");
      return false;
    }
  }

  async function decideAll(decision) {
    const pending = document_.suggestions.filter((s) => s.status === "pending");
    say(decision === "accepted" ? `Accepting ${pending.length} edits…` : `Rejecting ${pending.length} edits…`);
    for (const suggestion of pending) if (!(await decide(suggestion, decision, true))) return;
    say(decision === "accepted" ? "Every edit accepted." : "Every edit rejected.", "ok");
  }

  async function suggest() {
    const section = sectionWithBlock(book, blockAtCursor);
    if (!section) return say("Put the cursor in a paragraph of a chapter first.", "bad");
    const nodes = section.nodes;
    const at = nodes.findIndex((n) => n.id === blockAtCursor);
    const before = nodes[at];
    if (proposal.value === blockText(before)) return say("Change the wording first.", "bad");
    // Only the words changed: the rest of the paragraph keeps its italics, bold and links.
    const after = { ...before, runs: Array.isArray(before.runs) ? rewordRuns(before.runs, proposal.value) : [{ text: proposal.value }] };
    if (before.kind === "heading") after.text = proposal.value;
    const suggestion = { id: crypto.randomUUID(), revision: 1, authorKey: "author",
      authorName: book.metadata?.authorName?.trim() || "Author", createdAt: "", updatedAt: "", status: "pending",
      patch: { sectionId: section.id, before: [before], after: [after],
        precedingId: at > 0 ? nodes[at - 1].id : null, followingId: at + 1 < nodes.length ? nodes[at + 1].id : null } };
    say("Saving the suggestion…");
    try {
      document_ = await invoke("session_suggestions_save", { projectPath, expectedRevision: document_.revision,
        suggestions: [...document_.suggestions, suggestion] });
      draw();
      say("Suggestion saved.", "ok");
    } catch (error) {
      say(refusalWords(error), "bad");
    }
  }

  // The room's text takes the accepted edits once the dialog is closed.
  container.closest("dialog")?.addEventListener("close", () => { if (accepted.length) context.takeAcceptedEdits(accepted); });
  await load();
}
