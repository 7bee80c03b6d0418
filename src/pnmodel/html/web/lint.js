// The findings of the model check, listed beside the view; choosing one
// highlights its element or node. A histogram shows the element quality.
import { el } from 'pnview/ui';

export function buildLint(model, choose) {
  const lint = model.meta.lint;
  if (!lint) return null;
  const plural = (n, w) => `${n} ${w}${n === 1 ? '' : 's'}`;
  const panel = el('aside', { id: 'lint' }, el('h2', {}, 'Findings'),
    el('p', { id: 'lint-summary' }, `${plural(lint.errors, 'error')}, ${plural(lint.warnings, 'warning')}, ` +
      `${plural(lint.notes, 'note')}` + (lint.shown < lint.total ? ` (the first ${lint.shown} listed)` : '')));
  const list = el('ol', { id: 'findings' });
  lint.findings.forEach((f, i) => {
    const item = el('li', { class: `finding ${f.severity}`, 'data-index': String(i), tabindex: '0' },
      f.text);
    const pick = () => {
      list.querySelectorAll('.chosen').forEach((x) => x.classList.remove('chosen'));
      item.classList.add('chosen');
      if (f.elem >= 0) choose({ element: f.elem, nodes: f.nodes });
      else if (f.nodes.length) choose({ node: f.nodes[0], nodes: f.nodes });
      else choose(null);
    };
    item.addEventListener('click', pick);
    item.addEventListener('keydown', (ev) => { if (ev.key === 'Enter') pick(); });
    list.append(item);
  });
  if (!lint.findings.length) list.append(el('li', { class: 'note' }, 'No findings.'));
  panel.append(list);
  if (lint.histogram) panel.append(histogram(lint.histogram));
  return panel;
}

function histogram(h) {
  const max = Math.max(1, ...h.counts);
  const bars = el('div', { class: 'histogram', id: 'quality' });
  h.counts.forEach((c, i) => {
    const lo = h.edges[i], hi = h.edges[i + 1];
    bars.append(el('div', { class: 'bar', title: `${lo} to ${hi}: ${c}` },
      el('span', { class: 'fill', style: `height:${(100 * c / max).toFixed(1)}%` }),
      el('span', { class: 'count' }, String(c))));
  });
  return el('section', {}, el('h2', {}, h.title || 'Element quality'), bars,
    el('div', { class: 'axis' }, el('span', {}, String(h.edges[0])), el('span', {}, String(h.edges[h.edges.length - 1]))),
    h.note ? el('p', { class: 'note' }, h.note) : null);
}
