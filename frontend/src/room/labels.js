// The words the forms show for the book file's keys, as an author would say them. A key without
// an entry is spelt out from its name; identifiers and other keys only a developer needs are
// "technical": the forms keep them under "Show technical details".
import { words } from "./editor/blocks.js";

const kLabels = {
  title: "Title", subtitle: "Subtitle", displayName: "Title in the contents", chapterNumber: "Chapter number",
  numbered: "Numbered", pov: "Point of view", synopsis: "Synopsis", cardStatus: "Progress", labels: "Labels (one a line)",
  scenePlans: "Scene plans", layout: "Opening layout", beginOn: "Begins on", dropCapDisabled: "Without a drop cap",
  firstLineIndentDisabled: "Without first-line indents", showPageNumber: "Page numbers shown", role: "Kind of page",
  showHeading: "Heading shown", partNumber: "Part number", authorName: "Author", purpose: "Purpose", thread: "Story thread",
  status: "Progress", tension: "Tension (0 to 10)",
  contributors: "Other contributors (one a line)", language: "Language (such as en-GB)", writingDirection: "Writing direction",
  series: "Series", name: "Name", position: "Number in the series", totalBooks: "Books in the series",
  isbn: "ISBN", editionIsbns: "ISBN of each edition", ebook: "E-book", paperback: "Paperback", hardcover: "Hardcover",
  largePrint: "Large print", description: "Description (the blurb)", publisher: "Publisher",
  publicationYear: "Year of publication", edition: "Edition",
  altText: "Description for readers who cannot see it", caption: "Caption", assetId: "Picture",
  textDirection: "Text direction", lineHeightMultiplier: "Line height (times the type size)", styleVariant: "Style",
  attribution: "Attribution", level: "Level", text: "Text", widthPct: "Width (% of the text)",
  placementHint: "Placement", captionStyle: "Caption set in", displayStyle: "Shown as", borderStyle: "Border", align: "Alignment",
  wrap: "Text around it", wrapXPercent: "Wrapped picture's place (% across)", wrapGapEm: "Gap to the text (em)",
  wrapDepthLines: "Text beside it (lines)",
};

// Words for the values of a choice.
const kValueWords = { ltr: "Left to right", rtl: "Right to left", center: "Centred", justify: "Justified" };

export const fieldLabel = (field) => field.label ?? kLabels[field.key] ?? words(field.key);
export const valueWords = (value) => kValueWords[value] ?? words(String(value));

// Identifiers (a point of view's character, a chapter design, a shared block...) and values kept
// as they are: shown only on demand.
export const isTechnical = (field) =>
  field.technical ?? (field.type === "kept" || (field.type !== "picture" && /(Id|Ids)$/.test(field.key)));
