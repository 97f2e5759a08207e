// "Share this book": the open chapter shared live with up to eight guests, on this network or
// through the Sorvel relay. The panel starts and stops hosting, shows the invitation code and
// link and the guests (each can be sent away); the sharing goes on while the panel is closed.
// The room stays the authority over the shared chapter: guests' edits appear in its editor as
// they arrive, and the author's own go out to every guest.
import { el, statusLine } from "../../ui/panel-kit.js";
import { refusalWords } from "../../ui/refusal-words.js";
import { LiveHub, inOrder, sectionTitle } from "../../room/main.js";

export const title = "Share this book";
export const menu = "Book";
export const key = "KeyV";  // Ctrl+Alt+V

const sorvel = window.__SORVEL__;

// The hosted session while it lasts: the hub, the invitation, the guests by id in the order they
// came (a guest who left keeps a greyed row until the panel is opened again, so no row moves
// under the pointer), and the panel drawn now (to redraw when something changes).
let live = null;
// A start still waiting for its answer; an end of the session that comes first is kept on it.
let pending = null;
let listening = false;
let redraw = () => {};
// The status line of the panel drawn now: what an answer has to say goes to the panel open when it
// comes, not only to the one that asked (closed and opened again meanwhile). Answers whether that
// panel is open, so what comes while it is closed can be said in the next one.
let sayHere = () => false;

function tellPage() {
  const body = document.body.dataset;
  body.collab = live ? "hosting" : "idle";
  if (live) {
    body.collabCode = live.invitation.code;
    body.collabPort = String(live.invitation.port ?? "");
    body.collabGuests = String(present());
    body.collabVersion = String(live.hub.version);
    body.collabText = live.hub.kept()?.state.doc.textContent.slice(0, 400) ?? "";
  } else {
    for (const k of ["collabCode", "collabPort", "collabGuests", "collabVersion", "collabText"]) delete body[k];
  }
}

const present = () => [...live.guests.values()].filter((g) => !g.gone).length;

function listen() {
  if (listening) return;
  listening = true;
  sorvel.listen("collab-guest-joined", (e) => {
    if (!live) return;
    live.guests.set(e.payload.guestId, { name: e.payload.name, away: false, gone: "", confirming: false });
    live.note = `${e.payload.name} joined.`;
    // The newcomer starts from the chapter as it is now.
    live.send(live.hub.snapshot(e.payload.guestId), e.payload.guestId);
    changed();
  });
  sorvel.listen("collab-guest-resumed", (e) => {
    const guest = live?.guests.get(e.payload.guestId);
    if (!guest || guest.gone) return;
    guest.away = false;
    live.note = `${guest.name} is back.`;
    changed();
  });
  sorvel.listen("collab-guest-left", (e) => {
    const guest = live?.guests.get(e.payload.guestId);
    if (!guest || guest.gone) return;
    guest.gone = guest.sending ? "sent away" : "left";
    guest.confirming = false;
    live.note = guest.sending ? `${guest.name} was sent away.` : `${guest.name} left.`;
    changed();
  });
  sorvel.listen("collab-guest-op", (e) => {
    if (live) live.hub.guestOp(e.payload.guestId, e.payload.op);
  });
  sorvel.listen("collab-host-stopped", () => {
    // The session ended before its start answered: the answer, an invitation or not, is no live share.
    if (!live && pending) pending.stopped = true;
    if (!live) return;
    // A stop of the author's own says so itself once it returns. Whoever ended it, the share is
    // over: it sends nothing more. Its stop then tells whether it ended by itself meanwhile.
    if (live.stopping) {
      live.endedMeanwhile = true;
      live.hub.close();
      return;
    }
    endByItself();
  });
}

function endByItself() {
  const room = live.room;
  end(kEndedByItself, true);
  room.status?.(kEndedByItselfShort, "bad");  // said in the window too, with the panel closed
}

const kEndedByItself = "Sharing stopped: the connection to your guests was lost. Your book is safe on this "
  + "computer, and your guests can no longer edit it. You can share it again.";
const kEndedByItselfShort = "Sharing stopped: the connection to your guests was lost.";

// Stops the share `mine`, the one on now; the back end's own event is then no news. Its answer
// may come after that share ended and another began (the back end leaves that one hosting), so
// whoever waits for it ends the window's share only while it is still `mine`. A share is stopped
// once: whoever asks while its stop is on its way (Stop, the chapter gone, the book closing) waits
// for that one. Turned down while the share still runs, it is asked once more for those who asked
// meanwhile; the next ask after its answer is a stop of its own.
function stopSharing(mine) {
  mine.stopping = true;
  if (mine.stop) {
    mine.stop.joined = true;
    return mine.stop.answer;
  }
  const stop = { joined: false };
  const ask = () => sorvel.invoke("collab_host_stop", {});
  stop.answer = ask().catch((refusal) => {
    if (stop.joined && !mine.endedMeanwhile) return ask();
    throw refusal;
  }).finally(() => {
    if (mine.stop === stop) mine.stop = null;
  });
  mine.stop = stop;
  return stop.answer;
}

function changed() {
  tellPage();
  redraw();
}

// byItself: the session ended without the author asking; the panel offers to share again.
function end(note, byItself = false) {
  live?.hub.close();
  if (live) live.room.liveShare = null;
  live = null;
  // What was said of the ended share (a stop turned down, a guest not sent away) no longer holds.
  sayHere("", "info");
  lastNote = note;
  endedByItself = byItself;
  changed();
}
let lastNote = "";
let endedByItself = false;
// How the author last started sharing (name, way, invitation code, sign-in code), for sharing again.
let lastStart = null;

async function start(room, section, { name, relay, token, code }) {
  // The host's messages reach the guests in the order they were sent (a snapshot among them); one
  // left unanswered holds up none after it, and the guests it was for catch up.
  // A share ended sends nothing more: what it still had on its way would reach the next one's guests.
  const send = inOrder((payload, to) => (hub.closed ? Promise.resolve(null)
    : sorvel.invoke("collab_host_send", to ? { payload, to } : { payload })),
  { stuck: (payload, to, landed) => hub.notReached(payload, to, landed) });
  const hub = new LiveHub(room, section, send);
  const args = { hostName: name, projectPath: room.path };
  if (relay) args.token = token;
  else if (code) args.code = code;
  const waiting = { stopped: false };
  pending = waiting;
  let invitation;
  try {
    invitation = await sorvel.invoke("collab_host_start", args);
  } finally {
    if (pending === waiting) pending = null;
  }
  lastStart = { name, relay, token, code };
  endedByItself = false;
  if (waiting.stopped) {
    end(kEndedByItself, true);
    room.status?.(kEndedByItselfShort, "bad");
    return;
  }
  live = { hub, send, room, section, invitation, guests: new Map(), note: "", stopping: false, stopAsked: false,
    stop: null, endedMeanwhile: false, unsaid: "" };
  room.liveShare = hub;
  hub.onVersion = () => tellPage();
  hub.onNotReaching = (to) => {
    if (live?.hub !== hub) return;
    const guest = to === undefined ? null : live.guests.get(to);
    const words = `Your edits are not reaching ${guest ? guest.name : "your guests"}: the connection to them is not answering.`;
    live.note = words;
    changed();
    room.status?.(words, "bad");  // said in the window too, with the panel closed
  };
  const stopThis = async (note) => {
    const mine = live;
    // This share has ended: a stop now would be the next share's.
    if (mine?.hub !== hub) return;
    const stopped = await stopSharing(mine).then(() => true, () => false);
    if (live !== mine) return;
    // Turned down after the share ended by itself: the guests were not told, the connection was lost.
    if (!stopped && mine.endedMeanwhile) return endByItself();
    end(note);
  };
  hub.roomClosing = () => stopThis("You stopped sharing when the book closed. Your guests were told.");
  hub.onGone = (words) => stopThis(`${words} Your guests were told.`);
  changed();
}

export async function mount(container, context) {
  listen();
  container.classList.add("share-panel");
  const { line, say, step } = statusLine();
  const room = context.room;
  // Opened again: the rows of guests who have gone are let go.
  if (live) for (const [id, guest] of live.guests) if (guest.gone) live.guests.delete(id);
  const draw = () => {
    // The control that had the keyboard has it again once the panel is drawn anew.
    const had = container.contains(document.activeElement) ? document.activeElement.dataset.keep : undefined;
    container.replaceChildren();
    // A "Stopping…" said by this panel is taken back once no stop of the share is on its way (its
    // answer may have gone to the panel that was open when Stop was pressed).
    if (line.textContent === "Stopping…" && !live?.stopAsked) say("", "info");
    if (!live) drawStart();
    else drawHosting();
    if (had) container.querySelector(`[data-keep="${had}"]`)?.focus();
  };
  redraw = () => {
    if (container.isConnected) draw();
  };
  sayHere = (text, kind) => {
    say(text, kind);
    return container.isConnected;
  };
  // A stop turned down while the panel was closed is said in the one opened next, once, while its
  // share goes on.
  if (live?.unsaid) {
    say(live.unsaid, "bad");
    live.unsaid = "";
  }

  function drawStart() {
    const section = context.currentSection();
    const name = el("input", { id: "share-name", autocomplete: "name", "aria-label": "Your name",
      value: room.book?.metadata?.author || "" });
    const lan = el("input", { type: "radio", name: "share-way", id: "share-lan", checked: true });
    const relay = el("input", { type: "radio", name: "share-way", id: "share-relay" });
    const code = el("input", { id: "share-code", autocomplete: "off", "aria-label": "Invitation code",
      placeholder: "Leave empty for a new code" });
    const token = el("input", { id: "share-token", type: "password", autocomplete: "off",
      "aria-label": "Sign-in code", placeholder: "The sign-in code from your Sorvel account page" });
    const startButton = el("button", { type: "button", id: "share-start", class: "primary" }, "Start sharing");
    const showWay = () => {
      code.closest("label").hidden = relay.checked;
      token.closest("label").hidden = !relay.checked;
    };
    lan.addEventListener("change", showWay);
    relay.addEventListener("change", showWay);
    const begin = async (settings) => {
      if (!section) return say("Open a chapter first: the chapter you are in is the one guests edit.", "bad");
      const refusal = LiveHub.refusal(room, section);
      if (refusal) return say(refusal, "bad");
      if (!settings.name) return say("Give your name, as your guests will see it.", "bad");
      await step(settings.relay ? "Opening a room on the relay…" : "Starting to share on this network…",
        () => start(room, section, settings));
    };
    startButton.addEventListener("click", () => begin({ name: name.value.trim(), relay: relay.checked,
      token: token.value.trim(), code: code.value.trim() }));
    // Sharing that ended by itself is said first, with the way to share again as before.
    const again = lastNote && endedByItself && lastStart
      ? el("button", { type: "button", id: "share-again", class: "primary" }, "Share again") : null;
    again?.addEventListener("click", () => begin(lastStart));
    const ended = again ? [el("p", { class: "status bad", role: "status", id: "share-ended" }, lastNote), again] : [];
    container.append(
      el("h3", {}, "Share this book"),
      ...ended,
      el("p", {}, section
        ? `Guests edit the chapter you are in, “${sectionTitle(section)}”, with you as you write. Up to eight can join.`
        : "Open a chapter first: the chapter you are in is the one guests edit."),
      el("label", {}, "Your name ", name),
      el("fieldset", {}, el("legend", {}, "How guests reach you"),
        el("label", {}, lan, " On this network"), el("label", {}, relay, " Through the Sorvel relay")),
      el("label", {}, "Invitation code (eight or more letters or digits) ", code),
      el("label", {}, "Sign-in code ", token),
      startButton, line);
    if (again) again.focus();
    else if (lastNote) container.append(el("p", { class: "status info" }, lastNote));
    showWay();
  }

  function drawHosting() {
    const inv = live.invitation;
    const guests = el("ul", { id: "share-guests", class: "proof-list", "aria-label": "Guests" });
    for (const [id, guest] of live.guests) guests.append(guestRow(id, guest));
    if (!live.guests.size) guests.append(el("li", {}, "No guests yet."));
    // Pressed again, by pointer or keys, while its stop is on its way, it asks nothing more; it
    // keeps the keyboard meanwhile (aria-disabled, not disabled).
    const stop = el("button", { type: "button", id: "share-stop", "data-keep": "stop",
      "aria-disabled": live.stopAsked ? "true" : undefined }, "Stop sharing");
    stop.addEventListener("click", async () => {
      const mine = live;
      if (!mine || mine.stopAsked) return;
      mine.stopAsked = true;
      mine.unsaid = "";
      stop.setAttribute("aria-disabled", "true");
      say("Stopping…", "info");
      const [stopped, error] = await stopSharing(mine).then(() => [true], (refusal) => [false, refusal]);
      // The share ended meanwhile (and another may have begun): the answer is no news for the window.
      if (live !== mine) {
        // The line's "Stopping…" may be the current share's own stop, still on its way.
        if (line.textContent === "Stopping…" && !live?.stopAsked) say("", "info");
        return;
      }
      if (stopped) return end("You stopped sharing. Your guests were told.");
      // Refused after the share ended by itself: the back end had nothing left to stop.
      if (mine.endedMeanwhile) return endByItself();
      mine.stopping = mine.stopAsked = false;
      const words = refusalWords(error);
      mine.unsaid = sayHere(words, "bad") ? "" : words;
      changed();
    });
    const where = inv.transport === "relay"
      ? "Guests join through the Sorvel relay with this code."
      : `Guests on this network join at ${(inv.ips && inv.ips[0]) || "this computer"}, port ${inv.port}, with this code.`;
    container.append(
      el("h3", {}, "Sharing this book"),
      el("p", {}, `Guests edit “${sectionTitle(live.section)}” with you.`),
      el("p", {}, "Invitation code: ", el("strong", { id: "share-invite-code" }, inv.code)),
      el("p", {}, where),
      el("label", {}, "Invitation link ", el("input", { id: "share-link", readonly: true, value: inv.link })),
      el("h4", {}, `Guests (${present()} of 8)`), guests,
      // Drawn when empty too, so a note that comes does not move the button below it.
      el("p", { class: "status info", role: "status", id: "share-note" }, live.note || "\u00a0"),
      stop, line);
    // A panel opened again while the stop is on its way says why its button waits.
    if (live.stopAsked && !line.textContent.trim()) say("Stopping…", "info");
  }

  // A guest's row. Sending a guest away is asked twice, and the first button of the question
  // ("Keep") stands where "Send away…" was, so a second click meant for something else keeps them.
  function guestRow(id, guest) {
    const row = el("li", { class: guest.gone ? "share-guest gone" : "share-guest", "data-guest": id });
    const state = guest.gone ? ` (${guest.gone})` : guest.away ? " (reconnecting)" : "";
    row.append(el("span", { class: "share-guest-name" }, `${guest.name}${state}`), " ");
    if (guest.gone) return row;
    const again = () => { guest.confirming = !guest.confirming; redraw(); };
    if (!guest.confirming) {
      const kick = el("button", { type: "button", class: "share-kick", "data-keep": `kick-${id}`,
        "aria-label": `Send ${guest.name} away…` }, "Send away…");
      kick.addEventListener("click", again);
      row.append(kick);
      return row;
    }
    const keep = el("button", { type: "button", class: "share-keep", "data-keep": `kick-${id}` }, "Keep");
    keep.addEventListener("click", again);
    const send = el("button", { type: "button", class: "share-kick-confirm", "data-keep": `send-${id}` },
      `Send ${guest.name} away`);
    send.addEventListener("click", async () => {
      const mine = live;
      guest.sending = true;
      // The share ended meanwhile: a refusal of it is no news for the ended view.
      const sent = await step(`Sending ${guest.name} away…`, () => sorvel.invoke("collab_host_kick", { guestId: id })
        .catch((refusal) => {
          if (live === mine) throw refusal;
        }));
      if (sent === undefined) guest.sending = false;
    });
    row.append(keep, " ", send);
    return row;
  }

  draw();
}
