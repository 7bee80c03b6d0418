// The viewer: the page's state, the scene built from the model, the panels
// and what they change (colouring, groups, toggles, cut, shrink, load cases,
// find, measure, the picture and the address that keeps the view), and the
// attributes on <body> that tell a test or a script what was drawn. The view,
// picking, what each group draws and the labels are modules of their own,
// handed the same state.
import * as THREE from 'three';
import { LineSegments2 } from 'three/addons/lines/LineSegments2.js';
import { LineSegmentsGeometry } from 'three/addons/lines/LineSegmentsGeometry.js';
import { LineMaterial } from 'three/addons/lines/LineMaterial.js';
import { loadModel } from 'pnview/data';
import { buildMesh, elementCentres } from 'pnview/scene';
import { buildSupports, buildLoads, buildReferenceMarks } from 'pnview/glyphs';
import { buildPanels, el, fmt } from 'pnview/ui';
import { buildLint } from 'pnview/lint';
import { paletteColour, colours } from 'pnview/palette';
import { createView, addControls, addDrawing } from 'pnview/view';
import { createPicking, groupShapes } from 'pnview/pick';
import { createDrawn } from 'pnview/drawn';
import { findItem } from 'pnview/find';
import { cutPlane } from 'pnview/cut';
import { createLabelling, LABEL_LIMIT } from 'pnview/labels';
import { createMeasure } from 'pnview/measure';
import { composePicture, downloadPicture, pictureName } from 'pnview/picture';
import { readFragment, writeFragment, stateFields, parseState } from 'pnview/state';

// Colours are used as given: no colour-space conversion.
THREE.ColorManagement.enabled = false;

const model = loadModel();
const a = model.a;
const body = document.body;
const fragment = readFragment(location.hash);

/// The toggles of what is shown, as a page starts.
const shownAtFirst = { edges: true, supports: true, loads: true, reference: false, nodeLabels: false,
  elementLabels: false, tubes: false, freeEdges: false };

/// What the page's modules share as the user works with it.
const state = {
  renderer: null,     // the WebGL renderer
  loads: null,        // the glyphs of the load case shown
  loadCase: -1,       // the load case shown (0-based), -1 for none
  show: { ...shownAtFirst },
  tubeScale: 1,       // tubes' radius: sqrt(A / pi) times this
  cut: null,          // {axis: 'x'|'y'|'z'|'view', value, flip, normal}, or none
  shrink: 0,          // how much each element is drawn smaller
  highlight: null,    // the highlight of the picked or chosen item
  nodeVisible: null,  // per page node: 1 where it can be picked
  selected: null,     // the picked or chosen item
  measure: null,      // while measuring: the page nodes picked, in order
  down: null,         // where the pointer went down
  colourMode: 'group',
  coarse: false,      // drawn coarser while the view turns
  labels: 0,          // labels drawn
  pending: false,     // a frame is asked for
};

// ---- scene ---------------------------------------------------------------

const view = createView(model, state, fragment);
const { scene, camera, centre, diag } = view;
const renderer = state.renderer;

const mesh = buildMesh(model);
scene.add(mesh.root);
view.lineMaterials.push(...mesh.lineMaterials);

// Glyphs a little smaller than the elements they sit on, so that a fine mesh is not buried
// under them: the median of some drawn edge lengths bounds their size.
function typicalEdge() {
  const lengths = [];
  const n = a.face_elem.length, step = Math.max(1, Math.floor(n / 2000));
  const d = (i, j) => Math.hypot(a.node_xyz[3 * i] - a.node_xyz[3 * j], a.node_xyz[3 * i + 1] - a.node_xyz[3 * j + 1],
    a.node_xyz[3 * i + 2] - a.node_xyz[3 * j + 2]);
  for (let f = 0; f < n; f += step) lengths.push(d(a.face_nodes[4 * f], a.face_nodes[4 * f + 1]));
  for (let l = 0; l < a.line_elem.length; l += Math.max(1, Math.floor(a.line_elem.length / 2000)))
    lengths.push(d(a.line_nodes[2 * l], a.line_nodes[2 * l + 1]));
  const positive = lengths.filter((x) => x > 0).sort((x, y) => x - y);
  return positive.length ? positive[positive.length >> 1] : diag;
}
view.typicalEdge = typicalEdge();
const glyphSize = Math.min(0.025 * diag, Math.max(0.004 * diag, 0.6 * view.typicalEdge));
const supports = buildSupports(model, glyphSize);
scene.add(supports.object);
const references = buildReferenceMarks(model);
scene.add(references.object);

// The free edges of the shell surfaces (pairs of page nodes, each with its element): lines of
// each group, shown with it, and cut by the plane as the supports are.
const freeEdges = new Map();  // group -> its free edges' lines
if (a.free_edges && a.free_edges.length) {
  const byGroup = new Map();
  for (let i = 0; 2 * i < a.free_edges.length; ++i) {
    const g = a.elem_group[a.free_elem[i]];
    if (!byGroup.has(g)) byGroup.set(g, []);
    const pos = byGroup.get(g);
    for (const n of [a.free_edges[2 * i], a.free_edges[2 * i + 1]]) pos.push(a.node_xyz[3 * n], a.node_xyz[3 * n + 1], a.node_xyz[3 * n + 2]);
  }
  const m = new LineMaterial({ color: colours.freeEdge, linewidth: 3.5 });
  view.lineMaterials.push(m);
  for (const [g, pos] of byGroup) {
    const geometry = new LineSegmentsGeometry();
    geometry.setPositions(pos);
    const lines = new LineSegments2(geometry, m);
    lines.visible = false;
    lines.renderOrder = 5;
    scene.add(lines);
    freeEdges.set(g, lines);
  }
}
const freeEdgeLines = new THREE.Group();  // all of them, for the cut to clip
for (const lines of freeEdges.values()) freeEdgeLines.children.push(lines);
/// Shows each group's free edges when they are asked for and the group is shown.
function showFreeEdges() {
  for (const [g, lines] of freeEdges) lines.visible = state.show.freeEdges && mesh.groups[g].visible;
}

const picking = createPicking(model, state, view, mesh, { supports, references });
const { updateNodeVisibility, pickAt, setHighlight } = picking;
const drawn = createDrawn(model, state, view, mesh, { supports, references, loads: () => state.loads, freeEdges: freeEdgeLines },
  picking);
const { rebuild, applyVisibility, setOpacity, countDrawn, setCoarse, clipGlyphs } = drawn;

// ---- controls and views ----------------------------------------------------

addControls(model, state, view);
const { controls, views } = view;
const setView = (dir, box) => view.setView(dir, box);
const render = () => view.render();
controls.addEventListener('start', () => { setCoarse(true); labelling.hide(true); });
controls.addEventListener('end', () => { setCoarse(false); labelling.hide(false); render(); });

const findBox = el('input', { id: 'find', type: 'search', placeholder: 'find: N 12, E 2:15', title:
  'a node (N 12), an element (E 2:15: element 15 of group 2; E 15: of the first group with one), or a number (a node, else an element)',
onkeydown: (ev) => { if (ev.key === 'Enter') find(ev.target.value); } });
const findNote = el('span', { id: 'find-note', class: 'note' });
const measureButton = el('button', { id: 'measure', title: 'measure: click nodes for the distance between two and the angle at a third',
  onclick: () => setMeasure(state.measure ? null : []) }, 'measure');
view.toolbar.append(findBox, ...view.viewButtons, measureButton,
  el('button', { id: 'save-png', title: 'save the view as a PNG picture', onclick: () => savePicture() }, 'save PNG'),
  el('button', { id: 'copy-link', title: 'copy a link that reopens this view', onclick: () => copyLink() }, 'link'));
view.element.append(findNote);

// ---- picking, find and measure -----------------------------------------------

function select(item) {
  state.selected = item;
  setHighlight(item);
  if (!item || item.elements) panels.clearPick();
  else if (item.node !== undefined) panels.showNode(item.node);
  else panels.showElement(item.element);
  body.dataset.picked = !item || item.elements ? '' : item.node !== undefined ? `node ${a.node_id[item.node]}` :
    `group ${a.elem_group[item.element] + 1} element ${a.elem_index[item.element]}`;
  render();
}

/// Finds what `text` names (see find.js), picks it and centres the view on it.
function find(text) {
  const r = findItem(model, text);
  findNote.textContent = r.error || r.note || '';
  body.dataset.found = r.error ? '' : r.label;
  body.dataset.findError = r.error || '';
  if (r.error) return r;
  select(r.node !== undefined ? { node: r.node } : { element: r.element });
  const p = r.node !== undefined ? Array.from(a.node_xyz.subarray(3 * r.node, 3 * r.node + 3))
    : picking.elementCentre(r.element, elementCentres(model));
  if (p) view.centreOn(p);
  return r;
}

renderer.domElement.addEventListener('pointerdown', (ev) => { state.down = [ev.clientX, ev.clientY]; });
renderer.domElement.addEventListener('pointerup', (ev) => {
  const down = state.down;
  if (!down || Math.hypot(ev.clientX - down[0], ev.clientY - down[1]) > 4) return;
  const rect = renderer.domElement.getBoundingClientRect();
  const x = ev.clientX - rect.left, y = ev.clientY - rect.top;
  if (state.measure) {
    const hit = pickAt(x, y, true);
    if (hit) setMeasure(state.measure.length >= 3 ? [hit.node] : [...state.measure, hit.node]);
    return;
  }
  select(pickAt(x, y));
});

// ---- panels -----------------------------------------------------------------

const panels = buildPanels(model, {
  colourBy(mode) { colourBy(mode); },
  showGroup(g, on) {
    mesh.groups[g].visible = on;
    applyVisibility(mesh.groups[g]);
    showFreeEdges();
    updateNodeVisibility();
    countDrawn();
    render();
    changed();
  },
  showAllGroups(on) {
    mesh.groups.forEach((part, g) => {
      panels.setGroupChecked(g, on);
      part.visible = on;
      applyVisibility(part);
    });
    showFreeEdges();
    updateNodeVisibility();
    countDrawn();
    render();
    changed();
  },
  opacity(g, value) {
    setOpacity(mesh.groups[g], value);
    render();
    changed();
  },
  showEdges(on) { toggle('edges', on); },
  showSupports(on) { toggle('supports', on); },
  showLoads(on) { toggle('loads', on); },
  showReference(on) { toggle('reference', on); },
  nodeLabels(on) { toggle('nodeLabels', on); },
  elementLabels(on) { toggle('elementLabels', on); },
  tubes(on) { toggle('tubes', on); },
  tubeScale(k) {
    state.tubeScale = k;
    if (state.show.tubes) rebuild();
    changed();
  },
  freeEdges(on) { toggle('freeEdges', on); },
  cutAxis(axis) { setCut(axis ? { axis, value: null, flip: panels.cutFlip.checked } : null); },
  cutAt(t) {
    if (!state.cut) return;
    const r = cutRange(state.cut);
    setCut({ ...state.cut, value: r.lo + t * (r.hi - r.lo) });
  },
  cutFlip(on) { if (state.cut) setCut({ ...state.cut, flip: on }); },
  shrink(k) {
    state.shrink = k;
    rebuild();
    changed();
  },
  loadCase(c) { setLoadCase(c); },
  unpick() { select(null); },
});
body.prepend(panels.side);
body.append(view.element);
view.element.append(panels.card, panels.measureCard);
panels.setGroupColours((g) => paletteColour(g));
panels.setExtraLegend([
  ...(supports.nodes ? [{ colour: new THREE.Color(colours.support), label: `supports (${supports.nodes})` }] : []),
  ...(references.nodes.length ? [{ colour: new THREE.Color(colours.reference),
    label: `reference and direction nodes (${references.nodes.length}): they only orient elements` }] : []),
  ...(freeEdges.size ? [{ colour: new THREE.Color(colours.freeEdge), label: 'free edges of shell surfaces' }] : []),
]);
const setMeasure = createMeasure(model, state, view, panels, measureButton);

function colourBy(mode) {
  state.colourMode = mode;
  panels.colourSelect.value = mode;
  panels.setLegend(mesh.colourBy(mode));
  body.dataset.colourBy = mode;
  render();
  changed();
}

/// Sets one of the toggles of state.show and redraws what it shows.
function toggle(name, on) {
  state.show[name] = on;
  const box = document.getElementById({ edges: 'show-edges', supports: 'show-supports', loads: 'show-loads',
    reference: 'show-reference', nodeLabels: 'show-node-labels', elementLabels: 'show-element-labels', tubes: 'show-tubes',
    freeEdges: 'show-free-edges' }[name]);
  if (box) box.checked = on;
  if (name === 'tubes') {
    rebuild();
  } else {
    for (const part of mesh.groups) applyVisibility(part);
    supports.object.visible = state.show.supports;
    references.object.visible = state.show.reference;
    if (state.loads) state.loads.object.visible = state.show.loads;
    showFreeEdges();
    updateNodeVisibility();
    render();
  }
  labelling.moved();
  changed();
}

function setLoadCase(c) {
  if (state.loads) {
    scene.remove(state.loads.object);
    state.loads.object.traverse((o) => o.geometry?.dispose());
    state.loads = null;
  }
  state.loadCase = c >= 0 && c < model.meta.cases.length ? c : -1;
  const lc = state.loadCase;
  panels.caseSelect.value = String(lc);
  if (lc >= 0) {
    const loads = buildLoads(model, lc, 0.15 * diag);
    state.loads = loads;
    loads.object.visible = state.show.loads;
    scene.add(loads.object);
    clipGlyphs();
    panels.setCase({ c: lc, loads, centre: centre.toArray() });
    const r = loads.resultant;
    body.dataset.loadCase = String(lc + 1);
    body.dataset.loads = String(loads.nodes);
    body.dataset.resultant = [...r.F, ...r.M].map((v) => Number(v.toPrecision(7))).join(' ');
  } else {
    panels.setCase(null);
    body.dataset.loadCase = '0';
    body.dataset.loads = '0';
    body.dataset.resultant = '';
  }
  updateNodeVisibility();
  render();
  changed();
}

/// The range of the cut's slider: the extent of the fitted box along the cut's normal.
function cutRange(cut) {
  const n = cutPlane({ ...cut, value: 0 }).normal;
  const b = view.box;
  let lo = Infinity, hi = -Infinity;
  for (const x of [b.min.x, b.max.x]) for (const y of [b.min.y, b.max.y]) for (const z of [b.min.z, b.max.z]) {
    const d = n[0] * x + n[1] * y + n[2] * z;
    lo = Math.min(lo, d), hi = Math.max(hi, d);
  }
  return { lo, hi };
}

/// Sets the cut ({axis, value, flip, normal}; value null for the middle) or removes it (null).
function setCut(cut) {
  if (cut && cut.axis === 'view' && !cut.normal) cut.normal = view.looking();
  if (cut && (cut.value === null || cut.value === undefined)) {
    const r = cutRange(cut);
    cut.value = (r.lo + r.hi) / 2;
  }
  state.cut = cut;
  panels.cutAxis.value = cut ? cut.axis : '';
  panels.cutFlip.checked = !!(cut && cut.flip);
  if (cut) {
    const r = cutRange(cut);
    panels.cutValue.set(r.hi > r.lo ? (cut.value - r.lo) / (r.hi - r.lo) : 0.5);
    panels.cutValue.out.textContent = `at ${fmt(cut.value)}`;
  }
  panels.cutNote.textContent = !cut ? 'The cut keeps the elements on one side of a plane, whole.' :
    model.meta.wholeSolids || !groupShapes(model).some((s) => s === 'hex' || s === 'tet')
      ? 'Solids the plane passes through are kept whole, and the faces inside are shown.'
      : 'This page carries only the outer faces of its solids: the cut shows them open (pnmodel html --solids carries them whole).';
  rebuild();
  labelling.moved();
  changed();
}

const lint = buildLint(model, (item) => select(item), (bin) => chooseBin(bin));
if (lint) view.element.append(lint);

/// Highlights the elements of histogram bin `bin` that the page lists.
function chooseBin(bin) {
  if (!a.q_elem || !a.q_off) return;
  const elements = Array.from(a.q_elem.subarray(a.q_off[bin], a.q_off[bin + 1]));
  document.querySelectorAll('#quality .bar').forEach((b, i) => b.classList.toggle('chosen', i === bin));
  select({ elements });
}

// ---- drawing ----------------------------------------------------------------

addDrawing(state, view);
const { resize, drawFrame } = view;
const labelling = createLabelling(model, state, view, mesh);
view.moved = () => labelling.moved();
view.resized = (w, h) => labelling.resize(w, h, renderer.getPixelRatio());

window.addEventListener('resize', () => { resize(); render(); labelling.moved(); });
window.addEventListener('keydown', (ev) => {
  if (ev.target.tagName === 'INPUT' || ev.target.tagName === 'SELECT') return;
  const keys = { f: 'fit', i: 'iso', x: '+x', X: '-x', y: '+y', Y: '-y', z: '+z', Z: '-z' };
  if (keys[ev.key]) setView(views[keys[ev.key]]);
  if (ev.key === 'a') setView(null, view.allBox);
  if (ev.key === 'Escape') {
    select(null);
    if (state.measure) setMeasure([]);
  }
});

// ---- the picture and the address --------------------------------------------

function savePicture() {
  drawFrame();
  const legend = [...document.querySelectorAll('#legend li')].map((li) => ({
    colour: li.querySelector('.swatch').style.background, label: li.textContent.trim() }));
  const picture = composePicture(renderer.domElement, state.labels ? labelling.canvas : null, legend,
    model.meta.title || model.meta.file);
  return downloadPicture(picture, pictureName(model.meta.file));
}

let stateTimer = 0;
let started = false;
/// Puts the state in the address's fragment, a moment after the last change.
function changed() {
  if (!started) return;
  clearTimeout(stateTimer);
  stateTimer = setTimeout(writeState, 200);
}
controls.addEventListener('end', () => changed());

function writeState() {
  const fields = readFragment(location.hash);
  for (const k of ['cam', 'colour', 'hide', 'cut', 'case', 'opacity', 'shrink', 'on', 'off', 'tubes']) fields.delete(k);
  const ours = stateFields({
    camera: camera.position.toArray(), target: controls.target.toArray(), colour: state.colourMode,
    hidden: mesh.groups.filter((p) => !p.visible).map((p) => p.group), cut: state.cut, loadCase: state.loadCase,
    opacity: mesh.groups.filter((p) => p.opacity < 1).map((p) => [p.group, p.opacity]), shrink: state.shrink,
    toggles: Object.fromEntries(Object.entries(state.show).filter(([k, v]) => v !== shownAtFirst[k])),
  });
  for (const [k, v] of ours) fields.set(k, v);
  if (state.tubeScale !== 1) fields.set('tubes', String(state.tubeScale));
  history.replaceState(null, '', '#' + writeFragment(fields));
}

function copyLink() {
  writeState();
  const href = location.href;
  const done = () => { findNote.textContent = 'link copied'; };
  if (navigator.clipboard) navigator.clipboard.writeText(href).then(done, () => window.prompt('The link of this view', href));
  else window.prompt('The link of this view', href);
}

/// Applies the state the address asks for (all but the view, the cut and the load case).
function applyState(s) {
  if (s.colour && [...panels.colourSelect.options].some((o) => o.value === s.colour)) state.colourMode = s.colour;
  if (s.hidden) for (const g of s.hidden) {
    mesh.groups[g].visible = false;
    panels.setGroupChecked(g, false);
  }
  if (s.opacity) for (const [g, o] of s.opacity) {
    setOpacity(mesh.groups[g], o);
    panels.opacity[g].set(o);
  }
  if (s.shrink !== undefined) {
    state.shrink = s.shrink;
    panels.shrink.set(s.shrink);
  }
  for (const [k, v] of Object.entries(s.toggles || {})) if (k in state.show) state.show[k] = v;
  const k = Number(fragment.get('tubes'));
  if ([1, 2, 5, 10, 20].includes(k)) {
    state.tubeScale = k;
    panels.tubeScale.value = String(k);
  }
}

// ---- start -------------------------------------------------------------------

resize();
const asked = parseState(fragment, model.meta.groups.length);
applyState(asked);
for (const [name, on] of Object.entries(state.show)) if (name !== 'tubes') toggle(name, on);
const tubesBox = document.getElementById('show-tubes');
if (tubesBox) tubesBox.checked = state.show.tubes;
colourBy(state.colourMode);
setLoadCase(asked.loadCase !== undefined ? asked.loadCase : model.meta.cases.length ? 0 : -1);
setView(view.firstLook);
// The groups as buildMesh drew them are what the page shows unless the address asks for more.
if (asked.cut) setCut(asked.cut);
else if (state.shrink > 0 || state.show.tubes) rebuild();
else {
  updateNodeVisibility();
  countDrawn();
}
if (asked.camera) {
  camera.position.set(...asked.camera);
  controls.target.set(...asked.target);
  controls.update();
  // The camera exactly where the address puts it, so that the view is drawn to the same pixels.
  camera.position.set(...asked.camera);
  camera.lookAt(controls.target);
}
body.dataset.supports = String(supports.nodes);
body.dataset.referenceNodes = String(references.nodes.length);
started = true;

// The first frame, drawn now and read back so that its time is the time it was on screen.
drawFrame();
const px = new Uint8Array(4);
const gl = renderer.getContext();
gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, px);
body.dataset.firstFrameMs = performance.now().toFixed(1);
if (state.show.nodeLabels || state.show.elementLabels) labelling.drawLabels();
body.dataset.ready = '1';

// A small programming interface for scripts and tests.
window.pnview = {
  model, scene, camera, controls, renderer, select, setLoadCase, find, labelLimit: LABEL_LIMIT, state,
  setView: (v) => setView(Array.isArray(v) ? v : views[v]),
  fitAll: () => setView(null, view.allBox),
  colourBy: (m) => { panels.colourSelect.value = m; panels.colourSelect.dispatchEvent(new Event('change')); },
  setCut: (cut) => setCut(cut ? { ...cut } : null),
  drawLabels: () => labelling.drawLabels(),
  savePicture,
  // The canvas pixel at which a node (by number) is drawn, or null.
  nodeOnScreen(id) {
    const i = model.localOf.get(id);
    if (i === undefined) return null;
    camera.updateMatrixWorld();
    const v = new THREE.Vector3(a.node_xyz[3 * i], a.node_xyz[3 * i + 1], a.node_xyz[3 * i + 2]).project(camera);
    const rect = renderer.domElement.getBoundingClientRect();
    return [rect.left + (v.x + 1) / 2 * rect.width, rect.top + (1 - v.y) / 2 * rect.height];
  },
  get selected() { return state.selected; },
  /// Turns the view by `angle` radians about the up axis and draws it at once, as while it is
  /// being turned (`coarse`: the coarser view of a large model) or once it stands; the milliseconds it took.
  turnAndDraw(angle, coarse = false) {
    setCoarse(coarse);
    const t0 = performance.now();
    const offset = camera.position.clone().sub(controls.target).applyAxisAngle(camera.up, angle);
    camera.position.copy(controls.target).add(offset);
    camera.lookAt(controls.target);
    drawFrame();
    gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, px);
    return performance.now() - t0;
  },
};
