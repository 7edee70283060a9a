#!/usr/bin/env python3
"""Checks ovdm's JSON against docs/ovdm-report.schema.json: the schema itself,
every example in docs/ovdm-json.md, the problem and settings objects that
ovdm's functions build, and ovdm's own output for usage errors under --json."""
import argparse
import json
import re
import subprocess
import sys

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
        ["fields", "W-2", "--json"],
        ["template", "--json", "W-2"],
    ]
    for args_ in usage_errors:
        run = subprocess.run([args.ovdm] + args_, capture_output=True, text=True)
        if run.returncode != 2 or run.stderr:
            failures.append(f"ovdm {' '.join(args_)}: status {run.returncode}, stderr {run.stderr!r}")
        check(f"ovdm {' '.join(args_)}", json.loads(run.stdout))

    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
