// The author's writing day, kept across every book: the words each open book gains or loses are
// sent to the statistics as they are counted, dated by the author's own calendar (a new writing
// day begins at the rollover hour), and whoever shows the desk hears of every new record.
const sorvel = window.__SORVEL__;

let latest = null;             // the statistics record as last answered
const listeners = new Set();   // called with each new record
const counted = new Map();     // book folder and section -> its words when last counted
let sending = Promise.resolve();

const pad = (n) => String(n).padStart(2, "0");
export const dateText = (date) => `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;

// Today as a writing day: before the rollover hour, it is still yesterday.
export function writingToday(stats = latest, now = new Date()) {
  const rollover = stats?.settings?.rolloverHour ?? 4;
  return dateText(new Date(now.getTime() - Math.min(rollover, 23) * 3600 * 1000));
}

function publish(stats) {
  latest = stats;
  for (const listener of listeners) listener(stats);
  return stats;
}

export const stats = () => latest;
export function onStats(listener) {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

// Runs statistics commands one after another and shares each answer, so that an answer is never
// older than the one shared before it.
export function change(command, args) {
  const run = sending.then(async () => publish(await sorvel.invoke(command, args)));
  sending = run.catch(() => {});
  return run;
}

export function loadStats() {
  return change("writing_stats_get", {});
}

function zone() {
  try { return Intl.DateTimeFormat().resolvedOptions().timeZone || ""; } catch { return ""; }
}

// Minutes of active writing: each minute of the clock in which a key reached a chapter's text
// counts once; they go with the next delta.
let activeMinute = null, minutesToSend = 0;
document.addEventListener("keydown", (e) => {
  if (!e.target?.closest?.(".chapter-text")) return;
  const minute = Math.floor(Date.now() / 60000);
  if (minute !== activeMinute) { activeMinute = minute; minutesToSend++; }
}, true);

const writing = new Set();  // books written in since their writing session began

function send(bookId, added, removed, sessionEnded = false) {
  const activeMinutes = minutesToSend;
  if (!added && !removed && !activeMinutes && !sessionEnded) return null;
  minutesToSend = 0;
  const delta = { date: writingToday(), tz: zone(), utcOffsetMinutes: -new Date().getTimezoneOffset(),
    projectId: bookId || null, wordsAdded: added, wordsRemoved: removed, activeMinutes, sessionEnded };
  return change("writing_stats_record", { delta }).catch(() => {});
}

// A section's words when it is shown are where its day's words start from; each later count
// sends the difference. A section shown again starts again from what it holds then: what changed
// while it was not in the editor (a chapter made a part, a Replace all over the book, another
// draft or an import read into the book) was not written by the author.
document.addEventListener("sorvel-section-words", ({ detail }) => {
  const key = `${detail.path}\n${detail.bookId}\n${detail.sectionId}`;
  const before = counted.get(key);
  counted.set(key, detail.words);
  if (detail.shown || before === undefined) return;
  const added = Math.max(0, detail.words - before), removed = Math.max(0, before - detail.words);
  if (send(detail.bookId, added, removed)) writing.add(detail.bookId);
});

// The book was left: its writing session ends (once, and only when something was written).
document.addEventListener("sorvel-writing-session-end", ({ detail }) => {
  const written = writing.delete(detail.bookId);
  const sent = send(detail.bookId, 0, 0, written);
  if (sent) detail.sent?.push(sent);
});
