// The viewer: scene, camera and controls, standard views, picking, find,
// cut, shrink, labels, measure, the picture and the address that keeps the
// view, and the attributes on <body> that tell a test or a script what was
// drawn. What the view shows is one state object, `st`; what changes it goes
// through the functions here, which redraw.
import * as THREE from 'three';
import { OrbitControls } from 'three/addons/controls/OrbitControls.js';
import { LineSegments2 } from 'three/addons/lines/LineSegments2.js';
import { LineSegmentsGeometry } from 'three/addons/lines/LineSegmentsGeometry.js';
import { LineMaterial } from 'three/addons/lines/LineMaterial.js';
import { loadModel } from 'pnview/data';
import { buildMesh, buildSurface, buildLines, buildMarks, outerFaces, elementCentres } from 'pnview/scene';
import { buildSupports, buildLoads, buildReferenceMarks } from 'pnview/glyphs';
import { buildPanels, el, fmt } from 'pnview/ui';
import { buildLint } from 'pnview/lint';
import { paletteColour, colours } from 'pnview/palette';
import { groupShapes, highlightObject } from 'pnview/pick';
import { findItem } from 'pnview/find';
import { cellTable, keptCells, keptNodes, cutFaces } from 'pnview/cut';
import { createLabels, depthProbe } from 'pnview/labels';
import { measurePoints } from 'pnview/measure';
import { coarseTriangles } from 'pnview/lod';
import { buildTubes } from 'pnview/tubes';
import { composePicture, downloadPicture, pictureName } from 'pnview/picture';
import { readFragment, writeFragment, stateFields, parseState } from 'pnview/state';

// Colours are used as given: no colour-space conversion.
THREE.ColorManagement.enabled = false;

const model = loadModel();
const a = model.a;
const body = document.body;
const shapes = groupShapes(model);

/// Labels drawn at most: enough for what a view can show, few enough to stay fast.
const LABEL_LIMIT = 4000;
/// Surfaces of more triangles than this are drawn coarser while the view turns.
const COARSE_TRIANGLES = 30000;
/// Shrunk, the solids a page carries whole show every face of each, up to this many solids.
const SHRINK_ALL_CELLS = 40000;

// ---- the state of the view ---------------------------------------------------

const st = {
  colourMode: 'group',
  loadCase: -1,
  show: { edges: true, supports: true, loads: true, reference: false, nodeLabels: false, elementLabels: false,
    tubes: false, freeEdges: false },
  tubeScale: 1,
  cut: null,        // {axis: 'x'|'y'|'z'|'view', value, flip, normal}
  shrink: 0,
  selected: null,   // what is picked or chosen: {node}, {element}, {elements}
  measure: null,    // while measuring: the page nodes picked, in order
  coarse: false,    // drawn coarser while the view turns
  labels: 0,        // labels drawn
};

// ---- scene ---------------------------------------------------------------

const view = el('main', { id: 'view' });
const canvasBox = el('div', { id: 'canvas-box' });
view.append(canvasBox);
const fragment = readFragment(location.hash);
// Multisampling is left to models small enough for it to cost little: with a software
// renderer it takes two thirds of the frame time of a large mesh. "#aa=1" or "#aa=0" in the
// address decides it either way.
const drawnCount = a.face_elem.length + a.line_elem.length;
const aaAsked = fragment.get('aa');
let renderer;
try {
  renderer = new THREE.WebGLRenderer({
    antialias: aaAsked === '1' || aaAsked === '0' ? aaAsked === '1' : drawnCount <= 20000, preserveDrawingBuffer: true,
  });
} catch (e) {
  throw new Error('this browser offers no WebGL, which the 3-D view needs (is hardware acceleration off?)');
}
renderer.outputColorSpace = THREE.LinearSRGBColorSpace;
renderer.setPixelRatio(window.devicePixelRatio || 1);
renderer.localClippingEnabled = true;
canvasBox.append(renderer.domElement);
const labels = createLabels(canvasBox);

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

// The box the view is fitted to: every node the page carries but those that only orient
// elements (a beam's reference node may stand far off); and the box of all of them.
const box = new THREE.Box3(), allBox = new THREE.Box3();
{
  const p = new THREE.Vector3();
  for (let i = 0; i < model.nodeCount; ++i) {
    p.set(a.node_xyz[3 * i], a.node_xyz[3 * i + 1], a.node_xyz[3 * i + 2]);
    allBox.expandByPoint(p);
    if ((a.node_role[i] & 3) !== 2) box.expandByPoint(p);
  }
  if (box.isEmpty()) box.copy(allBox);
  if (box.isEmpty()) box.set(new THREE.Vector3(-1, -1, -1), new THREE.Vector3(1, 1, 1));
  if (allBox.isEmpty()) allBox.copy(box);
}
const centre = box.getCenter(new THREE.Vector3());
const diag = Math.max(box.getSize(new THREE.Vector3()).length(), 1e-6);
const allRadius = Math.max(0.5 * allBox.getSize(new THREE.Vector3()).length(), 0.5 * diag,
  allBox.distanceToPoint(centre) + 0.5 * diag);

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
const edgeLength = typicalEdge();
const glyphSize = Math.min(0.025 * diag, Math.max(0.004 * diag, 0.6 * edgeLength));
const supports = buildSupports(model, glyphSize);
scene.add(supports.object);
const references = buildReferenceMarks(model);
scene.add(references.object);
let loads = null;

// The free edges of shell surfaces, as lint finds them (pairs of page nodes).
let freeEdges = null;
if (a.free_edges && a.free_edges.length) {
  const pos = [];
  for (const n of a.free_edges) pos.push(a.node_xyz[3 * n], a.node_xyz[3 * n + 1], a.node_xyz[3 * n + 2]);
  const g = new LineSegmentsGeometry();
  g.setPositions(pos);
  freeEdges = new LineSegments2(g, new LineMaterial({ color: colours.freeEdge, linewidth: 3.5 }));
  freeEdges.visible = false;
  freeEdges.renderOrder = 5;
  scene.add(freeEdges);
}

let highlight = null;
let measureMarks = null;
const measureLines = new LineMaterial({ color: colours.measure, linewidth: 3, depthTest: false, transparent: true,
  dashed: false });
const measurePoints3 = new THREE.PointsMaterial({ color: colours.measure, size: 12, sizeAttenuation: false,
  depthTest: false, transparent: true });

// ---- controls and views ----------------------------------------------------

camera.up.set(0, 0, 1);
const controls = new OrbitControls(camera, renderer.domElement);
controls.screenSpacePanning = true;
controls.zoomToCursor = true;
controls.addEventListener('change', () => { render(); viewMoved(); });
controls.addEventListener('start', () => setCoarse(true));
controls.addEventListener('end', () => { setCoarse(false); render(); });

// The standard views, as ParaView names them: "+X" looks down +X (from the -x side).
const views = {
  fit: null,
  iso: [-1, 1.2, -0.9],
  '+x': [1, 0, 0], '-x': [-1, 0, 0],
  '+y': [0, 1, 0], '-y': [0, -1, 0],
  '+z': [0, 0, 1], '-z': [0, 0, -1],
};
// A model that lies in a plane of constant x, y or z is first seen square on, with the other
// two axes to the right and up: looking down -X, +Y or -Z.
const extent = box.getSize(new THREE.Vector3()).toArray();
const flatAxis = extent.findIndex((e) => e <= 1e-6 * diag);
const firstLook = flatAxis >= 0 ? [0, 1, 2].map((d) => (d === flatAxis ? (d === 1 ? 1 : -1) : 0)) : views.iso;

/// The direction the camera looks in.
function looking() {
  return controls.target.clone().sub(camera.position).normalize().toArray();
}

/// Looks in direction `dir` (or the present one) at `fitBox`, the whole of it in view.
function setView(dir, fitBox = box) {
  const d = new THREE.Vector3(...(dir || looking())).normalize().negate();
  // Straight along the up axis the orbit needs a hair of tilt to keep its bearings.
  if (Math.abs(d.z) > 0.9999) d.set(0, d.z > 0 ? -1e-4 : 1e-4, Math.sign(d.z)).normalize();
  const c = fitBox.getCenter(new THREE.Vector3());
  const radius = 0.5 * Math.max(fitBox.getSize(new THREE.Vector3()).length(), 1e-6);
  const dist = radius / Math.sin(THREE.MathUtils.degToRad(camera.fov / 2)) * (camera.aspect < 1 ? 1 / camera.aspect : 1) * 1.05;
  camera.position.copy(c).addScaledVector(d, dist);
  controls.target.copy(c);
  controls.update();
  render();
}

/// Near and far planes that hold everything the page carries, from where the camera stands.
function clipPlanes() {
  const d = camera.position.distanceTo(centre);
  camera.near = Math.max(d - 2 * allRadius, d * 1e-3, 1e-6 * diag);
  camera.far = d + 2 * allRadius;
  camera.updateProjectionMatrix();
}

/// Centres the view on `p` ([x, y, z]), keeping its direction and distance.
function centreOn(p) {
  const offset = camera.position.clone().sub(controls.target);
  controls.target.set(...p);
  camera.position.copy(controls.target).add(offset);
  controls.update();
  render();
}

const toolbar = el('div', { id: 'toolbar' });
const findBox = el('input', { id: 'find', type: 'search', placeholder: 'find: N 12, E 2:15', title:
  'a node (N 12), an element (E 2:15: element 15 of group 2; E 15: of the first group with one), or a number (a node, else an element)',
onkeydown: (ev) => { if (ev.key === 'Enter') find(ev.target.value); } });
const findNote = el('span', { id: 'find-note', class: 'note' });
toolbar.append(findBox);
const viewTitle = (name) => name === 'fit' ? 'fit the elements to the view (f; a: every node)' :
  name === 'iso' ? 'isometric view (i)' : `looking down ${name.toUpperCase()}`;
for (const name of Object.keys(views)) {
  toolbar.append(el('button', { 'data-view': name, title: viewTitle(name), onclick: () => setView(views[name]) },
    name === 'fit' || name === 'iso' ? name : name.toUpperCase().replace('-', '\u2212')));
}
const measureButton = el('button', { id: 'measure', title: 'measure: click nodes for the distance between two and the angle at a third',
  onclick: () => setMeasure(st.measure ? null : []) }, 'measure');
toolbar.append(measureButton,
  el('button', { id: 'save-png', title: 'save the view as a PNG picture', onclick: () => savePicture() }, 'save PNG'),
  el('button', { id: 'copy-link', title: 'copy a link that reopens this view', onclick: () => copyLink() }, 'link'));
view.append(toolbar, findNote);

// ---- what each group draws now ------------------------------------------------

let cells;  // the solids the page carries whole, when it does (see cut.js), built on first use
const centres = () => elementCentres(model);

/// The cut's plane: the unit normal and the value along it; the side below is kept (above when flipped).
function cutPlane(cut) {
  if (!cut) return null;
  const normal = cut.axis === 'view' ? cut.normal : [0, 1, 2].map((d) => (d === 'xyz'.indexOf(cut.axis) ? 1 : 0));
  return { normal, value: cut.value, flip: cut.flip };
}

/// Redraws every group from the state: its faces (outer, or what the cut keeps, shrunk or
/// not), its lines (or tubes) and markers.
function rebuild() {
  const plane = cutPlane(st.cut);
  if (cells === undefined && (plane || st.shrink > 0)) cells = cellTable(model);
  const shown = mesh.groups.map((p) => p.visible);
  let inside = null;  // the faces the kept solids show, when the page carries the solids whole
  if (cells && (plane || (st.shrink > 0 && cells.n <= SHRINK_ALL_CELLS))) {
    const kept = plane ? keptCells(model, cells, plane.normal, plane.value, plane.flip, shown.map(() => true))
      : new Uint8Array(cells.n).fill(1);
    // Shrunk, every face of each kept solid is drawn.
    inside = cutFaces(cells, kept, st.shrink > 0);
  }
  const solidGroup = new Uint8Array(mesh.groups.length);
  if (inside) for (let c = 0; c < cells.n; ++c) solidGroup[a.elem_group[cells.elem[c]]] = 1;
  const xyz = a.node_xyz;
  const keep = (nodes) => !plane || keptNodes(xyz, nodes, plane.normal, plane.value, plane.flip);
  for (const part of mesh.groups) {
    for (const o of [part.surface, part.edges, part.lineObject, part.points, part.coarseSurface]) {
      if (!o) continue;
      mesh.root.remove(o);
      o.geometry.dispose();
    }
    part.coarseSurface = undefined;
    part.objects = [];
    // Faces.
    let faces = outerFaces(a), ids = part.faceIds;
    if (solidGroup[part.group]) {
      faces = inside;
      ids = [];
      for (let f = 0; f < inside.elem.length; ++f) if (a.elem_group[inside.elem[f]] === part.group) ids.push(f);
    } else if (plane) {
      ids = ids.filter((f) => keep(faces.nodes.subarray(4 * f, 4 * f + 4)));
    }
    part.faces = faces;
    part.shownFaces = ids;
    part.surface = part.edges = null;
    if (ids.length) {
      const s = buildSurface(model, faces, ids, part.surfaceMaterial, part.edgeMaterial, st.shrink, centres());
      part.surface = s.surface;
      part.edges = s.edges;
      part.objects.push(s.surface, s.edges);
    }
    // Lines, or tubes of the beams with an area.
    let lines = part.lineIds;
    if (plane) lines = lines.filter((l) => keep([a.line_nodes[2 * l], a.line_nodes[2 * l + 1]]));
    if (part.tubes) {
      mesh.root.remove(part.tubes.mesh);
      part.tubes.mesh.geometry.dispose();
      part.tubes = null;
    }
    if (st.show.tubes && lines.length) {
      part.tubes = buildTubes(model, lines, st.tubeScale, part.surfaceMaterial);
      if (part.tubes) {
        const tubed = new Set(part.tubes.lines);
        lines = lines.filter((l) => !tubed.has(l));
        part.objects.push(part.tubes.mesh);
      }
    }
    part.shownLines = lines;
    part.lineObject = lines.length ? buildLines(model, lines, part.lineMaterial, st.shrink) : null;
    if (part.lineObject) part.objects.push(part.lineObject);
    // Markers.
    part.shownMarks = plane ? part.markIds.filter((m) => keep([a.mark_node[m]])) : part.markIds;
    part.points = part.shownMarks.length ? buildMarks(model, part.shownMarks, part.markMaterial) : null;
    if (part.points) part.objects.push(part.points);
    for (const o of part.objects) mesh.root.add(o);
    applyVisibility(part);
  }
  mesh.recolour();
  clipGlyphs(plane);
  updateNodeVisibility();
  countDrawn();
  if (st.selected) setHighlight(st.selected);
  render();
  stateChanged();
}

/// Glyphs (supports, loads, reference nodes, markers) are cut by the plane itself.
function clipGlyphs(plane) {
  const planes = plane ? [new THREE.Plane(new THREE.Vector3(...plane.normal).multiplyScalar(plane.flip ? 1 : -1),
    plane.flip ? -plane.value : plane.value)] : [];
  const objects = [supports.object, references.object, loads && loads.object].filter(Boolean);
  for (const o of objects) o.traverse((x) => { if (x.material) { x.material.clippingPlanes = planes; x.material.needsUpdate = true; } });
}

/// Shows a part's objects as its group's box and the toggles say.
function applyVisibility(part) {
  const on = part.visible;
  if (part.surface) part.surface.visible = on && !(st.coarse && part.coarseSurface);
  if (part.coarseSurface) part.coarseSurface.visible = on && st.coarse;
  if (part.edges) part.edges.visible = on && st.show.edges && !(st.coarse && part.coarseSurface);
  if (part.lineObject) part.lineObject.visible = on;
  if (part.tubes) part.tubes.mesh.visible = on;
  if (part.points) part.points.visible = on;
}

function setOpacity(part, v) {
  part.opacity = v;
  const see = v < 1;
  for (const m of [part.surfaceMaterial, part.lineMaterial, part.markMaterial]) {
    m.transparent = see;
    m.opacity = v;
    m.depthWrite = !see;
    m.needsUpdate = true;
  }
  part.edgeMaterial.opacity = 0.55 * v;
  part.edgeMaterial.needsUpdate = true;
}

// ---- picking ----------------------------------------------------------------

const raycaster = new THREE.Raycaster();
let nodeVisible = new Uint8Array(model.nodeCount);

function updateNodeVisibility() {
  nodeVisible = new Uint8Array(model.nodeCount);
  for (const part of mesh.groups) {
    if (!part.visible) continue;
    const { faces } = part;
    for (const f of part.shownFaces) {
      for (let k = 0; k < 4; ++k) if (faces.nodes[4 * f + k] >= 0) nodeVisible[faces.nodes[4 * f + k]] = 1;
      if (faces.mid && 3 * f < faces.mid.length) for (let k = 0; k < 3; ++k) if (faces.mid[3 * f + k] >= 0) nodeVisible[faces.mid[3 * f + k]] = 1;
    }
    const lines = part.tubes ? part.shownLines.concat(part.tubes.lines) : part.shownLines;
    for (const l of lines) nodeVisible[a.line_nodes[2 * l]] = nodeVisible[a.line_nodes[2 * l + 1]] = 1;
    for (const m of part.shownMarks) nodeVisible[a.mark_node[m]] = 1;
  }
  const plane = cutPlane(st.cut);
  const kept = (i) => !plane || keptNodes(a.node_xyz, [i], plane.normal, plane.value, plane.flip);
  if (st.show.supports) for (let i = 0; i < model.nodeCount; ++i) if (a.node_role[i] & 4 && kept(i)) nodeVisible[i] = 1;
  if (st.show.reference) for (const i of references.nodes) if (kept(i)) nodeVisible[i] = 1;
  if (st.loadCase >= 0 && st.show.loads) for (let k = 0; k < a.load_node.length; ++k) {
    if (a.load_case[k] === st.loadCase && kept(a.load_node[k])) nodeVisible[a.load_node[k]] = 1;
  }
}

function pixelOf(v, rect) {
  return [(v.x + 1) / 2 * rect.width, (1 - v.y) / 2 * rect.height];
}

/// The nearest node within 8 pixels of (x, y) that no drawn surface hides; -1 for none.
function nodeAt(x, y, hitDist) {
  const rect = renderer.domElement.getBoundingClientRect();
  let best = -1, bestD = 8 * 8;
  const v = new THREE.Vector3();
  for (let i = 0; i < model.nodeCount; ++i) {
    if (!nodeVisible[i]) continue;
    v.set(a.node_xyz[3 * i], a.node_xyz[3 * i + 1], a.node_xyz[3 * i + 2]);
    const dist = v.distanceTo(camera.position);
    v.project(camera);
    if (v.z < -1 || v.z > 1) continue;
    const [sx, sy] = pixelOf(v, rect);
    const d2 = (sx - x) ** 2 + (sy - y) ** 2;
    if (d2 < bestD && dist <= hitDist + 1e-3 * diag) {
      best = i;
      bestD = d2;
    }
  }
  return best;
}

/// What lies under the pixel (x, y) of the canvas: {node} or {element} or null.
function pickAt(x, y, nodesOnly = false) {
  const rect = renderer.domElement.getBoundingClientRect();
  const ndc = new THREE.Vector2((x / rect.width) * 2 - 1, -(y / rect.height) * 2 + 1);
  camera.updateMatrixWorld();
  raycaster.setFromCamera(ndc, camera);
  const targets = [];
  for (const part of mesh.groups) if (part.visible) {
    if (part.surface) targets.push(part.surface);
    if (part.lineObject) targets.push(part.lineObject);
    if (part.tubes) targets.push(part.tubes.mesh);
  }
  const hits = raycaster.intersectObjects(targets, false);
  const hit = hits[0];
  const best = nodeAt(x, y, hit ? hit.distance : Infinity);
  if (best >= 0) return { node: best };
  if (nodesOnly) return null;
  // Boundary-element markers within 8 pixels.
  const v = new THREE.Vector3();
  for (const part of mesh.groups) if (part.visible) for (const m of part.shownMarks) {
    const n = a.mark_node[m];
    v.set(a.node_xyz[3 * n], a.node_xyz[3 * n + 1], a.node_xyz[3 * n + 2]).project(camera);
    const [sx, sy] = pixelOf(v, rect);
    if ((sx - x) ** 2 + (sy - y) ** 2 < 64) return { element: a.mark_elem[m] };
  }
  if (!hit) return null;
  const ud = hit.object.userData;
  if (ud.kind === 'faces') return { element: ud.faces.elem[ud.triFace[hit.faceIndex]] };
  if (ud.kind === 'lines') return { element: a.line_elem[ud.ids[hit.faceIndex]] };
  if (ud.kind === 'tubes') return { element: a.line_elem[ud.triLine[hit.faceIndex]] };
  return null;
}

/// Segments and points of element e from what the page draws of it, for an element whose
/// corners the page lacks: its outer faces, and the edges pnmodel gives for a finding's element.
function drawnOutline(e) {
  const segs = [], points = [];
  for (let f = 0; f < a.face_elem.length; ++f) {
    if (a.face_elem[f] !== e) continue;
    const n = Array.from(a.face_nodes.subarray(4 * f, 4 * f + 4)).filter((k) => k >= 0);
    for (let k = 0; k < n.length; ++k) segs.push(n[k], n[(k + 1) % n.length]);
  }
  for (let k = 0; k < a.hl_elem.length; ++k) if (a.hl_elem[k] === e) segs.push(a.hl_nodes[2 * k], a.hl_nodes[2 * k + 1]);
  return { segs, points };
}

function setHighlight(item) {
  if (highlight) {
    scene.remove(highlight);
    highlight.traverse((o) => o.geometry?.dispose());
    highlight = null;
  }
  body.dataset.highlighted = item && item.elements ? String(item.elements.length) : '';
  if (!item) return;
  highlight = highlightObject(model, shapes, item, drawnOutline);
  scene.add(highlight);
}

function select(item) {
  st.selected = item;
  setHighlight(item);
  if (!item || item.elements) panels.clearPick();
  else if (item.node !== undefined) panels.showNode(item.node);
  else panels.showElement(item.element);
  body.dataset.picked = !item || item.elements ? '' : item.node !== undefined ? `node ${a.node_id[item.node]}` :
    `group ${a.elem_group[item.element] + 1} element ${a.elem_index[item.element]}`;
  render();
}

/// Finds what `text` names (see find.js), centres the view on it and picks it.
function find(text) {
  const r = findItem(model, text);
  findNote.textContent = r.error || r.note || '';
  body.dataset.found = r.error ? '' : r.label;
  body.dataset.findError = r.error || '';
  if (r.error) return r;
  select(r.node !== undefined ? { node: r.node } : { element: r.element });
  const p = r.node !== undefined ? Array.from(a.node_xyz.subarray(3 * r.node, 3 * r.node + 3)) : elementCentre(r.element);
  if (p) centreOn(p);
  return r;
}

function elementCentre(e) {
  const c = centres();
  if (!Number.isNaN(c[3 * e])) return [c[3 * e], c[3 * e + 1], c[3 * e + 2]];
  const { segs } = drawnOutline(e);
  if (!segs.length) return null;
  const s = [0, 0, 0];
  for (const n of segs) for (let d = 0; d < 3; ++d) s[d] += a.node_xyz[3 * n + d] / segs.length;
  return s;
}

// ---- measure ---------------------------------------------------------------

function setMeasure(nodes) {
  st.measure = nodes;
  measureButton.classList.toggle('on', !!nodes);
  if (measureMarks) {
    scene.remove(measureMarks);
    measureMarks.traverse((o) => o.geometry?.dispose());
    measureMarks = null;
  }
  const ids = nodes ? nodes.map((n) => a.node_id[n]) : null;
  const p = nodes ? nodes.map((n) => Array.from(a.node_xyz.subarray(3 * n, 3 * n + 3))) : [];
  const m = measurePoints(p);
  panels.showMeasure(ids, m);
  body.dataset.measured = ids ? ids.join(' ') : '';
  body.dataset.distance = m.distance !== undefined ? String(m.distance) : '';
  body.dataset.vector = m.vector ? m.vector.map(String).join(' ') : '';
  body.dataset.angle = m.angle !== undefined ? String(m.angle) : '';
  if (p.length) {
    measureMarks = new THREE.Group();
    const g = new THREE.BufferGeometry();
    g.setAttribute('position', new THREE.Float32BufferAttribute(p.flat(), 3));
    const dots = new THREE.Points(g, measurePoints3);
    dots.renderOrder = 11;
    measureMarks.add(dots);
    if (p.length >= 2) {
      const segs = [...p[0], ...p[1]];
      if (p.length >= 3) segs.push(...p[2], ...p[0], ...p[2], ...p[1]);
      const lg = new LineSegmentsGeometry();
      lg.setPositions(segs);
      const lines = new LineSegments2(lg, measureLines);
      lines.renderOrder = 11;
      measureMarks.add(lines);
    }
    scene.add(measureMarks);
  }
  render();
}

let down = null;
renderer.domElement.addEventListener('pointerdown', (ev) => { down = [ev.clientX, ev.clientY]; });
renderer.domElement.addEventListener('pointerup', (ev) => {
  if (!down || Math.hypot(ev.clientX - down[0], ev.clientY - down[1]) > 4) return;
  const rect = renderer.domElement.getBoundingClientRect();
  const x = ev.clientX - rect.left, y = ev.clientY - rect.top;
  if (st.measure) {
    const hit = pickAt(x, y, true);
    if (!hit) return;
    setMeasure(st.measure.length >= 3 ? [hit.node] : [...st.measure, hit.node]);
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
    if (cutPlane(st.cut)) rebuild();
    updateNodeVisibility();
    countDrawn();
    render();
    stateChanged();
  },
  showAllGroups(on) {
    mesh.groups.forEach((part, g) => {
      panels.setGroupChecked(g, on);
      part.visible = on;
      applyVisibility(part);
    });
    updateNodeVisibility();
    countDrawn();
    render();
    stateChanged();
  },
  opacity(g, v) {
    setOpacity(mesh.groups[g], v);
    render();
    stateChanged();
  },
  showEdges(on) { toggle('edges', on); },
  showSupports(on) { toggle('supports', on); },
  showLoads(on) { toggle('loads', on); },
  showReference(on) { toggle('reference', on); },
  nodeLabels(on) { toggle('nodeLabels', on); },
  elementLabels(on) { toggle('elementLabels', on); },
  tubes(on) { toggle('tubes', on); },
  tubeScale(k) {
    st.tubeScale = k;
    if (st.show.tubes) rebuild();
  },
  freeEdges(on) { toggle('freeEdges', on); },
  cutAxis(axis) { setCut(axis ? { axis, value: null, flip: panels.cutFlip.checked } : null); },
  cutAt(t) { if (st.cut) setCut({ ...st.cut, value: cutRange(st.cut).lo + t * (cutRange(st.cut).hi - cutRange(st.cut).lo) }); },
  cutFlip(on) { if (st.cut) setCut({ ...st.cut, flip: on }); },
  shrink(k) {
    st.shrink = k;
    rebuild();
  },
  loadCase(c) { setLoadCase(c); },
  unpick() { select(null); },
});
body.prepend(panels.side);
body.append(view);
view.append(panels.card, panels.measureCard);
panels.setGroupColours((g) => paletteColour(g));
panels.setExtraLegend([
  { colour: new THREE.Color(colours.support), label: `supports (${supports.nodes})` },
  { colour: new THREE.Color(colours.reference), label: `reference and direction nodes (${references.nodes.length}): ` +
    'they only orient elements' },
  ...(freeEdges ? [{ colour: new THREE.Color(colours.freeEdge), label: 'free edges of shell surfaces' }] : []),
].filter((x, i) => i !== 1 || references.nodes.length));

function colourBy(mode) {
  st.colourMode = mode;
  panels.colourSelect.value = mode;
  panels.setLegend(mesh.colourBy(mode));
  body.dataset.colourBy = mode;
  render();
  stateChanged();
}

/// Sets one of the toggles of st.show and redraws what it shows.
function toggle(name, on) {
  st.show[name] = on;
  const box = document.getElementById({ edges: 'show-edges', supports: 'show-supports', loads: 'show-loads',
    reference: 'show-reference', nodeLabels: 'show-node-labels', elementLabels: 'show-element-labels', tubes: 'show-tubes',
    freeEdges: 'show-free-edges' }[name]);
  if (box) box.checked = on;
  if (name === 'tubes') {
    rebuild();
    return;
  }
  for (const part of mesh.groups) applyVisibility(part);
  supports.object.visible = st.show.supports;
  references.object.visible = st.show.reference;
  if (loads) loads.object.visible = st.show.loads;
  if (freeEdges) freeEdges.visible = st.show.freeEdges;
  updateNodeVisibility();
  render();
  viewMoved();
  stateChanged();
}

function setLoadCase(c) {
  if (loads) {
    scene.remove(loads.object);
    loads.object.traverse((o) => o.geometry?.dispose());
    loads = null;
  }
  st.loadCase = c >= 0 && c < model.meta.cases.length ? c : -1;
  panels.caseSelect.value = String(st.loadCase);
  if (st.loadCase >= 0) {
    loads = buildLoads(model, st.loadCase, 0.15 * diag);
    loads.object.visible = st.show.loads;
    scene.add(loads.object);
    clipGlyphs(cutPlane(st.cut));
    panels.setCase({ c: st.loadCase, loads, centre: centre.toArray() });
    const r = loads.resultant;
    body.dataset.loadCase = String(st.loadCase + 1);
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
  stateChanged();
}

/// The range of the cut's slider: the extent of the fitted box along the cut's normal.
function cutRange(cut) {
  const n = cutPlane({ ...cut, value: 0 }).normal;
  let lo = Infinity, hi = -Infinity;
  for (const x of [box.min.x, box.max.x]) for (const y of [box.min.y, box.max.y]) for (const z of [box.min.z, box.max.z]) {
    const d = n[0] * x + n[1] * y + n[2] * z;
    lo = Math.min(lo, d), hi = Math.max(hi, d);
  }
  return { lo, hi };
}

/// Sets the cut ({axis, value, flip, normal}, value null for the middle) or removes it (null).
function setCut(cut) {
  if (cut && cut.axis === 'view' && !cut.normal) cut.normal = looking();
  if (cut && (cut.value === null || cut.value === undefined)) {
    const r = cutRange(cut);
    cut.value = (r.lo + r.hi) / 2;
  }
  st.cut = cut;
  panels.cutAxis.value = cut ? cut.axis : '';
  panels.cutFlip.checked = !!(cut && cut.flip);
  if (cut) {
    const r = cutRange(cut);
    panels.cutValue.set(r.hi > r.lo ? (cut.value - r.lo) / (r.hi - r.lo) : 0.5);
    panels.cutValue.out.textContent = `at ${fmt(cut.value)}`;
  }
  panels.cutNote.textContent = !cut ? 'The cut keeps the elements on one side of a plane, whole.' :
    cellTable(model) ? 'Solids the plane passes through are kept whole, and the faces inside are shown.' :
      'This page carries only the outer faces of its solids: the cut shows them open (pnmodel html --solids carries them whole).';
  rebuild();
}

function countDrawn() {
  let faces = 0, lines = 0, markers = 0;
  for (const part of mesh.groups) if (part.visible) {
    faces += part.shownFaces.length;
    lines += part.shownLines.length + (part.tubes ? part.tubes.lines.length : 0);
    markers += part.shownMarks.length;
  }
  body.dataset.faces = String(faces);
  body.dataset.lines = String(lines);
  body.dataset.markers = String(markers);
  if (st.cut) body.dataset.facesCut = String(faces);
  else delete body.dataset.facesCut;
}

const lint = buildLint(model, (item) => select(item), (bin) => chooseBin(bin));
if (lint) view.append(lint);

/// Highlights the elements of histogram bin `bin` that the page lists.
function chooseBin(bin) {
  if (!a.q_elem || !a.q_off) return;
  const elements = Array.from(a.q_elem.subarray(a.q_off[bin], a.q_off[bin + 1]));
  document.querySelectorAll('#quality .bar').forEach((b, i) => b.classList.toggle('chosen', i === bin));
  select({ elements });
}

// ---- labels ----------------------------------------------------------------

let labelTimer = 0;
/// After the view stands still a moment, the labels are drawn again.
function viewMoved() {
  if (!st.show.nodeLabels && !st.show.elementLabels) {
    if (st.labels) drawLabels();
    return;
  }
  labels.clear();
  clearTimeout(labelTimer);
  labelTimer = setTimeout(() => drawLabels(), st.coarse ? 400 : 120);
}

/// Draws the node and element numbers for what is on screen and seen; @return how many.
function drawLabels() {
  clearTimeout(labelTimer);
  if (!st.show.nodeLabels && !st.show.elementLabels) {
    labels.clear();
    st.labels = 0;
    body.dataset.labels = '0';
    return 0;
  }
  drawFrame();
  // Surfaces hide what is behind them (tubes do not: their own nodes lie inside them).
  const surfaces = mesh.groups.filter((p) => p.visible && p.surface).map((p) => p.surface);
  const probe = depthProbe(renderer, scene, camera, surfaces, Math.max(0.02 * edgeLength, 1e-4 * diag));
  const items = [];
  const multi = model.meta.groups.length > 1;
  if (st.show.nodeLabels) {
    for (let i = 0; i < model.nodeCount; ++i) {
      if (!nodeVisible[i]) continue;
      const at = probe.place([a.node_xyz[3 * i], a.node_xyz[3 * i + 1], a.node_xyz[3 * i + 2]]);
      if (at && at.seen) items.push({ x: at.x, y: at.y, text: String(a.node_id[i]), kind: 'node', late: (a.node_role[i] & 3) === 2 });
    }
  }
  if (st.show.elementLabels) {
    const placed = new Set();
    const p = [0, 0, 0];
    const tryAt = (e) => {
      if (placed.has(e)) return;
      const at = probe.place(p);
      if (!at || !at.seen) return;
      placed.add(e);
      items.push({ x: at.x, y: at.y, text: multi ? `${a.elem_group[e] + 1}:${a.elem_index[e]}` : String(a.elem_index[e]),
        kind: 'element' });
    };
    for (const part of mesh.groups) {
      if (!part.visible) continue;
      const { faces } = part;
      // A face's centre: for a solid, the label of its element stands on a face that is seen.
      for (const f of part.shownFaces) {
        const n = faces.nodes.subarray(4 * f, 4 * f + 4);
        const k = n[3] >= 0 ? 4 : 3;
        p[0] = p[1] = p[2] = 0;
        for (let j = 0; j < k; ++j) for (let d = 0; d < 3; ++d) p[d] += a.node_xyz[3 * n[j] + d] / k;
        tryAt(faces.elem[f]);
      }
      const lines = part.tubes ? part.shownLines.concat(part.tubes.lines) : part.shownLines;
      for (const l of lines) {
        const u = a.line_nodes[2 * l], v = a.line_nodes[2 * l + 1];
        for (let d = 0; d < 3; ++d) p[d] = (a.node_xyz[3 * u + d] + a.node_xyz[3 * v + d]) / 2;
        tryAt(a.line_elem[l]);
      }
      for (const m of part.shownMarks) {
        const n = a.mark_node[m];
        for (let d = 0; d < 3; ++d) p[d] = a.node_xyz[3 * n + d];
        tryAt(a.mark_elem[m]);
      }
    }
  }
  // Nearest the middle of the view first, so that a bound leaves out the edges of the view; the
  // nodes that only orient elements after the others.
  const w = renderer.domElement.clientWidth, h = renderer.domElement.clientHeight;
  items.sort((p, q) => (p.late ? 1 : 0) - (q.late ? 1 : 0) ||
    (p.x - w / 2) ** 2 + (p.y - h / 2) ** 2 - (q.x - w / 2) ** 2 - (q.y - h / 2) ** 2);
  st.labels = labels.draw(items, LABEL_LIMIT);
  body.dataset.labels = String(st.labels);
  return st.labels;
}

// ---- the coarser view while turning ----------------------------------------

const large = () => {
  let tris = 0;
  for (const p of mesh.groups) if (p.visible && p.surface) tris += p.surface.userData.triFace.length;
  return tris > COARSE_TRIANGLES || supports.nodes > 3000;
};
let coarseSupports = null;

function setCoarse(on) {
  on = on && large();
  if (on === st.coarse) return;
  st.coarse = on;
  if (on) {
    for (const part of mesh.groups) {
      if (!part.surface || part.coarseSurface !== undefined) continue;
      const src = part.surface.geometry.attributes.position.array;
      const made = coarseTriangles(src, Math.max(2000, COARSE_TRIANGLES * part.surface.userData.triFace.length /
        Math.max(1, mesh.groups.reduce((n, p) => n + (p.surface ? p.surface.userData.triFace.length : 0), 0))));
      if (!made) {
        part.coarseSurface = null;
        continue;
      }
      const geo = new THREE.BufferGeometry();
      geo.setAttribute('position', new THREE.BufferAttribute(made.position, 3));
      const col = new Float32Array(made.position.length);
      const from = part.surface.geometry.attributes.color.array;
      made.source.forEach((t, i) => { for (let k = 0; k < 9; ++k) col[9 * i + k] = from[9 * t + k]; });
      geo.setAttribute('color', new THREE.BufferAttribute(col, 3));
      geo.computeVertexNormals();
      part.coarseSurface = new THREE.Mesh(geo, part.surfaceMaterial);
      part.coarseSurface.raycast = () => {};
      mesh.root.add(part.coarseSurface);
    }
    if (supports.nodes > 3000 && !coarseSupports) {
      // Supports as dots while the view turns.
      const pos = [];
      for (let i = 0; i < model.nodeCount; ++i) if (a.node_role[i] & 4) pos.push(a.node_xyz[3 * i], a.node_xyz[3 * i + 1], a.node_xyz[3 * i + 2]);
      const g = new THREE.BufferGeometry();
      g.setAttribute('position', new THREE.Float32BufferAttribute(pos, 3));
      coarseSupports = new THREE.Points(g, new THREE.PointsMaterial({ color: colours.support, size: 4, sizeAttenuation: false }));
      coarseSupports.visible = false;
      scene.add(coarseSupports);
    }
  }
  for (const part of mesh.groups) applyVisibility(part);
  if (coarseSupports) {
    coarseSupports.visible = on && st.show.supports;
    supports.object.visible = !on && st.show.supports;
  }
  labels.canvas.style.visibility = on ? 'hidden' : '';
}

// ---- drawing ----------------------------------------------------------------

function resize() {
  const w = canvasBox.clientWidth || 800, h = canvasBox.clientHeight || 600;
  renderer.setSize(w, h);
  labels.resize(w, h, renderer.getPixelRatio());
  camera.aspect = w / h;
  camera.updateProjectionMatrix();
  for (const m of [...mesh.lineMaterials, highlightObject.lines, measureLines, freeEdges && freeEdges.material]) if (m) m.resolution.set(w, h);
}

// The axes in the corner: x red, y green, z blue, turned with the view.
const axesScene = new THREE.Scene();
const axesCamera = new THREE.OrthographicCamera(-1.5, 1.5, 1.5, -1.5, 0.1, 10);
function axisLabel(text, colour) {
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
  const l = axisLabel(name, css);
  l.position.copy(dir).multiplyScalar(1.3);
  axesScene.add(l);
});
const axesSize = 120;
renderer.autoClear = false;

/// Draws the model, then the axes in the bottom left corner.
function drawFrame() {
  clipPlanes();
  renderer.setViewport(0, 0, renderer.domElement.clientWidth, renderer.domElement.clientHeight);
  renderer.setScissorTest(false);
  renderer.setClearColor(colours.background, 1);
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

window.addEventListener('resize', () => { resize(); render(); viewMoved(); });
window.addEventListener('keydown', (ev) => {
  if (ev.target.tagName === 'INPUT' || ev.target.tagName === 'SELECT') return;
  const keys = { f: 'fit', i: 'iso', x: '+x', X: '-x', y: '+y', Y: '-y', z: '+z', Z: '-z' };
  if (keys[ev.key]) setView(views[keys[ev.key]]);
  if (ev.key === 'a') setView(null, allBox);
  if (ev.key === 'Escape') {
    select(null);
    if (st.measure) setMeasure([]);
  }
});

// ---- the picture and the address --------------------------------------------

function savePicture() {
  drawFrame();
  const legend = [...document.querySelectorAll('#legend li')].map((li) => ({
    colour: li.querySelector('.swatch').style.background, label: li.textContent.trim() }));
  const picture = composePicture(renderer.domElement, st.labels ? labels.canvas : null, legend,
    model.meta.title || model.meta.file);
  return downloadPicture(picture, pictureName(model.meta.file));
}

let stateTimer = 0;
let started = false;
/// Puts the state in the address's fragment, a moment after the last change.
function stateChanged() {
  if (!started) return;
  clearTimeout(stateTimer);
  stateTimer = setTimeout(writeState, 200);
}

function writeState() {
  const fields = readFragment(location.hash);
  for (const k of ['cam', 'colour', 'hide', 'cut', 'case', 'opacity', 'shrink', 'on', 'off']) fields.delete(k);
  const defaults = { edges: true, supports: true, loads: true, reference: false, nodeLabels: false, elementLabels: false,
    tubes: false, freeEdges: false };
  const ours = stateFields({
    camera: camera.position.toArray(), target: controls.target.toArray(), colour: st.colourMode,
    hidden: mesh.groups.filter((p) => !p.visible).map((p) => p.group), cut: st.cut, loadCase: st.loadCase,
    opacity: mesh.groups.filter((p) => p.opacity < 1).map((p) => [p.group, p.opacity]), shrink: st.shrink,
    toggles: Object.fromEntries(Object.entries(st.show).filter(([k, v]) => v !== defaults[k])),
  });
  for (const [k, v] of ours) fields.set(k, v);
  if (st.tubeScale !== 1) fields.set('tubes', String(st.tubeScale));
  else fields.delete('tubes');
  history.replaceState(null, '', '#' + writeFragment(fields));
}

function copyLink() {
  writeState();
  const href = location.href;
  const done = () => { findNote.textContent = 'link copied'; };
  if (navigator.clipboard) navigator.clipboard.writeText(href).then(done, () => window.prompt('The link of this view', href));
  else window.prompt('The link of this view', href);
}

/// Applies the state the address asks for.
function applyState(s) {
  if (s.colour && [...panels.colourSelect.options].some((o) => o.value === s.colour)) st.colourMode = s.colour;
  if (s.hidden) for (const g of s.hidden) {
    mesh.groups[g].visible = false;
    panels.setGroupChecked(g, false);
  }
  if (s.opacity) for (const [g, o] of s.opacity) {
    setOpacity(mesh.groups[g], o);
    panels.opacity[g].set(o);
  }
  if (s.shrink !== undefined) {
    st.shrink = s.shrink;
    panels.shrink.set(s.shrink);
  }
  for (const [k, v] of Object.entries(s.toggles || {})) if (k in st.show) st.show[k] = v;
  const k = Number(fragment.get('tubes'));
  if ([1, 2, 5, 10, 20].includes(k)) {
    st.tubeScale = k;
    panels.tubeScale.value = String(k);
  }
}

// ---- start -------------------------------------------------------------------

resize();
const asked = parseState(fragment, model.meta.groups.length);
applyState(asked);
for (const [name, on] of Object.entries(st.show)) if (name !== 'tubes') toggle(name, on);
colourBy(st.colourMode);
setLoadCase(asked.loadCase !== undefined ? asked.loadCase : model.meta.cases.length ? 0 : -1);
setView(firstLook);
// The groups as buildMesh drew them are what the page shows unless the address asks for more.
if (asked.cut) setCut(asked.cut);
else if (st.shrink > 0 || st.show.tubes) rebuild();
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
if (st.show.nodeLabels || st.show.elementLabels) drawLabels();
body.dataset.ready = '1';

// A small programming interface for scripts and tests.
window.pnview = {
  model, scene, camera, controls, renderer, select, setLoadCase, find, labelLimit: LABEL_LIMIT,
  setView: (v) => setView(Array.isArray(v) ? v : views[v]),
  fitAll: () => setView(null, allBox),
  colourBy: (m) => { panels.colourSelect.value = m; panels.colourSelect.dispatchEvent(new Event('change')); },
  setCut: (cut) => setCut(cut ? { ...cut } : null),
  drawLabels,
  savePicture,
  state: st,
  // The canvas pixel at which a node (by number) is drawn, or null.
  nodeOnScreen(id) {
    const i = model.localOf.get(id);
    if (i === undefined) return null;
    camera.updateMatrixWorld();
    const v = new THREE.Vector3(a.node_xyz[3 * i], a.node_xyz[3 * i + 1], a.node_xyz[3 * i + 2]).project(camera);
    const rect = renderer.domElement.getBoundingClientRect();
    return [rect.left + (v.x + 1) / 2 * rect.width, rect.top + (1 - v.y) / 2 * rect.height];
  },
  get selected() { return st.selected; },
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
