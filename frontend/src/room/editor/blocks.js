// Every kind of manuscript block with its fields, in the order the book file stores them, so
// that a card's form reads as the record does. Field types:
//   text / long      a string that is always present (one line / several lines)
//   opt / optlong    a string that may be absent (an empty box removes it)
//   runs / optruns   text with marks: edited as plain text, marks kept where the text is kept
//   lines            a list of strings, one a line
//   num / int        a number that may be absent; bool: yes, no or absent; flag: always present
//   choice           one word of `words` (absent allowed unless `required`)
//   list             a list of records with `fields`; grid: rows of cells
//   kept             a value this editor does not change; shown, kept exactly
//   count            a whole number from 0 that is always present
//   record           a record of `fields` (with `optional`, absent while all its fields are)
//   map              named records of `fields`, names suggested by `names`
// Fields marked `style` (how the block looks rather than what it says) are edited in the
// inspector when the card is selected.
const alignment = ["left", "center", "right", "justify"];
const playlistLayouts = ["liner_notes", "classic_list", "two_columns", "mixtape", "chapter_score",
  "character_duet", "annotated", "track_cards", "sleeve_gallery", "cinematic", "listening_invitation",
  "act_movements"];

const f = (key, type, extra = {}) => ({ key, type, ...extra });
const id = f("id", "id");
const presentation = f("presentation", "record", { optional: true, style: true,
  fields: ["collection", "ink", "paper", "accent", "typeface"].map((key) => f(key, "opt")) });
// The type style bound to a named part of a block (a message's "speaker" and "message").
const typeRule = f("overrides", "record", { optional: true, fields: [f("name", "opt"), f("fontFamily", "opt"),
  f("sizePt", "num"), f("firstLineIndentEm", "num"), f("spaceBeforeEm", "num"), f("spaceAfterEm", "num"),
  f("lineHeightMultiplier", "num"), f("keepTogether", "bool"), f("keepWithNext", "bool")] });
const proTypeParts = (names = []) => f("proTypeParts", "map", { names, style: true, fields: [f("style", "opt"), typeRule] });
const redactedRanges = f("redactedRanges", "list", { style: true, fields: [f("start", "count"), f("end", "count")] });
const figures = f("figures", "list", { fields: [id, f("assetId", "text"), f("altText", "opt"), f("caption", "opt"),
  f("date", "opt"), f("annotation", "opt")] });
const spacing = [f("spaceBeforeEm", "num"), f("spaceAfterEm", "num")];
// A picture's looks, each a choice of the words the exports compare against (a word stored by
// another program is kept and offered beside them).
const sides = ["left", "center", "right"];
const picture = {
  placementHint: f("placementHint", "choice", { words: ["block", "inline"],
    labels: { block: "On a line of its own", inline: "Within the line of text" } }),
  captionStyle: f("captionStyle", "choice", { words: ["italic", "normal"], labels: { italic: "Italic", normal: "Upright" } }),
  displayStyle: f("displayStyle", "choice", { words: ["plain", "photograph", "portrait"] }),
  borderStyle: f("borderStyle", "choice", { words: ["none", "thin", "shadow", "rounded"],
    labels: { none: "No border", thin: "A thin line", shadow: "A shadow", rounded: "Rounded corners" } }),
  align: f("align", "choice", { words: sides }),
  wrap: f("wrap", "choice", { words: sides, labels: { left: "Picture at the left, text beside it",
    center: "Picture in the middle, text on both sides", right: "Picture at the right, text beside it" } }),
};
// Where the exports gather an endnote: none is its chapter's end, as "chapter_end" is.
const notePlacement = f("placement", "choice", { words: ["chapter_end", "book_end"],
  labels: { chapter_end: "At the end of its chapter", book_end: "In the notes at the end of the book" } });
const destination = [id, f("url", "text"), f("label", "opt"), f("provider", "opt")];

export const blockKinds = {
  Playlist: [id, f("schemaRevision", "int"), f("title", "opt"), f("intro", "optlong"),
    f("layout", "choice", { words: playlistLayouts }),
    f("tracks", "list", { fields: [id, f("title", "text"), f("artist", "text"), f("version", "opt"), f("note", "opt"),
      f("groupId", "opt"), f("chapterId", "opt"), f("destinations", "kept"), f("artworkAssetId", "opt")] }),
    f("groups", "list", { fields: [id, f("title", "text"), f("note", "opt")] }),
    f("destinations", "list", { fields: destination }), f("print", "kept"), f("ebook", "kept")],
  ListeningCue: [id, f("schemaRevision", "int"), f("playlistId", "text"), f("trackId", "opt"), f("caption", "opt"),
    f("print", "kept"), f("ebook", "kept")],
  StoryDocument: [id, f("variant", "text"), f("runs", "runs"), f("title", "opt"), f("subtitle", "opt"),
    f("agency", "opt"), f("reference", "opt"), f("classification", "opt"), f("artifactType", "opt"),
    f("calloutType", "opt"), f("fields", "list", { fields: [f("label", "text"), f("value", "text")] }), figures,
    f("entries", "list", { fields: [id, f("speaker", "opt"), f("timestamp", "opt"), f("text", "long"),
      f("direction", "bool")] }),
    f("prompts", "lines"), f("answerLines", "int"), redactedRanges, f("identityId", "opt"),
    presentation, ...spacing],
  paragraph: [f("proLayout", "kept"), f("textDirection", "opt"), id, f("runs", "runs"),
    f("alignment", "choice", { words: alignment }), ...spacing, f("lineHeightMultiplier", "num")],
  heading: [id, f("level", "int"), f("text", "text"), f("runs", "optruns"), ...spacing, f("textAlign", "opt")],
  scene_break: [id, f("styleVariant", "opt"), f("ornamentAssetId", "opt"), ...spacing],
  block_quote: [id, f("attribution", "opt"), f("runs", "runs")],
  image: [id, f("assetId", "picture"), f("altText", "opt"), picture.placementHint, f("caption", "opt"),
    picture.captionStyle, picture.displayStyle, picture.borderStyle, f("widthPct", "num"),
    picture.align, picture.wrap, f("wrapXPercent", "num"), f("wrapGapEm", "num"),
    f("wrapDepthLines", "num"), ...spacing],
  Map: [f("worldMapSource", "kept"), f("purpose", "opt"), id, f("assetId", "picture"), f("layout", "opt"),
    f("fit", "opt"), f("scale", "num"), f("offsetXPct", "num"), f("offsetYPct", "num"), f("rotation", "int"),
    f("fullBleed", "bool"), f("splitPct", "num"), f("beginOn", "opt"), f("backgroundColor", "opt"),
    f("caption", "opt"), f("captionStyle", "opt"), f("altText", "opt"), f("blankReverse", "bool"),
    f("showGutterGuide", "bool")],
  Verse: [id, f("lines", "lines"), f("attribution", "opt"),
    f("alignment", "choice", { words: alignment, required: true }), f("lineHeightMultiplier", "num")],
  TextConversation: [f("identityId", "opt"), presentation, id,
    f("messages", "list", { fields: [proTypeParts(["speaker", "message"]), f("timestamp", "opt"), f("dateLabel", "opt"),
      f("status", "opt"), f("replyTo", "opt"), f("reactions", "opt"), f("imageAssetId", "opt"), f("altText", "opt"),
      f("identityId", "opt"), f("avatarAssetId", "opt"), f("sender", "text"), f("text", "long"),
      f("isProtagonist", "flag")] }),
    f("style", "opt"), f("protagonistBubbleColor", "opt"), f("otherBubbleColor", "opt"), f("edge", "opt"),
    f("bubbleFill", "opt")],
  WrittenNote: [f("date", "opt"), f("location", "opt"), f("journalTitle", "opt"), figures,
    f("annotations", "lines"), f("identityId", "opt"), presentation, id, f("runs", "runs"), f("author", "opt"),
    f("noteStyle", "text")],
  SocialPost: [f("avatarAssetId", "opt"), figures, f("identityId", "opt"), presentation, id, f("variant", "opt"),
    f("displayName", "opt"), f("handle", "opt"), f("timestamp", "opt"), f("location", "opt"),
    f("imageAssetId", "opt"), f("altText", "opt"), f("engagement", "opt"), f("likeCount", "int"),
    f("commentCount", "int"), f("showComments", "bool"),
    f("comments", "list", { fields: [f("parentId", "opt"), f("likeCount", "int"), f("pinned", "bool"),
      f("isAuthor", "bool"), f("avatarAssetId", "opt"), id, f("displayName", "opt"), f("handle", "opt"),
      f("timestamp", "opt"), f("text", "long")] }),
    f("runs", "runs"), ...spacing],
  List: [id, f("listType", "choice", { words: ["bulleted", "numbered"], required: true, open: true }),
    f("items", "list", { fields: [f("runs", "runs"), f("depth", "int")] })],
  Table: [id, f("headers", "lines"), f("rows", "grid"), f("caption", "opt")],
  Footnote: [id, f("marker", "text"), f("content", "runs")],
  Endnote: [id, f("marker", "text"), f("content", "long"), f("runs", "optruns"), notePlacement],
  Epigraph: [id, f("runs", "runs"), f("source", "opt"), f("work", "opt")],
  Letter: [f("salutation", "opt"), proTypeParts(), f("letterhead", "opt"), f("postmark", "opt"),
    f("signatureAssetId", "opt"), f("envelope", "bool"), f("cc", "opt"), f("attachments", "lines"),
    f("thread", "list", { fields: [id, f("from", "opt"), f("to", "opt"), f("date", "opt"), f("subject", "opt"),
      f("text", "long")] }),
    f("identityId", "opt"), presentation, id, f("letterType", "text"), f("from", "opt"), f("to", "opt"),
    f("date", "opt"), f("subject", "opt"), f("runs", "runs"), f("signOff", "opt")],
  DiaryEntry: [f("author", "opt"), f("location", "opt"), f("journalTitle", "opt"), f("paperStyle", "opt"), figures,
    f("annotations", "lines"), f("identityId", "opt"), presentation, id, f("date", "opt"), f("runs", "runs"),
    f("mood", "opt")],
  Flashback: [id, f("runs", "runs"), f("label", "opt")],
  DreamSequence: [id, f("runs", "runs"), f("label", "opt")],
  Excerpt: [id, f("runs", "runs"), f("sourceTitle", "opt"), f("sourceAuthor", "opt")],
  Song: [id, f("title", "opt"), f("lines", "lines"), f("attribution", "opt"), f("lineHeightMultiplier", "num"),
    f("compact", "bool")],
  Sign: [id, f("text", "long"), f("signStyle", "text"), f("compact", "bool")],
  Timeline: [f("title", "opt"), f("layout", "opt"), f("identityId", "opt"), presentation, id,
    f("entries", "list", { fields: [f("title", "opt"), f("lane", "opt"), f("imageAssetId", "opt"),
      f("altText", "opt"), f("caption", "opt"), f("date", "text"), f("text", "long")] })],
  Redacted: [id, f("runs", "runs"), redactedRanges],
  CodeBlock: [id, f("code", "long", { mono: true }), f("language", "opt")],
  StatBlock: [id, f("title", "opt"), f("entries", "list", { fields: [f("label", "text"), f("value", "text")] })],
  Recipe: [id, f("title", "opt"), f("ingredients", "list", { fields: [f("text", "text")] }), f("steps", "lines")],
  NewsArticle: [f("publication", "opt"), f("issue", "opt"), f("editionStyle", "opt"), f("imageAssetId", "opt"),
    f("imageCaption", "opt"), f("altText", "opt"), f("identityId", "opt"), presentation, id,
    f("headline", "text"), f("byline", "opt"), f("dateline", "opt"), f("runs", "runs")],
};

// "signOff" reads "Sign off", "DiaryEntry" reads "Diary entry", "scene_break" reads "Scene break".
export function words(key) {
  const spaced = key.replace(/_/g, " ").replace(/([a-z0-9])([A-Z])/g, "$1 $2").replace(/([A-Z])([A-Z][a-z])/g, "$1 $2");
  return spaced.charAt(0).toUpperCase() + spaced.slice(1).toLowerCase().replace(/\bpct\b/, "%").replace(/\bem\b/, "(em)");
}

export const kindLabel = (kind) => (kind === "image" ? "Picture" : words(kind));

// Kinds edited as text in the chapter itself; every other kind is a card with a form.
export const proseKinds = new Set(["paragraph", "heading", "block_quote", "scene_break"]);

// The empty value of each type, for a field that must be present.
function emptyValue(field) {
  switch (field.type) {
    case "id": return "";
    case "text": case "long": case "picture": return "";
    case "runs": return [];
    case "lines": case "list": case "grid": return [];
    case "flag": return false;
    case "choice": return field.words[0];
    default: return undefined;
  }
}

// Fields a new block must carry for the book to accept it.
const required = {
  Verse: ["lines", "alignment"], List: ["listType", "items"], Table: ["headers", "rows"],
  Footnote: ["marker", "content"], Endnote: ["marker", "content"], Letter: ["letterType", "runs"],
  WrittenNote: ["runs", "noteStyle"], TextConversation: ["messages"], Sign: ["text", "signStyle"],
  Timeline: ["entries"], Redacted: ["runs", "redactedRanges"], CodeBlock: ["code"], StatBlock: ["entries"],
  Recipe: ["ingredients", "steps"], NewsArticle: ["headline", "runs"], heading: ["level", "text"],
  paragraph: ["runs"], block_quote: ["runs"], image: ["assetId"], Map: ["assetId"], StoryDocument: ["variant"],
  ListeningCue: ["playlistId"], Epigraph: ["runs"], DiaryEntry: ["runs"], Flashback: ["runs"],
  DreamSequence: ["runs"], Excerpt: ["runs"], Song: ["lines"], SocialPost: [], Playlist: [], scene_break: [],
};

const starters = { Letter: { letterType: "personal" }, WrittenNote: { noteStyle: "handwritten" },
  Sign: { signStyle: "plain" }, StoryDocument: { variant: "report" }, heading: { level: 2 },
  Footnote: { marker: "*" }, Endnote: { marker: "1" } };

export function newBlock(kind, id) {
  const block = { kind, id };
  for (const field of blockKinds[kind]) {
    if (field.key === "id" || !required[kind].includes(field.key)) continue;
    block[field.key] = starters[kind]?.[field.key] ?? emptyValue(field);
  }
  return block;
}
