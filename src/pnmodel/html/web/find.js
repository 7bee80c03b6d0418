// Finding a node or an element by its number: "N 3412" (a node), "E 1:1533"
// (element 1533 of group 1), "E 1533" (in the first group that has it) or a
// bare number (a node when the page has one of that number, else an element).

/// What a text asks for: {kind: 'node'|'element'|'any', group, number} or {error}.
export function parseQuery(text) {
  const t = String(text).trim();
  if (!t) return { error: 'type a node (N 12), an element (E 2:15 for group 2) or a number' };
  let m = t.match(/^(n|node)\s*#?\s*(\d+)$/i);
  if (m) return { kind: 'node', number: Number(m[2]) };
  m = t.match(/^(e|el|elem|element)\s*#?\s*(\d+)\s*[:/.]\s*(\d+)$/i);
  if (m) return { kind: 'element', group: Number(m[2]), number: Number(m[3]) };
  m = t.match(/^(e|el|elem|element)\s*#?\s*(\d+)$/i);
  if (m) return { kind: 'element', group: 0, number: Number(m[2]) };
  m = t.match(/^(?:g|group)\s*(\d+)\s*(?:e|el|elem|element)\s*(\d+)$/i);
  if (m) return { kind: 'element', group: Number(m[1]), number: Number(m[2]) };
  m = t.match(/^(\d+)\s*:\s*(\d+)$/);
  if (m) return { kind: 'element', group: Number(m[1]), number: Number(m[2]) };
  m = t.match(/^#?(\d+)$/);
  if (m) return { kind: 'any', number: Number(m[1]) };
  return { error: `"${t}" is not a node or element: type N 12, E 2:15 (group 2) or a number` };
}

/// The page's elements by group and number, built on first use.
function elementIndex(model) {
  if (model.elementByNumber) return model.elementByNumber;
  const { elem_group: g, elem_index: n } = model.a;
  const map = new Map();
  for (let e = 0; e < g.length; ++e) map.set(g[e] * 4294967296 + n[e], e);
  model.elementByNumber = map;
  return map;
}

/// Looks up what `text` names: {node} or {element} (page numbers) with a
/// `label`, or {error}. An element of the model that the page does not carry
/// (inside a solid, where the page holds only the outer faces) is said to be so.
export function findItem(model, text) {
  const q = parseQuery(text);
  if (q.error) return q;
  const groups = model.meta.groups;
  const node = () => {
    const i = model.localOf.get(q.number);
    if (i !== undefined) return { node: i, label: `node ${q.number}` };
    if (q.number < 1 || q.number > model.meta.nnodes) return { error: `the model has no node ${q.number} (1 to ${model.meta.nnodes})` };
    return { error: `node ${q.number} is not in the page: it is used only inside the solids, whose inside the page does not carry` };
  };
  const element = (g) => {
    const idx = elementIndex(model);
    const e = idx.get((g - 1) * 4294967296 + q.number);
    if (e !== undefined) return { element: e, label: `element ${g}:${q.number}` };
    return null;
  };
  if (q.kind === 'node') return node();
  if (q.kind === 'element' && q.group > 0) {
    if (q.group > groups.length) return { error: `the model has no group ${q.group} (1 to ${groups.length})` };
    const found = element(q.group);
    if (found) return found;
    const ne = groups[q.group - 1].nele;
    if (q.number < 1 || q.number > ne) return { error: `group ${q.group} has no element ${q.number} (1 to ${ne})` };
    return { error: `element ${q.group}:${q.number} is not in the page: it lies inside the solid, whose inside the page does not carry` };
  }
  if (q.kind === 'any' && model.localOf.has(q.number)) return node();
  // The first group that has an element of that number; the others are named.
  const having = [];
  groups.forEach((g, i) => { if (q.number >= 1 && q.number <= g.nele) having.push(i + 1); });
  for (const g of having) {
    const found = element(g);
    if (found) {
      if (having.length > 1) found.note = `groups ${having.join(', ')} have an element ${q.number}: E ${having.find((h) => h !== g)}:${q.number} for another`;
      return found;
    }
  }
  if (having.length) return { error: `element ${having[0]}:${q.number} is not in the page: it lies inside the solid, whose inside the page does not carry` };
  if (q.kind === 'any') return node();
  return { error: `no group has an element ${q.number}` };
}
