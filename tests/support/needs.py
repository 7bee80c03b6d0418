"""What a Python test needs from the machine, and the skip when it is not there.

A test imports this module before any module it may lack. PNGEN_TEST_HIDE
lists names (separated by spaces or commas, or "all") that the tests take as
missing, as on a machine without them: Python modules by their top-level name
("vtk" hides vtkmodules too), programs by their name. A hidden module fails
to import as a missing one does, so the test takes the same path.

    import needs
    np = needs.module("numpy", "python3-numpy")
    gmsh = needs.program("gmsh", "gmsh")
"""

import importlib
import importlib.abc
import os
import shutil
import sys

SKIP = 77

# Modules that come with another one and are hidden with it.
_PART_OF = {"vtkmodules": "vtk"}


def hidden(name):
    names = os.environ.get("PNGEN_TEST_HIDE", "").replace(",", " ").split()
    return "all" in names or name in names


class _Hide(importlib.abc.MetaPathFinder):
    def find_spec(self, fullname, path=None, target=None):
        top = fullname.split(".")[0]
        if hidden(top) or hidden(_PART_OF.get(top, top)):
            raise ModuleNotFoundError("No module named %r (hidden by PNGEN_TEST_HIDE)" % top, name=top)
        return None


sys.meta_path.insert(0, _Hide())


def skip(what):
    """Ends the test as skipped, naming what is missing."""
    print("skipped: %s" % what)
    sys.stdout.flush()
    sys.exit(SKIP)


def module(name, package):
    """The module `name`, or a skip that names it and the Debian package that has it."""
    try:
        return importlib.import_module(name)
    except ImportError as e:
        skip("no Python module %s for %s (Debian's %s): %s" % (name, sys.executable, package, e))


def optional_module(name):
    """The module `name`, or None where it is missing or hidden."""
    try:
        return importlib.import_module(name)
    except ImportError:
        return None


def find_program(name, env=None):
    """The path of program `name` (or of the one the environment variable `env`
    names), or None where it is missing or hidden."""
    if hidden(name):
        return None
    named = os.environ.get(env) if env else None
    if named:
        return named if os.path.exists(named) else shutil.which(named)
    return shutil.which(name)


def program(name, package, env=None):
    """The path of program `name`, or a skip that names it and its Debian package."""
    found = find_program(name, env)
    if found is None:
        skip("no %s on the PATH (Debian's %s)%s" % (name, package, " or hidden" if hidden(name) else ""))
    return found
