// The World's identities as the back end judges them, walked here so that the repair can propose
// a new identity for each record that clashes: the collections come from the same table the back
// end carries (resources/world/identity_namespaces.json).
import namespaces from "../../../../resources/world/identity_namespaces.json";

const present = (record, field) => record !== null && typeof record === "object" && !Array.isArray(record) &&
  typeof record[field] === "string" && record[field].trim() !== "";

// Every collection of the World in table order: { path: [keys and indices], records, field }.
export function identityCollections(world) {
  const found = [];
  const walk = (value, keys, at, path, field) => {
    if (value === null || typeof value !== "object" || Array.isArray(value) || !(keys[at] in value)) return;
    const next = value[keys[at]];
    const here = [...path, keys[at]];
    if (at + 1 === keys.length) {
      if (Array.isArray(next)) found.push({ path: here, records: next, field });
      return;
    }
    if (Array.isArray(next)) next.forEach((element, i) => walk(element, keys, at + 1, [...here, i], field));
    else walk(next, keys, at + 1, here, field);
  };
  for (const space of namespaces) if (space.path.length) walk(world, space.path, 0, [], space.field);
  return found;
}

// The records that need a new identity: { path, record, field, kind: "missing" | "duplicate", id }.
// The first record of an identifier keeps it; each later one, and each without one, is listed.
// The stamps, strokes and labels of a drawn map made in the map creator share one set.
export function identityProblems(world) {
  const problems = [];
  for (const { path, records, field } of identityCollections(world)) {
    const seen = new Set();
    records.forEach((record, i) => {
      if (!present(record, field)) problems.push({ path: [...path, i], record, field, kind: "missing", id: "" });
      else if (seen.has(record[field])) problems.push({ path: [...path, i], record, field, kind: "duplicate", id: record[field] });
      else seen.add(record[field]);
    });
  }
  (Array.isArray(world?.drawnMaps) ? world.drawnMaps : []).forEach((map, m) => {
    if (!map || map.creator === undefined || map.creator === null) return;
    const across = new Set();
    for (const key of ["stamps", "strokes", "labels"]) {
      const within = new Set();
      (Array.isArray(map[key]) ? map[key] : []).forEach((object, i) => {
        if (!present(object, "id") || within.has(object.id)) return;
        within.add(object.id);
        if (across.has(object.id)) problems.push({ path: ["drawnMaps", m, key, i], record: object, field: "id", kind: "duplicate", id: object.id });
        across.add(object.id);
      });
    }
  });
  return problems;
}

// Whether the World shown holds any clash (the root's own identifier included).
export const identitiesClash = (world) => !present(world, "id") || identityProblems(world).length > 0;
