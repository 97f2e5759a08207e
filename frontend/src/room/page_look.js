// The chapter text set as the book's design sets its print: the body face, the leading, the space
// between paragraphs and the first-line indent, which a paragraph after a heading, a scene break or
// the chapter's start leaves out when the design says so (and every paragraph does in a section
// whose indents are turned off). A book without a design is shown as print sets a plain book.
const kPlain = { firstLineIndentEm: 1.2, dropFirstLineIndentAfterHeading: true, lineHeightMultiplier: 1.5, paragraphSpacingEm: 0 };

export function activeTypography(book) {
  const profile = (book.styleProfiles || []).find((p) => p.id === book.activeStyleProfileId) || book.styleProfiles?.[0];
  return { ...kPlain, ...(profile?.typography || {}) };
}

const number = (value, low, high, fallback) => (Number.isFinite(value) ? Math.min(high, Math.max(low, value)) : fallback);

// Sets the look on the editor's pane (`pane`), for `section`.
export function applyPageLook(pane, book, section) {
  const t = activeTypography(book);
  const style = pane.style;
  style.setProperty("--indent", `${number(t.firstLineIndentEm, 0, 8, 0)}em`);
  style.setProperty("--leading", String(number(t.lineHeightMultiplier, 1, 3, 1.5)));
  style.setProperty("--paragraph-space", `${number(t.paragraphSpacingEm, 0, 3, 0)}em`);
  const face = (t.bodyFontFamily || "").replace(/["\\;{}]/g, "").trim();
  style.setProperty("--body-face", face ? `"${face}", "DejaVu Serif", serif` : `"DejaVu Serif", serif`);
  pane.classList.toggle("indent-after-break", !t.dropFirstLineIndentAfterHeading);
  pane.classList.toggle("no-indents", Boolean(section?.firstLineIndentDisabled));
}
