#!/usr/bin/env python3
"""tools/analytics-report on a small fixture: three players' sessions over two files (one of
them console lines copied from the browser), with a blank line and three lines that are not
events. The table must come out exactly as worked out by hand below, the bad lines counted with
their places, and report.md and report.png written into --out."""
import os
import subprocess
import sys
import tempfile

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "analytics-report")


def event(session, kind, level, completed=None, **properties):
    import json
    line = {"timestamp": "2024-05-01T10:00:00.000Z", "sessionId": session, "event": kind,
            "level": level, "completed": completed, "score": None if completed is None else 0,
            "properties": properties}
    return json.dumps(line)


def start(session, level):
    return event(session, "game_started", level)


def end(session, level, won, seconds, distance, length=60.0):
    return event(session, "game_finished", level, won, seconds=seconds, distance=distance,
                 roadLength=length)


# Level 1: a wins at 12 s; b loses at 5 s at 10 of 60 (first fifth), then wins at 14 s.
# Level 2: a loses at 20 s at 50 of 70 (fourth fifth) and at 8 s at 70 of 70 (last fifth),
#          c wins at 30 s. Level 10: c starts and quits.
DESKTOP = "\n".join([
    start("a", "1"), end("a", "1", True, 12.0, 60.0),
    start("a", "2"), end("a", "2", False, 20.0, 50.0, 70.0),
    start("a", "2"), end("a", "2", False, 8.0, 70.0, 70.0),
    "",
    "not json at all",
    start("b", "1"), end("b", "1", False, 5.0, 10.0),
    '{"event": "game_started"}',
    start("b", "1"), end("b", "1", True, 14.0, 60.0),
]) + "\n"
CONSOLE = "\n".join([
    "chargeline.js:1 Analytics: " + start("c", "2"),
    "Analytics: " + end("c", "2", True, 30.0, 70.0, 70.0),
    "Analytics: " + start("c", "10"),
    "Analytics: {broken",
]) + "\n"

EXPECTED = """\
13 events from 2 file(s).

| level | players | starts | wins | losses | won | median s | 90% s | losses by fifth of the road |
|---:|---:|---:|---:|---:|---:|---:|---:|---|
| 1 | 2 | 3 | 2 | 1 | 67 % | 12.0 | 14.0 | 1 / 0 / 0 / 0 / 0 |
| 2 | 2 | 3 | 1 | 2 | 33 % | 20.0 | 30.0 | 0 / 0 / 0 / 1 / 1 |
| 10 | 1 | 1 | 0 | 0 | - | - | - | - |

3 line(s) were not events and were left out: {desktop}:8, {desktop}:11, {console}:4
"""


def main():
    with tempfile.TemporaryDirectory() as folder:
        desktop, console = os.path.join(folder, "a.jsonl"), os.path.join(folder, "console.txt")
        with open(desktop, "w") as out:
            out.write(DESKTOP)
        with open(console, "w") as out:
            out.write(CONSOLE)
        report = os.path.join(folder, "report")
        run = subprocess.run([TOOL, desktop, console, "--out", report],
                             capture_output=True, text=True)
        expected = EXPECTED.format(desktop=desktop, console=console)
        failures = []
        if run.returncode != 0:
            failures.append(f"exit status {run.returncode}: {run.stderr}")
        if run.stdout != expected:
            failures.append(f"printed:\n{run.stdout}\nexpected:\n{expected}")
        md = os.path.join(report, "report.md")
        if not os.path.exists(md) or expected not in open(md).read():
            failures.append("report.md does not hold the table")
        png = os.path.join(report, "report.png")
        if not os.path.exists(png) or open(png, "rb").read(8) != b"\x89PNG\r\n\x1a\n":
            failures.append("report.png is not a PNG")
        if failures:
            sys.exit("\n".join(failures))
        print("analytics-report: the fixture's table, bad lines and files are as expected")


if __name__ == "__main__":
    main()
