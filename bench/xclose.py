#!/usr/bin/env python3
"""Asks the top-level windows of one process to close, as a window manager's close button does
(a WM_DELETE_WINDOW message), on a display without a window manager.

    DISPLAY=:5 bench/xclose.py <pid>

Windows are found through their _NET_WM_PID property. Prints how many were asked.
"""
import ctypes
import ctypes.util
import sys

x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
Window = ctypes.c_ulong
Atom = ctypes.c_ulong


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", Window), ("message_type", Atom),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class Event(ctypes.Union):
    _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]


x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = Window
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XInternAtom.restype = Atom
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XQueryTree.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
                         ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]
x.XGetWindowProperty.argtypes = [ctypes.c_void_p, Window, Atom, ctypes.c_long, ctypes.c_long, ctypes.c_int, Atom,
                                 ctypes.POINTER(Atom), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
x.XSendEvent.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XFree.argtypes = [ctypes.c_void_p]

pid = int(sys.argv[1])
dpy = x.XOpenDisplay(None)
if not dpy:
    sys.exit("no display")
net_wm_pid = x.XInternAtom(dpy, b"_NET_WM_PID", 0)
protocols = x.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
delete = x.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
root = x.XDefaultRootWindow(dpy)
root_ret, parent_ret = Window(), Window()
children = ctypes.POINTER(Window)()
count = ctypes.c_uint()
x.XQueryTree(dpy, root, ctypes.byref(root_ret), ctypes.byref(parent_ret), ctypes.byref(children), ctypes.byref(count))
asked = 0
for i in range(count.value):
    w = children[i]
    kind, fmt, n, after, data = Atom(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
    if x.XGetWindowProperty(dpy, w, net_wm_pid, 0, 1, 0, 6, ctypes.byref(kind), ctypes.byref(fmt), ctypes.byref(n),
                            ctypes.byref(after), ctypes.byref(data)) != 0 or not data.value:
        continue
    owner = ctypes.cast(data, ctypes.POINTER(ctypes.c_long))[0] if n.value else -1
    x.XFree(data)
    if owner != pid:
        continue
    e = Event()
    e.client.type = 33  # ClientMessage
    e.client.window = w
    e.client.message_type = protocols
    e.client.format = 32
    e.client.data[0] = delete
    x.XSendEvent(dpy, w, 0, 0, ctypes.byref(e))
    asked += 1
x.XFlush(dpy)
print(asked)
