// Experimental branches of the open book: start one, open it, compare it with the book, discard
// or restore it. Inside a branch the panel compares it with the book and leads back to the
// original. Every refusal is shown in the back end's own words.
import { el, statusLine } from "./panel-kit.js";

export const title = "Branches";

const stateWords = { ready: "ready", conflict: "conflict", alreadyApplied: "already applied" };

function changeList(comparison) {
  if (!comparison.changes.length) return el("p", { class: "hint" }, "The branch has no changes against the book.");
  return el("ul", { class: "branch-changes", "aria-label": "Changes of the branch" },
    ...comparison.changes.map((c) => el("li", { class: `branch-change ${c.change.state}` },
      el("span", { class: "branch-change-state" }, stateWords[c.change.state] || c.change.state),
      el("span", { class: "branch-change-label" }, c.label))));
}

export async function mount(container, context) {
  const { invoke, projectPath } = context;
  const { line, say, step } = statusLine();
  const body = el("div", { class: "branches" });
  container.append(el("h2", {}, "Branches"), body, line);

  async function compare(workingPath, into) {
    const comparison = await step("Comparing the branch with the book…", () => invoke("branch_compare", { projectPath: workingPath }));
    if (!comparison) return;
    const counts = comparison.changes.reduce((n, c) => ({ ...n, [c.change.state]: (n[c.change.state] || 0) + 1 }), {});
    into.replaceChildren(changeList(comparison));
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
      el("p", {}, `This is the branch “${snapshot.identity.name}”, made ${new Date(snapshot.createdAt).toLocaleString()}.`),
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
  body.append(el("p", { class: "hint" }, "A branch is a safe copy of the book and its World to try large changes in."),
    form, list, result);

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
      el("span", { class: "branch-meta" }, `${new Date(entry.createdAt).toLocaleString()}${entry.discarded ? " · discarded" : ""}`),
      entry.discarded ? null : el("button", { type: "button", onclick: () => context.openProject?.(entry.projectPath) }, "Open"),
      entry.discarded ? null : el("button", { type: "button", onclick: () => compare(entry.projectPath, result) }, "Compare"),
      el("button", { type: "button", onclick: () => discard(entry) }, entry.discarded ? "Restore" : "Discard"))),
    ...listing.problems.map((problem) => el("li", { class: "branch problem" }, problem)));
    if (!listing.entries.length && !listing.problems.length) list.append(el("li", { class: "hint" }, "No branches yet."));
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
