#!/usr/bin/env python3
"""The test of the release, in a Wine prefix of its own that
tests/package/run-package-test makes fresh, inside a network namespace of its
own: the win64 zip is unpacked into drive C as it is, and the released program
is worked through its window (tests/package/package_driver_win.cpp) against the
local fake of the site.

Nothing of the release is changed or aimed elsewhere. The prefix's own proxy
settings lead to the fake, as a user's would: WinHTTP's default proxy for the
engine, the user's WinInet proxy for the cover picture. The cover lookup goes
without a proxy (the program's contract), to its built-in address
(CoverServiceAddress, by default http://cover.vantrel.github.io), whose host
the namespace's /etc/hosts gives 127.0.0.1: there, on the address's port, runs
the project's own cover service, asking the fake. The test CA is trusted in this prefix only. Afterwards the release's
files must be unchanged, a joined MP4 and the cover must be in File, and the
service and the fake must have seen each part of the flow.

    python3 tests/package/package_test.py --zip dist/Vantrel-<version>-win64.zip \\
        --cover-address http://cover.vantrel.github.io --prefix build/wine/package/cp936 --driver package_driver.exe \\
        --prefix-setup prefix_setup.exe --cover-service vantrel-cover-service
"""

import argparse
import hashlib
import json
import os
import subprocess
import sys
import unittest
import urllib.parse
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "fake_site"))

import fake_site  # noqa: E402

WINE = "/usr/lib/wine/wine64"
VIDEO = "BV17x411w7KC"
BOUND = 600  # seconds; only a hung program meets it
options = None


def sha256(data):
    return hashlib.sha256(data).hexdigest()


class Release(unittest.TestCase):
    def wine(self, *command, extra_env=None):
        # The prefix's settings alone: no test proxy, no proxy of the build machine.
        env = {k: v for k, v in os.environ.items()
               if k not in ("VANTREL_ENGINE_TEST_PROXY", "http_proxy", "https_proxy", "HTTP_PROXY",
                            "HTTPS_PROXY", "no_proxy", "NO_PROXY")}
        env.update(WINEPREFIX=options.prefix, LC_ALL="zh_CN.UTF-8", WINEDEBUG="-all", **(extra_env or {}))
        return subprocess.run([WINE] + list(command), env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=BOUND)

    def start_cover_service(self, fake):
        """The project's cover service on the built-in address's port, asking the fake."""
        port = urllib.parse.urlsplit(options.cover_address).port or 80
        service = subprocess.Popen([options.cover_service, "--port", str(port),
                                    "--origin", "http://127.0.0.1:%d" % fake.proxy_port],
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.addCleanup(service.stdout.close)
        self.addCleanup(service.wait)
        self.addCleanup(service.terminate)
        first = service.stdout.readline()
        self.assertTrue(first.startswith("listening on "), first)
        return service

    def test_unpacked_release_parses_downloads_and_saves_the_cover(self):
        fake = fake_site.FakeSite().start()
        self.addCleanup(fake.stop)
        service = self.start_cover_service(fake)

        drive_c = os.path.join(options.prefix, "drive_c")
        with zipfile.ZipFile(options.zip) as release:
            top = release.namelist()[0]
            release.extractall(drive_c)
            shipped = {i.filename: sha256(release.read(i)) for i in release.infolist() if not i.is_dir()}
        folder = os.path.join(drive_c, top)
        self.assertTrue(os.path.isdir(os.path.join(folder, "cmd")))

        proxy = "127.0.0.1:%d" % fake.proxy_port
        setup = self.wine(options.prefix_setup, "--trust-ca", str(fake.control_port),
                          "--winhttp-proxy", proxy, "--wininet-proxy", proxy)
        self.assertEqual(setup.returncode, 0, setup.stdout.decode(errors="replace"))

        windows_folder = "C:\\" + top.rstrip("/").replace("/", "\\")
        driven = self.wine(options.driver, extra_env={"VANTREL_PACKAGE_DIR": windows_folder})
        asked = "\n".join("%s %s %s %s -> %s" % (r["listener"], r["method"], r["host"], r["target"][:80], r["status"])
                          for r in fake.site.requests())
        self.assertEqual(driven.returncode, 0, driven.stdout.decode(errors="replace") + "\nthe fake saw:\n" + asked)

        # The release as it came: the programs changed nothing of theirs.
        for name, digest in shipped.items():
            with open(os.path.join(drive_c, name), "rb") as f:
                self.assertEqual(sha256(f.read()), digest, name)

        requests = fake.site.requests()
        def seen(host, path_start, listener="proxy"):
            return [r for r in requests if r["host"] == host and r["path"].startswith(path_start)
                    and r["listener"] == listener]
        # The cover lookup reached the service at the built-in address, which
        # found the cover on the fake; the picture came through the proxy.
        service.terminate()
        log = service.stdout.read()
        self.assertIn("id=%s outcome=found cache=miss status=200" % VIDEO, log)
        self.assertTrue(seen("api.bilibili.com", "/x/web-interface/view", "proxy"))
        pictures = seen("i0.hdslb.com", "/bfs/archive/")
        self.assertTrue(pictures, "no cover picture through the proxy")
        # The engine reached the API over HTTPS through WinHTTP's proxy, both modes.
        self.assertTrue([r for r in requests if r["method"] == "CONNECT" and r["host"] == "api.bilibili.com"])
        self.assertGreaterEqual(len(seen("api.bilibili.com", "/x/player/wbi/playurl")), 2,
                                json.dumps([r["target"] for r in requests], indent=1))

        files = os.path.join(folder, "File")
        saved = sorted(os.listdir(files))
        self.assertEqual(len(saved), 2, saved)
        video, cover = [n for n in saved if n.endswith(".mp4")], [n for n in saved if n.endswith(".jpg")]
        self.assertEqual(video, ["Vantrel 测试视频：三种编码.mp4"])
        probe = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0",
                                os.path.join(files, video[0])], stdout=subprocess.PIPE, text=True, timeout=60)
        self.assertEqual(probe.stdout.split(), ["h264", "aac"])
        picture = pictures[-1]["path"].rsplit("/", 1)[-1]
        self.assertEqual(cover, [picture])
        with open(os.path.join(files, picture), "rb") as saved_cover, \
                open(fake.site.picture_path(picture), "rb") as served:
            self.assertEqual(saved_cover.read(), served.read())


def main():
    global options
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    for name in ("zip", "cover-address", "prefix", "driver", "prefix-setup", "cover-service"):
        parser.add_argument("--" + name, required=True)
    options, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
