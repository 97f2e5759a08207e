// Dates written as the open book's language writes them ("3 March 2025, 10:15" in an en-GB book,
// "March 3, 2025 at 10:15 AM" in an en-US one), so that a panel does not fall back on the web
// view's own American form. A book naming no language, or one the window does not know, gets the
// window's form.
export function dateLocale(language) {
  const tag = String(language ?? "").trim().replace(/_/g, "-");
  if (!tag) return undefined;
  try {
    return Intl.DateTimeFormat.supportedLocalesOf([tag]).length ? tag : undefined;
  } catch {
    return undefined;  // not a language tag at all
  }
}

const valid = (value) => {
  const date = value instanceof Date ? value : new Date(value);
  return Number.isNaN(date.getTime()) ? null : date;
};

// "3 March 2025"; `fallback` for a value that is no date.
export function bookDate(value, language, style = { dateStyle: "long" }, fallback = "an unknown day") {
  const date = valid(value);
  return date ? date.toLocaleDateString(dateLocale(language), style) : fallback;
}

// "3 March 2025, 10:15"; `fallback` for a value that is no date.
export function bookDateTime(value, language, style = { dateStyle: "long", timeStyle: "short" }, fallback = "an unknown time") {
  const date = valid(value);
  return date ? date.toLocaleString(dateLocale(language), style) : fallback;
}
