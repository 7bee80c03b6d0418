// Node and element numbers over the view: drawn on a canvas of their own for
// the points that are on screen and not hidden behind a surface (a depth
// picture of the surfaces tells), nearest the middle of the view first, at
// most `limit` of them and none over another, so that a large model stays fast.
import * as THREE from 'three';

// three.js's RGBA depth packing read back from bytes: each byte over 255, times its factor.
const UNPACK = [1 / 256 / (256 * 256 * 256), 1 / 256 / (256 * 256), 1 / 256 / 256, 1 / 256];

/// A depth picture of `objects` as `camera` sees them; @return a function that tells whether a
/// world point is in front of (or on) every surface drawn there, to within `slack` model units.
export function depthProbe(renderer, scene, camera, objects, slack) {
  const size = renderer.getDrawingBufferSize(new THREE.Vector2());
  const w = size.x, h = size.y;
  const target = new THREE.WebGLRenderTarget(w, h);
  const material = new THREE.MeshDepthMaterial({ depthPacking: THREE.RGBADepthPacking, side: THREE.DoubleSide });
  const shown = [];
  scene.traverse((o) => { if (o.visible && (o.isMesh || o.isLine || o.isPoints || o.isSprite)) shown.push(o); });
  for (const o of shown) o.visible = false;
  for (const o of objects) o.visible = true;
  const before = { target: renderer.getRenderTarget(), override: scene.overrideMaterial, background: scene.background,
    autoClear: renderer.autoClear };
  scene.overrideMaterial = material;
  scene.background = null;
  renderer.setRenderTarget(target);
  renderer.setClearColor(0xffffff, 1);
  renderer.clear();
  renderer.render(scene, camera);
  const px = new Uint8Array(4 * w * h);
  renderer.readRenderTargetPixels(target, 0, 0, w, h, px);
  renderer.setRenderTarget(before.target);
  scene.overrideMaterial = before.override;
  scene.background = before.background;
  for (const o of objects) o.visible = false;
  for (const o of shown) o.visible = true;
  target.dispose();
  material.dispose();

  const near = camera.near, far = camera.far;
  // Distance along the view of a window depth d (0 near, 1 far).
  const distance = (d) => (near * far) / (far - d * (far - near));
  const depthAt = (x, y) => {
    const i = 4 * (y * w + x);
    return px[i] * UNPACK[0] + px[i + 1] * UNPACK[1] + px[i + 2] * UNPACK[2] + px[i + 3] * UNPACK[3];
  };
  const v = new THREE.Vector3();
  const rect = renderer.domElement.getBoundingClientRect();
  const scale = w / Math.max(1, rect.width);
  return {
    /// [x, y] in CSS pixels of the canvas and whether it is seen, or null when off screen.
    place(p) {
      v.set(p[0], p[1], p[2]).project(camera);
      if (v.z < -1 || v.z > 1 || v.x < -1 || v.x > 1 || v.y < -1 || v.y > 1) return null;
      const sx = (v.x + 1) / 2 * rect.width, sy = (1 - v.y) / 2 * rect.height;
      const bx = Math.min(w - 1, Math.floor(sx * scale)), by = Math.min(h - 1, Math.floor(h - 1 - sy * scale));
      // The farthest surface round the pixel, so that a point on an edge or a corner is seen.
      let d = 0;
      for (let dy = -1; dy <= 1; ++dy) for (let dx = -1; dx <= 1; ++dx) {
        const x = bx + dx, y = by + dy;
        if (x >= 0 && y >= 0 && x < w && y < h) d = Math.max(d, depthAt(x, y));
      }
      const own = distance((v.z + 1) / 2);
      const seen = d >= 0.999999 || own <= distance(d) + slack;
      return { x: sx, y: sy, seen, depth: own };
    },
  };
}

/// The labels' canvas over the view; draw() places what it is given and says how many it drew.
export function createLabels(box) {
  const canvas = document.createElement('canvas');
  canvas.id = 'labels';
  box.append(canvas);
  const g = canvas.getContext('2d');
  let cssW = 0, cssH = 0;
  const api = {
    canvas,
    resize(w, h, ratio) {
      cssW = w, cssH = h;
      canvas.width = Math.round(w * ratio);
      canvas.height = Math.round(h * ratio);
      canvas.style.width = `${w}px`;
      canvas.style.height = `${h}px`;
      g.setTransform(ratio, 0, 0, ratio, 0, 0);
    },
    clear() { g.clearRect(0, 0, cssW, cssH); },
    /// Draws `items` ({x, y, text, kind: 'node'|'element'}, nearest the middle first), at most
    /// `limit`, leaving out any that would cover one already drawn; @return the number drawn.
    draw(items, limit) {
      api.clear();
      const cell = 6;
      const cols = Math.ceil(cssW / cell) + 1, rows = Math.ceil(cssH / cell) + 1;
      const taken = new Uint8Array(cols * rows);
      let drawn = 0;
      g.font = '11px system-ui, sans-serif';
      g.textBaseline = 'middle';
      g.lineJoin = 'round';
      for (const it of items) {
        if (drawn >= limit) break;
        const w = g.measureText(it.text).width + 2, h = 12;
        const x0 = it.kind === 'node' ? it.x + 4 : it.x - w / 2, y0 = it.kind === 'node' ? it.y - h - 1 : it.y - h / 2;
        const c0 = Math.max(0, Math.floor(x0 / cell)), c1 = Math.min(cols - 1, Math.floor((x0 + w) / cell));
        const r0 = Math.max(0, Math.floor(y0 / cell)), r1 = Math.min(rows - 1, Math.floor((y0 + h) / cell));
        let free = true;
        for (let r = r0; r <= r1 && free; ++r) for (let c = c0; c <= c1 && free; ++c) free = !taken[r * cols + c];
        if (!free) continue;
        for (let r = r0; r <= r1; ++r) for (let c = c0; c <= c1; ++c) taken[r * cols + c] = 1;
        g.lineWidth = 3;
        g.strokeStyle = 'rgba(255,255,255,0.85)';
        g.fillStyle = it.kind === 'node' ? '#10243e' : '#7a1020';
        g.strokeText(it.text, x0 + 1, y0 + h / 2);
        g.fillText(it.text, x0 + 1, y0 + h / 2);
        ++drawn;
      }
      return drawn;
    },
  };
  return api;
}

/// Labels drawn at most: enough for what a view can show, few enough to stay fast.
export const LABEL_LIMIT = 4000;

/// The node and element numbers of the view `v` of `mesh`, drawn as `state.show` asks:
/// @return {drawLabels (draws them now; how many), moved (the view has moved: drawn again once it stands)}.
export function createLabelling(model, state, v, mesh) {
  const a = model.a;
  const labels = createLabels(v.canvasBox);
  const edge = v.typicalEdge;
  let timer = 0;

  function drawLabels() {
    clearTimeout(timer);
    if (!state.show.nodeLabels && !state.show.elementLabels) {
      labels.clear();
      state.labels = 0;
      document.body.dataset.labels = '0';
      return 0;
    }
    v.drawFrame();
    // Surfaces hide what is behind them (tubes do not: their own nodes lie inside them).
    const surfaces = mesh.groups.filter((p) => p.visible && p.surface).map((p) => p.surface);
    const probe = depthProbe(state.renderer, v.scene, v.camera, surfaces, Math.max(0.02 * edge, 1e-4 * v.diag));
    const items = [];
    const multi = model.meta.groups.length > 1;
    if (state.show.nodeLabels) {
      for (let i = 0; i < model.nodeCount; ++i) {
        if (!state.nodeVisible[i]) continue;
        const at = probe.place([a.node_xyz[3 * i], a.node_xyz[3 * i + 1], a.node_xyz[3 * i + 2]]);
        if (at && at.seen) items.push({ x: at.x, y: at.y, text: String(a.node_id[i]), kind: 'node', late: (a.node_role[i] & 3) === 2 });
      }
    }
    if (state.show.elementLabels) {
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
        // A face's centre: the label of a solid stands on a face of it that is seen.
        for (const f of part.shownFaces) {
          const n = faces.nodes.subarray(4 * f, 4 * f + 4);
          const k = n[3] >= 0 ? 4 : 3;
          p[0] = p[1] = p[2] = 0;
          for (let j = 0; j < k; ++j) for (let d = 0; d < 3; ++d) p[d] += a.node_xyz[3 * n[j] + d] / k;
          tryAt(faces.elem[f]);
        }
        const lines = part.tubes ? part.shownLines.concat(part.tubes.lines) : part.shownLines;
        for (const l of lines) {
          const u = a.line_nodes[2 * l], w = a.line_nodes[2 * l + 1];
          for (let d = 0; d < 3; ++d) p[d] = (a.node_xyz[3 * u + d] + a.node_xyz[3 * w + d]) / 2;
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
    const w = state.renderer.domElement.clientWidth, h = state.renderer.domElement.clientHeight;
    items.sort((p, q) => (p.late ? 1 : 0) - (q.late ? 1 : 0) ||
      (p.x - w / 2) ** 2 + (p.y - h / 2) ** 2 - (q.x - w / 2) ** 2 - (q.y - h / 2) ** 2);
    state.labels = labels.draw(items, LABEL_LIMIT);
    document.body.dataset.labels = String(state.labels);
    return state.labels;
  }

  /// After the view stands still a moment, the labels are drawn again.
  function moved() {
    if (!state.show.nodeLabels && !state.show.elementLabels) {
      if (state.labels) drawLabels();
      return;
    }
    labels.clear();
    clearTimeout(timer);
    timer = setTimeout(drawLabels, state.coarse ? 400 : 120);
  }

  return { drawLabels, moved, canvas: labels.canvas, resize: labels.resize, hide: (on) => { labels.canvas.style.visibility = on ? 'hidden' : ''; } };
}
