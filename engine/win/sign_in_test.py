#!/usr/bin/env python3
"""Tests of Cmd_Core.dll's sign-in against the local fake of the site
(tests/fake_site), run under Wine in the tests' prefix:

    python3 engine/win/sign_in_test.py --engine Cmd_Core.dll --emulator scripts/wine-run \\
        --prefix-setup prefix_setup.exe

Each test copies the engine into a run directory of its own (the session file
is written beside the engine), runs it with its test proxy pointed at the
fake, and drives the fake's QR codes as the output asks for it: the printed
code is read back with zbarimg, then scanned and confirmed. What the engine
then does with the session (information mode, download mode, an expired
session, logout) is checked in its output, its files and the requests the
fake recorded."""

import argparse
import os
import queue
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "fake_site"))

import fake_site  # noqa: E402

SINGLE = "BV17x411w7KC"
QR_ADDRESS = ("https://account.bilibili.com/h5/account-h5/auth/scan-web?navhide=1&callback=close"
              "&qrcode_key=%s&from=")
BLOCKS = {" ": (False, False), "\u2580": (True, False), "\u2584": (False, True), "\u2588": (True, True)}
# Every wait below ends at an event (a line printed, the engine ending); the
# bound only keeps a hung engine from hanging the test run.
BOUND = 120
options = None
fake = None


def setUpModule():
    global fake
    fake = fake_site.FakeSite().start()
    setup = subprocess.run([options.emulator, options.prefix_setup, "--trust-ca", str(fake.control_port)],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=BOUND)
    if setup.returncode != 0:
        raise RuntimeError("the test CA could not be trusted: %s" % setup.stdout.decode(errors="replace"))


def tearDownModule():
    fake.stop()


def decode_qr(lines):
    """What zbarimg reads in the half-block lines (4 pixels a module); '' for nothing."""
    rows = []
    for line in lines:
        top, bottom = zip(*(BLOCKS[c] for c in line))
        rows += [top, bottom]
    scale = 4
    with tempfile.NamedTemporaryFile("w", suffix=".pbm", delete=False) as pbm:
        pbm.write("P1\n%d %d\n" % (len(rows[0]) * scale, len(rows) * scale))
        for row in rows:
            text = " ".join("1" if dark else "0" for dark in row for _ in range(scale))
            pbm.write((text + "\n") * scale)
    try:
        read = subprocess.run(["zbarimg", "--quiet", "--raw", "-Sdisable", "-Sqrcode.enable", pbm.name],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=BOUND)
    finally:
        os.unlink(pbm.name)
    return read.stdout.decode().rstrip("\n")


class Engine:
    """One start of the engine; its output read line by line as it comes."""

    def __init__(self, run_dir, *args):
        env = dict(os.environ, VANTREL_ENGINE_TEST_PROXY="127.0.0.1:%d" % fake.proxy_port)
        self.process = subprocess.Popen([options.emulator, os.path.join(run_dir, "Cmd_Core.dll")] + list(args),
                                        cwd=run_dir, env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.lines, self.seen = queue.Queue(), []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for raw in self.process.stdout:
            self.lines.put(raw.decode("utf-8", errors="replace").rstrip("\r\n"))
        self.lines.put(None)

    def next_line(self):
        line = self.lines.get(timeout=BOUND)
        if line is not None:
            self.seen.append(line)
        return line

    def wait_for(self, text):
        """The lines printed up to the first one holding `text`; None when the engine ended first."""
        start = len(self.seen)
        while True:
            line = self.next_line()
            if line is None:
                return None
            if text in line:
                return self.seen[start:]

    def finish(self):
        """Exit code and the whole output."""
        while self.next_line() is not None:
            pass
        self.process.stdout.close()
        return self.process.wait(timeout=BOUND), "\n".join(self.seen)

    def stop(self):
        """Ends an engine a failed test left running."""
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.process.stdout.close()


class SignInTest(unittest.TestCase):
    def setUp(self):
        fake.site.reset()
        self.run_dir = tempfile.mkdtemp(prefix="vantrel-sign-in-")
        shutil.copy(options.engine, os.path.join(self.run_dir, "Cmd_Core.dll"))
        self.session_file = os.path.join(self.run_dir, "Cmd_Core.session")

    def tearDown(self):
        shutil.rmtree(self.run_dir, ignore_errors=True)

    def engine(self, *args):
        engine = Engine(self.run_dir, *args)
        self.addCleanup(engine.stop)
        return engine

    def run_engine(self, *args):
        return self.engine(*args).finish()

    def sign_in(self):
        """Signs in with the fake answering each poll a step further; the new session's cookies."""
        fake.site.update_settings(qr_auto=True)
        code, output = self.run_engine("login")
        fake.site.update_settings(qr_auto=False)
        self.assertEqual(code, 0, output)
        return self.latest_session()

    @staticmethod
    def latest_session():
        with fake.site.lock:
            return dict(list(fake.site.sessions.values())[-1]["cookies"])

    def test_shown_code_scanned_and_confirmed(self):
        login = self.engine("login")
        shown = login.wait_for("二维码约 3 分钟内有效")
        self.assertIsNotNone(shown, "\n".join(login.seen))
        drawn = shown[1:-1]  # between the request to scan and the time it is valid for
        width = len(drawn[0])
        self.assertTrue(all(len(line) == width and set(line) <= set(BLOCKS) for line in drawn), shown)
        self.assertEqual(drawn[:2], [" " * width] * 2)  # the quiet zone above
        key = fake.site.qr_state()["key"]
        self.assertEqual(decode_qr(drawn), QR_ADDRESS % key, "\n".join(drawn))

        fake.site.qr_action("scan")
        self.assertIsNotNone(login.wait_for("已扫码，请在手机上确认登录"), "\n".join(login.seen))
        fake.site.qr_action("confirm")
        code, output = login.finish()
        self.assertEqual(code, 0, output)
        self.assertIn("登录成功：测试用户", output)

        # Stored encrypted: no cookie text in the file. (Wine's DPAPI blobs
        # have a form of their own, so their header is not checked.)
        with open(self.session_file, "rb") as f:
            stored = f.read()
        cookies = self.latest_session()
        for text in list(cookies) + list(cookies.values()) + ["vantrel-session"]:
            self.assertNotIn(text.encode(), stored, text)
        self.assertEqual(sorted(os.listdir(self.run_dir)), ["Cmd_Core.dll", "Cmd_Core.session"])  # nothing left over

    def test_both_modes_use_the_session(self):
        cookies = self.sign_in()
        since = len(fake.site.requests())
        code, output = self.run_engine("-i", SINGLE)
        self.assertEqual((code, output), (0, "1080P\n720P\n480P\n360P"))  # a guest gets 480P at most

        code, output = self.run_engine("-f", "80", "-o", "out", "-p", SINGLE)
        self.assertEqual(code, 0, output)
        self.assertNotIn("改为下载", output)
        self.assertEqual(os.listdir(os.path.join(self.run_dir, "out")), ["Vantrel 测试视频：三种编码.mp4"])

        requests = fake.site.requests(since)
        self.assertTrue(any(r["path"].endswith("-1-7080.m4s") for r in requests), "the 1080P AVC stream")
        # The cookies went to the site's API over HTTPS, and nowhere else. Wine's
        # WinHTTP copies a request's header lines into the CONNECT that opens
        # its tunnel through a proxy (Windows' does not), so the tunnels' own
        # requests are left out.
        for r in requests:
            if r["method"] == "CONNECT":
                continue
            sent = " ".join(v for n, v in r["headers"] if n.lower() == "cookie")
            if r["host"] == "api.bilibili.com":
                self.assertIn("SESSDATA=" + cookies["SESSDATA"], sent, r["target"])
                self.assertEqual(r["scheme"], "https")
            else:
                self.assertNotIn("SESSDATA", sent, r["host"])

    def test_expired_code(self):
        login = self.engine("login")
        self.assertIsNotNone(login.wait_for("二维码约 3 分钟内有效"), "\n".join(login.seen))
        fake.site.qr_action("expire")
        code, output = login.finish()
        self.assertEqual(code, 6, output)
        self.assertIn("二维码已失效：请重新运行 Cmd_Core.dll login", output)
        self.assertFalse(os.path.exists(self.session_file))

    def test_a_session_the_site_no_longer_accepts(self):
        self.sign_in()
        fake.site.revoke_session()
        expired = "登录已失效（已过期或已在别处退出）：请重新运行 Cmd_Core.dll login 登录"
        # Information mode: the guest's qualities are still a true answer; the
        # notice goes to standard error (here in the same pipe), no ERROR line.
        code, output = self.run_engine("-i", SINGLE)
        self.assertEqual(code, 0, output)
        self.assertTrue(output.startswith("480P\n360P\n"), output)
        self.assertIn(expired, output)
        self.assertNotIn("ERROR", output)
        # Download mode: a quality that only the session would get ends the run...
        code, output = self.run_engine("-f", "80", "-o", "out", "-p", SINGLE)
        self.assertEqual(code, 6, output)
        self.assertIn(expired, output)
        self.assertFalse(os.path.exists(os.path.join(self.run_dir, "out", "Vantrel 测试视频：三种编码.mp4")))
        # ... one a guest gets goes on, saying so.
        code, output = self.run_engine("-f", "32", "-o", "out", "-p", SINGLE)
        self.assertEqual(code, 0, output)
        self.assertIn(expired + "（本次以游客身份下载）", output)

    def test_a_session_file_this_user_cannot_read(self):
        with open(self.session_file, "wb") as f:
            f.write(os.urandom(300))
        code, output = self.run_engine("-i", SINGLE)
        self.assertEqual(code, 0, output)
        self.assertIn("登录信息无法读取", output)
        code, output = self.run_engine("-f", "80", "-o", "out", "-p", SINGLE)
        self.assertEqual(code, 6, output)

    def test_logout(self):
        self.sign_in()
        self.assertEqual(self.run_engine("logout"), (0, "已退出登录：保存的登录信息已删除。"))
        self.assertFalse(os.path.exists(self.session_file))
        self.assertEqual(self.run_engine("logout"), (0, "尚未登录：没有保存的登录信息。"))
        self.assertEqual(self.run_engine("-i", SINGLE), (0, "480P\n360P"))


def main():
    global options
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    parser.add_argument("--engine", required=True)
    parser.add_argument("--emulator", required=True)
    parser.add_argument("--prefix-setup", required=True)
    options, rest = parser.parse_known_args()
    # The engine runs in run directories of its own.
    for name in ("engine", "emulator", "prefix_setup"):
        setattr(options, name, os.path.abspath(getattr(options, name)))
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
