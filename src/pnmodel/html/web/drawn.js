// What each group draws now: its faces (the outer ones, or what a cut keeps
// of the solids with the faces inside, shrunk or not), its lines (or tubes of
// the beams' section area) and its markers; the opacity of each group; the
// coarser view of a large model while the view turns; the cut of the glyphs;
// and the counts on <body> of what is drawn.
import * as THREE from 'three';
import { buildSurface, buildLines, buildMarks, outerFaces, elementCentres } from 'pnview/scene';
import { cellTable, keptCells, keptNodes, cutFaces, cutPlane } from 'pnview/cut';
import { coarseTriangles } from 'pnview/lod';
import { buildTubes } from 'pnview/tubes';
import { colours } from 'pnview/palette';

/// A view of more triangles than this, or of more supports than COARSE_SUPPORTS, is drawn
/// coarser while it turns.
export const COARSE_TRIANGLES = 10000;
/// The triangles of the coarser view, and the supports it draws as dots at most.
const COARSE_KEPT = 15000;
const COARSE_SUPPORTS = 1000;
/// Shrunk, the solids a page carries whole show every face of each, up to this many solids.
const SHRINK_ALL_CELLS = 40000;

/// What the groups of `mesh` draw, as `state` asks; `glyphs` holds {supports, references,
/// loads (a function: the loads drawn now, or null), freeEdges (an object holding their lines)}.
export function createDrawn(model, state, v, mesh, glyphs, picking) {
  const a = model.a;
  const body = document.body;
  let cells;  // the solids the page carries whole (see cut.js), built on first use
  const centres = () => elementCentres(model);

  /// Shows a part's objects as its group's box and the toggles say.
  function applyVisibility(part) {
    const on = part.visible;
    const coarse = state.coarse && part.coarseSurface;
    if (part.surface) part.surface.visible = on && !coarse;
    if (part.coarseSurface) part.coarseSurface.visible = on && state.coarse;
    if (part.edges) part.edges.visible = on && state.show.edges && !coarse;
    if (part.lineObject) part.lineObject.visible = on;
    if (part.tubes) part.tubes.mesh.visible = on;
    if (part.points) part.points.visible = on;
  }

  /// Redraws every group from the state: its faces, its lines (or tubes) and markers.
  function rebuild() {
    const plane = cutPlane(state.cut);
    if (cells === undefined && (plane || state.shrink > 0)) cells = cellTable(model);
    let inside = null;  // the faces the kept solids show, when the page carries the solids whole
    if (cells && (plane || (state.shrink > 0 && cells.n <= SHRINK_ALL_CELLS))) {
      const all = new Array(mesh.groups.length).fill(true);
      const kept = plane ? keptCells(model, cells, plane.normal, plane.value, plane.flip, all) : new Uint8Array(cells.n).fill(1);
      // Shrunk, every face of each kept solid is drawn.
      inside = cutFaces(cells, kept, state.shrink > 0);
    }
    const solidGroup = new Uint8Array(mesh.groups.length);
    if (inside) for (let c = 0; c < cells.n; ++c) solidGroup[a.elem_group[cells.elem[c]]] = 1;
    const keep = (nodes) => !plane || keptNodes(a.node_xyz, nodes, plane.normal, plane.value, plane.flip);
    for (const part of mesh.groups) {
      for (const o of [part.surface, part.edges, part.lineObject, part.points, part.coarseSurface, part.tubes && part.tubes.mesh]) {
        if (!o) continue;
        mesh.root.remove(o);
        o.geometry.dispose();
      }
      part.coarseSurface = undefined;
      part.tubes = null;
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
        const s = buildSurface(model, faces, ids, part.surfaceMaterial, part.edgeMaterial, state.shrink, centres());
        part.surface = s.surface;
        part.edges = s.edges;
        part.objects.push(s.surface, s.edges);
      }
      // Lines, or tubes of the beams with an area.
      let lines = part.lineIds;
      if (plane) lines = lines.filter((l) => keep([a.line_nodes[2 * l], a.line_nodes[2 * l + 1]]));
      if (state.show.tubes && lines.length) {
        part.tubes = buildTubes(model, lines, state.tubeScale, part.surfaceMaterial);
        if (part.tubes) {
          const tubed = new Set(part.tubes.lines);
          lines = lines.filter((l) => !tubed.has(l));
          part.objects.push(part.tubes.mesh);
        }
      }
      part.shownLines = lines;
      part.lineObject = lines.length ? buildLines(model, lines, part.lineMaterial, state.shrink) : null;
      if (part.lineObject) part.objects.push(part.lineObject);
      // Markers.
      part.shownMarks = plane ? part.markIds.filter((m) => keep([a.mark_node[m]])) : part.markIds;
      part.points = part.shownMarks.length ? buildMarks(model, part.shownMarks, part.markMaterial) : null;
      if (part.points) part.objects.push(part.points);
      for (const o of part.objects) mesh.root.add(o);
      applyVisibility(part);
    }
    mesh.recolour();
    clipGlyphs();
    picking.updateNodeVisibility();
    countDrawn();
    if (state.selected) picking.setHighlight(state.selected);
    v.render();
  }

  /// Glyphs (supports, loads, reference nodes) and the free edges are cut by the plane itself.
  function clipGlyphs() {
    const plane = cutPlane(state.cut);
    const planes = plane ? [new THREE.Plane(new THREE.Vector3(...plane.normal).multiplyScalar(plane.flip ? 1 : -1),
      plane.flip ? -plane.value : plane.value)] : [];
    const loads = glyphs.loads();
    for (const o of [glyphs.supports.object, glyphs.references.object, loads && loads.object, glyphs.freeEdges]) {
      if (!o) continue;
      o.traverse((x) => {
        if (!x.material) return;
        x.material.clippingPlanes = planes;
        x.material.needsUpdate = true;
      });
    }
  }

  function setOpacity(part, value) {
    part.opacity = value;
    const see = value < 1;
    for (const m of [part.surfaceMaterial, part.lineMaterial, part.markMaterial]) {
      m.transparent = see;
      m.opacity = value;
      m.depthWrite = !see;
      m.needsUpdate = true;
    }
    part.edgeMaterial.opacity = 0.55 * value;
    part.edgeMaterial.needsUpdate = true;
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
    if (state.cut) body.dataset.facesCut = String(faces);
    else delete body.dataset.facesCut;
  }

  // ---- the coarser view while turning ----------------------------------------

  const triangles = () => mesh.groups.reduce((n, p) => n + (p.visible && p.surface ? p.surface.userData.triFace.length : 0), 0);
  const large = () => triangles() > COARSE_TRIANGLES || glyphs.supports.nodes > COARSE_SUPPORTS;
  let coarseSupports = null;

  /// Draws the large surfaces coarser (their corners merged on a grid, see lod.js), without
  /// element edges and with the supports as dots, while the view turns; as they are when it stands.
  function setCoarse(on) {
    on = on && large();
    if (on === state.coarse) return;
    state.coarse = on;
    if (on) {
      const all = triangles();
      for (const part of mesh.groups) {
        if (!part.surface || part.coarseSurface !== undefined) continue;
        const made = coarseTriangles(part.surface.geometry.attributes.position.array,
          Math.max(2000, COARSE_KEPT * part.surface.userData.triFace.length / Math.max(1, all)));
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
      if (glyphs.supports.nodes > COARSE_SUPPORTS && !coarseSupports) {
        // Every k-th support as a dot, so that their place is seen.
        const pos = [];
        const step = Math.ceil(glyphs.supports.nodes / COARSE_SUPPORTS);
        let k = 0;
        for (let i = 0; i < model.nodeCount; ++i) {
          if (!(a.node_role[i] & 4) || k++ % step) continue;
          pos.push(a.node_xyz[3 * i], a.node_xyz[3 * i + 1], a.node_xyz[3 * i + 2]);
        }
        const g = new THREE.BufferGeometry();
        g.setAttribute('position', new THREE.Float32BufferAttribute(pos, 3));
        coarseSupports = new THREE.Points(g, new THREE.PointsMaterial({ color: colours.support, size: 4, sizeAttenuation: false }));
        coarseSupports.raycast = () => {};
        v.scene.add(coarseSupports);
      }
    }
    // A software renderer fills pixels slowly: the coarser view is drawn at half the resolution.
    const ratio = window.devicePixelRatio || 1;
    state.renderer.setPixelRatio(on ? ratio / 2 : ratio);
    v.resize();
    for (const part of mesh.groups) applyVisibility(part);
    if (coarseSupports) {
      coarseSupports.visible = on && state.show.supports;
      glyphs.supports.object.visible = !on && state.show.supports;
    }
  }

  return { rebuild, applyVisibility, setOpacity, countDrawn, setCoarse, clipGlyphs };
}
