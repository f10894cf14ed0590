#!/usr/bin/python3
"""close_window.py TITLE_PART [TIMEOUT_S] [--print-class]: waits for a top-level X
window whose title holds TITLE_PART and asks it to close the way a window manager
does (WM_DELETE_WINDOW), so the program takes its normal close path. With
--print-class it first prints the window's WM_CLASS class name (what a desktop
entry's StartupWMClass must match) on standard output.
Exit 0 when the message was sent, 1 when no such window appeared."""
import sys
import time

from Xlib import X, display, protocol


def find(d, part):
    root = d.screen().root
    for w in root.query_tree().children:
        for c in [w] + list(w.query_tree().children):
            try:
                name = c.get_wm_name() or ""
                net = c.get_full_property(d.intern_atom("_NET_WM_NAME"), d.intern_atom("UTF8_STRING"))
                if net is not None:
                    name = net.value.decode("utf-8", "replace")
                attrs = c.get_attributes()
            except Exception:
                continue
            if part in name and attrs.map_state == X.IsViewable:
                return c
    return None


def main():
    args = [a for a in sys.argv[1:] if a != "--print-class"]
    print_class = len(args) != len(sys.argv) - 1
    part = args[0]
    timeout = float(args[1]) if len(args) > 1 else 20.0
    d = display.Display()
    end = time.time() + timeout
    while time.time() < end:
        w = find(d, part)
        if w is not None:
            if print_class:
                wm_class = w.get_wm_class()
                print(wm_class[1] if wm_class else "")
                sys.stdout.flush()
            protocols = d.intern_atom("WM_PROTOCOLS")
            delete = d.intern_atom("WM_DELETE_WINDOW")
            ev = protocol.event.ClientMessage(window=w, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
            w.send_event(ev, event_mask=X.NoEventMask)
            d.flush()
            return 0
        time.sleep(0.1)
    return 1


if __name__ == "__main__":
    sys.exit(main())
