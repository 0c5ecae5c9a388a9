#!/usr/bin/env python3
"""The relink kit beside each release zip, used as its README says: libqrencode
built from the kit's own source with build-qrencode.sh, then link.sh. The
Cmd_Core.dll it links must be, byte for byte, the one in the release zip: so
the kit holds every other part of the engine and the release's own link.

    python3 tests/package/relink_test.py --dist dist --version 2.3.0
"""

import argparse
import os
import subprocess
import sys
import tempfile
import unittest
import zipfile

options = None


class RelinkKit(unittest.TestCase):
    def relinks_the_shipped_engine(self, arch):
        name = "Vantrel-%s-%s" % (options.version, arch)
        with zipfile.ZipFile(os.path.join(options.dist, name + ".zip")) as release:
            shipped = release.read("Vantrel-%s/Cmd_Core.dll" % options.version)
        with tempfile.TemporaryDirectory() as scratch:
            with zipfile.ZipFile(os.path.join(options.dist, name + "-relink.zip")) as kit:
                kit.extractall(scratch)
            folder = os.path.join(scratch, name + "-relink")
            self.assertFalse(os.path.exists(os.path.join(folder, "libqrencode.a")))
            for script in ("build-qrencode.sh", "link.sh"):
                run = subprocess.run(["sh", os.path.join(folder, script)], stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, text=True, timeout=600)
                self.assertEqual(run.returncode, 0, script + ":\n" + run.stdout[-4000:])
            with open(os.path.join(folder, "Cmd_Core.dll"), "rb") as f:
                relinked = f.read()
        self.assertEqual(len(relinked), len(shipped))
        self.assertTrue(relinked == shipped, "the relinked Cmd_Core.dll differs from the shipped one")

    def test_win32(self):
        self.relinks_the_shipped_engine("win32")

    def test_win64(self):
        self.relinks_the_shipped_engine("win64")


def main():
    global options
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    parser.add_argument("--dist", required=True)
    parser.add_argument("--version", required=True)
    options, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
