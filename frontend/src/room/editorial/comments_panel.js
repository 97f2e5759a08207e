// Comments in the margin: beside the text, the comment threads of the open chapter, each on the
// words it is about, with its remarks; a new comment on the selected words, a reply, resolve or
// reopen, and delete. Every change is stored at once (`comments.json`, beside the book).
import { el } from "../form.js";
import { askYesNo } from "../../ui/ask.js";
import { bookDateTime } from "../../ui/book-dates.js";
import { anchorWords, revealAnchor, selectionAnchor } from "./anchor.js";
import { refusalWords } from "../../ui/refusal-words.js";

export const title = "Comments";
export const docked = true;  // in the margin, open while the author writes
export const key = "KeyM";   // Ctrl+Alt+M
export const menu = "Tools";

const newId = () => crypto.randomUUID();
const kGone = "The words this comment is on are no longer in the text.";
const kNoWords = "This comment is not on words of the text.";
const when = (at, language) => bookDateTime(at, language, { dateStyle: "medium", timeStyle: "short" }, at);

export async function mount(container, context) {
  const { invoke, projectPath } = context;
  const line = el("p", { class: "status info", role: "status", "aria-live": "polite" });
  const say = (text, kind = "info") => { line.textContent = text; line.className = `status ${kind}`; };
  const me = () => context.book?.metadata?.authorName?.trim() || "Author";
  let threads = [];
  let showResolved = false;
  // The cards drawn, each with the line that says its words were deleted and the one that says it
  // is on no words (each shown only then).
  let cards = [];

  // F6 into the margin lands here (the room gives a docked panel its first control with a tab stop).
  const first = el("textarea", { id: "comment-new", rows: 3, tabindex: "0", "aria-label": "New comment on the selected words",
    placeholder: "Select words in the text, then write your comment here" });
  const add = el("button", { type: "button", id: "comment-add", onclick: () => create() }, "Add comment");
  const resolvedBox = el("input", { type: "checkbox", id: "comments-show-resolved",
    onchange: () => { showResolved = resolvedBox.checked; draw(); } });
  const list = el("div", { class: "comment-threads", role: "list", "aria-label": "Comment threads of this chapter" });
  const elsewhere = el("p", { class: "hint" });
  container.append(el("h2", {}, "Comments"), first, el("div", { class: "row" }, add), line,
    el("label", { class: "check" }, resolvedBox, " Show resolved comments"), list, elsewhere,
    el("p", { class: "hint" }, "Ctrl+Enter adds or replies · Ctrl+Alt+M closes"));
  first.addEventListener("keydown", (e) => { if (e.key === "Enter" && e.ctrlKey) { e.preventDefault(); create(); } });

  // Runs one command; the answer is the whole comments document.
  async function change(working, name, args) {
    say(working);
    try {
      const document_ = await invoke(name, { projectPath, ...args });
      threads = document_.threads;
      context.room?.markComments?.(threads);
      say("");
      draw();
      return true;
    } catch (error) {
      say(refusalWords(error), "bad");
      return false;
    }
  }

  async function create() {
    const anchor = selectionAnchor(context.room);
    if (anchor.problem) return say(anchor.problem, "bad");
    if (!first.value.trim()) return say("Write the comment first.", "bad");
    const at = new Date().toISOString();
    const thread = { id: newId(), ...anchor, createdAt: at, resolved: false,
      messages: [{ id: newId(), authorKey: "author", authorName: me(), text: first.value, at }] };
    if (await change("Saving the comment…", "comment_thread_create", { thread })) {
      first.value = "";
      say("Comment added.", "ok");
    }
  }

  function remark(message) {
    return el("li", { class: "comment-remark" },
      el("p", { class: "comment-who" }, el("strong", {}, message.authorName || "Someone"), ` · ${when(message.at, context.book?.metadata?.language)}`),
      el("p", { class: "comment-text" }, message.text));
  }

  function threadCard(thread) {
    const reply = el("textarea", { rows: 2, "aria-label": "Reply to this comment", title: `Reply to the comment on “${thread.quote}”`,
      placeholder: "Reply" });
    const send = async () => {
      if (!reply.value.trim()) return say("Write the reply first.", "bad");
      const message = { id: newId(), authorKey: "author", authorName: me(), text: reply.value, at: new Date().toISOString() };
      if (await change("Saving the reply…", "comment_reply", { threadId: thread.id, message })) say("Reply added.", "ok");
    };
    reply.addEventListener("keydown", (e) => { if (e.key === "Enter" && e.ctrlKey) { e.preventDefault(); send(); } });
    const toggle = () => change(thread.resolved ? "Reopening…" : "Resolving…", "comment_set_resolved",
      { threadId: thread.id, resolved: !thread.resolved });
    const remove = async () => {
      const question = `Delete the comment on “${thread.quote}” and its replies?`;
      const sure = await invoke("plugin:dialog|message", { title: "Delete a comment", message: question, kind: "warning",
        okLabel: "Delete", cancelLabel: "Keep it" }).catch(() => askYesNo({ title: "Delete a comment", message: question,
        kind: "warning", okLabel: "Delete", cancelLabel: "Keep it" }));
      if (sure) await change("Deleting the comment…", "comment_thread_delete", { threadId: thread.id });
    };
    const gone = el("p", { class: "hint comment-gone" }, kGone), none = el("p", { class: "hint comment-no-words" }, kNoWords);
    cards.push({ thread, gone, none });
    const show = () => {
      if (!gone.hidden) say(kGone, "info");
      else if (!revealAnchor(context.room, thread)) say("Those words are not in the part of the chapter shown now.", "info");
    };
    return el("article", { class: `comment-thread${thread.resolved ? " resolved" : ""}`, role: "listitem" },
      el("button", { type: "button", class: "comment-quote", title: "Show these words in the text", onclick: show },
        `“${thread.quote}”`),
      gone,
      none,
      thread.resolved ? el("p", { class: "hint" }, "Resolved") : null,
      el("ul", { class: "comment-remarks" }, ...thread.messages.map(remark)),
      reply,
      el("div", { class: "row" },
        el("button", { type: "button", onclick: send }, "Reply"),
        el("button", { type: "button", onclick: toggle }, thread.resolved ? "Reopen" : "Resolve"),
        el("button", { type: "button", onclick: remove }, "Delete")));
  }

  function draw() {
    const section = context.currentSection();
    const here = threads.filter((t) => t.sectionId === section?.id);
    const shown = here.filter((t) => showResolved || !t.resolved);
    cards = [];
    list.replaceChildren(...shown.map(threadCard));
    markGone();
    if (!shown.length) list.append(el("p", { class: "hint" }, here.length ? "Every comment here is resolved." : "No comments on this chapter yet."));
    const others = threads.filter((t) => t.sectionId !== section?.id && !t.resolved).length;
    elsewhere.textContent = others ? `${others} open comment${others === 1 ? "" : "s"} in other sections.` : "";
    // For whoever drives the window: threads of the book, and how many are resolved.
    document.body.dataset.comments = `${threads.length}/${threads.filter((t) => t.resolved).length}/` +
      threads.reduce((n, t) => n + t.messages.length, 0);
  }

  // Which comments' words were deleted, and which are on no words (neither is marked in the text),
  // said on their cards.
  function markGone() {
    for (const { thread, gone, none } of cards) {
      const words = context.room ? anchorWords(context.room, thread) : "words";
      gone.hidden = words !== "gone";
      none.hidden = words !== "none";
    }
  }

  // Drawn anew when another section is shown, not at every keystroke (a reply being written stays);
  // the edits of a pause tell which comments lost their words.
  let shownSection = context.currentSection()?.id;
  let pause = null;
  context.onChange((section) => {
    clearTimeout(pause);
    if (section?.id === shownSection) {
      pause = setTimeout(markGone, 300);
      return;
    }
    shownSection = section?.id;
    draw();
  });
  await change("Reading the comments…", "comments_get", {});
  first.focus();
}
