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

export async function loadStats() {
  return publish(await sorvel.invoke("writing_stats_get", {}));
}

// Runs statistics commands one after another and shares each answer.
export function change(command, args) {
  const run = sending.then(async () => publish(await sorvel.invoke(command, args)));
  sending = run.catch(() => {});
  return run;
}

function zone() {
  try { return Intl.DateTimeFormat().resolvedOptions().timeZone || ""; } catch { return ""; }
}

// A section's words when it is first shown are where its day's words start from; each later
// count sends the difference.
document.addEventListener("sorvel-section-words", ({ detail }) => {
  const key = `${detail.path}\n${detail.sectionId}`;
  const before = counted.get(key);
  if (before === undefined) {
    counted.set(key, detail.words);
    return;
  }
  if (detail.shown || before === detail.words) return;
  counted.set(key, detail.words);
  const added = Math.max(0, detail.words - before), removed = Math.max(0, before - detail.words);
  const delta = { date: writingToday(), tz: zone(), utcOffsetMinutes: -new Date().getTimezoneOffset(),
    projectId: detail.bookId || null, wordsAdded: added, wordsRemoved: removed };
  change("writing_stats_record", { delta }).catch(() => {});
});
