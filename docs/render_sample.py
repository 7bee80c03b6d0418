"""Renders a model's .vtu (from `pnmodel vtk`) to a PNG, colored by element group.

usage: pvpython --force-offscreen-rendering docs/render_sample.py MODEL.vtu [OUT.png]

OUT.png defaults to docs/sample.png beside this script. Debian's ParaView
renders through X even offscreen; without a display run it under Xvfb:
xvfb-run -a pvpython --force-offscreen-rendering docs/render_sample.py ...
"""

import os
import sys

from paraview import servermanager
from paraview.simple import (ColorBy, GetActiveViewOrCreate, GetColorTransferFunction, GetScalarBar, Render,
                             ResetCamera, SaveScreenshot, Show, XMLUnstructuredGridReader)

# Element type codes and the names a legend gives them.
TYPE_NAMES = {1: "truss", 2: "beam", 3: "membrane", 4: "2-D solid", 5: "brick", 6: "plate/shell",
              7: "boundary", 9: "tetrahedron", 13: "rigid link", 14: "gap", 15: "thin composite",
              16: "sandwich composite", 35: "thermal boundary", 38: "thermal tetrahedron",
              39: "thermal brick", 40: "2-D thermal", 45: "voltage boundary", 48: "electrostatic tetrahedron",
              49: "electrostatic brick", 50: "2-D electrostatic"}

# A qualitative palette, one color per group (repeated past eight groups).
PALETTE = [(0.89, 0.10, 0.11), (0.22, 0.49, 0.72), (0.30, 0.69, 0.29), (0.60, 0.31, 0.64),
           (1.00, 0.50, 0.00), (0.65, 0.34, 0.16), (0.97, 0.51, 0.75), (0.40, 0.40, 0.40)]


def group_labels(reader):
    """(group number, legend text) for every group that has cells in the grid."""
    grid = servermanager.Fetch(reader)
    cd = grid.GetCellData()
    groups, types = cd.GetArray("group"), cd.GetArray("element_type")
    seen = {}
    for c in range(grid.GetNumberOfCells()):
        g, t = int(groups.GetValue(c)), int(types.GetValue(c))
        n, _ = seen.get(g, (0, t))
        seen[g] = (n + 1, t)
    return [(g, "group %d: %d %s (type %d)" % (g, n, TYPE_NAMES.get(t, "element"), t))
            for g, (n, t) in sorted(seen.items())]


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        sys.exit(2)
    vtu = os.path.abspath(sys.argv[1])
    png = sys.argv[2] if len(sys.argv) == 3 else os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                              "sample.png")
    reader = XMLUnstructuredGridReader(FileName=[vtu])
    reader.UpdatePipeline()
    labels = group_labels(reader)

    view = GetActiveViewOrCreate("RenderView")
    view.ViewSize = [1200, 900]
    view.Background = [1.0, 1.0, 1.0]
    try:  # ParaView 5.10 and later pick the background through a palette unless told otherwise
        view.UseColorPaletteForBackground = 0
    except AttributeError:
        pass
    view.OrientationAxesVisibility = 1

    display = Show(reader, view)
    display.SetRepresentationType("Surface With Edges")
    display.EdgeColor = [0.1, 0.1, 0.1]
    display.LineWidth = 5.0
    display.RenderLinesAsTubes = 1
    display.PointSize = 10.0
    display.RenderPointsAsSpheres = 1
    ColorBy(display, ("CELLS", "group"))

    lut = GetColorTransferFunction("group")
    lut.InterpretValuesAsCategories = 1
    lut.Annotations = [str(v) for g, text in labels for v in (g, text)]
    lut.IndexedColors = [c for i in range(len(labels)) for c in PALETTE[i % len(PALETTE)]]
    display.SetScalarBarVisibility(view, True)
    bar = GetScalarBar(lut, view)
    bar.Title = os.path.basename(vtu)
    bar.ComponentTitle = ""
    bar.TitleColor = bar.LabelColor = [0.0, 0.0, 0.0]
    bar.TitleFontSize = 20
    bar.LabelFontSize = 18
    bar.WindowLocation = "Lower Right Corner"

    # The first render sets up a default camera; then look at the model from a corner, slightly from above.
    Render(view)
    view.CameraPosition = [-1.0, -1.6, 0.9]
    view.CameraFocalPoint = [0.0, 0.0, 0.0]
    view.CameraViewUp = [0.0, 0.0, 1.0]
    ResetCamera(view)
    Render(view)
    SaveScreenshot(png, view, ImageResolution=[1200, 900])
    print("wrote %s" % png)


main()
