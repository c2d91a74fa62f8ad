#!/usr/bin/env python3
"""Checks one tool's result name by name, for bench/cli-side-by-side.

  side_by_side_check.py RULE BEFORE AFTER [KORVANE_JSON JSON_ROOT]

BEFORE is the set as it was made, AFTER the copy the tool worked on. RULE says which names the
tool promises:
  korvane  the names korvane-cli's dry run gave for a copy of BEFORE (KORVANE_JSON, its --json
           lines, whose paths lie under JSON_ROOT as that run named it);
  letters  each Russian letter by the letter map of bench/python_rename.py, a capital as its
           text capitalised (ЖУК -> ZhUK): the Python loop, perl's rename and detox with the
           Cyrillic table promise this;
  none     no promise on the names (detox's default table, which has no Cyrillic): only that
           no file was lost and none was changed.

Every file of BEFORE must be in AFTER under its expected name with its bytes, and nothing else
may be there. Prints one line: "ok: N names as expected" or what differs, and how many names
still hold Russian letters; exits 1 when the result is not what the rule promises.
"""
import importlib.util
import json
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))


def letter_rule():
    spec = importlib.util.spec_from_file_location("python_rename", os.path.join(here, "python_rename.py"))
    module = importlib.util.module_from_spec(spec)
    argv, sys.argv = sys.argv, [sys.argv[0]]  # the module renames the folders of its arguments
    try:
        spec.loader.exec_module(module)
    finally:
        sys.argv = argv
    return module.latin


def files(top):
    found = {}
    for folder, _, names in os.walk(top):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, top)] = f.read()
    return found


def russian(name):
    return any("а" <= c.lower() <= "я" or c.lower() == "ё" for c in name)


def main():
    rule, before_dir, after_dir = sys.argv[1:4]
    before = files(before_dir)
    after = files(after_dir)
    left = sum(russian(os.path.basename(p)) for p in after)

    if rule == "none":
        ok = len(after) == len(before) and sorted(after.values()) == sorted(before.values())
        print(f"{'ok' if ok else 'FAILED'}: {len(after)} of {len(before)} files kept, names not checked"
              f" ({left} still hold Russian letters)")
        return 0 if ok else 1

    if rule == "korvane":
        proposals = {}
        with open(sys.argv[4], encoding="utf-8") as f:
            for line in f:
                entry = json.loads(line)
                if entry.get("type") == "file" and entry.get("result") == "planned":
                    rel = os.path.relpath(entry["path"], sys.argv[5])
                    proposals[rel] = os.path.join(os.path.dirname(rel), entry["new"])
        expected_name = lambda rel: proposals.get(rel, rel)
    else:
        latin = letter_rule()
        expected_name = lambda rel: os.path.join(os.path.dirname(rel), latin(os.path.basename(rel)))

    expected = {}
    for rel, data in before.items():
        expected[expected_name(rel)] = data
    missing = [p for p in expected if p not in after]
    changed = [p for p in expected if p in after and after[p] != expected[p]]
    extra = [p for p in after if p not in expected]
    if len(expected) != len(before):
        print(f"note: the rule gives {len(before) - len(expected)} names twice (a tool may replace those files)")
    if not missing and not changed and not extra:
        print(f"ok: {len(after)} names as expected ({left} still hold Russian letters)")
        return 0
    print(f"FAILED: {len(missing)} expected names missing, {len(changed)} files changed, "
          f"{len(extra)} names not expected ({left} still hold Russian letters); "
          f"e.g. {(missing + changed + extra)[:3]}")
    return 1


if __name__ == "__main__":
    sys.exit(main())
