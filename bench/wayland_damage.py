#!/usr/bin/env python3
"""What a Wayland client hands the compositor, read from its own protocol log (WAYLAND_DEBUG=client
on its standard error): the surface commits that carry new pixels, the damaged area of each and
the size of the buffer attached to it.

  python3 bench/wayland_damage.py LOG SECONDS

SECONDS is how long the log ran for the rates; only the last SECONDS of the log's timestamps are
counted (the program's start lies before them). Prints one line of "key value" pairs: frames (commits
with damage) a second, damaged pixels a second and a frame, the mean buffer size a frame hands
over (bytes) and its share of that buffer that was damaged.
"""
import re
import sys

LINE = re.compile(r"^\[\s*([0-9.]+)\]\s+->\s+(\w+)@(\d+)\.(\w+)\((.*)\)\s*$")


def numbers(args):
    return [int(v) for v in re.findall(r"-?\d+", re.sub(r"new id \w+@", "", args))]


def main():
    path, seconds = sys.argv[1], float(sys.argv[2])
    events = []
    for line in open(path, encoding="utf-8", errors="replace"):
        m = LINE.match(line)
        if m:
            events.append((float(m.group(1)) / 1000.0, m.group(2), int(m.group(3)), m.group(4), m.group(5)))
    if not events:
        print("frames_per_s 0 pixels_per_s 0 pixels_per_frame 0 buffer_bytes 0 frame_share 0")
        return
    start = events[-1][0] - seconds
    buffers = {}  # wl_buffer id -> bytes
    attached = {}  # surface id -> wl_buffer id
    damaged = {}  # surface id -> pixels since its last commit
    frames = pixels = handed = 0
    for t, interface, oid, request, args in events:
        if interface == "wl_shm_pool" and request == "create_buffer":
            n = re.match(r"\s*new id wl_buffer@(\d+),\s*(-?\d+),\s*(\d+),\s*(\d+),\s*(\d+)", args)
            if n:
                buffers[int(n.group(1))] = int(n.group(4)) * int(n.group(5))
        elif interface == "wl_surface" and request == "attach":
            b = re.match(r"\s*wl_buffer@(\d+)", args)
            attached[oid] = int(b.group(1)) if b else None
        elif interface == "wl_surface" and request in ("damage", "damage_buffer"):
            v = numbers(args)
            if len(v) >= 4:
                damaged[oid] = damaged.get(oid, 0) + max(v[2], 0) * max(v[3], 0)
        elif interface == "wl_surface" and request == "commit":
            area = damaged.pop(oid, 0)
            if t < start or area == 0:
                continue
            frames += 1
            pixels += area
            handed += buffers.get(attached.get(oid), 0)
    per_frame = pixels / frames if frames else 0
    buffer_bytes = handed / frames if frames else 0
    share = per_frame * 4 / buffer_bytes if buffer_bytes else 0
    print("frames_per_s %.2f pixels_per_s %.0f pixels_per_frame %.0f buffer_bytes %.0f frame_share %.4f" % (
        frames / seconds, pixels / seconds, per_frame, buffer_bytes, share))


if __name__ == "__main__":
    main()
