// The line above the proofing sweep's list: how many findings it lists, and whether more are
// counted at its end.

// A rule found too often ends its part of the list with one finding that counts the rest: the
// back end says so in its `unlisted` field, whatever words its message has.
const countsTheRest = (finding) => (finding.unlisted ?? 0) > 0;

export function proofHeadline(findings) {
  const counted = findings.filter(countsTheRest).length;
  const listed = findings.length - counted;
  return !findings.length ? "Nothing to correct: the book’s typography is consistent."
    : counted ? `${listed} things to look at are listed, and more are counted at the end of the list.`
    : `${listed} ${listed === 1 ? "thing" : "things"} to look at.`;
}
