// The page's state in the address's fragment, so that a link reopens the same
// view: "#cam=px,py,pz,tx,ty,tz&colour=material&hide=2,3&cut=z,12.5,1&case=2..."
// Numbers are written as the shortest text that reads back to the same
// double, so a reopened view is drawn to the same pixels.

const num = (v) => String(v);

/// The fragment's fields as a Map (an empty fragment gives none).
export function readFragment(hash) {
  const out = new Map();
  const text = (hash || '').replace(/^#/, '');
  for (const part of text.split('&')) {
    if (!part) continue;
    const eq = part.indexOf('=');
    const k = decodeURIComponent(eq < 0 ? part : part.slice(0, eq));
    const v = eq < 0 ? '' : decodeURIComponent(part.slice(eq + 1));
    out.set(k, v);
  }
  return out;
}

/// The fragment for the fields of `fields` (a Map or object), in a fixed order.
export function writeFragment(fields) {
  const entries = fields instanceof Map ? [...fields] : Object.entries(fields);
  return entries.filter(([, v]) => v !== undefined && v !== null)
    .map(([k, v]) => `${encodeURIComponent(k)}=${encodeURIComponent(v).replace(/%2C/g, ',').replace(/%3A/g, ':')}`)
    .join('&');
}

/// Numbers from "a,b,c"; null unless there are `n` finite ones.
export function numbers(text, n) {
  if (typeof text !== 'string') return null;
  const v = text.split(',').map(Number);
  return v.length === n && v.every(Number.isFinite) ? v : null;
}

/// The state of the view as fragment fields: camera, colouring, groups, cut, case and toggles.
export function stateFields(s) {
  const f = new Map();
  f.set('cam', [...s.camera, ...s.target].map(num).join(','));
  if (s.colour !== 'group') f.set('colour', s.colour);
  if (s.hidden.length) f.set('hide', s.hidden.map((g) => g + 1).join(','));
  if (s.cut) {
    const normal = s.cut.axis === 'view' ? `,${s.cut.normal.map(num).join(',')}` : '';
    f.set('cut', `${s.cut.axis},${num(s.cut.value)},${s.cut.flip ? 1 : 0}${normal}`);
  }
  f.set('case', String(s.loadCase + 1));
  if (s.opacity.length) f.set('opacity', s.opacity.map(([g, o]) => `${g + 1}:${num(o)}`).join(','));
  if (s.shrink) f.set('shrink', num(s.shrink));
  const on = Object.entries(s.toggles).filter(([, v]) => v).map(([k]) => k);
  const off = Object.entries(s.toggles).filter(([, v]) => !v).map(([k]) => k);
  if (on.length) f.set('on', on.join(','));
  if (off.length) f.set('off', off.join(','));
  return f;
}

/// The state that fragment fields give; each field that is missing or unreadable is left out.
export function parseState(fields, groupCount) {
  const s = {};
  const cam = numbers(fields.get('cam'), 6);
  if (cam) {
    s.camera = cam.slice(0, 3);
    s.target = cam.slice(3);
  }
  if (fields.has('colour')) s.colour = fields.get('colour');
  if (fields.has('hide')) {
    s.hidden = fields.get('hide').split(',').map(Number).filter((g) => Number.isInteger(g) && g >= 1 && g <= groupCount)
      .map((g) => g - 1);
  }
  if (fields.has('cut')) {
    const [axis, value, flip, ...normal] = fields.get('cut').split(',');
    const n = numbers(normal.join(','), 3);
    if (['x', 'y', 'z'].includes(axis) && Number.isFinite(Number(value)))
      s.cut = { axis, value: Number(value), flip: flip === '1' };
    else if (axis === 'view' && n && Number.isFinite(Number(value)) && Math.hypot(...n) > 0)
      s.cut = { axis, value: Number(value), flip: flip === '1', normal: n };
  }
  if (fields.has('case')) {
    const c = Number(fields.get('case'));
    if (Number.isInteger(c)) s.loadCase = c - 1;
  }
  if (fields.has('opacity')) {
    s.opacity = [];
    for (const part of fields.get('opacity').split(',')) {
      const [g, o] = part.split(':').map(Number);
      if (Number.isInteger(g) && g >= 1 && g <= groupCount && o >= 0 && o <= 1) s.opacity.push([g - 1, o]);
    }
  }
  if (fields.has('shrink')) {
    const k = Number(fields.get('shrink'));
    if (k >= 0 && k < 1) s.shrink = k;
  }
  s.toggles = {};
  for (const [key, value] of [['on', true], ['off', false]])
    if (fields.has(key)) for (const name of fields.get(key).split(',')) if (name) s.toggles[name] = value;
  return s;
}
