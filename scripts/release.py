#!/usr/bin/env python3
"""Makes one release zip from a Release build of the Windows programs:

    python3 scripts/release.py --build build/release-x86_64 --out dist

gives dist/Vantrel-<version>-win64.zip (win32 for an i686 build), holding
under Vantrel-<version>/: Vantrel.exe and Cmd_Core.dll (checked to be stripped), the empty
folder cmd, the user guide README.txt, and licenses/ with the licence texts of
every library linked into either program, taken from the unpacked source
packages and Debian's copyright files now, and NOTICES.txt saying which
program holds which. Texts are UTF-8 with a byte order mark and CR LF line
ends, as Notepad on Windows 7 reads them. The entries come in a fixed order
with the time of the last commit, so the same build gives the same zip."""

import argparse
import datetime
import glob
import os
import re
import shlex
import subprocess
import sys
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DOC = "/usr/share/doc"

# The licence texts: name in licenses/, where it comes from ({name} is a
# folder of release-files.txt).
LICENCE_FILES = [
    ("libpng-LICENSE.txt", "{libpng}/LICENSE"),
    ("libjpeg-turbo-LICENSE.md.txt", "{libjpeg-turbo}/LICENSE.md"),
    ("libjpeg-turbo-README.ijg.txt", "{libjpeg-turbo}/README.ijg"),
    ("zlib-copyright.txt", DOC + "/libz-mingw-w64-dev/copyright"),
    ("nlohmann-json-copyright.txt", DOC + "/nlohmann-json3-dev/copyright"),
    ("libqrencode-COPYING.txt", "{qrencode}/COPYING"),
    ("libqrencode-copyright.txt", DOC + "/libqrencode-dev/copyright"),
    ("mingw-w64-copyright.txt", DOC + "/mingw-w64-common/copyright"),
    ("gcc-runtime-copyright.txt", DOC + "/gcc-mingw-w64-base/copyright"),
]

NOTICES = """\
Vantrel {version} ({arch}): third-party components
本软件包含的第三方组件，以及它们的许可证（许可证为英文原文）。

Vantrel.exe contains:
  libpng
      from: {libpng}
      licence: PNG Reference Library License version 2 (libpng-LICENSE.txt)
  zlib
      from: {zlib}
      licence: zlib License (zlib-copyright.txt)
  libjpeg-turbo
      from: {libjpeg}
      licence: IJG License, BSD 3-Clause License, zlib License
               (libjpeg-turbo-LICENSE.md.txt, libjpeg-turbo-README.ijg.txt)
      This software is based in part on the work of the Independent JPEG Group.
{runtime}

Cmd_Core.dll contains:
  nlohmann/json
      from: {json}
      licence: MIT License (nlohmann-json-copyright.txt)
  libqrencode
      from: {qrencode}
      licence: GNU Lesser General Public License 2.1 or later
               (libqrencode-COPYING.txt, libqrencode-copyright.txt)
      Cmd_Core.dll is linked with libqrencode statically. The LGPL lets you
      change libqrencode and link Cmd_Core.dll with your changed copy: the
      release's relink kit (Vantrel-{version}-{arch}-relink.zip, published
      beside this zip) holds the rest of Cmd_Core.dll as object files, the
      libqrencode source it was built from, and the command that links them.
{runtime}
"""

RUNTIME = """\
  MinGW-w64 runtime and winpthreads
      from: {mingw}
      licence: Zope Public License 2.1, MIT-style and public-domain parts
               (mingw-w64-copyright.txt)
  libgcc and libstdc++
      from: {gcc}
      licence: GNU General Public License 3 with the GCC Runtime Library
               Exception 3.1, which lets programs compiled by GCC carry these
               parts under terms of their own (gcc-runtime-copyright.txt)"""

ARCHES = {"i686": ("win32", "i686-w64-mingw32"), "x86_64": ("win64", "x86_64-w64-mingw32")}


def read_build(build):
    """The key-value lines of <build>/release-files.txt."""
    with open(os.path.join(build, "release-files.txt"), encoding="utf-8") as f:
        return dict(line.rstrip("\n").split(" ", 1) for line in f if " " in line)


def package_version(package):
    out = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package], stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, text=True)
    if out.returncode != 0 or not out.stdout:
        sys.exit("release.py: %s is not installed (scripts/install-deps installs it)" % package)
    return "Debian package %s %s" % (package, out.stdout)


def source_version(folder):
    """How a library's source was unpacked, as its build recorded it."""
    with open(os.path.join(folder, ".vantrel-unpacked"), encoding="utf-8") as f:
        return f.read().strip()


def windows_text(text):
    """UTF-8 with a byte order mark and CR LF line ends."""
    lines = text.replace("\r\n", "\n").replace("\r", "\n")
    return b"\xef\xbb\xbf" + lines.replace("\n", "\r\n").encode("utf-8")


def read_text(path):
    with open(path, "rb") as f:
        raw = f.read()
    try:
        return raw.decode("utf-8")
    except UnicodeDecodeError:
        return raw.decode("latin-1")


def shipped_program(triple, path):
    """The program's bytes, once it shows as a shipped build must: stripped (the
    Release link leaves out symbols and the link time, so a rebuild gives the
    same bytes, which running strip again would not) and needing no DLL of the
    MinGW runtime."""
    objdump = lambda *flags: subprocess.run([triple + "-objdump", *flags, path], check=True,
                                            stdout=subprocess.PIPE, text=True).stdout
    if "no symbols" not in objdump("-t") or ".debug" in objdump("-h"):
        sys.exit("release.py: %s carries symbols: package a Release build" % path)
    for dll in re.findall(r"DLL Name: (\S+)", objdump("-p")):
        if re.match(r"(?i)(lib.*|zlib1)\.dll$", dll):
            sys.exit("release.py: %s needs %s beside it; it must be linked statically" % (path, dll))
    with open(path, "rb") as f:
        return f.read()


def commit_time():
    """The last commit's time (or SOURCE_DATE_EPOCH), for every entry."""
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    if not epoch:
        out = subprocess.run(["git", "-C", ROOT, "log", "-1", "--format=%ct"], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, text=True)
        epoch = out.stdout.strip() or "946684800"
    when = datetime.datetime.fromtimestamp(int(epoch), datetime.timezone.utc)
    return max(when, datetime.datetime(1980, 1, 1, tzinfo=datetime.timezone.utc)).timetuple()[:6]


def write_zip(path, entries, when):
    """entries: (name, bytes) in order; a name ending in "/" is a folder."""
    with zipfile.ZipFile(path + ".part", "w") as zf:
        for name, data in entries:
            info = zipfile.ZipInfo(name, when)
            info.create_system = 0  # MS-DOS attributes, as Windows writes them
            if name.endswith("/"):
                info.external_attr = 0x10  # a folder
                zf.writestr(info, b"")
            else:
                info.external_attr = 0x20  # archive
                info.compress_type = zipfile.ZIP_DEFLATED
                zf.writestr(info, data, compresslevel=9)
    os.replace(path + ".part", path)


RELINK_GUIDE = """\
Cmd_Core.dll {version} ({arch}): relink kit
{underline}

Cmd_Core.dll, the download engine of Vantrel {version}, is linked statically
with libqrencode, which is licensed under the GNU Lesser General Public License
2.1 or later (licenses/libqrencode-COPYING.txt in the release). This kit lets
you link Cmd_Core.dll again with a changed libqrencode of your own:

  objects/            every other part of Cmd_Core.dll, as the release's build
                      compiled it (an object file and static libraries)
  qrencode/           the libqrencode source the release was built from:
                      {qrencode}
  build-qrencode.sh   builds libqrencode.a here from qrencode-src/, which it
                      unpacks from qrencode/ when missing
  link.sh             the release's own link command

Both scripts run in this folder, on a machine with the release's compiler,
{compiler} (MinGW-w64 GCC with POSIX threads, as Debian 12 has it), and CMake:

  1. Put your changed libqrencode into qrencode-src/ (or leave it out to
     build the release's own), then run  sh build-qrencode.sh
  2. Run  sh link.sh : it writes Cmd_Core.dll. With the unchanged source it is
     the very file of the release.
"""

BUILD_QRENCODE = """\
#!/bin/sh
# Builds libqrencode.a here, as the release's build did, from qrencode-src/
# (unpacked from qrencode/ when missing).
set -e
cd "$(dirname "$0")"
if [ ! -d qrencode-src ]; then
  mkdir qrencode-src
  tar -xf qrencode/qrencode_*.orig.tar.* -C qrencode-src --strip-components=1
fi
cmake -S qrencode-src -B qrencode-build -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_C_COMPILER={triple}-gcc-posix \\
      -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DWITH_TOOLS=OFF -DWITH_TESTS=OFF \\
      -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON -DCMAKE_DISABLE_FIND_PACKAGE_Iconv=ON
cmake --build qrencode-build
cp qrencode-build/libqrencode.a .
"""


def link_command(build_dir):
    """The Release build's own link command of Cmd_Core.dll, as its tokens."""
    out = subprocess.run(["ninja", "-C", build_dir, "-t", "commands", "Cmd_Core"], check=True,
                         stdout=subprocess.PIPE, text=True).stdout
    line = out.strip().splitlines()[-1]
    tokens = shlex.split(line)
    # CMake wraps the command as ": && <command> && :".
    if tokens[:2] == [":", "&&"]:
        tokens = tokens[2:]
    if tokens[-2:] == ["&&", ":"]:
        tokens = tokens[:-2]
    return tokens


def relink_kit(build_dir, triple, version, arch, qrencode):
    """The entries of the relink kit: the link command made to run in the
    kit's folder on what the kit holds, libqrencode.a being the user's own."""
    tokens = link_command(build_dir)
    compiler = os.path.basename(tokens[0])
    command, objects = [compiler], []
    rest = iter(tokens[1:])
    for token in rest:
        if token == "-o":
            next(rest)
            command += ["-o", "Cmd_Core.dll"]
        elif token.startswith("-Wl,--out-implib,"):
            continue  # an import library of a program nobody links against
        elif token.startswith("-"):
            command.append(token)
        elif os.path.basename(token) == "libqrencode.a":
            command.append("libqrencode.a")
        else:
            path = os.path.join(build_dir, token)
            if not os.path.isfile(path):
                sys.exit("release.py: the link command names %s, which the build does not hold" % token)
            name = os.path.basename(token)
            if any(name == n for n, _ in objects):
                sys.exit("release.py: two inputs of the link are named %s" % name)
            objects.append((name, path))
            command.append("objects/" + name)
    if "libqrencode.a" not in command:
        sys.exit("release.py: Cmd_Core.dll is no longer linked with libqrencode; drop the relink kit")
    top = "Vantrel-%s-%s-relink/" % (version, arch)
    title = "Cmd_Core.dll %s (%s): relink kit" % (version, arch)
    guide = RELINK_GUIDE.format(version=version, arch=arch, compiler=compiler, underline="=" * len(title),
                                qrencode=source_version(qrencode))
    link = "#!/bin/sh\n# Links Cmd_Core.dll as the release did, with the libqrencode.a here.\nset -e\n" \
        'cd "$(dirname "$0")"\n' + " ".join(shlex.quote(t) for t in command) + "\n"
    entries = [(top, b""), (top + "README.txt", guide.encode("utf-8")),
               (top + "build-qrencode.sh", BUILD_QRENCODE.format(triple=triple).encode("utf-8")),
               (top + "link.sh", link.encode("utf-8")), (top + "objects/", b"")]
    for name, path in objects:
        with open(path, "rb") as f:
            entries.append((top + "objects/" + name, f.read()))
    entries.append((top + "qrencode/", b""))
    for path in sorted(glob.glob(os.path.join(ROOT, "third_party", "src", "qrencode_*"))):
        with open(path, "rb") as f:
            entries.append((top + "qrencode/" + os.path.basename(path), f.read()))
    return entries


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    parser.add_argument("--build", required=True, help="a Release build of the Windows programs")
    parser.add_argument("--out", default=os.path.join(ROOT, "dist"))
    args = parser.parse_args()

    build = read_build(args.build)
    arch, triple = ARCHES[build["processor"]]
    version = build["version"]
    top = "Vantrel-%s/" % version

    with open(os.path.join(ROOT, "release", "README.txt"), encoding="utf-8") as f:
        guide = f.read().replace("@VERSION@", version)
    runtime = RUNTIME.format(mingw=package_version("mingw-w64-common"),
                             gcc=package_version("gcc-mingw-w64-base"))
    notices = NOTICES.format(
        version=version, arch=arch, runtime=runtime,
        libpng=source_version(build["libpng"]), libjpeg=source_version(build["libjpeg-turbo"]),
        zlib=package_version("libz-mingw-w64-dev"), json=package_version("nlohmann-json3-dev"),
        qrencode=source_version(build["qrencode"]))
    entries = [
        (top, b""),
        (top + "Vantrel.exe", shipped_program(triple, build["program"])),
        (top + "Cmd_Core.dll", shipped_program(triple, build["engine"])),
        (top + "README.txt", windows_text(guide)),
        (top + "cmd/", b""),
        (top + "licenses/", b""),
        (top + "licenses/NOTICES.txt", windows_text(notices)),
    ]
    for name, source in LICENCE_FILES:
        entries.append((top + "licenses/" + name, windows_text(read_text(source.format(**build)))))

    os.makedirs(args.out, exist_ok=True)
    path = os.path.join(args.out, "Vantrel-%s-%s.zip" % (version, arch))
    write_zip(path, entries, commit_time())
    print("%s: %d bytes (cover service %s)" % (os.path.relpath(path, ROOT), os.path.getsize(path),
                                               build["cover-service"]))

    # What the LGPL of libqrencode asks for beside the release.
    kit = os.path.join(args.out, "Vantrel-%s-%s-relink.zip" % (version, arch))
    write_zip(kit, relink_kit(args.build, triple, version, arch, build["qrencode"]), commit_time())
    print("%s: %d bytes" % (os.path.relpath(kit, ROOT), os.path.getsize(kit)))


if __name__ == "__main__":
    main()
