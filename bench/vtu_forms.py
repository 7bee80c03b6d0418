"""How fast each reader reads each form of `pnmodel vtk`'s VTK XML.

usage: vtu_forms.py PNMODEL MODEL [--repeat N]
       pvpython vtu_forms.py --paraview PNMODEL MODEL [--repeat N]

Writes the model's grid as raw binary (the default), --base64, --compress,
--compress --base64 and --ascii into a temporary directory, then reads each
with VTK's XML reader (python3-vtk9) and meshio (python3-meshio), or, with
--paraview (run by pvpython, python3-paraview), with ParaView's reader, and prints the best of N reads (default 3)
in seconds, with each file's size. A reader that is not installed is left
out.
"""

import contextlib
import io
import os
import subprocess
import sys
import tempfile
import time

FORMS = [("raw", ()), ("--base64", ("--base64",)), ("--compress", ("--compress",)),
         ("--compress --base64", ("--compress", "--base64")), ("--ascii", ("--ascii",))]


def best(read, repeat):
    times = []
    for _ in range(repeat):
        t = time.perf_counter()
        read()
        times.append(time.perf_counter() - t)
    return min(times)


def readers(paraview):
    out = []
    if paraview:
        from paraview.simple import Delete, XMLUnstructuredGridReader

        def read_paraview(path):
            r = XMLUnstructuredGridReader(FileName=[path])
            r.UpdatePipeline()
            if r.GetDataInformation().GetNumberOfPoints() == 0:
                sys.exit("ParaView read no points from " + path)
            Delete(r)
        return [("ParaView", read_paraview)]
    try:
        from vtkmodules.vtkIOXML import vtkXMLUnstructuredGridReader

        def vtk(path):
            r = vtkXMLUnstructuredGridReader()
            r.SetFileName(path)
            r.Update()
            if r.GetOutput().GetNumberOfPoints() == 0:
                sys.exit("VTK read no points from " + path)
        out.append(("VTK", vtk))
    except ImportError:
        pass
    try:
        import meshio

        def read_meshio(path):
            with contextlib.redirect_stdout(io.StringIO()):
                if len(meshio.read(path).points) == 0:
                    sys.exit("meshio read no points from " + path)
        out.append(("meshio", read_meshio))
    except ImportError:
        pass
    return out


def main():
    args = sys.argv[1:]
    repeat = 3
    paraview = "--paraview" in args
    if paraview:
        args.remove("--paraview")
    if "--repeat" in args:
        k = args.index("--repeat")
        repeat = int(args[k + 1])
        del args[k:k + 2]
    if len(args) != 2:
        sys.exit("\n".join(__doc__.strip().splitlines()[2:4]))
    pnmodel, model = args
    with tempfile.TemporaryDirectory() as work:
        paths = []
        for name, options in FORMS:
            path = os.path.join(work, "grid%d.vtu" % len(paths))
            subprocess.run([pnmodel, "vtk", *options, model, path], check=True)
            paths.append(path)
        print("%-10s %s" % ("size MB", " | ".join("%s %.1f" % (n, os.path.getsize(p) / 1e6)
                                                  for (n, _), p in zip(FORMS, paths))))
        for name, read in readers(paraview):
            print("%-10s %s" % (name, " | ".join("%s %.3f" % (n, best(lambda: read(p), repeat))
                                                 for (n, _), p in zip(FORMS, paths))))


if __name__ == "__main__":
    main()
