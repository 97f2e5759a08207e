// The fields the inspector shows for each kind of section, and the book details form over the
// book's metadata, in the order the book file stores them.
import { backRoles, frontRoles } from "../outline/outline.js";

const f = (key, type, extra = {}) => ({ key, type, ...extra });
const common = [f("displayName", "opt"), f("layout", "opt"), f("beginOn", "opt"), f("showPageNumber", "bool"),
  f("firstLineIndentDisabled", "bool")];
const matter = (roles) => [f("role", "choice", { words: roles, required: true }), f("title", "opt"), f("showHeading", "bool"), ...common];

export const scenePlanFields = [f("title", "opt"), f("synopsis", "optlong"), f("pov", "opt"), f("purpose", "opt"),
  f("thread", "opt"), f("status", "opt"), f("tension", "num")];

export const sectionFields = {
  chapter: [f("title", "text"), f("subtitle", "opt"), f("displayName", "opt"), f("chapterNumber", "int"),
    f("numbered", "bool"), f("pov", "opt"), f("povId", "opt"), f("synopsis", "optlong"), f("cardStatus", "opt"),
    f("labels", "lines"), f("scenePlans", "plans", { fields: scenePlanFields }), f("layout", "opt"),
    f("beginOn", "opt"), f("dropCapDisabled", "bool"), f("firstLineIndentDisabled", "bool"),
    f("showPageNumber", "bool"), f("chapterDesignId", "opt")],
  front_matter: matter(frontRoles),
  back_matter: [...matter(backRoles), f("sharedBlockId", "opt")],
  Part: [f("title", "text"), f("displayName", "opt"), f("subtitle", "opt"), f("partNumber", "int")],
  Volume: [f("title", "text"), f("displayName", "opt"), f("subtitle", "opt"), f("authorName", "opt")],
};

export const metadataFields = [f("title", "text"), f("subtitle", "opt"), f("authorName", "text"),
  f("contributors", "lines"), f("language", "text"),
  f("writingDirection", "choice", { words: ["ltr", "rtl"], required: true }),
  f("series", "record", { init: { name: "", position: 1 },
    fields: [f("name", "text"), f("position", "int"), f("totalBooks", "int")] }),
  f("isbn", "opt"),
  f("editionIsbns", "record", { fields: [f("ebook", "opt"), f("paperback", "opt"), f("hardcover", "opt"),
    f("largePrint", "opt")] }),
  f("description", "optlong"), f("publisher", "opt"), f("publicationYear", "int"), f("edition", "opt")];
