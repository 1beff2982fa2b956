#!/usr/bin/env python3
"""What the windows on an X display hand the X server, counted by the server's DAMAGE extension:
every rectangle drawn anywhere on the screen (the root window and all its inferiors) over a
stretch, grouped into frames by the server's timestamp.

  DISPLAY=:N python3 bench/xdamage_probe.py SECONDS [WIDTHxHEIGHT]

Prints one line of "key value" pairs: frames a second, rectangles a second, damaged pixels a
second, the mean damaged area of a frame (pixels and its share of WIDTHxHEIGHT, the window's
size, whose 32-bit image is what a toolkit keeps and hands over) and the largest frame. Only the
standard libraries (ctypes over libX11 and libXdamage), so it runs where the display is.
"""
import ctypes
import ctypes.util
import select
import sys
import time


class XRectangle(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort), ("height", ctypes.c_ushort)]


class XDamageNotifyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("drawable", ctypes.c_ulong), ("damage", ctypes.c_ulong),
                ("level", ctypes.c_int), ("more", ctypes.c_int), ("timestamp", ctypes.c_ulong),
                ("area", XRectangle), ("geometry", XRectangle)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("damage", XDamageNotifyEvent), ("pad", ctypes.c_long * 24)]


def main():
    seconds = float(sys.argv[1]) if len(sys.argv) > 1 else 5.0
    size = sys.argv[2] if len(sys.argv) > 2 else ""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    xdamage = ctypes.CDLL(ctypes.util.find_library("Xdamage") or "libXdamage.so.1")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
    x11.XPending.argtypes = [ctypes.c_void_p]
    x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    xdamage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                              ctypes.POINTER(ctypes.c_int)]
    xdamage.XDamageCreate.restype = ctypes.c_ulong
    xdamage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]

    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("xdamage_probe: cannot open the display")
    event_base, error_base = ctypes.c_int(), ctypes.c_int()
    if not xdamage.XDamageQueryExtension(display, ctypes.byref(event_base), ctypes.byref(error_base)):
        sys.exit("xdamage_probe: the X server has no DAMAGE extension")
    notify = event_base.value  # XDamageNotify is the extension's first event
    raw_rectangles = 0
    xdamage.XDamageCreate(display, x11.XDefaultRootWindow(display), raw_rectangles)
    x11.XFlush(display)

    frames = {}  # server timestamp (ms) -> damaged pixels
    rectangles = 0
    fd = x11.XConnectionNumber(display)
    event = XEvent()
    end = time.monotonic() + seconds
    while True:
        left = end - time.monotonic()
        if left <= 0:
            break
        if not x11.XPending(display):
            select.select([fd], [], [], left)
            continue
        x11.XNextEvent(display, ctypes.byref(event))
        if event.type != notify:
            continue
        d = event.damage
        frames[d.timestamp] = frames.get(d.timestamp, 0) + d.area.width * d.area.height
        rectangles += 1

    pixels = sum(frames.values())
    per_frame = pixels / len(frames) if frames else 0
    largest = max(frames.values()) if frames else 0
    share = ""
    if "x" in size:
        w, h = (int(v) for v in size.split("x"))
        share = " frame_share %.4f window %s buffer_bytes %d" % (per_frame / (w * h) if w * h else 0, size, w * h * 4)
    print("frames_per_s %.2f rects_per_s %.1f pixels_per_s %.0f pixels_per_frame %.0f largest_frame %d%s" % (
        len(frames) / seconds, rectangles / seconds, pixels / seconds, per_frame, largest, share))


if __name__ == "__main__":
    main()
