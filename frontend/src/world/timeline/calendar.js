// Dates on a World's own calendar, by the same arithmetic as the back end's: day 0 is the first
// day of the epoch year, years have the months' lengths added up plus the leap rule's days, and
// a date reads "the 1st of March, 2024" with the covering era's suffix. BigInt throughout, so
// every stored day number gives a date.
const big = (v) => BigInt(v ?? 0);
const floorDiv = (a, b) => { const q = a / b; return (a % b !== 0n && (a < 0n) !== (b < 0n)) ? q - 1n : q; };
const mod = (a, b) => ((a % b) + b) % b;
const gcd = (a, b) => { while (b) [a, b] = [b, a % b]; return a; };
const lcm = (a, b) => b * (a / gcd(a, b));

// The calendar prepared for dates; null when it cannot place them (no months, months of no days,
// or a leap rule that lengthens a month that is not there).
export function prepareCalendar(calendar) {
  if (!calendar || !Array.isArray(calendar.months) || calendar.months.length === 0) return null;
  const yearDays = calendar.months.reduce((sum, m) => sum + big(m.days), 0n);
  if (yearDays === 0n) return null;
  const leap = calendar.leap;
  const every = leap && big(leap.every) !== 0n ? big(leap.every) : 0n;
  if (every !== 0n && big(leap.month) >= BigInt(calendar.months.length)) return null;
  const exceptPeriod = every !== 0n && leap.exceptEvery ? lcm(every, big(leap.exceptEvery)) : 0n;
  const unlessPeriod = exceptPeriod !== 0n && leap.unlessEvery ? lcm(exceptPeriod, big(leap.unlessEvery)) : 0n;
  const math = { calendar, yearDays, every, exceptPeriod, unlessPeriod, leapDays: every !== 0n ? big(leap.days) : 0n,
    leapMonth: leap ? Number(leap.month) : -1, epochYear: big(calendar.epochYear), epochLeaps: 0n };
  math.epochLeaps = leapYearsBefore(math, math.epochYear);
  return math;
}

function leapYearsBefore(math, year) {
  let count = 0n;
  if (math.every) count += floorDiv(year - 1n, math.every) + 1n;
  if (math.exceptPeriod) count -= floorDiv(year - 1n, math.exceptPeriod) + 1n;
  if (math.unlessPeriod) count += floorDiv(year - 1n, math.unlessPeriod) + 1n;
  return count;
}

export function isLeapYear(math, year) {
  year = big(year);
  if (!(math.every > 0n && mod(year, math.every) === 0n)) return false;
  return !(math.exceptPeriod && mod(year, math.exceptPeriod) === 0n && !(math.unlessPeriod >= 1n && mod(year, math.unlessPeriod) === 0n));
}

export function yearStart(math, year) {
  year = big(year);
  return (year - math.epochYear) * math.yearDays + (leapYearsBefore(math, year) - math.epochLeaps) * math.leapDays;
}

function monthLength(math, year, index) {
  return big(math.calendar.months[index].days) + (index === math.leapMonth && isLeapYear(math, year) ? math.leapDays : 0n);
}

// { year (BigInt), month (index), day (from 1) } of a day number.
export function dateOfDay(math, day) {
  const d = big(day);
  const q = floorDiv(d, math.yearDays);
  let low = math.epochYear + (q < 0n ? q : 0n) - 1n, high = math.epochYear + (q > 0n ? q : 0n) + 1n;
  while (high - low > 1n) {
    const mid = low + (high - low) / 2n;
    if (d < yearStart(math, mid)) high = mid; else low = mid;
  }
  let rest = d - yearStart(math, low);
  for (let i = 0; i < math.calendar.months.length; i += 1) {
    const length = monthLength(math, low, i);
    if (length === 0n) continue;
    if (rest < length) return { year: low, month: i, day: Number(rest) + 1 };
    rest -= length;
  }
  throw new Error("a day beyond the calendar's year");
}

// The day number of a date; null when the month or day is not in that year.
export function dayOfDate(math, year, month, day) {
  year = big(year);
  if (!Number.isInteger(month) || month < 0 || month >= math.calendar.months.length) return null;
  const length = monthLength(math, year, month);
  if (!Number.isInteger(day) || day < 1 || big(day) > length) return null;
  let d = yearStart(math, year);
  for (let i = 0; i < month; i += 1) d += monthLength(math, year, i);
  return d + big(day - 1);
}

const ordinal = (n) => {
  const h = n % 100, t = n % 10;
  return n + (h >= 11 && h <= 13 ? "th" : t === 1 ? "st" : t === 2 ? "nd" : t === 3 ? "rd" : "th");
};

// "the 1st of March, 2024" followed by " " and the covering era's suffix when it has one.
export function formatDay(math, day) {
  const date = dateOfDay(math, day);
  const d = big(day);
  let era = null;
  for (const e of math.calendar.eras ?? []) {
    if (big(e.startsOnDay) <= d && (era === null || big(e.startsOnDay) >= big(era.startsOnDay))) era = e;
  }
  const suffix = era && era.yearSuffix ? ` ${era.yearSuffix}` : "";
  return `the ${ordinal(date.day)} of ${math.calendar.months[date.month].name}, ${date.year}${suffix}`;
}

// The date words of a day, or "day N" when the World has no calendar that can place it.
// A day past 2^53 - 1 either way, which only an imported World holds, reaches the window as the
// nearest number it can hold: the window knows its date only near.
export const dayIsExact = (day) => Number.isSafeInteger(Number(day));

export function dayWords(calendar, day) {
  const math = prepareCalendar(calendar);
  const words = math ? formatDay(math, day) : `day ${day}`;
  return dayIsExact(day) ? words : `${words} or near it`;
}

// The date of a day as the window shows it; a far day's is said to be near, and a save keeps the
// day as stored.
export function shownDate(math, day) {
  const words = math ? formatDay(math, day) : `day ${day}`;
  return dayIsExact(day) ? words
    : `${words} or near it (too far from the calendar's start to show to the day; saving keeps it as it was imported)`;
}

// The week day of a day: the day name at (day + weekOffset) mod the number of names; null when
// the calendar names no week days.
export function weekdayOf(calendar, day) {
  const names = calendar?.dayNames ?? [];
  if (!names.length) return null;
  return names[Number(mod(big(day) + big(calendar.weekOffset), BigInt(names.length)))];
}

// How far through its cycle a moon is on a day, from 0 (new) up to 1.
export function moonPhase(moon, day) {
  const passed = (Number(day) - Number(moon.offsetDays ?? 0)) / Number(moon.cycleDays);
  const phase = passed - Math.floor(passed);
  return phase >= 0 && phase < 1 ? phase : 0;
}

const kPhaseWords = ["new", "waxing crescent", "first quarter", "waxing gibbous", "full", "waning gibbous", "last quarter", "waning crescent"];

// The phase's name, each of the eight centred on its point of the cycle.
export function phaseWords(phase) {
  return kPhaseWords[Math.floor(phase * 8 + 0.5) % 8];
}

// "Sel full, Vey waxing crescent": the moons the calendar shows with its events, on that day.
export function moonWords(calendar, day) {
  return (calendar?.moons ?? []).filter((m) => m.includeInChronology && Number(m.cycleDays) > 0)
    .map((m) => `${m.name} ${phaseWords(moonPhase(m, day))}`).join(", ");
}

// The day `months` months from `day` (back for a negative count), the day of the month kept or,
// where that month is shorter, its last day.
export function addMonths(math, day, months) {
  const date = dateOfDay(math, day);
  const count = BigInt(math.calendar.months.length);
  let index = BigInt(date.month) + BigInt(months);
  const year = date.year + floorDiv(index, count);
  index = mod(index, count);
  for (let d = date.day; d >= 1; d -= 1) {
    const at = dayOfDate(math, year, Number(index), d);
    if (at !== null) return Number(at);
  }
  // A month of no days: the first day of the next month that has some.
  for (let k = 1n; k <= count; k += 1n) {
    const at = dayOfDate(math, year + floorDiv(index + k, count), Number(mod(index + k, count)), 1);
    if (at !== null) return Number(at);
  }
  return Number(day);
}

// A length from `day` in the calendar's own units: whole years, then whole months, then days.
export function lengthParts(math, day, durationDays) {
  const start = Number(day), end = start + Number(durationDays ?? 0);
  if (!math) return { years: 0, months: 0, days: end - start };
  const perYear = math.calendar.months.length;
  let years = Math.max(0, Math.floor((end - start) / Number(math.yearDays + math.leapDays)) - 1);
  while (addMonths(math, start, (years + 1) * perYear) <= end) years += 1;
  const fromYears = addMonths(math, start, years * perYear);
  let months = 0;
  while (months + 1 < perYear && addMonths(math, fromYears, months + 1) <= end) months += 1;
  const fromMonths = addMonths(math, fromYears, months);
  return { years, months, days: end - fromMonths };
}

// The number of days from `day` that a length of years, months and days covers.
export function daysOfLength(math, day, { years = 0, months = 0, days = 0 }) {
  const start = Number(day);
  if (!math) return days;
  const perYear = math.calendar.months.length;
  return addMonths(math, addMonths(math, start, years * perYear), months) + days - start;
}

const counted = (n, one, many) => (n ? `${n.toLocaleString("en")} ${n === 1 ? one : many}` : "");

// "10 years", "2 years, 3 months and 4 days"; "no time" for a length of nothing.
export function lengthWords(parts) {
  const said = [counted(parts.years, "year", "years"), counted(parts.months, "month", "months"), counted(parts.days, "day", "days")]
    .filter(Boolean);
  if (!said.length) return "no time";
  return said.length === 1 ? said[0] : `${said.slice(0, -1).join(", ")} and ${said.at(-1)}`;
}

// A calendar of twelve months to begin with, which the author renames and resizes.
export function starterCalendar(name) {
  const months = [["January", 31], ["February", 28], ["March", 31], ["April", 30], ["May", 31], ["June", 30], ["July", 31],
    ["August", 31], ["September", 30], ["October", 31], ["November", 30], ["December", 31]];
  return { name, months: months.map(([n, days]) => ({ name: n, days })), dayNames: [], epochYear: 1 };
}
