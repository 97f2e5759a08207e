// The writing desk: today's words, the week, the streak with its rest days, the daily goal,
// challenges and milestones, a small calendar of the days written, and "start clean".
import { change, dateText, loadStats, onStats, stats, writingToday } from "./desk-kit.js";
import { bookDate } from "../../ui/book-dates.js";
import { streakWords } from "./desk-words.js";
import { el, statusLine } from "../../ui/panel-kit.js";

export const title = "Writing desk";
export const key = "KeyJ";  // Ctrl+Alt+J

const number = (n) => Number(n || 0).toLocaleString();
const plural = (n, one, many) => `${number(n)} ${n === 1 ? one : many}`;
const dayOf = (text) => { const [y, m, d] = text.split("-").map(Number); return new Date(y, m - 1, d); };
const shift = (text, days) => { const d = dayOf(text); d.setDate(d.getDate() + days); return dateText(d); };

function todayWords(record, today) {
  return record.days.find((day) => day.date === today)?.netWords ?? 0;
}

// Monday to Sunday of the week that holds today.
function weekWords(record, today) {
  const back = (dayOf(today).getDay() + 6) % 7;
  const first = shift(today, -back), last = shift(first, 6);
  return record.days.filter((day) => day.date >= first && day.date <= last).reduce((sum, day) => sum + day.netWords, 0);
}

function calendar(record, today, language) {
  const kept = new Map(record.days.map((day) => [day.date, day]));
  const back = (dayOf(today).getDay() + 6) % 7;
  const start = shift(today, -back - 21);
  const grid = el("table", { class: "desk-calendar", "aria-label": "The last four weeks" });
  grid.append(el("tr", {}, ...["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"].map((d) => el("th", {}, d))));
  for (let week = 0; week < 4; week++) {
    const row = el("tr");
    for (let d = 0; d < 7; d++) {
      const date = shift(start, week * 7 + d);
      const day = kept.get(date);
      const label = date > today ? "" : day?.kept ? `${number(day.netWords)} words, kept` : day ? `${number(day.netWords)} words` : "no writing";
      row.append(el("td", { class: day?.kept ? "kept" : date === today ? "today" : "", title: `${bookDate(dayOf(date), language, { dateStyle: "full" })}: ${label}` },
        String(dayOf(date).getDate())));
    }
    grid.append(row);
  }
  return grid;
}

export async function mount(container, context) {
  const { invoke, projectPath } = context;
  const { line, say, step } = statusLine();
  const body = el("div", { class: "desk" });
  container.append(el("h2", {}, "Writing desk"), body, line);

  const goal = el("input", { id: "desk-goal", type: "number", min: "0", "aria-label": "Daily word goal" });
  const challengeName = el("input", { id: "desk-challenge-name", "aria-label": "Challenge name", placeholder: "Name" });
  const challengeEnd = el("input", { id: "desk-challenge-end", type: "date", "aria-label": "Last day of the challenge" });
  const challengeTarget = el("input", { id: "desk-challenge-target", type: "number", min: "0", "aria-label": "Words to write" });
  const clean = el("input", { id: "desk-start-clean", type: "checkbox" });

  const language = context.book?.metadata?.language;
  function draw(record) {
    const today = writingToday(record);
    const words = todayWords(record, today), week = weekWords(record, today);
    const { current, best, restTokens } = record.streak;
    document.body.dataset.deskToday = String(words);
    document.body.dataset.deskStreak = String(current);
    const goalWords = record.settings.dailyWordGoal;
    goal.value = goalWords ?? "";
    const challenges = record.challenges.map((c) => {
      const written = record.days.filter((d) => d.date >= c.start && d.date <= c.end).reduce((s, d) => s + d.netWords, 0);
      return el("li", {}, `${c.name}: ${number(written)} of ${number(c.targetWords)} words by ${bookDate(dayOf(c.end), language)}`);
    });
    const milestones = record.milestones.map((m) => el("li", {}, `${m.label || m.id} (${bookDate(dayOf(m.reachedOn), language)})`));
    body.replaceChildren(
      el("p", { class: "desk-today", id: "desk-today" }, `Today: ${plural(words, "word", "words")}` +
        (goalWords ? ` of your goal of ${number(goalWords)}` : "")),
      el("p", { class: "desk-week" }, `This week: ${plural(week, "word", "words")}`),
      el("p", { class: "desk-streak", id: "desk-streak" }, streakWords(record, today)),
      calendar(record, today, language),
      el("form", { class: "desk-goal", onsubmit: (e) => { e.preventDefault(); saveGoal(); } },
        el("label", { for: "desk-goal" }, "Daily word goal "), goal, el("button", { type: "submit" }, "Set goal")),
      el("h3", {}, "Challenges"),
      challenges.length ? el("ul", {}, ...challenges) : el("p", {}, "No challenges yet."),
      el("form", { class: "desk-challenge", onsubmit: (e) => { e.preventDefault(); addChallenge(); } },
        challengeName, challengeEnd, challengeTarget, el("button", { type: "submit" }, "Add challenge")),
      el("h3", {}, "Milestones"),
      milestones.length ? el("ul", {}, ...milestones) : el("p", {}, "No milestones reached yet."),
      el("label", { class: "desk-clean" }, clean, " Start clean: open this book with a fresh desk each time"));
  }

  async function saveGoal() {
    const record = stats();
    const value = goal.value === "" ? null : Math.max(0, Math.floor(Number(goal.value)));
    const settings = { ...record.settings, dailyWordGoal: value };
    await step("Saving your goal…", () => change("writing_stats_set_settings", { settings, today: writingToday(record) }));
  }

  async function addChallenge() {
    const record = stats();
    const today = writingToday(record);
    const challenge = { id: `challenge-${Date.now()}`, name: challengeName.value.trim() || "Challenge", start: today,
      end: challengeEnd.value || today, targetWords: Math.max(0, Math.floor(Number(challengeTarget.value) || 0)) };
    const done = await step("Adding the challenge…",
      () => change("writing_stats_set_challenges", { challenges: [...record.challenges, challenge], today }));
    if (done && done.challenges.length === record.challenges.length) say("That challenge ends before it starts.", "bad");
  }

  clean.addEventListener("change", () => step("Saving…",
    () => invoke("desk_set_start_clean", { projectPath, startClean: clean.checked })));

  const stop = onStats((record) => { if (body.isConnected) draw(record); else stop(); });
  const record = stats() ?? (await loadStats());
  const desk = await invoke("desk_get", { projectPath });
  clean.checked = Boolean(desk.startClean);
  // A record that came while the desk was read is newer than the one fetched before it.
  draw(stats() ?? record);
}
