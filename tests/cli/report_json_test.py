#!/usr/bin/env python3
"""Checks ovdm's JSON against docs/ovdm-report.schema.json: the schema itself,
every example in docs/ovdm-json.md, the problem and settings objects that
ovdm's functions build, ovdm's own reports of check --json and convert --json
on extracts with each kind of problem, and its usage errors under --json."""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile

from jsonschema import Draft202012Validator


def validator(schema, definition=None):
    if definition is None:
        return Draft202012Validator(schema)
    return Draft202012Validator({"$defs": schema["$defs"], "$ref": "#/$defs/" + definition})


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--schema", required=True)
    parser.add_argument("--doc", required=True)
    parser.add_argument("--ovdm", required=True)
    parser.add_argument("--sample", required=True)
    args = parser.parse_args()

    with open(args.schema, encoding="utf-8") as f:
        schema = json.load(f)
    Draft202012Validator.check_schema(schema)
    failures = []

    def check(what, instance, definition=None):
        for error in validator(schema, definition).iter_errors(instance):
            failures.append(f"{what}: {error.message} at {list(error.absolute_path)}")

    with open(args.doc, encoding="utf-8") as f:
        examples = re.findall(r"```json\n(.*?)```", f.read(), re.S)
    if len(examples) < 3:
        failures.append(f"the page shows {len(examples)} JSON examples, expected 3 or more")
    for i, example in enumerate(examples, 1):
        check(f"example {i} of the page", json.loads(example))

    sample = json.loads(subprocess.run([args.sample], check=True, capture_output=True, text=True).stdout)
    for i, problem in enumerate(sample["problems"], 1):
        check(f"problem {i} ({problem.get('fault')})", problem, "problem")
    for i, regional in enumerate(sample["regional"], 1):
        check(f"regional settings {i}", regional, "regional")

    usage_errors = [
        ["chek", "--json", "x"],
        ["check", "--json"],
        ["check", "--json", "--bogus", "x"],
        ["check", "--json", "--max-problems", "-1", "x"],
        ["convert", "--json", "--date-order", "XYZ", "x"],
        ["fields", "--json"],
        ["fields", "W-99", "--json"],
        ["template", "--json", "W-2"],
    ]
    for args_ in usage_errors:
        run = subprocess.run([args.ovdm] + args_, capture_output=True, text=True)
        if run.returncode != 2 or run.stderr:
            failures.append(f"ovdm {' '.join(args_)}: status {run.returncode}, stderr {run.stderr!r}")
        check(f"ovdm {' '.join(args_)}", json.loads(run.stdout))

    nec_key = "KEY 028" + "1000000100000000100000000000"

    def nec(data):
        return "FORM 1099-NEC\r\n" + nec_key + "\r\n{BEGIN DATA}\r\n" + data + "{END DATA}\r\n"

    extracts = {
        "good.txt": (nec("ONE\r\n7\r\n950.50\r\n"), 0, "ok"),
        "warnings.txt": (nec("ONE\r\n7\r\n-75.25\r\n\r\n\r\n\r\n"), 0, "warnings"),
        "values.txt": (nec("ONE\r\n123\r\n12O.00\r\nTWO\r\n\xe9\r\n1.5e3\r\n"), 1, "invalid"),
        "layout.txt": ("FORM 1099-NEC\r\nKEY 0271000000100000000100000000000\r\n", 1, "invalid"),
        "allocation.txt": (nec("ONE\r\n7\r\n"), 1, "invalid"),
        "missing.txt": (None, 2, "missing"),
    }
    with tempfile.TemporaryDirectory() as folder:
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(folder, "config"))
        for name, (text, status, status_name) in extracts.items():
            path = os.path.join(folder, name)
            if text is not None:
                with open(path, "w", encoding="latin-1", newline="") as f:
                    f.write(text)
            for command in (["check"], ["convert"], ["check", "--max-problems", "1", "--no-warnings"]):
                args_ = command + ["--json", path]
                run = subprocess.run([args.ovdm] + args_, capture_output=True, text=True, env=env)
                what = f"ovdm {' '.join(args_)}"
                if run.returncode != status or run.stderr:
                    failures.append(f"{what}: status {run.returncode}, stderr {run.stderr!r}")
                report = json.loads(run.stdout)
                check(what, report)
                if report["extracts"][0]["status"] != status_name:
                    failures.append(f"{what}: status {report['extracts'][0]['status']!r}, expected {status_name!r}")
        # Several extracts in one call, the worst status on top.
        paths = [os.path.join(folder, name) for name in ("good.txt", "values.txt", "missing.txt")]
        run = subprocess.run([args.ovdm, "check", "--json"] + paths, capture_output=True, text=True, env=env)
        report = json.loads(run.stdout)
        check("ovdm check --json (three extracts)", report)
        if run.returncode != 2 or report["status"] != "missing" or len(report["extracts"]) != 3:
            failures.append(f"three extracts: status {run.returncode}, {report['status']!r}")

    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
