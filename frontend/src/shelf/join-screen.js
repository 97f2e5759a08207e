// "Join a book": a guest joins the book another author shares, with the invitation link (or
// the host's address) and code, and edits the shared chapter with everyone in it. The host's
// edits and the other guests' appear as they arrive; the session's state, its reconnections and
// its end are said in words. Nothing of the shared book is stored on this computer.
import { el, statusLine } from "../ui/panel-kit.js";
import { SharedChapter } from "../room/main.js";
import { refusalWords } from "../ui/refusal-words.js";
import { keepEarlyKeys } from "../ui/early_keys.js";

const sorvel = window.__SORVEL__;

const kClosedWords = {
  ended: "The host ended the session (or sent you away).",
  lost: "The connection to the host was lost and could not be resumed.",
  unconfirmedEdits: "The connection to the host was lost, and your latest edits may not have reached the host.",
};

// The host, port and code of an invitation link ("sorvel://session/join?h=…&p=…&c=…") or of a
// typed address ("host:port", an IPv6 address in brackets); no host means the relay.
export function readInvitation(text) {
  const typed = text.trim();
  if (!typed) return {};
  if (typed.startsWith("sorvel://session/join?")) {
    const query = new URLSearchParams(typed.slice(typed.indexOf("?") + 1));
    const out = {};
    if (query.get("h")) out.host = query.get("h");
    if (query.get("p")) out.port = Number(query.get("p"));
    if (query.get("c")) out.code = query.get("c");
    return out;
  }
  const match = /^\[([^\]]+)\]:(\d+)$/.exec(typed) || /^([^:]+):(\d+)$/.exec(typed);
  if (!match) return { error: "Give the invitation link, or the host’s address and port such as 192.168.1.20:52100." };
  return { host: match[1], port: Number(match[2]) };
}

let screen = null;  // the join screen while it is shown
let listening = false;

function listen() {
  if (listening) return;
  listening = true;
  sorvel.listen("collab-session-event", (e) => screen?.message(e.payload));
  sorvel.listen("collab-session-resuming", (e) =>
    screen?.say(`The connection to the host was lost. Reconnecting (attempt ${e.payload.attempt})…`, "bad"));
  sorvel.listen("collab-session-resumed", (e) => screen?.resumed(e.payload));
  sorvel.listen("collab-session-closed", (e) => screen?.closed(e.payload));
}

// Shows the join screen in `place` (the shelf is hidden meanwhile); `onClose` brings the shelf back.
export function showJoin(place, onClose) {
  listen();
  // The invitation code typed right after a click into its field: on a busy page the first
  // letters come before the click and would be lost.
  if (!place.dataset.keepsEarlyKeys) {
    keepEarlyKeys(place);
    place.dataset.keepsEarlyKeys = "yes";
  }
  const { line, say, step } = statusLine();
  line.id = "join-status";
  const address = el("input", { id: "join-address", autocomplete: "off", "aria-label": "Invitation link or address",
    placeholder: "sorvel://session/join?… or 192.168.1.20:52100 (empty for the relay)" });
  const code = el("input", { id: "join-code", autocomplete: "off", "aria-label": "Invitation code" });
  const name = el("input", { id: "join-name", autocomplete: "name", "aria-label": "Your name" });
  const join = el("button", { type: "button", id: "join-start", class: "primary" }, "Join");
  const back = el("button", { type: "button", id: "join-back" }, "Back to your books");
  const form = el("div", { class: "join-form" },
    el("h2", {}, "Join a book"),
    el("p", {}, "Ask the author who shares the book for the invitation link and code."),
    el("label", {}, "Invitation link or address ", address),
    el("label", {}, "Invitation code ", code),
    el("label", {}, "Your name ", name),
    el("div", { class: "actions" }, join, back));
  const heading = el("h2", { id: "join-title" });
  const who = el("ul", { id: "join-people", class: "proof-list", "aria-label": "In this session" });
  const editorPlace = el("div", { class: "shared-chapter" },
    el("p", { class: "no-text" }, "Waiting for the chapter from the host…"));
  const leave = el("button", { type: "button", id: "join-leave" }, "Leave the session");
  const session = el("div", { class: "join-session", hidden: true }, heading, who, editorPlace, leave);
  place.replaceChildren(form, session, line);
  place.hidden = false;

  let chapter = null;
  let selfId = "";
  const tell = (state) => {
    document.body.dataset.joined = state;
    if (!chapter) delete document.body.dataset.sharedText;
  };
  const showText = (doc) => {
    document.body.dataset.sharedText = doc.textContent.slice(0, 400);
  };
  const close = () => {
    chapter?.destroy();
    chapter = null;
    screen = null;
    delete document.body.dataset.joined;
    delete document.body.dataset.sharedText;
    place.hidden = true;
    place.replaceChildren();
    onClose();
  };

  screen = {
    say,
    message(msg) {
      if (!msg) return;
      if (msg.t === "presence" && Array.isArray(msg.participants)) {
        who.replaceChildren(...msg.participants.map((p) =>
          el("li", {}, p.role === "host" ? `${p.name} (hosting)` : p.id === selfId ? `${p.name} (you)` : p.name)));
      } else if (msg.t === "state" && msg.payload?.kind === "chapter") {
        // The host starting this guest again from the whole chapter (after it was made anew).
        if (chapter) {
          chapter.restart(msg.payload);
          if (chapter.follows(msg.payload)) return;
        }
        chapter?.destroy();
        editorPlace.replaceChildren();
        chapter = new SharedChapter(editorPlace, msg.payload, selfId, {
          send: (op) => sorvel.invoke("collab_guest_send", { payload: op }).catch((error) => say(refusalWords(error), "bad")),
          onChange: showText,
          onNotice: (words, kind) => say(words, kind),
        });
        heading.textContent = `${heading.dataset.book} — ${msg.payload.title || "Untitled"}`;
        showText(chapter.view.state.doc);
        tell("editing");
        chapter.focus();
      } else if (msg.t === "broadcast" || msg.t === "state") {
        chapter?.receive(msg.payload);  // to every guest, or to this one alone (what its paste lost)
      }
    },
    resumed(payload) {
      if (payload.selfId) selfId = payload.selfId;
      say(payload.fresh ? "Reconnected as a new guest; the chapter comes again from the host." : "Reconnected.");
      if (!payload.fresh) chapter?.resend();
    },
    closed(payload) {
      // Edits still unconfirmed (turned down while the host's book was closed, or cut off) are said.
      const unkept = payload.reason === "unconfirmedEdits" ? "" : chapter?.ended() ?? "";
      say(`${kClosedWords[payload.reason] || "The session has ended."}${unkept ? ` ${unkept}` : ""}`, "bad");
      chapter?.view.setProps({ editable: () => false });
      tell("closed");
      leave.textContent = "Back to your books";
    },
  };

  join.addEventListener("click", async () => {
    const invitation = readInvitation(address.value);
    if (invitation.error) return say(invitation.error, "bad");
    const args = { code: (code.value.trim() || invitation.code || ""), name: name.value.trim() };
    if (!args.code) return say("Give the invitation code.", "bad");
    if (!args.name) return say("Give your name, as the others will see it.", "bad");
    if (invitation.host) Object.assign(args, { host: invitation.host, port: invitation.port });
    const joined = await step(invitation.host ? `Joining the book at ${invitation.host}…` : "Joining through the relay…",
      () => sorvel.invoke("collab_join", args));
    if (!joined) return;
    selfId = joined.selfId;
    heading.dataset.book = joined.bookTitle || "A shared book";
    heading.textContent = `${heading.dataset.book}, shared by ${joined.hostName}`;
    form.hidden = true;
    session.hidden = false;
    say(`Joined. ${joined.hostName} is hosting.`);
    tell("waiting");
  });
  back.addEventListener("click", close);
  leave.addEventListener("click", async () => {
    if (document.body.dataset.joined !== "closed") {
      const left = await step("Leaving…", () => sorvel.invoke("collab_leave", { drain: true }));
      if (left === undefined) return;
    }
    close();
  });
  document.body.dataset.joined = "form";
  address.focus();
}
