// Saving the view as a PNG: the 3-D picture as drawn, the node and element
// numbers over it, and the colour legend in a corner, at the view's size in
// device pixels; the file is named after the model file.

/// The file name of the picture of model file `file`: its name with ".png" for its ending.
export function pictureName(file) {
  const base = String(file || 'model').split(/[\\/]/).pop() || 'model';
  return base.replace(/\.[^.]*$/, '') + '.png';
}

/// A canvas of the picture: `gl` (the view's canvas) with `overlay` (a canvas of the same
/// size, or null) over it, and `legend` ([{colour: '#rrggbb', label}]) in the top left corner.
export function composePicture(gl, overlay, legend, title) {
  const c = document.createElement('canvas');
  c.width = gl.width;
  c.height = gl.height;
  const g = c.getContext('2d');
  g.drawImage(gl, 0, 0);
  if (overlay && overlay.width) g.drawImage(overlay, 0, 0, c.width, c.height);
  const ratio = gl.width / Math.max(1, gl.clientWidth || gl.width);
  g.save();
  g.scale(ratio, ratio);
  g.font = '12px system-ui, sans-serif';
  g.textBaseline = 'middle';
  const rows = (legend || []).slice(0, 24);
  const lines = title ? [title] : [];
  const width = Math.max(0, ...rows.map((r) => g.measureText(r.label).width + 22), ...lines.map((t) => g.measureText(t).width));
  if (rows.length || lines.length) {
    const h = 16 * (rows.length + lines.length) + 8;
    g.fillStyle = 'rgba(255,255,255,0.85)';
    g.fillRect(8, 8, width + 16, h);
    let y = 8 + 12;
    g.fillStyle = '#1d2127';
    for (const t of lines) {
      g.fillText(t, 16, y);
      y += 16;
    }
    for (const r of rows) {
      g.fillStyle = r.colour;
      g.fillRect(16, y - 5, 11, 11);
      g.strokeStyle = 'rgba(0,0,0,0.3)';
      g.strokeRect(16.5, y - 4.5, 10, 10);
      g.fillStyle = '#1d2127';
      g.fillText(r.label, 32, y);
      y += 16;
    }
  }
  g.restore();
  return c;
}

/// Offers `canvas` as a download named `name`.
export function downloadPicture(canvas, name) {
  return new Promise((resolve) => {
    canvas.toBlob((blob) => {
      const url = URL.createObjectURL(blob);
      const link = document.createElement('a');
      link.href = url;
      link.download = name;
      document.body.append(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(url), 10000);
      resolve(blob.size);
    }, 'image/png');
  });
}
