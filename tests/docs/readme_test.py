"""The README's commands, run as a reader would run them.

usage: readme_test.py PNGEN PNMODEL SOURCE_DIR

Every command block of README.md (an indented block, or a fenced one whose
commands start with "$ ") that names a file of the repository, or a file an
earlier block made, is run with sh in a copy of examples/ and docs/, in
README order, with the programs just built as `pngen` and `pnmodel` (and as
build/release/pngen and build/release/src/pnmodel/pnmodel). cmake stands for
the build the test comes from and does nothing; paraview, a window, is not
opened. A block must end with status 0; a fenced block must print, command
by command, what the README shows after each "$ " line; a fenced block
without "$ " lines right after an indented block is what that block's output
ends with. A block that names a deck or model file that neither the
repository nor an earlier block provides fails (but for names that stand for
the reader's own files). A block that needs a program that is missing (or hidden by
PNGEN_TEST_HIDE) is skipped with a line that names it.
"""

import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(HERE, "..", "support")]
import needs  # noqa: E402

# What stands in for the programs a reader has that the test does not run.
PRELUDE = """cmake() { :; }
paraview() { :; }
"""
STAND_INS = {"cmake", "paraview"}
WRAPPERS = {"xvfb-run"}
# Names that stand for the reader's own files.
ILLUSTRATIVE = {"bigdeck.dat"}
BUILTINS = {"echo", "cd", "printf", "test", "[", "true", "false", "exit", "export", "set"}


class Failure(Exception):
    pass


def blocks(text):
    """(line number, kind, lines) for each code block: kind "indented" or "fenced"."""
    lines = text.split("\n")
    out = []
    i = 0
    while i < len(lines):
        if lines[i].startswith("```"):
            start = i
            i += 1
            body = []
            while i < len(lines) and not lines[i].startswith("```"):
                body.append(lines[i])
                i += 1
            out.append((start + 1, "fenced", body))
            i += 1
            continue
        if lines[i].startswith("    ") and lines[i].strip() and (i == 0 or not lines[i - 1].strip()):
            start = i
            body = []
            while i < len(lines) and (lines[i].startswith("    ") or not lines[i].strip()):
                body.append(lines[i][4:])
                i += 1
            while body and not body[-1].strip():
                body.pop()
            out.append((start + 1, "indented", body))
            continue
        i += 1
    return out


def tokens(command):
    """The shell words and operators of a command line, quotes removed."""
    lex = shlex.shlex(command, posix=True, punctuation_chars=True)
    lex.whitespace_split = True
    return list(lex)


def programs(command):
    """The programs a command line starts: the first word of each part between |, &&, || and ;."""
    out = []
    first = True
    for t in tokens(command):
        if t in ("|", "||", "&&", ";", "&"):
            first = True
        elif first and not re.match(r"^[A-Za-z_][A-Za-z0-9_]*=", t) and not (t.startswith("-") and out):
            out.append(t)
            first = t in WRAPPERS  # the program a wrapper runs is the next word that is not an option
    return out


def names_a_file(commands, source, work):
    for c in commands:
        for w in tokens(c):
            if w.startswith("build/") or w.startswith("-"):
                continue
            if os.path.isfile(os.path.join(source, w)) or os.path.isfile(os.path.join(work, w)):
                return True
    return False


def missing_program(commands, path):
    for c in commands:
        for p in programs(c):
            if p in STAND_INS or p in BUILTINS or "/" in p:
                continue
            if needs.hidden(p) or shutil.which(p, path=path) is None:
                return p
    return None


def run_script(script, work, env):
    p = subprocess.run(["sh", "-c", PRELUDE + script], cwd=work, env=env, stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, text=True)
    return p.returncode, p.stdout


def body():
    pngen, pnmodel, source = (os.path.abspath(a) for a in sys.argv[1:4])
    with open(os.path.join(source, "README.md")) as f:
        readme = f.read()
    with tempfile.TemporaryDirectory() as tmp:
        work = os.path.join(tmp, "repo")
        os.mkdir(work)
        for d in ("examples", "docs"):
            shutil.copytree(os.path.join(source, d), os.path.join(work, d))
        bindir = os.path.join(tmp, "bin")
        os.mkdir(bindir)
        for name, target in (("pngen", pngen), ("pnmodel", pnmodel)):
            os.symlink(target, os.path.join(bindir, name))
        for rel, target in (("build/release/pngen", pngen), ("build/release/src/pnmodel/pnmodel", pnmodel)):
            os.makedirs(os.path.dirname(os.path.join(work, rel)), exist_ok=True)
            os.symlink(target, os.path.join(work, rel))
        env = dict(os.environ)
        env["PATH"] = bindir + os.pathsep + env.get("PATH", "")
        ran = skipped = 0
        found = blocks(readme)
        for k, (line, kind, lines) in enumerate(found):
            if kind == "fenced":
                commands = [t[2:] for t in lines if t.startswith("$ ")]
            else:
                commands = [t for t in lines if t.strip()]
            if not commands:
                continue
            if not names_a_file(commands, source, work):
                # A block of commands on a deck or model file that nothing provides cannot be run as shown.
                for c in commands:
                    for w in tokens(c):
                        if re.search(r"\.(dat|qst|qtt|qet)$", w) and w not in ILLUSTRATIVE:
                            raise Failure("README line %d: %s names %s, which the repository does not have and no "
                                          "earlier block makes" % (line, c, w))
                continue
            lacking = missing_program(commands, env["PATH"])
            if lacking:
                print("block at line %d skipped: no %s" % (line, lacking))
                skipped += 1
                continue
            if kind == "indented":
                # xvfb-run -a can lose the display number it chose to another X server starting at the
                # same time (as another test run's may): such a block is tried up to three times.
                tries = 3 if any("xvfb-run" in programs(c) for c in commands) else 1
                for _ in range(tries):
                    status, out = run_script("set -e\n" + "\n".join(commands) + "\n", work, env)
                    if status == 0:
                        break
                if status != 0:
                    raise Failure("README line %d: the block ended with status %d:\n%s\n---\n%s"
                                  % (line, status, "\n".join(commands), out))
                nxt = found[k + 1] if k + 1 < len(found) else None
                if nxt and nxt[1] == "fenced" and not any(t.startswith("$ ") for t in nxt[2]):
                    gap = readme.split("\n")[line - 1 + len(lines):nxt[0] - 1]
                    if not any(t.strip() for t in gap):
                        want = "\n".join(nxt[2]) + "\n"
                        if not out.endswith(want):
                            raise Failure("README line %d: the output of\n%s\nends with\n%s\nnot with what line %d "
                                          "shows:\n%s" % (line, "\n".join(commands), out[-len(want) - 200:],
                                                          nxt[0], want))
            else:
                # Each command's output after a marker line; $? survives the marker.
                script = []
                expected = []
                for t in lines:
                    if t.startswith("$ "):
                        script.append("printf '@@readme@@\\n'; (exit $s)" if script else "printf '@@readme@@\\n'")
                        script.append(t[2:] + "; s=$?")
                        expected.append([])
                    elif expected:
                        expected[-1].append(t)
                status, out = run_script("s=0\n" + "\n".join(script) + "\n", work, env)
                got = out.split("@@readme@@\n")[1:]
                for c, w, g in zip(commands, expected, got):
                    want = "\n".join(w) + "\n" if w else ""
                    if g != want:
                        raise Failure("README line %d: $ %s\nprints\n%s\nnot what the README shows:\n%s"
                                      % (line, c, g, want))
            print("block at line %d: ran as shown" % line)
            ran += 1
        if ran == 0:
            raise Failure("no block of the README names a file of the repository")
        print("%d command blocks of the README ran as shown, %d skipped" % (ran, skipped))


if __name__ == "__main__":
    if len(sys.argv) != 4:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        sys.exit(2)
    try:
        body()
    except Failure as f:
        print("FAIL: %s" % f, file=sys.stderr)
        sys.exit(1)
    print("ok")
