#!/usr/bin/env python3
"""Builds the Debian package from a finished build folder and checks it as a
user and Debian's tools would: the file list, the programs and the manual page
run from an unpacked copy, the desktop entry and AppStream description
validate, and lintian finds no error (its warnings are printed).

    check_package.py BUILD_DIR
"""
import os
import subprocess
import sys
import tempfile

EXPECTED = [
    "./usr/bin/hourlark",
    "./usr/bin/kelo",
    "./usr/bin/hourlark-ml",
    "./usr/share/applications/com.tamblewick.hourlark.desktop",
    "./usr/share/metainfo/com.tamblewick.hourlark.metainfo.xml",
    "./usr/share/icons/hicolor/scalable/apps/com.tamblewick.hourlark.svg",
    "./usr/share/icons/hicolor/symbolic/apps/com.tamblewick.hourlark-symbolic.svg",
    "./usr/share/man/man1/kelo.1.gz",
    "./usr/share/bash-completion/completions/kelo",
    "./usr/share/zsh/vendor-completions/_kelo",
    "./usr/share/fish/vendor_completions.d/kelo.fish",
    "./usr/share/doc/hourlark/copyright",
    "./usr/share/doc/hourlark/changelog.gz",
] + [f"./usr/share/icons/hicolor/{n}x{n}/apps/com.tamblewick.hourlark.png"
     for n in (16, 24, 32, 48, 64, 128, 256, 512)]


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, **kw)


def main():
    build = os.path.abspath(sys.argv[1])
    failures = []

    def check(ok, what, detail=""):
        if not ok:
            failures.append(f"{what}\n{detail}".rstrip())

    with tempfile.TemporaryDirectory(prefix="hourlark-package-") as tmp:
        made = run(["cpack", "-G", "DEB", "-B", tmp], cwd=build)
        debs = [f for f in os.listdir(tmp) if f.endswith(".deb")]
        if made.returncode != 0 or len(debs) != 1:
            sys.exit(f"cpack failed:\n{made.stdout}\n{made.stderr}")
        deb = os.path.join(tmp, debs[0])

        listing = run(["dpkg-deb", "-c", deb]).stdout
        files = {line.split()[-1] for line in listing.splitlines() if line}
        for path in EXPECTED:
            check(path in files, f"the package lacks {path}")
        check(not any(" -> " in line for line in listing.splitlines()), "the package holds links", listing)

        root = os.path.join(tmp, "root")
        subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
        usr = os.path.join(root, "usr")
        # A private home: nothing may touch the real one.
        home = os.path.join(tmp, "home")
        os.makedirs(home)
        env = {"PATH": "/usr/bin:/bin", "HOME": home, "LANG": "C.UTF-8"}
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"):
            env[name] = os.path.join(home, name.lower())

        version = run([os.path.join(usr, "bin/hourlark"), "--version"], env=env, timeout=120)
        check(version.returncode == 0 and sys.argv[2] in version.stdout,
              "hourlark --version", version.stdout + version.stderr)
        help_text = run([os.path.join(usr, "bin/kelo"), "--help"], env=env)
        check(help_text.returncode == 0 and "Usage: kelo" in help_text.stdout, "kelo --help", help_text.stderr)

        page = os.path.join(usr, "share/man/man1/kelo.1.gz")
        man = run(["man", "--warnings", "-l", page], env={**env, "MANPAGER": "cat", "MANWIDTH": "100"})
        check(man.returncode == 0 and "kelo entries list" in man.stdout and "--data-dir" in man.stdout,
              "man -l kelo.1.gz", man.stdout[:400])
        check(man.stderr.strip() == "", "the manual page has roff warnings", man.stderr)

        desktop = run(["desktop-file-validate",
                       os.path.join(usr, "share/applications/com.tamblewick.hourlark.desktop")])
        check(desktop.returncode == 0 and desktop.stdout.strip() == "", "desktop-file-validate",
              desktop.stdout + desktop.stderr)
        appstream = run(["appstreamcli", "validate", "--no-net", "--pedantic",
                         os.path.join(usr, "share/metainfo/com.tamblewick.hourlark.metainfo.xml")])
        check(appstream.returncode == 0, "appstreamcli validate", appstream.stdout + appstream.stderr)

        lintian = run(["lintian", "--no-tag-display-limit", deb])
        errors = [line for line in lintian.stdout.splitlines() if line.startswith("E:")]
        check(not errors, "lintian errors", "\n".join(errors))
        warnings = [line for line in lintian.stdout.splitlines() if not line.startswith("E:")]
        if warnings:
            print("lintian:\n" + "\n".join(warnings))

    if failures:
        sys.exit("\n\n".join(failures))
    print("package checks passed")


if __name__ == "__main__":
    main()
