// Colours: the first ones chosen by hand to be told apart on a light
// background, the rest spread round the hue circle by the golden angle.
import * as THREE from 'three';

const base = [
  0x1f77b4, 0xff9f1c, 0x2ca02c, 0xe377c2, 0xbcbd22, 0x8c564b,
  0x4b5bd6, 0x9ccc65, 0xf4b6c2, 0x6a3d9a, 0xffd92f, 0xa6761d,
];

export function paletteColour(i) {
  if (i < base.length) return new THREE.Color(base[i]);
  const h = ((i - base.length) * 0.381966) % 1;
  return new THREE.Color().setHSL(h, 0.55, 0.55);
}

export const colours = {
  background: 0xf3f4f6,
  edge: 0x30343a,
  support: 0x0b6e4f,
  supportRing: 0x2bb39a,
  force: 0xd00000,
  moment: 0x8000c0,
  resultant: 0x111111,
  highlight: 0xff00ff,
  reference: 0xc45a00,
  measure: 0x111111,
  freeEdge: 0xe0301e,
};
