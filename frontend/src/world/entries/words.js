// The author's words for what the World stores in keys: relation kinds both ways, page-layout
// blocks, property types.
export const kRelationKinds = [
  ["parent_of", "parent of", "child of"], ["child_of", "child of", "parent of"],
  ["grandparent_of", "grandparent of", "grandchild of"], ["grandchild_of", "grandchild of", "grandparent of"],
  ["married_to", "married to", "married to"], ["sibling_of", "sibling of", "sibling of"],
  ["serves", "serves", "served by"], ["served_by", "served by", "serves"],
  ["rules", "rules", "ruled by"], ["ruled_by", "ruled by", "rules"],
  ["member_of", "member of", "has as a member"], ["has_member", "has as a member", "member of"],
  ["made", "made", "made by"], ["made_by", "made by", "made"],
  ["located_in", "located in", "contains"], ["contains", "contains", "located in"],
  ["custom", "related to", "related to"],
];
const kRelationWords = new Map(kRelationKinds.map(([kind, forward, back]) => [kind, { forward, back }]));

// How a relation reads from its `from` entry, and from its `to` entry. A kind of the author's own
// (their words on "related to", or a kind not in the list) has no known other side: unless the
// author wrote it (`inverseLabel`), the far side reads the words the way round they were written,
// "Ada mentor of Bram" (`backReversed`), never "related to".
export function relationWords(relation) {
  const known = relation.kind === "custom" ? null : kRelationWords.get(relation.kind);
  const plain = String(relation.kind || "related").replaceAll("_", " ");
  const forward = relation.label || known?.forward || (relation.kind === "custom" ? "related to" : plain);
  if (relation.inverseLabel) return { forward, back: relation.inverseLabel, backReversed: false };
  if (known) return { forward, back: known.back, backReversed: false };
  if (relation.kind === "custom" && !relation.label) return { forward, back: "related to", backReversed: false };
  return { forward, back: forward, backReversed: true };
}

export const kBlockKinds = [
  ["text", "Text"], ["facts", "Facts"], ["image", "Picture"], ["canvas", "Board"], ["article", "Article"],
  ["lineage", "Family tree"], ["timeline", "Timeline"], ["featured", "Featured entries"], ["map", "Map"],
];
export const blockKindWord = (kind) => kBlockKinds.find(([k]) => k === kind)?.[1] ?? kind;

export const kPropertyTypes = [["text", "Text"], ["number", "Number"], ["date", "Day on the calendar"],
  ["select", "One of a list"], ["entity", "Another entry"]];

// A kind as a heading: "place" -> "Place"; no kind -> "Other".
export const kindHeading = (kind) => (kind && kind.trim() ? kind.trim()[0].toUpperCase() + kind.trim().slice(1) : "Other");

export const kSuggestedKinds = ["character", "place", "thing", "group", "creature", "idea"];
