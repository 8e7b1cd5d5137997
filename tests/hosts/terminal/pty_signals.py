#!/usr/bin/env python3
"""The terminal host on a pseudo-terminal of our own, for what tmux cannot do: a terminal
that stops reading, and one that is not the game's controlling terminal.

  pty_signals.py KORVANE blocked SIGNAL   the terminal stops reading; SIGNAL ends the game
  pty_signals.py KORVANE hangup           too small, no controlling terminal; the terminal goes
  pty_signals.py KORVANE nojobs           the game leads its session: Ctrl+Z hands nothing back
"""
import fcntl
import os
import platform
import select
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

DEADLINE = 30.0  # far beyond any wait on a loaded machine
# The number of write(2), to see the game held in a write to the terminal.
WRITE = {"x86_64": 1, "aarch64": 64, "i686": 4, "armv7l": 4}.get(platform.machine())


def fail(why):
    print("FAIL: " + why, file=sys.stderr)
    sys.exit(1)


def until(what, condition, deadline=DEADLINE):
    end = time.monotonic() + deadline
    while not condition():
        if time.monotonic() > end:
            fail("waited %d s for %s" % (deadline, what))
        time.sleep(0.02)


def start(korvane, columns, rows, controlling, stderr):
    """The game on a new pty, and the pty's settings as they were before the game could change them."""
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
    before = termios.tcgetattr(slave)
    env = {k: v for k, v in os.environ.items() if k not in ("TMUX", "DISPLAY", "WAYLAND_DISPLAY", "COLORTERM")}
    env.update(TERM="xterm-256color", KORVANE_TERMINAL_GRAPHICS="symbols")

    def take_terminal():
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    game = subprocess.Popen([korvane, "--display", "terminal"], stdin=slave, stdout=slave, stderr=stderr, env=env,
                            start_new_session=True, preexec_fn=take_terminal if controlling else None)
    return game, master, slave, before


def leave_nothing(game, *fds):
    """The game ended, whatever a failure left it doing, and the terminal closed."""
    if game.poll() is None:
        game.kill()
        game.wait()
    for fd in fds:
        if fd is not None:
            os.close(fd)


def read_until(master, text):
    seen = b""
    end = time.monotonic() + DEADLINE
    while text not in seen:
        left = end - time.monotonic()
        if left <= 0:
            fail("waited for %r; the terminal got %r" % (text, seen[-300:]))
        if select.select([master], [], [], left)[0]:
            seen += os.read(master, 65536)
    return seen


def in_a_write(pid):
    try:
        with open("/proc/%d/syscall" % pid) as f:
            fields = f.read().split()
    except OSError:
        return False
    return len(fields) > 1 and fields[0] == str(WRITE) and int(fields[1], 16) == 1


def held_in_a_write(pid):
    """In a write now and still in one a while later: not one that goes through."""
    if not in_a_write(pid):
        return False
    time.sleep(0.3)
    return in_a_write(pid)


def ended(game):
    return game.poll() is not None


def blocked(korvane, name):
    number = getattr(signal, "SIG" + name)
    with tempfile.TemporaryFile() as stderr:
        game, master, slave, before = start(korvane, 100, 40, True, stderr)
        try:
            read_until(master, b"Press any key to continue")
            # Nothing is read from here on: each Ctrl+L draws the whole screen again, until the
            # terminal's buffer is full and the game's write waits for it.
            def repaint_until_held():
                try:
                    os.write(master, b"\x0c")  # the game's unread keys may fill its input too
                except BlockingIOError:
                    pass
                return held_in_a_write(game.pid)

            os.set_blocking(master, False)
            until("the game to wait in a write to the terminal", repaint_until_held)
            sent = time.monotonic()
            os.kill(game.pid, number)
            until("SIG%s to end the game while the terminal reads nothing" % name, lambda: ended(game))
            took = time.monotonic() - sent
            if game.returncode not in (-number, 128 + number):
                fail("status %d after SIG%s" % (game.returncode, name))
            if termios.tcgetattr(slave) != before:
                fail("the terminal's settings are not given back after SIG%s" % name)
            print("ok: SIG%s ended the game %.2f s after it was sent" % (name, took))
        finally:
            leave_nothing(game, master, slave)


def hangup(korvane):
    with tempfile.TemporaryFile() as stderr:
        game, master, slave, _ = start(korvane, 79, 23, False, stderr)
        try:
            os.close(slave)
            read_until(master, b"Please make the terminal larger")
            os.close(master)
            master = None
            until("the game to end when its terminal went", lambda: ended(game))
            if game.returncode != 128 + signal.SIGHUP:
                fail("status %d when the terminal went" % game.returncode)
            print("ok: the hangup ended the game")
        finally:
            leave_nothing(game, master)


LEAVE = b"\x1b[?1049l"  # the end of the alternate screen: the terminal handed back


def nojobs(korvane):
    """No shell has job control over the game: Ctrl+Z must neither stop it nor hand the
    terminal back for a moment, when a Ctrl+C typed right after it would be a signal."""
    with tempfile.TemporaryFile() as stderr:
        game, master, slave, before = start(korvane, 100, 40, True, stderr)
        try:
            read_until(master, b"Press any key to continue")
            os.write(master, b" ")
            read_until(master, b"Select Video Type")
            # Ctrl+Z with Ctrl+C or Ctrl+\ at once and a moment after; Ctrl+L then draws the
            # screen again, which shows the keys before it have been taken.
            for keys in ([b"\x1a\x03"], [b"\x1a\x1c"], [b"\x1a", b"\x03"], [b"\x1a", b"\x1c"]):
                for k in keys:
                    os.write(master, k)
                    time.sleep(0.005)
                os.write(master, b"\x0c")
                seen = read_until(master, b"Select Video Type")
                if LEAVE in seen:
                    fail("Ctrl+Z handed the terminal back (keys %r)" % keys)
                if ended(game):
                    fail("the game ended, status %d, after keys %r" % (game.returncode, keys))
            os.kill(game.pid, signal.SIGTERM)
            until("SIGTERM to end the game", lambda: ended(game))
            # Ended by the signal, whether the game exits with 128 + N itself or, when the signal
            # comes in the middle of a step, its handler raises it again once the terminal is back.
            if game.returncode not in (-signal.SIGTERM, 128 + signal.SIGTERM):
                fail("status %d after SIGTERM" % game.returncode)
            if termios.tcgetattr(slave) != before:
                fail("the terminal's settings are not given back")
            print("ok: Ctrl+Z did nothing where there is no shell to return to")
        finally:
            leave_nothing(game, master, slave)


def main():
    korvane, scenario = sys.argv[1], sys.argv[2]
    if scenario == "blocked":
        if WRITE is None:
            print("skipped: no write(2) number for " + platform.machine())
            return
        blocked(korvane, sys.argv[3])
    elif scenario == "hangup":
        hangup(korvane)
    elif scenario == "nojobs":
        nojobs(korvane)
    else:
        fail("unknown scenario " + scenario)


main()
