// The findings of the model check, listed beside the view: errors first, then
// warnings and notes, grouped by kind with a count for each, each kind folded
// open or shut. Choosing a finding highlights its element or nodes. A
// histogram below shows the element quality.
import { el } from 'pnview/ui';
import { buildHistogram } from 'pnview/histogram';

const order = { error: 0, warning: 1, note: 2 };

export function buildLint(model, choose, chooseBin) {
  const lint = model.meta.lint;
  if (!lint) return null;
  const plural = (n, w) => `${n} ${w}${n === 1 ? '' : 's'}`;
  const panel = el('aside', { id: 'lint' }, el('h2', {}, 'Findings'),
    el('p', { id: 'lint-summary' }, `${plural(lint.errors, 'error')}, ${plural(lint.warnings, 'warning')}, ` +
      `${plural(lint.notes, 'note')}` + (lint.shown < lint.total ? ` (the first ${lint.shown} listed)` : '')));
  // Kinds in the order of their first finding, by severity; their counts are lint's (made), of
  // which the page lists those lint kept.
  const kinds = new Map();
  lint.findings.forEach((f, i) => {
    const key = `${f.severity} ${f.check}`;
    if (!kinds.has(key)) kinds.set(key, { severity: f.severity, check: f.check, items: [], first: i });
    kinds.get(key).items.push(i);
  });
  const made = new Map((lint.kinds || []).map((k) => [`${k.severity} ${k.check}`, k.count]));
  const sorted = [...kinds.values()].sort((x, y) => order[x.severity] - order[y.severity] || x.first - y.first);
  const list = el('div', { id: 'findings' });
  for (const kind of sorted) {
    const count = made.get(`${kind.severity} ${kind.check}`) || kind.items.length;
    const items = el('ol', {});
    for (const i of kind.items) {
      const f = lint.findings[i];
      const item = el('li', { class: `finding ${f.severity}`, 'data-index': String(i), tabindex: '0' }, f.text);
      const pick = () => {
        list.querySelectorAll('.chosen').forEach((x) => x.classList.remove('chosen'));
        item.classList.add('chosen');
        if (f.elem >= 0) choose({ element: f.elem, nodes: f.nodes });
        else if (f.nodes.length) choose({ node: f.nodes[0], nodes: f.nodes });
        else choose(null);
      };
      item.addEventListener('click', pick);
      item.addEventListener('keydown', (ev) => { if (ev.key === 'Enter') pick(); });
      items.append(item);
    }
    const listed = count > kind.items.length ? ` (${kind.items.length} listed)` : '';
    list.append(el('details', { class: `kind ${kind.severity}`, 'data-check': kind.check, 'data-count': String(count),
      open: kind.severity === 'error' || sorted.length <= 3 },
    el('summary', {}, el('span', { class: 'sev' }, kind.severity), ` ${kind.check} `, el('span', { class: 'n' }, String(count)),
      listed), items));
  }
  if (!lint.findings.length) list.append(el('p', { class: 'note' }, 'No findings.'));
  panel.append(list);
  if (lint.histogram) panel.append(buildHistogram(lint.histogram, chooseBin));
  return panel;
}
