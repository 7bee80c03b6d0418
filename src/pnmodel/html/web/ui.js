// The page's panels: facts, colouring and legend, groups, display, loads,
// and the card of the picked element or node.
import { elementNodes, heldDofs } from 'pnview/data';
import { temperaturesVary } from 'pnview/scene';

export function el(tag, attrs = {}, ...children) {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs)) {
    if (k === 'class') e.className = v;
    else if (k.startsWith('on')) e.addEventListener(k.slice(2), v);
    else if (v !== undefined && v !== null && v !== false) e.setAttribute(k, v === true ? '' : v);
  }
  for (const c of children) if (c !== null && c !== undefined) e.append(c);
  return e;
}

/// A float32 as short text: at most 7 significant digits, no trailing zeros.
export function fmt(v) {
  if (!Number.isFinite(v)) return String(v);
  if (v === 0) return '0';
  const s = Number(Math.fround(v).toPrecision(7));
  return String(s);
}
const vec = (v) => `(${v.map(fmt).join(', ')})`;

function section(title, ...body) {
  return el('section', {}, el('h2', {}, title), ...body);
}

function swatch(colour) {
  return el('span', { class: 'swatch', style: `background:#${colour.getHexString()}` });
}

/// A slider with its value beside it; `fn(value)` on every move.
function slider(id, min, max, step, value, fn, text = (v) => String(v)) {
  const out = el('span', { class: 'value', id: `${id}-value` }, text(value));
  const input = el('input', { type: 'range', id, min: String(min), max: String(max), step: String(step), value: String(value),
    oninput: (ev) => { out.textContent = text(Number(ev.target.value)); fn(Number(ev.target.value)); } });
  return { input, out, set(v) { input.value = String(v); out.textContent = text(Number(input.value)); } };
}

export function buildPanels(model, actions) {
  const meta = model.meta;
  const a = model.a;
  const side = el('aside', { id: 'side' });
  side.append(el('h1', { id: 'title' }, meta.title || '(no title)'));
  // The facts line by line, a line too long for the panel wrapped under its value.
  const facts = el('pre', { id: 'facts' }, ...(meta.info || '').split(/(?<=\n)/).map((line) => el('span', {}, line)));
  side.append(section('Model', facts));

  const colourSelect = el('select', { id: 'colour-by', onchange: (ev) => actions.colourBy(ev.target.value) },
    el('option', { value: 'group' }, 'group'), el('option', { value: 'type' }, 'element type'),
    el('option', { value: 'material' }, 'material'));
  // A model with beams carries their cross-sections, and can be coloured by them.
  if (a.elem_section) colourSelect.append(el('option', { value: 'section' }, 'section'));
  // Nodes of different temperatures (a thermal model's, or a temperature field) can be coloured by them.
  if (temperaturesVary(model)) colourSelect.append(el('option', { value: 'temperature' }, 'node temperature'));
  const legend = el('ul', { id: 'legend', class: 'legend' });
  const extra = el('ul', { id: 'legend-extra', class: 'legend' });
  side.append(section('Colour', el('label', {}, 'by ', colourSelect), legend, extra));

  const groupList = el('ul', { id: 'groups', class: 'legend' });
  const opacity = [];
  meta.groups.forEach((g, i) => {
    const box = el('input', { type: 'checkbox', id: `group-${i + 1}`, checked: true,
      onchange: (ev) => actions.showGroup(i, ev.target.checked) });
    const o = slider(`opacity-${i + 1}`, 0.1, 1, 0.05, 1, (v) => actions.opacity(i, v), (v) => `${Math.round(100 * v)}%`);
    o.input.title = 'how opaque the group is drawn';
    opacity.push(o);
    groupList.append(el('li', {}, box, el('label', { for: `group-${i + 1}` },
      `${i + 1}: ${g.name} (type ${g.type}), ${g.nele} element${g.nele === 1 ? '' : 's'}`),
    el('span', { class: 'opacity' }, o.input, o.out)));
  });
  const all = el('button', { onclick: () => actions.showAllGroups(true) }, 'all');
  const none = el('button', { onclick: () => actions.showAllGroups(false) }, 'none');
  side.append(section('Groups', groupList, el('div', { class: 'row' }, 'show ', all, ' ', none,
    el('span', { class: 'note' }, '  the slider: opacity'))));

  const toggle = (id, label, on, fn, attrs = {}) => el('label', { class: 'toggle', title: attrs.title },
    el('input', { type: 'checkbox', id, checked: on, disabled: attrs.disabled, onchange: (ev) => fn(ev.target.checked) }),
    ' ', label);
  const refs = meta.counts.referenceNodes || 0;
  const beams = a.elem_area && a.elem_area.some((v) => v > 0);
  const tubeScale = el('select', { id: 'tube-scale', title: 'tube radius: sqrt(A / pi) times this',
    onchange: (ev) => actions.tubeScale(Number(ev.target.value)) },
  ...[1, 2, 5, 10, 20].map((k) => el('option', { value: String(k) }, `x${k}`)));
  const free = meta.freeEdges;
  side.append(section('Show',
    toggle('show-edges', 'element edges', true, actions.showEdges),
    toggle('show-supports', 'supports', true, actions.showSupports),
    toggle('show-loads', 'loads', true, actions.showLoads),
    toggle('show-reference', `reference and direction nodes (${refs})`, false, actions.showReference,
      { disabled: !refs, title: 'nodes that only orient elements: beams\' and plates\' reference nodes, boundary elements\' direction nodes' }),
    toggle('show-node-labels', 'node numbers', false, actions.nodeLabels),
    toggle('show-element-labels', 'element numbers', false, actions.elementLabels),
    beams ? el('div', { class: 'toggle' }, toggle('show-tubes', 'beams as tubes of their section area', false, actions.tubes),
      ' ', tubeScale) : null,
    toggle('show-free-edges', free ? `free edges of shell surfaces (${free.edges})` : 'free edges of shell surfaces',
      false, actions.freeEdges, { disabled: !free,
        title: free ? 'edges of plates and shells that no other shell of the surface shares'
          : 'none here: the model has no plates or shells, or their surfaces are closed' }),
    el('p', { class: 'note' }, 'Supports: a block where every direction of the model is held; else a cone against each held ' +
      'translation and a ring round each held rotation.'),
    meta.supportsInside ? el('p', { class: 'note', id: 'supports-inside' },
      `${meta.supportsInside} restrained node${meta.supportsInside === 1 ? '' : 's'} inside solids, ` +
      'hidden by their surface, carry no marker.') : null));

  // The cut: a plane across x, y, z or the view's direction, and the side it keeps.
  const cutAxis = el('select', { id: 'cut-axis', onchange: (ev) => actions.cutAxis(ev.target.value) },
    ...[['', 'none'], ['x', 'x'], ['y', 'y'], ['z', 'z'], ['view', 'the view\'s direction']]
      .map(([v, t]) => el('option', { value: v }, t)));
  const cutValue = slider('cut-value', 0, 1, 0.001, 0.5, (v) => actions.cutAt(v), () => '');
  const cutFlip = el('input', { type: 'checkbox', id: 'cut-flip', onchange: (ev) => actions.cutFlip(ev.target.checked) });
  const cutNote = el('p', { class: 'note', id: 'cut-note' });
  side.append(section('Cut', el('label', {}, 'across ', cutAxis), el('div', { class: 'row' }, cutValue.input, cutValue.out),
    el('label', { class: 'toggle' }, cutFlip, ' keep the other side'), cutNote));
  const shrink = slider('shrink', 0, 0.9, 0.05, 0, (v) => actions.shrink(v), (v) => `${Math.round(100 * v)}%`);
  side.append(section('Shrink', el('div', { class: 'row' }, shrink.input, shrink.out),
    el('p', { class: 'note' }, 'Each element drawn smaller about its centre, to see between them.')));

  const caseSelect = el('select', { id: 'load-case', onchange: (ev) => actions.loadCase(Number(ev.target.value)) },
    el('option', { value: '-1' }, 'none'));
  meta.cases.forEach((c, i) =>
    caseSelect.append(el('option', { value: String(i) }, `case ${i + 1} (${c.loads} load${c.loads === 1 ? '' : 's'})`)));
  const caseInfo = el('div', { id: 'case-info' });
  side.append(section('Loads', el('label', {}, 'load case ', caseSelect), caseInfo));

  // What was picked shows in a card over the view.
  const picked = el('div', { id: 'picked' });
  const card = el('div', { id: 'picked-card', hidden: true },
    el('button', { class: 'close', title: 'close', onclick: () => actions.unpick() }, 'x'), picked);
  const measureCard = el('div', { id: 'measure-card', hidden: true });
  side.append(el('p', { class: 'note' }, 'Click an element or a node to see what it is; Esc clears. ' +
    'Find takes a node (N 12), an element (E 2:15 for element 15 of group 2) or a number.'));

  return {
    side, card, measureCard, colourSelect, caseSelect, cutAxis, cutValue, cutFlip, cutNote, shrink, opacity, tubeScale,
    setLegend(entries) {
      legend.replaceChildren(...entries.map((s) => el('li', {}, swatch(s.colour),
        s.count === undefined ? ` ${s.label}` : ` ${s.label} (${s.count} drawn)`)));
    },
    /// Entries below the legend: [{colour (THREE.Color), label}].
    setExtraLegend(entries) {
      extra.replaceChildren(...entries.map((s) => el('li', {}, swatch(s.colour), ` ${s.label}`)));
    },
    setGroupColours(colourOf) {
      groupList.querySelectorAll('li').forEach((li, i) => {
        li.querySelector('.swatch')?.remove();
        li.querySelector('label').before(swatch(colourOf(i)));
      });
    },
    setGroupChecked(i, on) { document.getElementById(`group-${i + 1}`).checked = on; },
    setCase(info) {
      if (!info) {
        caseInfo.replaceChildren(el('p', { class: 'note' }, 'No load case shown.'));
        return;
      }
      const { c, loads } = info;
      const r = loads.resultant;
      caseInfo.replaceChildren(el('table', { class: 'kv' },
        row('nodes loaded', String(loads.nodes)),
        row('element load factors', meta.cases[c].elm.map(fmt).join(', ')),
        row('resultant force', vec(r.F)),
        row('|force|', fmt(Math.hypot(...r.F))),
        row('resultant moment', `${vec(r.M)} about the origin`),
        row('longest arrow', `force ${fmt(loads.fmax)}, moment ${fmt(loads.mmax)}`)),
      el('p', { class: 'note' }, 'Red arrows: forces, ending at their node. Purple double arrows: moments. ' +
        `Black: the resultant force, ending at the loaded nodes' centre ${vec(loads.centre)} (weighted by force).`));
    },
    showElement(e) { picked.replaceChildren(elementView(model, e)); card.hidden = false; },
    showNode(n) { picked.replaceChildren(nodeView(model, n)); card.hidden = false; },
    clearPick() { picked.replaceChildren(); card.hidden = true; },
    /// The measure's card: the picked nodes and what they give (see measure.js).
    showMeasure(ids, m) {
      if (!ids) {
        measureCard.hidden = true;
        return;
      }
      measureCard.hidden = false;
      const t = el('table', { class: 'kv' }, row('nodes', ids.length ? ids.join(', ') : 'click a node'));
      if (m.distance !== undefined) {
        t.append(row(`distance ${ids[0]} to ${ids[1]}`, fmt(m.distance)));
        t.append(row('vector', vec(m.vector)));
      }
      if (m.distances) t.append(row(`to node ${ids[2]}`, `${fmt(m.distances[0])} from ${ids[0]}, ${fmt(m.distances[1])} from ${ids[1]}`));
      if (m.angle !== undefined) t.append(row(`angle at ${ids[2]}`, `${fmt(m.angle)} degrees, between ${ids[0]} and ${ids[1]}`));
      measureCard.replaceChildren(el('h2', {}, 'Measure'), t, el('p', { class: 'note' },
        ids.length < 2 ? 'Click nodes: two give the distance, a third the angle at it.' :
          ids.length < 3 ? 'A third node gives the angle at it.' : 'A fourth click starts again.'));
    },
  };
}

function row(k, v) {
  return el('tr', {}, el('th', {}, k), el('td', {}, v));
}

/// The element's node fields by what they hold: its nodes (corners and
/// mid-edge nodes; a mid-edge field of 0 is no node, as in a 4-node
/// tetrahedron), then reference and direction nodes.
function nodeRows(nodes, slots) {
  const kinds = { nodes: [], 'reference node': [], 'direction nodes': [] };
  nodes.forEach((n, i) => {
    const s = slots[i] || 'corner';
    if (s === 'mid-edge' && n === 0) return;
    if (s === 'reference') kinds['reference node'].push(n);
    else if (s === 'direction') kinds['direction nodes'].push(n);
    else kinds.nodes.push(n);
  });
  return Object.entries(kinds).filter(([, v]) => v.length).map(([k, v]) => row(k, v.join(' ')));
}

function elementView(model, e) {
  const a = model.a;
  const g = a.elem_group[e];
  const group = model.meta.groups[g];
  const t = el('table', { class: 'kv', id: 'picked-element' },
    row('element', `${a.elem_index[e]} of ${group.nele} in group ${g + 1}`),
    row('group', `${g + 1}: ${group.name}`),
    row('type', String(group.type)),
    ...nodeRows(elementNodes(model, e), group.slots || []));
  const mat = a.elem_mat[e];
  const table = group.materials;
  if (table && mat > 0) {
    t.append(row('material', String(mat)));
    const item = table.items[mat - 1];
    if (item) {
      table.fields.forEach((f, i) =>
        t.append(row(f, Array.isArray(item[i]) ? item[i].map(fmt).join(', ') : fmt(item[i]))));
    } else {
      t.append(row('', `not among the group's ${table.count} material records`));
    }
  } else if (mat > 0) {
    t.append(row('material', String(mat)));
  }
  // A beam's cross-section: its number and the values of its section record.
  if (a.elem_section && group.type === 2) {
    const s = a.elem_section[e];
    const sections = group.sections;
    t.append(row('section', String(s)));
    const item = sections && s > 0 ? sections.items[s - 1] : undefined;
    if (item) sections.fields.forEach((f, i) => t.append(row(f, fmt(item[i]))));
    else t.append(row('', `not among the group's ${sections ? sections.count : 0} section records`));
  }
  return t;
}

function nodeView(model, n) {
  const a = model.a;
  const id = a.node_id[n];
  const bc = a.node_bc[n];
  const held = heldDofs(bc);
  const t = el('table', { class: 'kv', id: 'picked-node' },
    row('node', String(id)),
    row('coordinates', vec(Array.from(a.node_xyz.subarray(3 * n, 3 * n + 3)))),
    row('restraints', held.length ? `${held.join(' ')} held` : 'free'),
    (a.node_role[n] & 3) === 2 ? row('role', 'only orients elements (a reference or direction node)') : null,
    row('temperature', fmt(a.node_temp[n])));
  let any = false;
  for (let k = 0; k < a.load_node.length; ++k) {
    if (a.load_node[k] !== n) continue;
    any = true;
    const f = Array.from(a.load_f.subarray(3 * k, 3 * k + 3));
    const m = Array.from(a.load_m.subarray(3 * k, 3 * k + 3));
    t.append(row(`load case ${a.load_case[k] + 1}`, `force ${vec(f)}, moment ${vec(m)}`));
  }
  if (!any) t.append(row('loads', 'none'));
  return t;
}
