"""scratch_root.py - runs a shell command in a scratch root of its own, so
that a manual's command or loop that names /bbs runs exactly as written
without touching the machine: a private mount namespace (unshare) in which
a fresh folder, with the machine's /usr, /etc and /dev bound in, is the
root (chroot). Its /tools comes first on the PATH; DOSBox, when the command
starts it, is the machine's own, headless.
"""

import os
import shutil
import subprocess

# Mounts the scratch root in the private namespace and runs the command.
ENTER = """set -e
root=$1; cwd=$2; shift 2
for d in usr etc dev; do mount --rbind "/$d" "$root/$d"; done
mount -t proc proc "$root/proc"
exec chroot "$root" /usr/bin/env -i PATH=/tools:/usr/bin:/bin \
  HOME=/home/sysop SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy TERM=dumb \
  sh -c 'cd "$1" && shift && exec sh -c "$@"' sh "$cwd" "$@"
"""
UNSHARE = ["unshare", "-m"] if os.geteuid() == 0 else ["unshare", "-rm"]


def missing():
    """Why no scratch root can be made here, or None."""
    for tool in ["unshare", "chroot", "script"]:
        if not shutil.which(tool):
            return f"no {tool}"
    if subprocess.run(UNSHARE + ["true"], capture_output=True).returncode:
        return "no private mount namespace"
    return None


def make(root, tools=()):
    """A fresh scratch root: the folders the mounts need, the machine's
    top-level links into /usr, and the tools ({name: host path}) in /tools,
    each executable."""
    for d in ["usr", "etc", "dev", "proc", "tmp", "home/sysop", "tools"]:
        os.makedirs(os.path.join(root, d))
    os.chmod(os.path.join(root, "tmp"), 0o1777)
    for link in ["bin", "lib", "lib64", "sbin"]:
        if os.path.islink("/" + link):
            os.symlink(os.readlink("/" + link), os.path.join(root, link))
    for name, source in dict(tools).items():
        shutil.copy(source, os.path.join(root, "tools", name))
        os.chmod(os.path.join(root, "tools", name), 0o755)


def run(root, command, cwd="/", timeout=240, tty=True, blank=False):
    """Runs the command with sh in the scratch root, in the folder cwd of
    it, on a pseudo-terminal as in a sysop's window, or with tty unset as
    from cron: no terminal, its output and standard error one log. Gives
    the lines (blank ones too when blank is set, else only the others),
    carriage returns gone, and the command's status as the last line
    "status N"; None when it did not end in time."""
    inner = UNSHARE + ["sh", "-c", ENTER, "enter", root, cwd,
                       command + '; echo "status $?"']
    quoted = " ".join("'" + w.replace("'", "'\\''") + "'" for w in inner)
    try:
        p = subprocess.run(["script", "-qec", quoted, "/dev/null"] if tty
                           else inner, stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           timeout=timeout, start_new_session=True)
    except subprocess.TimeoutExpired:
        return None
    text = p.stdout.decode("utf-8", "replace").replace("\r", "")
    return [x.rstrip() for x in text.split("\n") if blank or x.strip()]
