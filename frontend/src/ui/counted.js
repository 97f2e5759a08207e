// A count with its noun in the right number: "1 section", "3 sections", "1 picture".
export function counted(n, singular, plural = `${singular}s`) {
  return `${n} ${Number(n) === 1 ? singular : plural}`;
}
