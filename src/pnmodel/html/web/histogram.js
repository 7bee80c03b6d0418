// The quality histogram: a bar per bin of the scaled Jacobian, its count
// above it where there is room (and always on hover), an axis of bin edges,
// a mark at the limit below which lint notes an element, and bars that
// highlight their elements when chosen. The counts stand in data-* attributes.
import { el } from 'pnview/ui';

/// A count in at most 4 characters: 950, 1.2k, 15k, 1.2M.
export function shortCount(n) {
  if (n < 1000) return String(n);
  const units = [[1e9, 'G'], [1e6, 'M'], [1e3, 'k']];
  for (const [v, u] of units) {
    if (n >= v) {
      const x = n / v;
      return (x < 9.95 ? x.toFixed(1).replace(/\.0$/, '') : String(Math.round(x))) + u;
    }
  }
  return String(n);
}

/// The histogram's section; `choose(bin)` is called with the bin a bar stands for.
export function buildHistogram(h, choose) {
  const counts = h.counts;
  const max = Math.max(1, ...counts);
  const lo = h.edges[0], hi = h.edges[h.edges.length - 1];
  const at = (v) => `${(100 * (v - lo) / (hi - lo)).toFixed(2)}%`;
  const bars = el('div', { class: 'histogram', id: 'quality', 'data-counts': counts.join(' '),
    'data-edges': h.edges.join(' '), 'data-poor': h.poor === undefined ? undefined : String(h.poor) });
  counts.forEach((c, i) => {
    const a = h.edges[i], b = h.edges[i + 1];
    const listed = h.listed ? h.listed[i] : 0;
    // A bin that is not empty shows at least a sliver, however many the fullest one holds.
    const height = c ? Math.max(2, 100 * c / max) : 0;
    const bar = el('div', { class: `bar${c ? ' some' : ''}`, 'data-count': String(c), 'data-lo': String(a),
      'data-hi': String(b), title: `${a} to ${b}: ${c} element${c === 1 ? '' : 's'}` +
        (c ? (listed < c ? ` (the first ${listed} highlighted when chosen)` : ' (choose to highlight them)') : ''),
      onclick: () => { if (c) choose(i); } },
    el('span', { class: 'count' }, c ? shortCount(c) : ''),
    el('span', { class: 'fill', style: `height:${height.toFixed(1)}%` }));
    bars.append(bar);
  });
  if (h.poor !== undefined && h.poor > lo && h.poor < hi)
    bars.append(el('div', { class: 'limit', style: `left:${at(h.poor)}`, title: `--poor ${h.poor}: below it lint notes the element` }));
  const axis = el('div', { class: 'axis' });
  for (let i = 0; i < h.edges.length; i += 2) {
    const v = h.edges[i];
    axis.append(el('span', { class: 'tick', style: `left:${at(v)}` }, String(Number(v.toFixed(2)))));
  }
  const legend = h.poor !== undefined ? el('p', { class: 'note' }, `Dashed line: the limit ${h.poor} (--poor); ` +
    'choose a bar to highlight its elements.') : el('p', { class: 'note' }, 'Choose a bar to highlight its elements.');
  return el('section', {}, el('h2', {}, h.title || 'Element quality'), bars, axis, legend,
    h.note ? el('p', { class: 'note' }, h.note) : null);
}
