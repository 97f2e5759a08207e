// The series bible as the Markdown file "Export the bible…" writes, shown on the bible screen
// before the author exports it: the same layout, and the author's texts escaped the same way, so
// that they read back as plain text (the back end's export is the one that writes the file).
const kSpecials = /[!#&*<>[\\\]_`|~]/g;
const kEdges = /^[\s\u0085\uFEFF]+|[\s\u0085\uFEFF]+$/g;

const normalizeLineEnds = (text) => text.replace(/\r\n?/g, "\n");
const escapeSpecials = (text) => text.replace(kSpecials, "\\$&");

export function markdownInlineText(text) {
  return escapeSpecials(normalizeLineEnds(text).replace(/\n/g, " "));
}

function escapeLine(line) {
  let out = escapeSpecials(line);
  const number = /^[0-9]+[.)](?=$|[ \t])/.exec(out);
  if (number) out = `${out.slice(0, number[0].length - 1)}\\${out.slice(number[0].length - 1)}`;
  else if (/^[+\-=]/.test(out)) out = `\\${out}`;
  const indent = /^[ \t]*/.exec(out)[0];
  return indent.replace(/ /g, "&#32;").replace(/\t/g, "&#9;") + out.slice(indent.length);
}

export function markdownBlockText(text) {
  const lines = normalizeLineEnds(text).replace(kEdges, "").split("\n").map(escapeLine);
  return lines.map((line, i) => (line && lines[i + 1] ? `${line}\\` : line)).join("\n");
}

// The file's text for a bible, its title and the caption before its horizon label.
export function bibleMarkdown(bible, title, horizonLine) {
  const lines = [`# ${markdownInlineText(title)}`, "", markdownBlockText(`${horizonLine}: ${bible.horizonLabel ?? ""}`), ""];
  for (const section of bible.sections ?? []) {
    const body = markdownBlockText(section.body ?? "");
    if (!body && !section.illustration) continue;
    lines.push(`## ${markdownInlineText(section.title ?? "")}`, "", body, "");
    if (section.illustration) {
      lines.push(`![${markdownInlineText(section.illustration.alt ?? "")}](bible-assets/${section.illustration.sha256}.png)`, "");
    }
  }
  return lines.join("\n");
}
