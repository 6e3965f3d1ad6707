#!/usr/bin/env python3
"""Every outside program, Python module and system file that the build, the package, the
browser build and the tests use comes from a package of the scripts/install-deps tier that
installs them, or from what every Debian has (Essential or required packages):

    check_tiers.py SOURCE_DIR

What a tier covers is its own packages and, on this machine, everything they depend on,
as installed. What the scripts use is read from the scripts themselves: the words in a
shell command's place, the commands of CMake's add_test and execute_process, the strings
that Python and JavaScript files hand to a process, the modules Python imports, and the
absolute paths under /usr. A program they use from a package outside the tier is
reported, so a machine that has it for other reasons still fails here; so is a program
they look for (command -v, shutil.which, a list of tools) that is not installed at all.
Words that are no program on this machine (the scripts' own functions, words of a text)
are not programs the scripts run.
"""

import importlib.util
import os
import re
import shlex
import subprocess
import sys
from pathlib import Path

src = Path(sys.argv[1]).resolve()

# What other programs run on the project's behalf, which no script names: CPack's Debian
# generator checks each binary with file and finds the Depends with dpkg-shlibdeps, and
# strips the program.
RUN_FOR_US = {"program": ["file", "dpkg-shlibdeps", "strip"]}

# What the scripts use when it is there, and do without otherwise.
OPTIONAL = {
    "gdb": "tests/app/single_instance.sh prints a stuck program's threads with it, when installed",
}

# Which files each tier must serve. The test tier includes the other two.
USES = {
    "program": ["Makefile", "CMakeLists.txt", "cmake/*.cmake", "packaging/CMakeLists.txt"],
    "web": ["web/build.sh"],
    "test": ["tests/**/*.sh", "tests/**/*.py", "tests/**/*.mjs", "tests/**/CMakeLists.txt",
             "bench/run", ".ci/run", "scripts/screen-tour"],
}

DEBIAN_BIN = ["/usr/sbin", "/usr/bin", "/sbin", "/bin"]
SHELL_WORDS = set("""
if then else elif fi for in do done while until case esac function select time ! { } [[ ]]
[ test echo printf read cd pwd exit return export unset local set shift trap wait kill eval exec
source . true false break continue declare readonly command type hash ulimit umask jobs fg bg
let getopts mapfile readarray builtin alias unalias shopt caller disown enable help logout
""".split())
# Commands that run the word after them (with its own options skipped).
PREFIXES = {"exec", "env", "sudo", "timeout", "nice", "command", "xargs", "then", "do", "else",
            "if", "while", "until", "!", "time", "{", "(", "dbus-run-session", "--"}


def run(*argv):
    return subprocess.run(argv, capture_output=True, text=True, check=False).stdout


def tier_packages(tier):
    out = subprocess.run(["bash", str(src / "scripts/install-deps"), "--list", tier],
                         capture_output=True, text=True, check=True).stdout
    return out.split()


def installed():
    """name -> (essential or required, [dependency groups], provided names), for installed packages."""
    packages = {}
    fmt = "${Package}\t${db:Status-Abbrev}\t${Essential}\t${Priority}\t${Pre-Depends}, ${Depends}\t${Provides}\n"
    for line in run("dpkg-query", "-W", "-f", fmt).splitlines():
        name, status, essential, priority, depends, provides = line.split("\t")
        if not status.startswith("ii"):
            continue
        groups = []
        for group in depends.split(","):
            names = [re.sub(r"[\s(:].*", "", alt.strip()) for alt in group.split("|")]
            names = [n for n in names if n]
            if names:
                groups.append(names)
        provided = [re.sub(r"[\s(:].*", "", p.strip()) for p in provides.split(",") if p.strip()]
        packages[name] = (essential == "yes" or priority == "required", groups, provided)
    return packages


def closure(roots, packages):
    providers = {}
    for name, (_, _, provided) in packages.items():
        for p in provided:
            providers.setdefault(p, []).append(name)
    seen, todo = set(), list(roots)
    while todo:
        name = todo.pop()
        for real in [name] + providers.get(name, []):
            if real in seen or real not in packages:
                continue
            seen.add(real)
            for group in packages[real][1]:
                todo.extend(group)
    return seen


def files_of(tier):
    found = []
    for pattern in USES[tier]:
        found += [p for p in sorted(src.glob(pattern))
                  if p.is_file() and "node_modules" not in p.parts and p.name != Path(__file__).name]
    return found


def shell_commands(text):
    """The words in a command's place in a shell script (or a Makefile's recipes)."""
    functions = set(re.findall(r"^\s*([\w-]+)\s*\(\)\s*\{", text, re.M))
    words = set()
    for line in text.splitlines():
        line = line.strip()
        if line.startswith("#"):
            continue
        line = line.lstrip("@\t ")
        for piece in re.split(r"\|\||&&|[|;`]|\$\(|<\(|\(|\)|\bthen\b|\bdo\b|\belse\b", line):
            try:
                tokens = shlex.split(piece, comments=True)
            except ValueError:
                tokens = piece.split()
            skip_value = False
            for token in tokens:
                if skip_value:
                    skip_value = False
                    continue
                if re.fullmatch(r"[A-Za-z_][A-Za-z_0-9]*=.*", token) or token.startswith("-"):
                    if token in ("-u", "-k", "-s"):  # env -u NAME, timeout -k/-s VALUE
                        skip_value = True
                    continue
                if re.fullmatch(r"\d+(\.\d+)?[smh]?", token):  # timeout's duration
                    continue
                if token in PREFIXES:
                    continue
                if token not in SHELL_WORDS and token not in functions:
                    words.add(token)
                break
    return {w for w in words if re.fullmatch(r"[A-Za-z][\w.+-]*|/[\w./+-]+", w)}


def looked_for(text):
    """The programs a script checks for before it runs them."""
    names = set(re.findall(r"command -v ([A-Za-z][\w.+-]*)", text))
    names |= set(re.findall(r"shutil\.which\(\s*[\"']([A-Za-z][\w.+-]*)", text))
    for group in re.findall(r"for tool in ([^;\n]*)", text):
        names |= set(re.findall(r"[\"']?\b([A-Za-z][\w.+-]*)\b[\"']?", group.split(")")[0])) - {"if"}
    return names


def cmake_commands(text):
    return set(re.findall(r"\bCOMMAND\s+([A-Za-z/][\w./+-]*)", text))


def quoted_words(text):
    """Strings that may name a program: a word alone in quotes."""
    return set(re.findall(r"""["']([A-Za-z][\w.+-]*)["']""", text))


def python_modules(text):
    names = set(re.findall(r"^\s*import\s+([\w.]+)", text, re.M))
    names |= set(re.findall(r"^\s*from\s+([\w.]+)\s+import", text, re.M))
    return {n.split(".")[0] for n in names} - set(sys.stdlib_module_names)


def typelibs(text):
    """The GObject introspection files a Python script asks gi for."""
    found = set()
    for name, version in re.findall(r"require_version\(\s*[\"'](\w+)[\"']\s*,\s*[\"']([\d.]+)[\"']", text):
        for d in ("/usr/lib/x86_64-linux-gnu/girepository-1.0", "/usr/lib/girepository-1.0"):
            found.add((f"{name}-{version}", f"{d}/{name}-{version}.typelib"))
    return found


def absolute_paths(text):
    return set(re.findall(r"(?<![\w.$}/])(/(?:usr|bin|sbin|lib)/[\w+-]+(?:/[\w.+-]+)*)", text))


def owners(path):
    """The installed packages that hold PATH (as dpkg knows it, behind the merged /usr)."""
    real = os.path.realpath(path)
    candidates = [path, real]
    for p in (path, real):
        candidates += [p[4:]] if p.startswith("/usr/") else ["/usr" + p]
    found = []
    for c in candidates:
        for line in run("dpkg-query", "-S", c).splitlines():
            if line.endswith(": " + c):
                found += [n.strip().split(":")[0] for n in line.rsplit(": ", 1)[0].split(",")]
        if found:
            break
    return found


def which(name):
    for d in DEBIAN_BIN:
        p = os.path.join(d, name)
        if os.path.isfile(p) and os.access(p, os.X_OK):
            return p
    return None


def local_modules():
    names = set()
    for d in (src / "tests").rglob("*.py"):
        names.add(d.stem)
    return names


def main():
    packages = installed()
    baseline = {n for n, (required, _, _) in packages.items() if required}
    failures = []
    covered_tiers = {"program": ["program"], "web": ["web"], "test": ["program", "web", "test"]}
    ours = local_modules()
    for tier in USES:
        listed = [p for t in covered_tiers[tier] for p in tier_packages(t)]
        not_installed = [p for p in listed if p not in packages]
        if not_installed:
            failures.append(f"{tier}: listed but not installed: {' '.join(not_installed)} "
                            f"(run scripts/install-deps {tier})")
        covered = closure(listed, packages) | baseline
        uses = {}  # what -> (kind, file)
        for path in files_of(tier):
            text = path.read_text(encoding="utf-8", errors="replace")
            rel = str(path.relative_to(src))
            if path.name == "Makefile":
                recipes = "\n".join(l for l in text.splitlines() if l.startswith("\t"))
                for word in shell_commands(re.sub(r"\$\((?!shell )[^)]*\)", "x", recipes)):
                    uses.setdefault(word, ("command", rel))
            elif path.suffix in (".sh", ""):
                for word in shell_commands(text):
                    uses.setdefault(word, ("command", rel))
            for word in looked_for(text):
                uses[word] = ("looked for", rel)
            if path.name == "CMakeLists.txt" or path.suffix == ".cmake":
                for word in cmake_commands(text):
                    uses.setdefault(word, ("command", rel))
            if path.suffix in (".py", ".mjs"):
                for word in quoted_words(text):
                    if which(word):
                        uses.setdefault(word, ("command", rel))
            if path.suffix == ".py":
                for module in python_modules(text) - ours:
                    uses.setdefault(module, ("python module", rel))
                for name, typelib in typelibs(text):
                    if os.path.exists(typelib) or name not in uses:
                        uses[name] = ("typelib", rel, typelib)
            for p in absolute_paths(text):
                if os.path.exists(p):
                    uses.setdefault(p, ("file", rel))
        for word in RUN_FOR_US.get(tier, []):
            uses[word] = ("looked for", "CPack")

        for what, (kind, where, *extra) in sorted(uses.items()):
            if what in OPTIONAL:
                continue
            if kind == "typelib":
                if not os.path.exists(extra[0]):
                    failures.append(f"{tier}: {where} asks gi for {what}, which is not installed")
                    continue
                path = extra[0]
            elif kind == "python module":
                module_spec = importlib.util.find_spec(what)
                if module_spec is None:
                    failures.append(f"{tier}: {where} imports {what}, which is not installed")
                    continue
                origin = module_spec.origin if module_spec.origin not in (None, "built-in", "frozen") else None
                if origin is None:
                    continue
                path = origin if not origin.endswith("__init__.py") else os.path.dirname(origin)
            elif kind in ("command", "looked for"):
                path = what if what.startswith("/") else which(what)
                if path is None:
                    elsewhere = run("bash", "-c", 'command -v -- "$1"', "_", what).strip()
                    if elsewhere.startswith("/"):
                        failures.append(f"{tier}: {where} runs {what}, found only at {elsewhere}, "
                                        "outside Debian's packages")
                    elif kind == "looked for":
                        failures.append(f"{tier}: {where} runs {what}, which is not installed")
                    continue
            else:
                path = what
            holders = owners(path)
            if not holders:
                failures.append(f"{tier}: {where} uses {what} ({path}), which no Debian package holds")
            elif not set(holders) & covered:
                failures.append(f"{tier}: {where} uses {what} ({path}) from {', '.join(holders)}, "
                                f"which scripts/install-deps {tier} does not install")
        print(f"{tier}: {len(uses)} programs, modules and files checked against "
              f"{len(set(listed))} listed packages: {' '.join(sorted(uses))}")
    for f in failures:
        print("FAILED:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
