#!/usr/bin/env python3
"""Checks a log file line by line against the documented layout and prints what it found as JSON.

usage: check_logfile.py FILE|- --form long|short

Every line must end in CR LF and be one of: the header, an item line in the given form, or one of the two
size-limit lines. On success prints {"lines": [...]} and exits 0; otherwise names the first bad line on
stderr and exits 1.
"""
import argparse
import datetime
import json
import re
import sys

WORDS = r"(Status|Debug|Diag|Info|Warn|Error|Fatal|Unknown)"
HEADER = re.compile(r"===== Log format: 2\.0 Log file started on "
                    r"(\d\d\.\d\d\.\d\d\d\d \d\d:\d\d:\d\d) =====")
LONG = re.compile(WORDS + r"\t: Class ([0-9a-f]+)\t: PID (\d+)\t: PName ([^\t]+)"
                  r"\t: (\d\d\.\d\d\.\d\d\d\d \d\d:\d\d:\d\d\.\d\d\d)\t: (.*)", re.S)
SHORT = re.compile(WORDS + r"\t: (.*)", re.S)
RULE = "Status:\t" + "-" * 48
LIMIT = re.compile(r"Status:\tMaximum file size reached \((\d+) kB\)\.")


def parse_line(line, form):
    m = HEADER.fullmatch(line)
    if m:
        datetime.datetime.strptime(m.group(1), "%d.%m.%Y %H:%M:%S")
        return {"kind": "header", "time": m.group(1)}
    if line == RULE:
        return {"kind": "rule"}
    m = LIMIT.fullmatch(line)
    if m:
        return {"kind": "limit", "kb": int(m.group(1))}
    m = LONG.fullmatch(line)
    if form == "long":
        if not m:
            raise ValueError("not a long item line")
        datetime.datetime.strptime(m.group(5), "%d.%m.%Y %H:%M:%S.%f")
        return {"kind": "item", "type": m.group(1), "class": m.group(2), "pid": int(m.group(3)),
                "pname": m.group(4), "time": m.group(5), "message": m.group(6)}
    if m:
        raise ValueError("long item line where the short form was asked for")
    m = SHORT.fullmatch(line)
    if not m:
        raise ValueError("not a short item line")
    return {"kind": "item", "type": m.group(1), "message": m.group(2)}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("file")
    parser.add_argument("--form", choices=("long", "short"), required=True)
    args = parser.parse_args()
    data = sys.stdin.buffer.read() if args.file == "-" else open(args.file, "rb").read()
    text = data.decode("utf-8")
    if text and not text.endswith("\r\n"):
        print("the file does not end with CR LF", file=sys.stderr)
        return 1
    lines = text.split("\r\n")[:-1] if text else []
    found = []
    for number, line in enumerate(lines, 1):
        try:
            if "\r" in line or "\n" in line:
                raise ValueError("stray line break")
            found.append(parse_line(line, args.form))
        except ValueError as error:
            print("line %d: %s: %r" % (number, error, line), file=sys.stderr)
            return 1
    json.dump({"lines": found}, sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main())
