// The viewer: the page's state, the scene built from the model, the panels
// and what they change, load cases, and the attributes on <body> that tell
// a test or a script what was drawn. The view and picking are modules of
// their own (pnview/view, pnview/pick), handed the same state.
import * as THREE from 'three';
import { loadModel } from 'pnview/data';
import { buildMesh } from 'pnview/scene';
import { buildSupports, buildLoads } from 'pnview/glyphs';
import { buildPanels } from 'pnview/ui';
import { buildLint } from 'pnview/lint';
import { paletteColour } from 'pnview/palette';
import { createView, addControls, addDrawing } from 'pnview/view';
import { createPicking } from 'pnview/pick';

// Colours are used as given: no colour-space conversion.
THREE.ColorManagement.enabled = false;

const model = loadModel();
const a = model.a;
const body = document.body;

/// What the page's modules share as the user works with it.
const state = {
  renderer: null,     // the WebGL renderer
  loads: null,        // the glyphs of the load case shown
  loadCase: -1,       // the load case shown (0-based), -1 for none
  showLoads: true,    // the loads toggle
  highlight: null,    // the highlight of the picked or chosen item
  lastDir: null,      // the direction the view was last set from
  nodeVisible: null,  // per page node: 1 where it can be picked
  selected: null,     // the picked or chosen item
  down: null,         // where the pointer went down
  colourMode: 'group',
  showEdges: true,    // the element edges toggle
  pending: false,     // a frame is asked for
};

// ---- scene ---------------------------------------------------------------

const view = createView(model, state);
const { scene, camera, centre, diag } = view;
const renderer = state.renderer;

const mesh = buildMesh(model);
scene.add(mesh.root);
view.lineMaterials.push(mesh.lineMaterial);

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
const glyphSize = Math.min(0.025 * diag, Math.max(0.004 * diag, 0.6 * typicalEdge()));
const supports = buildSupports(model, glyphSize);
scene.add(supports.object);

const picking = createPicking(model, state, view, mesh, supports);
const { updateNodeVisibility, pickAt, setHighlight } = picking;

// ---- controls and views ----------------------------------------------------

addControls(model, state, view);
const { controls, views } = view;
const setView = (dir) => view.setView(dir);
const render = () => view.render();

// ---- picking ----------------------------------------------------------------

function select(item) {
  state.selected = item;
  setHighlight(item);
  if (!item) panels.clearPick();
  else if (item.node !== undefined) panels.showNode(item.node);
  else panels.showElement(item.element);
  body.dataset.picked = !item ? '' : item.node !== undefined ? `node ${a.node_id[item.node]}` :
    `group ${a.elem_group[item.element] + 1} element ${a.elem_index[item.element]}`;
  render();
}

renderer.domElement.addEventListener('pointerdown', (ev) => { state.down = [ev.clientX, ev.clientY]; });
renderer.domElement.addEventListener('pointerup', (ev) => {
  const down = state.down;
  if (!down || Math.hypot(ev.clientX - down[0], ev.clientY - down[1]) > 4) return;
  const rect = renderer.domElement.getBoundingClientRect();
  select(pickAt(ev.clientX - rect.left, ev.clientY - rect.top));
});

// ---- panels -----------------------------------------------------------------

const panels = buildPanels(model, {
  colourBy(mode) {
    state.colourMode = mode;
    panels.setLegend(mesh.colourBy(mode));
    body.dataset.colourBy = mode;
    render();
  },
  showGroup(g, on) {
    const part = mesh.groups[g];
    part.visible = on;
    for (const o of part.objects) o.visible = on && (o !== part.edges || state.showEdges);
    updateNodeVisibility();
    countDrawn();
    render();
  },
  showAllGroups(on) {
    mesh.groups.forEach((part, g) => {
      panels.setGroupChecked(g, on);
      part.visible = on;
      for (const o of part.objects) o.visible = on && (o !== part.edges || state.showEdges);
    });
    updateNodeVisibility();
    countDrawn();
    render();
  },
  showEdges(on) {
    state.showEdges = on;
    for (const part of mesh.groups) if (part.edges) part.edges.visible = on && part.visible;
    render();
  },
  showSupports(on) {
    supports.object.visible = on;
    updateNodeVisibility();
    render();
  },
  showLoads(on) {
    state.showLoads = on;
    if (state.loads) state.loads.object.visible = on;
    updateNodeVisibility();
    render();
  },
  loadCase(c) { setLoadCase(c); },
  unpick() { select(null); },
});
body.prepend(panels.side);
body.append(view.element);
view.element.append(panels.card);
panels.setGroupColours((g) => paletteColour(g));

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
    loads.object.visible = state.showLoads;
    scene.add(loads.object);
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
}

function countDrawn() {
  let faces = 0, lines = 0, markers = 0;
  for (const part of mesh.groups) if (part.visible) {
    faces += part.faceIds.length;
    lines += part.lineIds.length;
    markers += part.markIds.length;
  }
  body.dataset.faces = String(faces);
  body.dataset.lines = String(lines);
  body.dataset.markers = String(markers);
}

const lint = buildLint(model, (item) => select(item));
if (lint) view.element.append(lint);

// ---- drawing ----------------------------------------------------------------

addDrawing(state, view);
const { resize, drawFrame } = view;

window.addEventListener('resize', () => { resize(); render(); });
window.addEventListener('keydown', (ev) => {
  if (ev.target.tagName === 'INPUT' || ev.target.tagName === 'SELECT') return;
  const keys = { f: 'fit', i: 'iso', x: '+x', X: '-x', y: '+y', Y: '-y', z: '+z', Z: '-z' };
  if (keys[ev.key]) setView(views[keys[ev.key]]);
  if (ev.key === 'Escape') select(null);
});

resize();
panels.setLegend(mesh.colourBy(state.colourMode));
body.dataset.colourBy = state.colourMode;
setLoadCase(model.meta.cases.length ? 0 : -1);
setView(state.lastDir);
countDrawn();
body.dataset.supports = String(supports.nodes);

// The first frame, drawn now and read back so that its time is the time it was on screen.
drawFrame();
const px = new Uint8Array(4);
const gl = renderer.getContext();
gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, px);
body.dataset.firstFrameMs = performance.now().toFixed(1);
body.dataset.ready = '1';

// A small programming interface for scripts and tests.
window.pnview = {
  model, camera, controls, renderer, select, setLoadCase, setView: (v) => setView(Array.isArray(v) ? v : views[v]),
  colourBy: (m) => { panels.colourSelect.value = m; panels.colourSelect.dispatchEvent(new Event('change')); },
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
  /// Turns the view by `angle` radians about the up axis and draws it at once; the milliseconds it took.
  turnAndDraw(angle) {
    const t0 = performance.now();
    const offset = camera.position.clone().sub(controls.target).applyAxisAngle(camera.up, angle);
    camera.position.copy(controls.target).add(offset);
    camera.lookAt(controls.target);
    drawFrame();
    gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, px);
    return performance.now() - t0;
  },
};
