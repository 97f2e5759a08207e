// The writing desk's sentences that need no window: the streak in words.
const number = (n) => Number(n || 0).toLocaleString();
const plural = (n, one, many) => `${number(n)} ${n === 1 ? one : many}`;

// The streak counts a day once it is kept (enough words, minutes or craft work); a day of writing
// that is not kept yet says what it still needs, rather than a bare "0 days in a row".
export function streakWords(record, today) {
  const { current, best, restTokens } = record.streak;
  const day = record.days.find((d) => d.date === today);
  const settings = record.settings ?? {};
  const minWords = settings.minWords ?? 100, minMinutes = settings.minActiveMinutes ?? 10;
  let words = `Streak: ${plural(current, "day", "days")} in a row (best ${plural(best, "day", "days")})`;
  if (day && !day.kept && (day.netWords > 0 || day.activeMinutes > 0)) {
    const left = Math.max(0, minWords - day.netWords);
    words = current === 0
      ? `Streak: today starts it at ${plural(minWords, "word", "words")} or ${plural(minMinutes, "minute", "minutes")} of writing` +
        ` (${plural(left, "word", "words")} to go; best ${plural(best, "day", "days")})`
      : `${words} · today joins it at ${plural(minWords, "word", "words")} or ${plural(minMinutes, "minute", "minutes")} of writing` +
        ` (${plural(left, "word", "words")} to go)`;
  }
  return words + (restTokens ? ` · ${plural(restTokens, "rest day", "rest days")} saved` : "");
}
