// The model as pnmodel embeds it: a JSON description and one block of
// little-endian typed arrays, base64-encoded, both in script elements.

const kinds = { i32: Int32Array, f32: Float32Array, u8: Uint8Array };

function decodeBase64(text) {
  const raw = atob(text.replace(/\s+/g, ''));
  const bytes = new Uint8Array(raw.length);
  for (let i = 0; i < raw.length; ++i) bytes[i] = raw.charCodeAt(i);
  return bytes;
}

export function loadModel(doc = document) {
  const meta = JSON.parse(doc.getElementById('pn-meta').textContent);
  const bytes = decodeBase64(doc.getElementById('pn-data').textContent);
  const arrays = {};
  for (const [name, [kind, offset, count]] of Object.entries(meta.arrays)) {
    arrays[name] = new kinds[kind](bytes.buffer, offset, count);
  }
  const model = { meta, a: arrays };
  model.nodeCount = arrays.node_id.length;
  model.elemCount = arrays.elem_group.length;
  // Node number -> local index, for the element and lint views.
  model.localOf = new Map();
  for (let i = 0; i < model.nodeCount; ++i) model.localOf.set(arrays.node_id[i], i);
  // The elements drawn: those with a face, a line or a marker (the others are in the page for
  // a finding, or as solids a cut can open).
  model.drawn = new Uint8Array(model.elemCount);
  for (const list of [arrays.face_elem, arrays.line_elem, arrays.mark_elem]) for (const e of list) model.drawn[e] = 1;
  return model;
}

/// The nodes of drawn element `e`, as node numbers.
export function elementNodes(model, e) {
  const { elem_off, elem_nodes } = model.a;
  return Array.from(elem_nodes.subarray(elem_off[e], elem_off[e + 1]));
}

/// Loads of one case, summed per node: Map(local node -> {f: [3], m: [3]}).
export function caseLoads(model, c) {
  const { load_node, load_case, load_f, load_m } = model.a;
  const out = new Map();
  for (let k = 0; k < load_node.length; ++k) {
    if (load_case[k] !== c) continue;
    const n = load_node[k];
    let v = out.get(n);
    if (!v) out.set(n, (v = { f: [0, 0, 0], m: [0, 0, 0] }));
    for (let d = 0; d < 3; ++d) {
      v.f[d] += load_f[3 * k + d];
      v.m[d] += load_m[3 * k + d];
    }
  }
  return out;
}

export const dofNames = ['x', 'y', 'z', 'rx', 'ry', 'rz'];
/// The held degrees of freedom of a restraint byte (32 = x translation ... 1 = z rotation).
export function heldDofs(bc) {
  const held = [];
  for (let d = 0; d < 6; ++d) if (bc & (32 >> d)) held.push(dofNames[d]);
  return held;
}
