#!/usr/bin/env python3
"""Runs two builds of ovdm on the same extracts and reports every difference.

    scripts/compare_builds.py OLD_OVDM NEW_OVDM [COUNT] [SEED]

The extracts are the golden extracts of tests/extract/data, examples/ and
COUNT (default 300) generated ones: a random form, a random choice of supplied
fields and records whose values mix good, odd and bad shapes for each type
code. Each is run under the C, de_DE.UTF-8 and fr_FR.UTF-8 locales with
`check`, `check --json`, `check --box` and `convert`; standard output,
standard error, the exit status, the import file and the registry file must
agree byte for byte. Exits 1 when anything differs."""
import os
import random
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

VALUES = {
    "$": ["ACME CORP", "", "  padded  ", "Müller".encode("cp1252").decode("latin-1"), "a,b", 'say "hi"', "\t"],
    "C": ["100.00", "-52000.00", "1,234.56", "$75", "+3", "12O.00", "1.5e2", "-0", "0.125", "", "1234,56"],
    "c": ["100.00", "-52000.00", "1,234.56", "$75", "12O.00", "-", "", "1.234,56", "7"],
    "w": ["7", "-3", "1.5", "x", "", "007"],
    "#": ["1.5", "3", "-2.25", "abc", "", "1,5"],
    "I": ["Y", "yes", "T", "1", "N", "no", "0", "maybe", "", "x"],
    "D": ["12/31/2021", "31.12.2021", "123121", "1312021", "13/45/2021", "", "2021-12-31", "12/31"],
    "d": ["12/31/2021", "31/12/2021", "", "bad", "311221"],
    "b": ["01/02/1980", "", "02.01.1980", "x"],
    "Y": ["2021", "21", "", "20x1", "1999"],
    "y": ["2021", "", "x"],
    "n": ["123-45-6789", "123456789", "000-12-3456", "12345678", "", "666123456"],
    "N": ["12-3456789", "123-45-6789", "123456789", "07-1234567", "1234", ""],
    "T": ["1", "2", "EIN", "SSN", "", "N/A", "x"],
    "u": ["5", "05", "99", "100", "-1", "", "  "],
    "O": ["a", "B", ""],
    "o": ["1A", ""],
    "h": ["2A", ""],
    "p": ["01", "00", ""],
    "g": ["1", "9", "10", "0", ""],
    "E": ["A", ""],
}


def run(args, env, cwd):
    p = subprocess.run(args, env=env, cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
    return p.returncode, p.stdout, p.stderr


def forms(ovdm):
    out = subprocess.run([ovdm, "forms"], capture_output=True, check=True).stdout.decode()
    return [line.split("\t")[0] for line in out.splitlines() if line]


def fields(ovdm, form):
    out = subprocess.run([ovdm, "fields", form], capture_output=True, check=True).stdout.decode("latin-1")
    return [line.split("\t")[1] for line in out.splitlines() if line]


def generate(ovdm, count, seed, folder):
    rng = random.Random(seed)
    titles = forms(ovdm)
    codes = {t: fields(ovdm, t) for t in titles}
    paths = []
    for i in range(count):
        form = rng.choice(titles)
        types = codes[form]
        flags = [rng.random() < 0.4 for _ in types]
        if not any(flags):
            flags[rng.randrange(len(flags))] = True
        lines = ["FORM " + form, "KEY %03d" % len(types) + "".join("1" if f else "0" for f in flags), "{BEGIN DATA}"]
        clean = rng.random() < 0.5
        for _ in range(rng.randint(0, 6)):
            for code, supplied in zip(types, flags):
                if supplied:
                    choices = VALUES.get(code, [""])
                    lines.append(choices[0] if clean and rng.random() < 0.8 else rng.choice(choices))
        if rng.random() < 0.95:
            lines.append("{END DATA}")
        end = rng.choice(["\r\n", "\n", "\r\n"])
        path = os.path.join(folder, "gen_%04d.txt" % i)
        with open(path, "wb") as f:
            f.write(end.join(lines).encode("latin-1") + end.encode())
        paths.append(path)
    return paths


def outcome(ovdm, extract, locale, args, scratch):
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(os.path.join(scratch, "config"))
    name = os.path.basename(extract)
    shutil.copy(extract, os.path.join(scratch, name))
    env = {"PATH": os.environ["PATH"], "LC_ALL": locale, "HOME": scratch,
           "XDG_CONFIG_HOME": os.path.join(scratch, "config")}
    result = run([ovdm] + args + [name], env, scratch)
    files = {}
    for dirpath, _, names in os.walk(scratch):
        for n in names:
            p = os.path.join(dirpath, n)
            with open(p, "rb") as f:
                files[os.path.relpath(p, scratch)] = f.read()
    return result, files


def main():
    old, new = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 300
    seed = int(sys.argv[4]) if len(sys.argv) > 4 else 2021
    work = tempfile.mkdtemp(prefix="ovdm-compare.")
    try:
        data = os.path.join(ROOT, "tests", "extract", "data")
        extracts = sorted(os.path.join(data, n) for n in os.listdir(data) if n.endswith(".txt"))
        extracts += sorted(os.path.join(ROOT, "examples", n) for n in os.listdir(os.path.join(ROOT, "examples")))
        os.makedirs(os.path.join(work, "generated"))
        extracts += generate(old, count, seed, os.path.join(work, "generated"))
        commands = [["check"], ["check", "--json"], ["check", "--box"], ["convert"], ["convert", "--json"]]
        runs = differences = 0
        for extract in extracts:
            for locale in ("C", "de_DE.UTF-8", "fr_FR.UTF-8"):
                for args in commands:
                    runs += 1
                    a = outcome(old, extract, locale, args, os.path.join(work, "run"))
                    b = outcome(new, extract, locale, args, os.path.join(work, "run"))
                    if a != b:
                        differences += 1
                        if differences <= 10:
                            print("DIFFERS: %s %s %s" % (locale, " ".join(args), extract))
                            for label, x, y in (("exit", a[0][0], b[0][0]), ("stdout", a[0][1], b[0][1]),
                                                ("stderr", a[0][2], b[0][2]), ("files", a[1], b[1])):
                                if x != y:
                                    print("  %s:\n    old %r\n    new %r" % (label, x if label != "files" else sorted(x), y if label != "files" else sorted(y)))
        print("%d extracts, %d runs compared, %d differ" % (len(extracts), runs, differences))
        return 1 if differences else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
