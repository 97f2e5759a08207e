// Experimental branches of the open book: start one, open it, compare it with the book, discard
// or restore it. Inside a branch the panel compares it with the book and leads back to the
// original. Every refusal is shown in the back end's own words.
import { bookDateTime } from "../../ui/book-dates.js";
import { el, statusLine } from "../../ui/panel-kit.js";

export const title = "Branches";

const stateWords = { ready: "ready", conflict: "conflict", alreadyApplied: "already applied" };

// The changes with a box each; already applied ones cannot be chosen.
function changeList(comparison, onReview) {
  if (!comparison.changes.length) return el("p", { class: "hint" }, "The branch has no changes against the book.");
  const boxes = [];
  const list = el("ul", { class: "branch-changes", "aria-label": "Changes of the branch" },
    ...comparison.changes.map((c) => {
      const box = el("input", { type: "checkbox", "aria-label": `Take back: ${c.label}` });
      box.disabled = c.change.state === "alreadyApplied";
      boxes.push([box, c]);
      return el("li", { class: `branch-change ${c.change.state}` },
        el("label", {}, box,
          el("span", { class: "branch-change-state" }, stateWords[c.change.state] || c.change.state),
          el("span", { class: "branch-change-label" }, c.label)));
    }));
  const review = el("button", { type: "button", onclick: () => {
    const chosen = boxes.filter(([box]) => box.checked).map(([, c]) => c);
    onReview(chosen);
  } }, "Review the chosen changes");
  return el("div", {}, list,
    el("p", { class: "hint" }, "A chosen change in conflict takes the branch's version over the book's."),
    el("div", { class: "branch-actions" }, review));
}

function fileList(review) {
  const word = (f) => (f.after === null ? "delete" : f.before === null ? "new" : "change");
  return el("ul", { class: "branch-plan", "aria-label": "Files the book will receive" },
    ...review.files.map((f) => el("li", {}, `${word(f)}: ${f.owner === "world" ? "World" : "book"} ${f.path}`)),
    ...review.directories.map((d) => el("li", {}, `${d.after ? "new folder" : "remove folder"}: ${d.path}`)));
}

export async function mount(container, context) {
  const { invoke, projectPath } = context;
  const { line, say, step } = statusLine();
  const body = el("div", { class: "branches" });
  container.append(el("h2", {}, "Branches"), body, line);

  // The chosen changes reviewed, then taken into the book with the review's token.
  async function accept(workingPath, comparison, chosen, into) {
    if (!chosen.length) return say("Choose at least one change first.", "bad");
    const request = { revision: comparison.revision, selected: chosen.map((c) => ({ id: c.change.id, resolveConflict: c.change.state === "conflict" })), activeDraftId: null };
    const review = await step("Reviewing what the book will receive…", () => invoke("branch_acceptance_review", { projectPath: workingPath, request }));
    if (!review) return;
    const confirmSeries = el("input", { type: "checkbox", id: "branch-series-confirm" });
    const go = el("button", { type: "button", onclick: async () => {
      if (review.sharedConfirmationRequired && !confirmSeries.checked) return say("Confirm the change to the shared World first.", "bad");
      // Compared from the original book's room, the changes are written into the open book: the
      // room saves first, and from the write on saves nothing of what it shows until the book is
      // read anew (its autosave would put the old sections back over the changes).
      const intoOpen = workingPath !== projectPath;
      if (intoOpen && !(await context.save())) return say("The book could not be saved, so no change was taken in.", "bad");
      const write = () => step("Taking the changes into the book…", () => invoke("branch_accept", {
        projectPath: workingPath, request, token: review.token,
        confirmedSeriesId: review.sharedConfirmationRequired ? review.seriesId : null }));
      const done = await (intoOpen ? context.readAnew(write) : write());
      if (!done) return;
      document.body.dataset.branchAccepted = String(done.changedFiles);  // for the window's tests
      const words = done.warning ? `The changes were written, with a warning: ${done.warning}`
        : done.changedFiles === 1 ? `One file of “${review.bookTitle}” was updated.`
        : `${done.changedFiles} files of “${review.bookTitle}” were updated.`;
      say(words, done.warning ? "bad" : "ok");
      // Said on the room's line too once the book is drawn again (this panel closes with the old room).
      if (intoOpen) context.status(words, done.warning ? "bad" : "info");
      else compare(workingPath, into);
    } }, "Take these changes into the book");
    into.replaceChildren(
      el("p", {}, `“${review.bookTitle}” will receive:`), fileList(review),
      ...(review.sharedConfirmationRequired  // (a null given the list would be shown as the word "null")
        ? [el("label", {}, confirmSeries, ` The World is shared by the series “${review.seriesName || review.seriesId}” (${review.seriesBooks.length} books). Change it for all of them.`)]
        : []),
      el("div", { class: "branch-actions" }, go,
        el("button", { type: "button", onclick: () => compare(workingPath, into) }, "Back to the changes")));
    go.focus();
    document.body.dataset.branchReview = String(review.files.length);
  }

  async function compare(workingPath, into) {
    const comparison = await step("Comparing the branch with the book…", () => invoke("branch_compare", { projectPath: workingPath }));
    if (!comparison) return;
    const counts = comparison.changes.reduce((n, c) => ({ ...n, [c.change.state]: (n[c.change.state] || 0) + 1 }), {});
    into.replaceChildren(changeList(comparison, (chosen) => accept(workingPath, comparison, chosen, into)));
    // The keys go on from the changes: the first one that can be chosen takes the focus.
    into.querySelector("input[type=checkbox]:not(:disabled)")?.focus();
    document.body.dataset.branchChanges = String(comparison.changes.length);
    say(`${comparison.changes.length} changes: ${counts.ready || 0} ready, ${counts.conflict || 0} in conflict, ` +
      `${counts.alreadyApplied || 0} already applied.`, "ok");
  }

  // Inside a branch: what it is, the comparison, and the way back.
  const snapshot = await invoke("branch_context", { projectPath }).catch(() => null);
  if (snapshot) {
    const result = el("div", {});
    const compareButton = el("button", { type: "button", onclick: async () => { if (await context.save()) compare(projectPath, result); } },
      "Compare with the book");
    body.append(
      el("p", {}, `This is the branch “${snapshot.identity.name}”, made ${bookDateTime(snapshot.createdAt, context.book?.metadata?.language)}.`),
      el("div", { class: "branch-actions" },
        compareButton,
        el("button", { type: "button", onclick: async () => {
          const original = await step("Finding the original book…", () => invoke("branch_original", { projectPath }));
          if (original && context.openProject) context.openProject(original);
        } }, "Open the original book")),
      result);
    compareButton.focus();  // the panel fills in after the dialog took focus
    return;
  }

  // The original book: its branches and a new one.
  const name = el("input", { id: "branch-name", "aria-label": "Name of the new branch", placeholder: "Name of the experiment", autocomplete: "off" });
  const form = el("form", { class: "branch-new" }, name, el("button", { type: "submit" }, "Start a branch"));
  const list = el("ul", { class: "branch-list", "aria-label": "Branches of this book" });
  const result = el("div", {});
  const archivePath = el("input", { id: "branch-archive", "aria-label": "Book archive to restore a branch from", placeholder: "Path of a book archive (.zip)", autocomplete: "off" });
  const archiveForm = el("form", { class: "branch-archive" }, archivePath, el("button", { type: "submit" }, "Restore from an archive"));
  body.append(el("p", { class: "hint" }, "A branch is a safe copy of the book and its World to try large changes in."),
    form, list, archiveForm, result);

  // A branch brought back from a book archive: reviewed first, then restored beside the book.
  archiveForm.addEventListener("submit", async (event) => {
    event.preventDefault();
    const review = await step("Checking the archive…", () => invoke("branch_archive_review", { projectPath, archivePath: archivePath.value }));
    if (!review) return;
    const go = el("button", { type: "button", onclick: async () => {
      const restored = await step("Restoring the branch…", () => invoke("branch_archive_restore", { projectPath, expected: review }));
      if (!restored) return;
      archivePath.value = "";
      result.replaceChildren();
      say(`The branch “${review.name}” is restored.`, "ok");
      refresh();
    } }, "Restore this branch");
    result.replaceChildren(el("p", {}, `The archive holds the branch “${review.name}” of “${review.source.bookTitle}”.`),
      el("div", { class: "branch-actions" }, go, el("button", { type: "button", onclick: () => result.replaceChildren() }, "Cancel")));
    go.focus();
  });

  async function discard(entry) {
    const review = await step("Reviewing the branch…", () => invoke("branch_discard_review", { projectPath, branchId: entry.id }));
    if (!review) return;
    const wanted = !review.discarded;
    const done = await step(wanted ? "Putting the branch aside…" : "Restoring the branch…",
      () => invoke("branch_discard_set", { projectPath, branchId: entry.id, token: review.token, discarded: wanted }));
    if (!done) return;
    say(done.warning || (wanted ? `“${done.name}” is discarded; nothing was deleted.` : `“${done.name}” is back.`), done.warning ? "bad" : "ok");
    refresh();
  }

  function draw(listing) {
    list.replaceChildren(...listing.entries.map((entry) => el("li", { class: entry.discarded ? "branch discarded" : "branch" },
      el("span", { class: "branch-name" }, entry.name),
      el("span", { class: "branch-meta" }, `${bookDateTime(entry.createdAt, context.book?.metadata?.language)}${entry.discarded ? " · discarded" : ""}`),
      entry.discarded ? null : el("button", { type: "button", onclick: () => context.openProject?.(entry.projectPath) }, "Open"),
      entry.discarded ? null : el("button", { type: "button", onclick: () => compare(entry.projectPath, result) }, "Compare"),
      el("button", { type: "button", onclick: () => discard(entry) }, entry.discarded ? "Restore" : "Discard"))),
    ...listing.problems.map((problem) => el("li", { class: "branch problem" }, problem)));
    if (!listing.entries.length && !listing.problems.length) list.append(el("li", { class: "hint" }, "No branches yet."));
    document.body.dataset.branches = String(listing.entries.length);  // the list is drawn, for the window's tests
  }

  async function refresh() {
    const listing = await step("Reading the branches…", () => invoke("branch_list", { projectPath }));
    if (listing) draw(listing);
  }

  form.addEventListener("submit", async (event) => {
    event.preventDefault();
    if (!(await context.save())) return say("The book could not be saved, so no branch was made.", "bad");
    const source = await step("Reading the book and its World…", () => invoke("branch_source", { projectPath }));
    if (!source) return;
    const made = await step("Making the branch…", () => invoke("branch_create", { projectPath, name: name.value, expected: source }));
    if (!made) return;
    name.value = "";
    say(`The branch “${made.snapshot.identity.name}” is ready. Open it to work in it.`, "ok");
    refresh();
  });
  name.focus();
  await refresh();
}
