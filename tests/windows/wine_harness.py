"""Runs the Windows executables of this build under Wine, from the Linux side: on a pipe,
or on a real pseudo-terminal, which gives Wine a console of its own. Shared by the host-side
Windows tests."""
import os
import pty
import re
import select
import subprocess

WINE_RUN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake", "wine-run.sh")


def clean_env(extra=None):
    """The caller's environment without TESTRUN_ settings, with extra applied (None unsets)."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("TESTRUN_")}
    for name, value in (extra or {}).items():
        if value is None:
            env.pop(name, None)
        else:
            env[name] = value
    return env


def run(argv, env=None, windows=True, timeout=120):
    """Runs argv (through Wine when windows), output on pipes: (status, out, err)."""
    command = [WINE_RUN] + argv if windows else argv
    done = subprocess.run(command, env=clean_env(env), capture_output=True, timeout=timeout)
    return done.returncode, done.stdout, done.stderr


def run_on_terminal(argv, env=None, timeout=120):
    """Runs a Windows executable under Wine with a pseudo-terminal as its standard streams:
    (status, what the terminal showed)."""
    pid, fd = pty.fork()
    if pid == 0:
        os.execvpe(WINE_RUN, [WINE_RUN] + argv, clean_env(env))
    shown = b""
    while True:
        ready, _, _ = select.select([fd], [], [], timeout)
        if not ready:
            os.kill(pid, 9)
            break
        try:
            data = os.read(fd, 65536)
        except OSError:  # EIO once the terminal side is closed
            break
        if not data:
            break
        shown += data
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    return os.waitstatus_to_exitcode(status), shown


def mask(text):
    """Run times and thread ids, which differ from run to run."""
    text = re.sub(rb"finished in [0-9]+\.[0-9]{2}s", b"finished in {T}s", text)
    text = re.sub(rb"<[0-9]+\.[0-9]{3}s>", b"<{T}s>", text)
    text = re.sub(rb'"exec_time": ?[0-9.]+', b'"exec_time": {T}', text)
    text = re.sub(rb'time="[0-9.]+"', b'time="{T}"', text)
    text = re.sub(rb"' \([0-9]+\) (panicked|has overflowed)", rb"' ({ID}) \1", text)
    return text


def strip_escapes(shown):
    """What a terminal shows as text: without the escape sequences a console adds for its
    cursor, and with its line ends as line feeds."""
    text = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", shown)
    return text.replace(b"\r", b"")
