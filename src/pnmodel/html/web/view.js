// The 3-D view: renderer, scene, camera and lights, orbit controls, the
// standard views (as ParaView names them) and their toolbar, the axes in the
// corner, and frames drawn on demand. What the user has set (the view, a
// frame asked for) is kept in the page's state.
import * as THREE from 'three';
import { OrbitControls } from 'three/addons/controls/OrbitControls.js';
import { el } from 'pnview/ui';
import { colours } from 'pnview/palette';

/// Whether the browser draws WebGL in software (SwiftShader, llvmpipe), as a headless
/// browser or one without a graphics card does.
function softwareRenderer() {
  try {
    const probe = document.createElement('canvas').getContext('webgl2') || document.createElement('canvas').getContext('webgl');
    if (!probe) return false;
    const info = probe.getExtension('WEBGL_debug_renderer_info');
    const name = String(probe.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : probe.RENDERER));
    probe.getExtension('WEBGL_lose_context')?.loseContext();
    return /swiftshader|llvmpipe|softpipe|software/i.test(name);
  } catch (e) {
    return false;
  }
}

/// The renderer, in state.renderer. Multisampling is left to models small enough for it to
/// cost little: a software renderer spends most of a mesh's frame on it, a graphics card
/// little. "#aa=1" or "#aa=0" in the address decides it either way.
function createRenderer(model, state, fragment) {
  const a = model.a;
  const drawnCount = a.face_elem.length + a.line_elem.length;
  const aaAsked = fragment.get('aa');
  const most = softwareRenderer() ? 2000 : 400000;
  try {
    state.renderer = new THREE.WebGLRenderer({
      antialias: aaAsked === '1' || aaAsked === '0' ? aaAsked === '1' : drawnCount <= most, preserveDrawingBuffer: true,
    });
  } catch (e) {
    throw new Error('this browser offers no WebGL, which the 3-D view needs (is hardware acceleration off?)');
  }
  state.renderer.outputColorSpace = THREE.LinearSRGBColorSpace;
  state.renderer.setPixelRatio(window.devicePixelRatio || 1);
  state.renderer.localClippingEnabled = true;
}

/// A letter drawn on a sprite.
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

/// The axes in the corner: x red, y green, z blue, turned with the view.
function createAxes() {
  const scene = new THREE.Scene();
  const camera = new THREE.OrthographicCamera(-1.5, 1.5, 1.5, -1.5, 0.1, 10);
  [['x', 0xe02020, '#c81e1e'], ['y', 0x009e00, '#007a00'], ['z', 0x2040ff, '#2040e0']].forEach(([name, colour, css], d) => {
    const dir = new THREE.Vector3().setComponent(d, 1);
    scene.add(new THREE.ArrowHelper(dir, new THREE.Vector3(), 1, colour, 0.3, 0.16));
    const l = label(name, css);
    l.position.copy(dir).multiplyScalar(1.3);
    scene.add(l);
  });
  return { scene, camera, size: 120 };
}

/// The view of the model: its element (<main id="view">, the canvas and the toolbar in it),
/// the scene to add to, the box it is fitted to and what draws it. `fragment` holds the fields
/// of the address's fragment.
export function createView(model, state, fragment) {
  const a = model.a;
  const element = el('main', { id: 'view' });
  const canvasBox = el('div', { id: 'canvas-box' });
  element.append(canvasBox);
  createRenderer(model, state, fragment);
  const renderer = state.renderer;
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

  // The box the view is fitted to: every node the page carries but those that only orient
  // elements (a beam's reference node may stand far off); and the box of all of them.
  const box = new THREE.Box3(), allBox = new THREE.Box3();
  const p = new THREE.Vector3();
  for (let i = 0; i < model.nodeCount; ++i) {
    p.set(a.node_xyz[3 * i], a.node_xyz[3 * i + 1], a.node_xyz[3 * i + 2]);
    allBox.expandByPoint(p);
    if ((a.node_role[i] & 3) !== 2) box.expandByPoint(p);
  }
  if (box.isEmpty()) box.copy(allBox);
  if (box.isEmpty()) box.set(new THREE.Vector3(-1, -1, -1), new THREE.Vector3(1, 1, 1));
  if (allBox.isEmpty()) allBox.copy(box);
  const centre = box.getCenter(new THREE.Vector3());
  const diag = Math.max(box.getSize(new THREE.Vector3()).length(), 1e-6);
  // The sphere round the fitted box's centre that holds every node the page carries.
  const reach = Math.max(0.5 * diag, allBox.distanceToPoint(centre) + 0.5 * allBox.getSize(new THREE.Vector3()).length());

  const v = { element, canvasBox, scene, camera, box, allBox, centre, diag, reach };
  /// The fat-line materials, whose resolution follows the canvas.
  v.lineMaterials = [];
  return v;
}

/// The controls, the standard views and their toolbar (v.toolbar, for more tools), and
/// the view's functions: v.setView, v.looking, v.centreOn.
export function addControls(model, state, v) {
  const renderer = state.renderer;
  const camera = v.camera;
  camera.up.set(0, 0, 1);
  const controls = new OrbitControls(camera, renderer.domElement);
  controls.screenSpacePanning = true;
  controls.zoomToCursor = true;
  controls.addEventListener('change', () => { v.render(); if (v.moved) v.moved(); });
  v.controls = controls;

  // The standard views, as ParaView names them: "+X" looks down +X (from the -x side).
  v.views = {
    fit: null,
    iso: [-1, 1.2, -0.9],
    '+x': [1, 0, 0], '-x': [-1, 0, 0],
    '+y': [0, 1, 0], '-y': [0, -1, 0],
    '+z': [0, 0, 1], '-z': [0, 0, -1],
  };
  // A model that lies in a plane of constant x, y or z is first seen square on, with the other
  // two axes to the right and up: looking down -X, +Y or -Z.
  const extent = v.box.getSize(new THREE.Vector3()).toArray();
  const flatAxis = extent.findIndex((e) => e <= 1e-6 * v.diag);
  v.firstLook = flatAxis >= 0 ? [0, 1, 2].map((d) => (d === flatAxis ? (d === 1 ? 1 : -1) : 0)) : v.views.iso;

  /// The direction the camera looks in.
  v.looking = () => controls.target.clone().sub(camera.position).normalize().toArray();

  /// Looks in direction `dir` (or the present one) at `fitBox`, the whole of it in view.
  v.setView = (dir, fitBox = v.box) => {
    const d = new THREE.Vector3(...(dir || v.looking())).normalize().negate();
    // Straight along the up axis the orbit needs a hair of tilt to keep its bearings.
    if (Math.abs(d.z) > 0.9999) d.set(0, d.z > 0 ? -1e-4 : 1e-4, Math.sign(d.z)).normalize();
    const c = fitBox.getCenter(new THREE.Vector3());
    const radius = 0.5 * Math.max(fitBox.getSize(new THREE.Vector3()).length(), 1e-6);
    const dist = radius / Math.sin(THREE.MathUtils.degToRad(camera.fov / 2)) * (camera.aspect < 1 ? 1 / camera.aspect : 1) * 1.05;
    camera.position.copy(c).addScaledVector(d, dist);
    controls.target.copy(c);
    controls.update();
    v.render();
  };

  /// Centres the view on `p` ([x, y, z]), keeping its direction and distance.
  v.centreOn = (p) => {
    const offset = camera.position.clone().sub(controls.target);
    controls.target.set(...p);
    camera.position.copy(controls.target).add(offset);
    controls.update();
    v.render();
  };

  const toolbar = el('div', { id: 'toolbar' });
  const title = (name) => name === 'fit' ? 'fit the elements to the view (f; a: every node)' :
    name === 'iso' ? 'isometric view (i)' : `looking down ${name.toUpperCase()}`;
  v.viewButtons = Object.keys(v.views).map((name) => el('button', { 'data-view': name, title: title(name),
    onclick: () => v.setView(v.views[name]) }, name === 'fit' || name === 'iso' ? name : name.toUpperCase().replace('-', '\u2212')));
  v.toolbar = toolbar;
  v.element.append(toolbar);
}

/// Resizing, the axes in the corner, and drawing: v.resize, v.drawFrame, v.render.
export function addDrawing(state, v) {
  const renderer = state.renderer;
  const camera = v.camera;
  v.resize = () => {
    const w = v.canvasBox.clientWidth || 800, h = v.canvasBox.clientHeight || 600;
    renderer.setSize(w, h);
    camera.aspect = w / h;
    camera.updateProjectionMatrix();
    for (const m of v.lineMaterials) m.resolution.set(w, h);
    if (v.resized) v.resized(w, h);
  };

  const axes = createAxes();
  renderer.autoClear = false;

  /// Near and far planes that hold everything the page carries, from where the camera stands:
  /// they follow from the camera alone, so that a view given again is drawn the same.
  const clipPlanes = () => {
    const d = camera.position.distanceTo(v.centre);
    camera.near = Math.max(d - 2 * v.reach, d * 1e-3, 1e-6 * v.diag);
    camera.far = d + 2 * v.reach;
    camera.updateProjectionMatrix();
  };

  /// Draws the model, then the axes in the bottom left corner.
  v.drawFrame = () => {
    clipPlanes();
    renderer.setViewport(0, 0, renderer.domElement.clientWidth, renderer.domElement.clientHeight);
    renderer.setScissorTest(false);
    renderer.setClearColor(colours.background, 1);
    renderer.clear();
    renderer.render(v.scene, camera);
    axes.camera.position.set(0, 0, 4).applyQuaternion(camera.quaternion);
    axes.camera.quaternion.copy(camera.quaternion);
    renderer.clearDepth();
    renderer.setScissorTest(true);
    renderer.setScissor(0, 0, axes.size, axes.size);
    renderer.setViewport(0, 0, axes.size, axes.size);
    renderer.render(axes.scene, axes.camera);
    renderer.setScissorTest(false);
    renderer.setViewport(0, 0, renderer.domElement.clientWidth, renderer.domElement.clientHeight);
  };

  /// Asks for a frame: at most one is drawn per animation frame.
  v.render = () => {
    if (state.pending) return;
    state.pending = true;
    requestAnimationFrame(() => {
      state.pending = false;
      v.drawFrame();
    });
  };
}
