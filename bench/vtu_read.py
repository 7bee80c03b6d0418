"""Prints the seconds VTK's XML reader takes to read a .vtu (best of 3).

usage: vtu_read.py FILE.vtu
"""
import sys
import time

import vtk

best = None
for _ in range(3):
    r = vtk.vtkXMLUnstructuredGridReader()
    r.SetFileName(sys.argv[1])
    t = time.perf_counter()
    r.Update()
    t = time.perf_counter() - t
    if r.GetOutput().GetNumberOfPoints() == 0:
        sys.exit("no points read from " + sys.argv[1])
    best = t if best is None else min(best, t)
print("%.6f" % best)
