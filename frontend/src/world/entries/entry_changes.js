// Merging two entries and deleting one. Each is reviewed before anything is written: every place
// of the World and of the books that names the entry, the choices the merge asks for, and what
// stands in the way; then applied in one step, and undone from the history of merges and
// deletions while nothing has changed since. The World on screen is saved before a review and
// replaced by the written one after an apply or an undo.
import { el } from "../dom.js";
import { errorText } from "../session.js";
import { blockerWords, capital, defaultOption, manuscriptWords, optionWords, placeWords, rewriteWords } from "./entry_change_words.js";
import { searchedSelect } from "./entry_picker.js";
import { chapterMentionWords, chaptersNaming } from "./chapter_mentions.js";
import { seriesOfBook } from "../series_world.js";

const kMerge = { read: "world_read_entry_merge", prepare: "world_prepare_entry_merge", apply: "world_apply_entry_merge" };
const kDelete = { read: "world_read_entry_delete", prepare: "world_prepare_entry_delete", apply: "world_apply_entry_delete" };
const name = (entry) => entry?.name || "Unnamed entry";
const byName = (a, b) => name(a).localeCompare(name(b)) || String(a.id).localeCompare(String(b.id));

function dialogShell(label, className) {
  const dialog = el("dialog", { class: `panel entry-change ${className}`, "aria-label": label });
  const line = el("p", { class: "status info", id: "entry-change-status", role: "status", "aria-live": "polite" });
  const say = (text, kind = "info") => { line.textContent = text; line.className = `status ${kind}`; };
  dialog.addEventListener("close", () => dialog.remove());
  return { dialog, line, say };
}

// The written World replaces the one on screen; a book whose passages changed is read again when
// the author goes back to it.
function adoptWritten(screen, answer, review) {
  screen.session.adopt(answer.world);
  screen.restored(answer.world);
  if (answer.book || review?.manuscripts?.some((m) => m.references.length)) document.body.dataset.worldBookRewritten = "1";
}

// Saves the World, then reads the stamp a review starts from.
async function startReview(screen, commands) {
  if (!(await screen.save())) throw new Error("The World could not be saved, so nothing was reviewed.");
  return screen.invoke(commands.read, { worldFile: screen.session.worldFile, expected: screen.session.world });
}

// The review's lists: what changes, what stays, and the books' passages.
function reviewBody(review, { merge, targetName }) {
  const plan = review.world;
  const current = review.current;
  const proposed = plan.proposed ?? current;
  const changes = plan.rewrites.map((r) => el("li", {}, rewriteWords(r, { merge, targetName, current, proposed })));
  const kept = (plan.retained ?? []).map((r) => el("li", {}, `${capital(placeWords(r.path, current, proposed))}: ${r.reason}`));
  const books = review.manuscripts.filter((m) => m.references.length).map((m) => {
    const words = manuscriptWords(m);
    return el("li", {}, words.heading, el("ul", { class: "entry-change-passages" }, ...words.passages.map((p) => el("li", {}, p))));
  });
  const count = (n, one, many) => `${n} ${n === 1 ? one : many}`;
  return [
    el("h3", {}, changes.length ? `In the World: ${count(changes.length, "place changes", "places change")}` : "Nothing else in the World names it."),
    changes.length ? el("ul", { class: "entry-change-list", id: "entry-change-rewrites" }, ...changes) : null,
    kept.length ? el("h3", {}, `Kept as they are: ${count(kept.length, "place", "places")}`) : null,
    kept.length ? el("ul", { class: "entry-change-list" }, ...kept) : null,
    el("h3", {}, books.length ? "Linked from the books’ text" : "No passage of a book links to it."),
    books.length ? el("ul", { class: "entry-change-list", id: "entry-change-books" }, ...books) : null,
  ];
}

function blockerList(review) {
  const plan = review.world;
  if (!plan.blockers.length) return null;
  return el("div", { class: "entry-change-blockers", role: "alert" },
    el("h3", {}, "This cannot be applied yet:"),
    el("ul", {}, ...plan.blockers.map((b) => el("li", {}, blockerWords(b, review.current, plan.proposed ?? review.current)))));
}

// "Merge with…": the entry on screen and another become one.
export function openEntryMerge(screen, entry) {
  const { session } = screen;
  const { dialog, line, say } = dialogShell("Merge entries", "entry-merge");
  const others = (session.world.entities ?? []).filter((e) => e.id !== entry.id).sort(byName);
  const other = el("select", { id: "merge-other", "aria-label": "The entry to merge with" },
    ...others.map((e) => el("option", { value: e.id }, e.kind ? `${name(e)} (${e.kind})` : name(e))));
  const find = searchedSelect({ id: "merge-find", label: "Find the entry to merge with by name", select: other,
    entities: () => session.world.entities ?? [], exclude: () => new Set([entry.id]),
    optionWords: (e) => (e.kind ? `${name(e)} (${e.kind})` : name(e)) });
  const keepThis = el("input", { type: "radio", name: "merge-keep", id: "merge-keep-this", checked: true });
  const keepOther = el("input", { type: "radio", name: "merge-keep", id: "merge-keep-other" });
  const reviewArea = el("div", { class: "entry-change-review", id: "entry-merge-review" });
  let stamp = null;
  let choices = {};

  const request = () => {
    const otherId = other.value;
    return keepThis.checked ? { sourceId: otherId, targetId: entry.id, choices: { ...choices } }
      : { sourceId: entry.id, targetId: otherId, choices: { ...choices } };
  };
  const entryOf = (id) => (session.world.entities ?? []).find((e) => e.id === id);

  async function review(fresh, focusPath = null) {
    if (!other.value) return say("This World has no other entry to merge with.", "bad");
    try {
      if (fresh) {
        say("Saving the World and reading every place that names the two entries…");
        choices = {};
        stamp = await startReview(screen, kMerge);
      } else say("Reviewing again with your choices…");
      const current = structuredClone(session.world);
      let seen = await screen.invoke(kMerge.prepare, { worldFile: session.worldFile, sourceRevision: stamp.revision,
        request: request(), preparedAt: stamp.preparedAt });
      // A choice left open takes its default; the review shown is then the one that is applied.
      if (seen.world.unresolved.length) {
        for (const c of seen.world.conflicts) if (!(c.path in choices)) choices[c.path] = defaultOption(c);
        seen = await screen.invoke(kMerge.prepare, { worldFile: session.worldFile, sourceRevision: stamp.revision,
          request: request(), preparedAt: stamp.preparedAt });
      }
      show({ ...seen, current }, focusPath);
    } catch (error) {
      say(errorText(error), "bad");
    }
  }

  function show(seen, focusPath) {
    const req = request();
    const sourceName = name(entryOf(req.sourceId)), targetName = name(entryOf(req.targetId));
    const plan = seen.world;
    const choiceRows = plan.conflicts.map((c, i) => {
      const select = el("select", { id: `merge-choice-${i}`, "aria-label": `${capital(placeWords(c.path, seen.current, plan.proposed))}: ${c.reason}` },
        ...c.options.map((o) => el("option", { value: o.id }, optionWords(o, { sourceName, targetName }))));
      select.value = choices[c.path] ?? defaultOption(c);
      select.addEventListener("change", () => { choices[c.path] = select.value; review(false, c.path); });
      return el("li", {}, el("span", { class: "entry-change-place" }, `${capital(placeWords(c.path, seen.current, plan.proposed))}. ${c.reason}`), select);
    });
    const apply = el("button", { type: "button", class: "primary", id: "entry-merge-apply", disabled: plan.blockers.length > 0 },
      `Merge “${sourceName}” into “${targetName}”`);
    apply.addEventListener("click", () => applyMerge(seen, targetName));
    reviewArea.replaceChildren(el("div", { class: "entry-change-box", role: "group", "aria-label": "Review the merge" },
      el("p", { class: "entry-change-summary" }, `“${sourceName}” is folded into “${targetName}”, which keeps its place and identity; `
        + `everything that named “${sourceName}” will name “${targetName}”.`),
      choiceRows.length ? el("div", {}, el("h3", {}, "Choose what the merged entry keeps"),
        el("ul", { class: "entry-change-choices" }, ...choiceRows)) : null,
      blockerList(seen), ...reviewBody(seen, { merge: true, targetName }),
      el("div", { class: "review-actions" }, apply,
        el("button", { type: "button", onclick: () => reviewArea.replaceChildren() }, "Cancel"))));
    document.body.dataset.entryChangeReview = "merge";
    document.body.dataset.entryChangeReviews = String(Number(document.body.dataset.entryChangeReviews || 0) + 1);
    say(plan.blockers.length ? "Something stands in the way of this merge; see above." : "Nothing is written until you merge.", plan.blockers.length ? "bad" : "info");
    // The choice just changed keeps the keyboard; a new review starts at its first choice.
    const again = plan.conflicts.findIndex((c) => c.path === focusPath);
    (choiceRows.length ? reviewArea.querySelector(`#merge-choice-${Math.max(0, again)}`) : apply).focus();
  }

  async function applyMerge(seen, targetName) {
    say("Merging…");
    try {
      const answer = await screen.invoke(kMerge.apply, { worldFile: session.worldFile, sourceRevision: stamp.revision,
        request: request(), preparedAt: stamp.preparedAt, revision: seen.revision, projectPath: screen.context?.projectPath || undefined });
      const target = request().targetId;
      dialog.close();
      adoptWritten(screen, answer, seen);
      screen.show("Encyclopedia", target);
      screen.status(`The entries are merged into “${targetName}”. Merges and deletions… can undo it.`, "ok");
      document.body.dataset.entryChange = "merged";
    } catch (error) {
      say(errorText(error), "bad");
    }
  }

  const reviewButton = el("button", { type: "button", class: "primary", id: "entry-merge-review-button", onclick: () => review(true) }, "Review the merge…");
  [other, keepThis, keepOther].forEach((c) => c.addEventListener("change", () => reviewArea.replaceChildren()));
  dialog.append(el("div", { class: "panel-body" }, el("h2", {}, `Merge “${name(entry)}” with another entry`),
    others.length ? [el("label", { for: "merge-find" }, "Find "), find.node, el("label", { for: "merge-other" }, " Merge with "), other,
      el("fieldset", { class: "merge-keep" }, el("legend", {}, "Which entry stays"),
        el("label", {}, keepThis, ` Keep “${name(entry)}”`), el("label", {}, keepOther, " Keep the entry chosen above")),
      el("div", { class: "review-actions" }, reviewButton)]
      : el("p", { class: "empty" }, "This World has no other entry to merge with."),
    reviewArea, line),
  el("button", { type: "button", onclick: () => dialog.close() }, "Close"));
  document.body.append(dialog);
  dialog.showModal();
  (others.length ? other : dialog.querySelector("button")).focus();
  return dialog;
}

// "Delete entry…": the review of what the deletion cuts, keeps and cannot touch.
export async function openEntryDelete(screen, entry) {
  const { session } = screen;
  const { dialog, line, say } = dialogShell("Delete an entry", "entry-delete");
  const reviewArea = el("div", { class: "entry-change-review", id: "entry-delete-review" });
  const close = el("button", { type: "button", onclick: () => dialog.close() }, "Close");
  dialog.append(el("div", { class: "panel-body" }, el("h2", {}, `Delete “${name(entry)}”`), reviewArea, line), close);
  document.body.append(dialog);
  dialog.showModal();
  close.focus();
  say("Saving the World and reading every place that names this entry…");
  const request = { entryId: entry.id };
  try {
    const stamp = await startReview(screen, kDelete);
    const current = structuredClone(session.world);
    const seen = { ...(await screen.invoke(kDelete.prepare, { worldFile: session.worldFile, sourceRevision: stamp.revision,
      request, preparedAt: stamp.preparedAt })), current };
    const blocked = seen.world.blockers.length > 0;
    const apply = el("button", { type: "button", class: "primary danger", id: "entry-delete-apply", disabled: blocked },
      `Delete “${name(entry)}”`);
    apply.addEventListener("click", async () => {
      say("Deleting…");
      try {
        const answer = await screen.invoke(kDelete.apply, { worldFile: session.worldFile, sourceRevision: stamp.revision,
          request, preparedAt: stamp.preparedAt, revision: seen.revision, projectPath: screen.context?.projectPath || undefined });
        dialog.close();
        adoptWritten(screen, answer, seen);
        screen.show("Encyclopedia");
        screen.status(`“${name(entry)}” is deleted. Merges and deletions… can undo it.`, "ok");
        document.body.dataset.entryChange = "deleted";
      } catch (error) {
        say(errorText(error), "bad");
      }
    });
    const mentions = await bookMentions(screen, entry);
    reviewArea.replaceChildren(el("div", { class: "entry-change-box", role: "group", "aria-label": "Review the deletion" },
      el("p", { class: "entry-change-summary" }, "The entry goes; relations to it go with it, links to it become plain text, "
        + "and cards that show it stay, marked as showing an entry that is gone."),
      blockerList(seen), ...reviewBody(seen, { merge: false, targetName: "" }), ...mentions,
      el("div", { class: "review-actions" }, apply, el("button", { type: "button", onclick: () => dialog.close() }, "Cancel"))));
    document.body.dataset.entryChangeReview = "delete";
    say(blocked ? "Something stands in the way of this deletion; see above." : "Nothing is written until you delete.", blocked ? "bad" : "info");
    (blocked ? close : apply).focus();
  } catch (error) {
    // The World's review reads every book it serves, so one unreadable book refuses it: the books
    // that can be read are still searched, and the one in the way is named by its title.
    const mentions = await bookMentions(screen, entry).catch(() => []);
    if (!mentions.some((m) => m.dataset?.unreadBook)) {
      say(errorText(error), "bad");
      return dialog;
    }
    reviewArea.replaceChildren(el("div", { class: "entry-change-box", role: "group", "aria-label": "Review the deletion" },
      ...mentions));
    document.body.dataset.entryChangeReview = "unreadable";
    say("Nothing was deleted: the deletion can be reviewed once every book of the series can be read.", "bad");
  }
  return dialog;
}

// The title of a book whose own file cannot be read: the name it has among the recent books, or
// else its folder's.
async function unreadTitle(screen, projectPath) {
  const bare = (path) => String(path ?? "").replace(/[/\\]+$/, "");
  const recent = await screen.invoke("get_recent_projects", {}).catch(() => []);
  const named = (recent ?? []).find((b) => bare(b.path) === bare(projectPath))?.name?.trim();
  if (named) return named;
  const folder = bare(projectPath).split(/[/\\]/).at(-1) ?? "";
  return folder.replace(/\.bookproj$/i, "") || folder;
}

// The books whose chapters the World's entries are named in: the book the World was opened from,
// or, for the series' shared World, every book of the series in its order. Nothing when the World
// was opened without its book.
async function servedBooks(screen) {
  const { projectPath, scope } = screen.context ?? {};
  if (!projectPath) return [];
  if (scope !== "series" && scope !== "both") return [{ projectPath }];
  const series = await seriesOfBook(screen.invoke, projectPath);
  const books = [...(series?.books ?? [])].sort((a, b) => Number(a.position) - Number(b.position));
  return books.length ? books.map((b) => ({ projectPath: b.projectPath, inSeries: true })) : [{ projectPath }];
}

// The chapters of the books the World serves that name the entry in their words (they stay as
// written); a series' chapters each with the title of its book.
async function bookMentions(screen, entry) {
  let books;
  try {
    books = await servedBooks(screen);
  } catch (error) {
    return [el("p", { class: "status bad" }, `The series’ books could not be listed: ${errorText(error)}`)];
  }
  if (!books.length) return [];
  // A book that cannot be read is named by its title, without the reader's words or its path; the
  // others are still searched.
  const lines = [], unread = [];
  for (const served of books) {
    try {
      const book = await screen.invoke("load_book_for_boxset", { projectPath: served.projectPath });
      const title = String(book?.metadata?.title ?? "").trim() || (await unreadTitle(screen, served.projectPath));
      for (const chapter of chaptersNaming(book, entry))
        lines.push(served.inSeries ? `In “${title}”, ${chapterMentionWords(chapter)}` : chapterMentionWords(chapter));
    } catch (error) {
      unread.push(el("p", { class: "status bad", "data-unread-book": "1" }, books.length > 1
        ? `“${await unreadTitle(screen, served.projectPath)}” could not be read, so its chapters were not searched.` : `The book’s chapters could not be read: ${errorText(error)}`));
    }
  }
  if (unread.length === books.length) return unread;
  const where = books.length > 1 ? "the series’ books" : "the book";
  if (!lines.length) return [el("h3", {}, `No chapter of ${where} names it in its words.`), ...unread];
  return [el("h3", {}, `Named in the words of ${lines.length === 1 ? "a chapter" : `${lines.length} chapters`}` +
    `${books.length > 1 ? " of the series’ books" : ""}, which stay as written`),
    el("ul", { class: "entry-change-list", id: "entry-change-chapters" }, ...lines.map((line) => el("li", {}, line))), ...unread];
}

// "Merges and deletions…": both histories, newest first, with Undo where it still applies.
export function openEntryChangeHistory(screen) {
  const { session } = screen;
  const { dialog, line, say } = dialogShell("Merges and deletions", "entry-history");
  const lists = el("div", { class: "entry-history-lists" });
  const entryName = (id, fallback) => name((session.world.entities ?? []).find((e) => e.id === id)) || fallback;
  const when = (text) => {
    const date = new Date(text);
    return Number.isNaN(date.getTime()) ? text : date.toLocaleString(undefined, { dateStyle: "medium", timeStyle: "short" });
  };

  async function undo(kind, item) {
    say("Undoing…");
    try {
      const answer = await screen.invoke(kind === "merge" ? "world_undo_entry_merge" : "world_undo_entry_delete",
        { worldFile: session.worldFile, receiptId: item.id, projectPath: screen.context?.projectPath || undefined });
      adoptWritten(screen, answer, null);
      document.body.dataset.worldBookRewritten = "1";
      document.body.dataset.entryChange = kind === "merge" ? "merge-undone" : "delete-undone";
      const words = kind === "merge" ? "The merge is undone: both entries are back as they were." : "The deletion is undone: the entry is back.";
      say(words, "ok");
      screen.status(words, "ok");
      await draw();
    } catch (error) {
      say(errorText(error), "bad");
    }
  }

  const row = (kind, item, i) => {
    const source = item.sourceName || "an entry";
    const words = kind === "merge" ? `“${source}” merged into “${entryName(item.targetId, "another entry")}”` : `“${source}” deleted`;
    const state = item.undone ? el("span", { class: "hint" }, "Undone")
      : item.available ? el("button", { type: "button", id: `undo-${kind}-${i}`, onclick: () => undo(kind, item) }, "Undo")
        : el("span", { class: "hint" }, "Cannot be undone: the World or its books changed since.");
    return el("li", {}, el("span", {}, `${words}, ${when(item.preparedAt)} `), state);
  };

  async function draw() {
    if (!(await screen.save())) return say("The World could not be saved, so the history cannot be read.", "bad");
    try {
      const [merges, deletions] = await Promise.all([
        screen.invoke("world_entry_merge_history", { worldFile: session.worldFile }),
        screen.invoke("world_entry_delete_history", { worldFile: session.worldFile })]);
      const section = (title, kind, items, empty) => el("section", { "aria-label": title }, el("h3", {}, title),
        items.length ? el("ul", { class: "entry-change-list" }, ...items.map((item, i) => row(kind, item, i))) : el("p", { class: "empty" }, empty));
      lists.replaceChildren(section("Merges", "merge", merges, "No entries have been merged."),
        section("Deletions", "delete", deletions, "No entries have been deleted."));
      document.body.dataset.entryHistory = String(merges.length + deletions.length);
      (lists.querySelector("button") ?? dialog.querySelector("button.close"))?.focus();
    } catch (error) {
      say(errorText(error), "bad");
    }
  }

  dialog.append(el("div", { class: "panel-body" }, el("h2", {}, "Merges and deletions"),
    el("p", {}, "An entry change can be undone while the World and its books have not changed since."), lists, line),
  el("button", { type: "button", class: "close", onclick: () => dialog.close() }, "Close"));
  document.body.append(dialog);
  dialog.showModal();
  dialog.querySelector("button.close").focus();
  say("Reading the history…");
  draw().then(() => { if (line.className.includes("info")) say(""); });
  return dialog;
}
