// The viewer: scene, camera and controls, standard views, picking, and the
// attributes on <body> that tell a test or a script what was drawn.
import * as THREE from 'three';
import { OrbitControls } from 'three/addons/controls/OrbitControls.js';
import { LineSegments2 } from 'three/addons/lines/LineSegments2.js';
import { LineSegmentsGeometry } from 'three/addons/lines/LineSegmentsGeometry.js';
import { LineMaterial } from 'three/addons/lines/LineMaterial.js';
import { loadModel, elementNodes } from 'pnview/data';
import { buildMesh } from 'pnview/scene';
import { buildSupports, buildLoads } from 'pnview/glyphs';
import { buildPanels, el } from 'pnview/ui';
import { buildLint } from 'pnview/lint';
import { paletteColour, colours } from 'pnview/palette';

// Colours are used as given: no colour-space conversion.
THREE.ColorManagement.enabled = false;

const model = loadModel();
const a = model.a;
const body = document.body;

// ---- scene ---------------------------------------------------------------

const view = el('main', { id: 'view' });
const canvasBox = el('div', { id: 'canvas-box' });
view.append(canvasBox);
// Multisampling is left to models small enough for it to cost little: with a software
// renderer it takes two thirds of the frame time of a large mesh. "#aa=1" or "#aa=0" in the
// address decides it either way.
const drawnCount = a.face_elem.length + a.line_elem.length;
const aaAsked = (location.hash.match(/aa=([01])/) || [])[1];
let renderer;
try {
  renderer = new THREE.WebGLRenderer({
    antialias: aaAsked ? aaAsked === '1' : drawnCount <= 20000, preserveDrawingBuffer: true,
  });
} catch (e) {
  throw new Error('this browser offers no WebGL, which the 3-D view needs (is hardware acceleration off?)');
}
renderer.outputColorSpace = THREE.LinearSRGBColorSpace;
renderer.setPixelRatio(window.devicePixelRatio || 1);
canvasBox.append(renderer.domElement);

const scene = new THREE.Scene();
scene.background = new THREE.Color(colours.background);
const camera = new THREE.PerspectiveCamera(30, 1, 1, 10);
scene.add(camera);
// three.js divides diffuse light by pi; these give 0.5 of the colour from all
// round and up to 0.55 more from a light beside the camera.
scene.add(new THREE.AmbientLight(0xffffff, 0.5 * Math.PI));
const headlight = new THREE.DirectionalLight(0xffffff, 0.55 * Math.PI);
headlight.position.set(0.4, 0.6, 1);
camera.add(headlight);
camera.add(headlight.target);

const mesh = buildMesh(model);
scene.add(mesh.root);

// The box of what is drawn (node_xyz holds only the nodes the page needs).
const box = new THREE.Box3();
for (let i = 0; i < model.nodeCount; ++i) box.expandByPoint(new THREE.Vector3(a.node_xyz[3 * i], a.node_xyz[3 * i + 1], a.node_xyz[3 * i + 2]));
if (box.isEmpty()) box.set(new THREE.Vector3(-1, -1, -1), new THREE.Vector3(1, 1, 1));
const centre = box.getCenter(new THREE.Vector3());
const diag = Math.max(box.getSize(new THREE.Vector3()).length(), 1e-6);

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
let loads = null;
let loadCase = -1;
let showLoads = true;

// Highlight of the picked or chosen item, drawn over everything.
const highlightMaterial = new LineMaterial({ color: colours.highlight, linewidth: 4, depthTest: false, transparent: true });
const highlightPoints = new THREE.PointsMaterial({ color: colours.highlight, size: 14, sizeAttenuation: false, depthTest: false, transparent: true });
let highlight = null;

// ---- controls and views ----------------------------------------------------

camera.up.set(0, 0, 1);
const controls = new OrbitControls(camera, renderer.domElement);
controls.screenSpacePanning = true;
controls.zoomToCursor = true;
controls.addEventListener('change', () => render());

const views = {
  fit: null,
  iso: [1, -1.2, 0.9],
  '+x': [1, 0, 0], '-x': [-1, 0, 0],
  '+y': [0, 1, 0], '-y': [0, -1, 0],
  '+z': [0, 0, 1], '-z': [0, 0, -1],
};
// A model that lies in a plane of constant x, y or z is first seen square on.
const extent = box.getSize(new THREE.Vector3()).toArray();
const flatAxis = extent.findIndex((e) => e <= 1e-6 * diag);
let lastDir = flatAxis >= 0 ? [0, 1, 2].map((d) => (d === flatAxis ? 1 : 0)) : views.iso;

function setView(dir) {
  if (dir) lastDir = dir;
  const d = new THREE.Vector3(...lastDir).normalize();
  // Straight along the up axis the orbit needs a hair of tilt to keep its bearings.
  if (Math.abs(d.z) > 0.9999) d.set(0, d.z > 0 ? -1e-4 : 1e-4, Math.sign(d.z)).normalize();
  const radius = 0.5 * diag;
  const dist = radius / Math.sin(THREE.MathUtils.degToRad(camera.fov / 2)) * (camera.aspect < 1 ? 1 / camera.aspect : 1) * 1.05;
  camera.near = dist / 100;
  camera.far = dist * 100;
  camera.position.copy(centre).addScaledVector(d, dist);
  controls.target.copy(centre);
  camera.updateProjectionMatrix();
  controls.update();
  render();
}

const toolbar = el('div', { id: 'toolbar' });
for (const name of Object.keys(views)) {
  toolbar.append(el('button', { 'data-view': name, title: name === 'fit' ? 'fit the model to the view' : `view ${name === 'iso' ? 'from a corner' : 'along ' + name}`,
    onclick: () => setView(views[name]) }, name));
}
view.append(toolbar);

// ---- picking ----------------------------------------------------------------

const raycaster = new THREE.Raycaster();
let nodeVisible = new Uint8Array(model.nodeCount);

function updateNodeVisibility() {
  nodeVisible = new Uint8Array(model.nodeCount);
  for (const part of mesh.groups) {
    if (!part.visible) continue;
    for (const f of part.faceIds) {
      for (let k = 0; k < 4; ++k) if (a.face_nodes[4 * f + k] >= 0) nodeVisible[a.face_nodes[4 * f + k]] = 1;
      if (3 * f < a.face_mid.length) for (let k = 0; k < 3; ++k) if (a.face_mid[3 * f + k] >= 0) nodeVisible[a.face_mid[3 * f + k]] = 1;
    }
    for (const l of part.lineIds) nodeVisible[a.line_nodes[2 * l]] = nodeVisible[a.line_nodes[2 * l + 1]] = 1;
    for (const m of part.markIds) nodeVisible[a.mark_node[m]] = 1;
  }
  if (supports.object.visible) for (let i = 0; i < model.nodeCount; ++i) if (a.node_bc[i] & model.meta.bcmask) nodeVisible[i] = 1;
  if (loadCase >= 0 && showLoads) for (let k = 0; k < a.load_node.length; ++k) if (a.load_case[k] === loadCase) nodeVisible[a.load_node[k]] = 1;
}

/// What lies under the pixel (x, y) of the canvas: {node} or {element} or null.
function pickAt(x, y) {
  const rect = renderer.domElement.getBoundingClientRect();
  const ndc = new THREE.Vector2((x / rect.width) * 2 - 1, -(y / rect.height) * 2 + 1);
  camera.updateMatrixWorld();
  raycaster.setFromCamera(ndc, camera);
  const targets = [];
  for (const part of mesh.groups) if (part.visible) {
    if (part.surface) targets.push(part.surface);
    if (part.lineObject) targets.push(part.lineObject);
  }
  const hits = raycaster.intersectObjects(targets, false);
  const hit = hits[0];
  let hitDist = hit ? hit.distance : Infinity;
  // The nearest node within 8 pixels that no drawn surface hides.
  let best = -1, bestD = 8 * 8;
  const v = new THREE.Vector3();
  const camPos = camera.position;
  for (let i = 0; i < model.nodeCount; ++i) {
    if (!nodeVisible[i]) continue;
    v.set(a.node_xyz[3 * i], a.node_xyz[3 * i + 1], a.node_xyz[3 * i + 2]);
    const dist = v.distanceTo(camPos);
    v.project(camera);
    if (v.z < -1 || v.z > 1) continue;
    const sx = (v.x + 1) / 2 * rect.width - x, sy = (1 - v.y) / 2 * rect.height - y;
    const d2 = sx * sx + sy * sy;
    if (d2 < bestD && dist <= hitDist + 1e-3 * diag) {
      best = i;
      bestD = d2;
    }
  }
  if (best >= 0) return { node: best };
  // Boundary-element markers within 8 pixels.
  for (const part of mesh.groups) if (part.visible) for (const m of part.markIds) {
    v.set(a.node_xyz[3 * a.mark_node[m]], a.node_xyz[3 * a.mark_node[m] + 1], a.node_xyz[3 * a.mark_node[m] + 2]).project(camera);
    const sx = (v.x + 1) / 2 * rect.width - x, sy = (1 - v.y) / 2 * rect.height - y;
    if (sx * sx + sy * sy < 64) return { element: a.mark_elem[m] };
  }
  if (!hit) return null;
  const ud = hit.object.userData;
  if (ud.kind === 'faces') return { element: a.face_elem[ud.triFace[hit.faceIndex]] };
  if (ud.kind === 'lines') return { element: a.line_elem[part_line(ud.group, hit.faceIndex)] };
  return null;
}
function part_line(g, i) { return mesh.groups[g].lineIds[i]; }

function setHighlight(item) {
  if (highlight) {
    scene.remove(highlight);
    highlight.traverse((o) => o.geometry?.dispose());
    highlight = null;
  }
  if (!item) return;
  const pos = (n) => [a.node_xyz[3 * n], a.node_xyz[3 * n + 1], a.node_xyz[3 * n + 2]];
  const hl = new THREE.Group();
  hl.renderOrder = 10;
  const pts = [];
  const segs = [];
  if (item.node !== undefined) pts.push(...pos(item.node));
  if (item.nodes) for (const n of item.nodes) pts.push(...pos(n));
  if (item.element !== undefined) {
    const e = item.element;
    for (let f = 0; f < a.face_elem.length; ++f) {
      if (a.face_elem[f] !== e) continue;
      const n = Array.from(a.face_nodes.subarray(4 * f, 4 * f + 4)).filter((k) => k >= 0);
      for (let k = 0; k < n.length; ++k) segs.push(...pos(n[k]), ...pos(n[(k + 1) % n.length]));
    }
    for (let l = 0; l < a.line_elem.length; ++l) if (a.line_elem[l] === e) segs.push(...pos(a.line_nodes[2 * l]), ...pos(a.line_nodes[2 * l + 1]));
    for (let m = 0; m < a.mark_elem.length; ++m) if (a.mark_elem[m] === e) pts.push(...pos(a.mark_node[m]));
    if (a.hl_elem) {
      // Elements with no drawn face (inside a solid) are outlined by their edges.
      for (let k = 0; k < a.hl_elem.length; ++k) if (a.hl_elem[k] === e) segs.push(...pos(a.hl_nodes[2 * k]), ...pos(a.hl_nodes[2 * k + 1]));
    }
    if (!segs.length && !pts.length) for (const id of elementNodes(model, e)) if (model.localOf.has(id)) pts.push(...pos(model.localOf.get(id)));
  }
  if (segs.length) {
    const g = new LineSegmentsGeometry();
    g.setPositions(segs);
    const s = new LineSegments2(g, highlightMaterial);
    s.renderOrder = 10;
    hl.add(s);
  }
  if (pts.length) {
    const g = new THREE.BufferGeometry();
    g.setAttribute('position', new THREE.Float32BufferAttribute(pts, 3));
    const p = new THREE.Points(g, highlightPoints);
    p.renderOrder = 10;
    hl.add(p);
  }
  highlight = hl;
  scene.add(hl);
}

let selected = null;
function select(item) {
  selected = item;
  setHighlight(item);
  if (!item) panels.clearPick();
  else if (item.node !== undefined) panels.showNode(item.node);
  else panels.showElement(item.element);
  body.dataset.picked = !item ? '' : item.node !== undefined ? `node ${a.node_id[item.node]}` :
    `group ${a.elem_group[item.element] + 1} element ${a.elem_index[item.element]}`;
  render();
}

let down = null;
renderer.domElement.addEventListener('pointerdown', (ev) => { down = [ev.clientX, ev.clientY]; });
renderer.domElement.addEventListener('pointerup', (ev) => {
  if (!down || Math.hypot(ev.clientX - down[0], ev.clientY - down[1]) > 4) return;
  const rect = renderer.domElement.getBoundingClientRect();
  select(pickAt(ev.clientX - rect.left, ev.clientY - rect.top));
});

// ---- panels -----------------------------------------------------------------

let colourMode = 'group';
const panels = buildPanels(model, {
  colourBy(mode) {
    colourMode = mode;
    panels.setLegend(mesh.colourBy(mode));
    body.dataset.colourBy = mode;
    render();
  },
  showGroup(g, on) {
    const part = mesh.groups[g];
    part.visible = on;
    for (const o of part.objects) o.visible = on && (o !== part.edges || showEdges);
    updateNodeVisibility();
    countDrawn();
    render();
  },
  showAllGroups(on) {
    mesh.groups.forEach((part, g) => {
      panels.setGroupChecked(g, on);
      part.visible = on;
      for (const o of part.objects) o.visible = on && (o !== part.edges || showEdges);
    });
    updateNodeVisibility();
    countDrawn();
    render();
  },
  showEdges(on) {
    showEdges = on;
    for (const part of mesh.groups) if (part.edges) part.edges.visible = on && part.visible;
    render();
  },
  showSupports(on) {
    supports.object.visible = on;
    updateNodeVisibility();
    render();
  },
  showLoads(on) {
    showLoads = on;
    if (loads) loads.object.visible = on;
    updateNodeVisibility();
    render();
  },
  loadCase(c) { setLoadCase(c); },
  unpick() { select(null); },
});
let showEdges = true;
body.prepend(panels.side);
body.append(view);
view.append(panels.card);
panels.setGroupColours((g) => paletteColour(g));

function setLoadCase(c) {
  if (loads) {
    scene.remove(loads.object);
    loads.object.traverse((o) => o.geometry?.dispose());
    loads = null;
  }
  loadCase = c >= 0 && c < model.meta.cases.length ? c : -1;
  panels.caseSelect.value = String(loadCase);
  if (loadCase >= 0) {
    loads = buildLoads(model, loadCase, 0.15 * diag);
    loads.object.visible = showLoads;
    scene.add(loads.object);
    panels.setCase({ c: loadCase, loads, centre: centre.toArray() });
    const r = loads.resultant;
    body.dataset.loadCase = String(loadCase + 1);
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
if (lint) view.append(lint);

// ---- drawing ----------------------------------------------------------------

function resize() {
  const w = canvasBox.clientWidth || 800, h = canvasBox.clientHeight || 600;
  renderer.setSize(w, h);
  camera.aspect = w / h;
  camera.updateProjectionMatrix();
  for (const m of [mesh.lineMaterial, highlightMaterial]) m.resolution.set(w, h);
}

// The axes in the corner: x red, y green, z blue, turned with the view.
const axesScene = new THREE.Scene();
const axesCamera = new THREE.OrthographicCamera(-1.5, 1.5, 1.5, -1.5, 0.1, 10);
function label(text, colour) {
  const c = document.createElement('canvas');
  c.width = c.height = 64;
  const g = c.getContext('2d');
  g.font = 'bold 44px sans-serif';
  g.fillStyle = colour;
  g.textAlign = 'center';
  g.textBaseline = 'middle';
  g.fillText(text, 32, 34);
  const sprite = new THREE.Sprite(new THREE.SpriteMaterial({ map: new THREE.CanvasTexture(c), depthTest: false }));
  sprite.scale.set(0.55, 0.55, 1);
  return sprite;
}
[['x', 0xe02020, '#c81e1e'], ['y', 0x009e00, '#007a00'], ['z', 0x2040ff, '#2040e0']].forEach(([name, colour, css], d) => {
  const dir = new THREE.Vector3().setComponent(d, 1);
  axesScene.add(new THREE.ArrowHelper(dir, new THREE.Vector3(), 1, colour, 0.3, 0.16));
  const l = label(name, css);
  l.position.copy(dir).multiplyScalar(1.3);
  axesScene.add(l);
});
const axesSize = 120;
renderer.autoClear = false;

/// Draws the model, then the axes in the bottom left corner.
function drawFrame() {
  renderer.setViewport(0, 0, renderer.domElement.clientWidth, renderer.domElement.clientHeight);
  renderer.setScissorTest(false);
  renderer.clear();
  renderer.render(scene, camera);
  axesCamera.position.set(0, 0, 4).applyQuaternion(camera.quaternion);
  axesCamera.quaternion.copy(camera.quaternion);
  renderer.clearDepth();
  renderer.setScissorTest(true);
  renderer.setScissor(0, 0, axesSize, axesSize);
  renderer.setViewport(0, 0, axesSize, axesSize);
  renderer.render(axesScene, axesCamera);
  renderer.setScissorTest(false);
  renderer.setViewport(0, 0, renderer.domElement.clientWidth, renderer.domElement.clientHeight);
}

let pending = false;
function render() {
  if (pending) return;
  pending = true;
  requestAnimationFrame(() => {
    pending = false;
    drawFrame();
  });
}

window.addEventListener('resize', () => { resize(); render(); });
window.addEventListener('keydown', (ev) => {
  if (ev.target.tagName === 'INPUT' || ev.target.tagName === 'SELECT') return;
  const keys = { f: 'fit', i: 'iso', x: '+x', X: '-x', y: '+y', Y: '-y', z: '+z', Z: '-z' };
  if (keys[ev.key]) setView(views[keys[ev.key]]);
  if (ev.key === 'Escape') select(null);
});

resize();
panels.setLegend(mesh.colourBy(colourMode));
body.dataset.colourBy = colourMode;
setLoadCase(model.meta.cases.length ? 0 : -1);
setView(lastDir);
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
  get selected() { return selected; },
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
