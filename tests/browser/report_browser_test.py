#!/usr/bin/env python3
"""Loads every page of an HTML report in headless Chromium and fails on anything a browser reports.

The built program runs `--scheduled` over tests/fixtures/report/ with every page switch on, in a
private home. Chromium (`--headless=new --no-sandbox`, its own temporary profile) is driven over
its DevTools pipe (file descriptors 3 and 4): every page is loaded over file://, and the test fails on
a failed load (`Network.loadingFailed`), a console message or log entry of level error, an uncaught
exception, a JavaScript dialog, or a picture that does not decode. The hostile user ID of the
fixture must show literally in the page text.

    report_browser_test.py PROGRAM FIXTURE_FOLDER      # exit 0 passed, 1 failed, 2 no browser
"""
import json
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

HOSTILE_USER = "<script>alert(1)</script>"
HOSTILE_UNIT = "<img src=x onerror=alert(2)>"
SWITCHES = ["CreateReport=1", "Report=1", "PColOutPut=1", "Actions=1", "StatControlOutPut=1",
            "Activity by IP Address=1", "IPActivityOutPut=1", "OU Activity=1", "OUActivityOutPut=1",
            "Users Daily Activity=1", "UserActivityOutPut=1", "Login Details=1", "HourlyActivityOutPut=1",
            "CliVer=1", "Quillane=1", "Voice=1", "Web=1", "Pop=1", "Imap=1", "Smtp=1", "Nntp=1", "Ftp=1",
            "Cifs=1", "Finger=1", "Ldap=1", "Gateway Activity=1"]


def fail(text):
    print("FAIL: " + text)
    sys.exit(1)


def find_browser():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


class DevTools:
    """The DevTools protocol over the pipe: requests by id, events collected as they come."""

    def __init__(self, browser, profile):
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()

        def fds():
            # Copies above 4 first: a pipe end may already sit on 3 or 4.
            read_end, write_end = os.dup(to_browser_r), os.dup(from_browser_w)
            while read_end <= 4 or write_end <= 4:
                read_end, write_end = os.dup(read_end), os.dup(write_end)
            os.dup2(read_end, 3)
            os.dup2(write_end, 4)
        self.proc = subprocess.Popen(
            [browser, "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
             "--no-default-browser-check", "--disable-extensions", "--disable-background-networking",
             "--disable-sync", "--disable-component-update", "--user-data-dir=" + profile,
             "--remote-debugging-pipe", "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=fds, close_fds=False)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b""
        self.next_id = 0
        self.events = []

    def close(self):
        try:
            self.send("Browser.close", timeout=5)
        except Exception:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()

    def _read_message(self, deadline):
        while b"\0" not in self.buffer:
            if time.time() > deadline:
                raise TimeoutError("the browser did not answer in time")
            ready, _, _ = select.select([self.from_browser], [], [], max(0.0, deadline - time.time()))
            if not ready:
                continue
            chunk = os.read(self.from_browser, 1 << 16)
            if not chunk:
                raise EOFError("the browser closed its pipe")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def _post(self, method, params, session):
        self.next_id += 1
        request = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            request["sessionId"] = session
        os.write(self.to_browser, json.dumps(request).encode() + b"\0")

    def _note(self, event):
        if "method" not in event:
            return  # the answer to a request nobody waits for
        self.events.append(event)
        # A dialog would hold the page's load: it is recorded, then dismissed.
        if event.get("method") == "Page.javascriptDialogOpening":
            self._post("Page.handleJavaScriptDialog", {"accept": False}, event.get("sessionId"))

    def send(self, method, params=None, session=None, timeout=30):
        self._post(method, params, session)
        wanted = self.next_id
        deadline = time.time() + timeout
        while True:
            message = self._read_message(deadline)
            if message.get("id") == wanted:
                if "error" in message:
                    raise RuntimeError("%s: %s" % (method, message["error"]))
                return message.get("result", {})
            if "method" in message:
                self._note(message)

    def wait_event(self, method, timeout=30):
        deadline = time.time() + timeout
        while True:
            for i, event in enumerate(self.events):
                if event["method"] == method:
                    return self.events.pop(i)
            self._note(self._read_message(deadline))

    def drain(self, seconds):
        deadline = time.time() + seconds
        try:
            while True:
                self._note(self._read_message(deadline))
        except TimeoutError:
            pass


def problems_of(events):
    found = []
    for event in events:
        method, params = event.get("method"), event.get("params", {})
        if method == "Network.loadingFailed":
            found.append("load failed: %s %s" % (params.get("errorText"), params.get("requestId")))
        elif method == "Runtime.consoleAPICalled":
            found.append("console %s: %s" % (params.get("type"),
                                             [a.get("value", a.get("description")) for a in params.get("args", [])]))
        elif method == "Log.entryAdded" and params.get("entry", {}).get("level") == "error":
            entry = params["entry"]
            found.append("log %s: %s %s" % (entry.get("level"), entry.get("text"), entry.get("url", "")))
        elif method == "Runtime.exceptionThrown":
            found.append("exception: %s" % params.get("exceptionDetails", {}).get("text"))
        elif method == "Page.javascriptDialogOpening":
            found.append("dialog: %s" % params.get("message"))
    return found


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    program, fixtures = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    browser = find_browser()
    if not browser:
        print("FAIL: no Chromium found (scripts/packages.txt lists it)")
        return 1
    home = tempfile.mkdtemp(prefix="qn_browser_test_")
    try:
        env = dict(os.environ)
        for key, sub in (("XDG_CONFIG_HOME", "config"), ("XDG_STATE_HOME", "state"),
                         ("XDG_DOCUMENTS_DIR", "documents"), ("XDG_RUNTIME_DIR", "runtime")):
            os.makedirs(os.path.join(home, sub), mode=0o700)
            env[key] = os.path.join(home, sub)
        env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
        report = os.path.join(home, "R")
        args = [program, "--scheduled", "--set", "LogFolder=" + fixtures, "--set", "ReportFolder=" + report]
        for s in SWITCHES:
            args += ["--set", s]
        run = subprocess.run(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
        if run.returncode != 0:
            fail("the run ended with %d: %s" % (run.returncode, run.stderr.decode(errors="replace")))
        if ("report=" + os.path.join(report, "index.html") + "\n").encode() not in run.stdout:
            fail("the summary names no index.html: " + run.stdout.decode(errors="replace"))
        pages = sorted(n for n in os.listdir(report) if n.endswith(".html"))
        if "index.html" not in pages or len(pages) < 10:
            fail("the report holds too few pages: %s" % pages)

        profile = os.path.join(home, "profile")
        os.makedirs(profile)
        tools = DevTools(browser, profile)
        try:
            target = tools.send("Target.createTarget", {"url": "about:blank"})["targetId"]
            session = tools.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
            for domain in ("Page", "Network", "Runtime", "Log"):
                tools.send(domain + ".enable", session=session)
            tools.drain(0.5)
            tools.events = []
            shown = set()
            for name in pages:
                url = "file://" + os.path.join(report, name)
                tools.send("Page.navigate", {"url": url}, session=session)
                tools.wait_event("Page.loadEventFired")
                tools.drain(0.3)
                found = problems_of(tools.events)
                tools.events = []
                if found:
                    fail("%s: %s" % (name, "; ".join(found)))
                check = tools.send("Runtime.evaluate", {
                    "expression": "JSON.stringify({text: document.body.innerText, "
                                  "broken: Array.from(document.images).filter(i => !i.complete || i.naturalWidth == 0)"
                                  ".map(i => i.getAttribute('src')), "
                                  "scripts: document.querySelectorAll('body script').length})",
                    "returnByValue": True}, session=session)
                state = json.loads(check["result"]["value"])
                if state["broken"]:
                    fail("%s: pictures that do not show: %s" % (name, state["broken"]))
                if state["scripts"]:
                    fail("%s: a script element stands in the page body" % name)
                if HOSTILE_USER in state["text"]:
                    shown.add("user")
                if HOSTILE_UNIT in state["text"]:
                    shown.add("unit")
            # The backgrounds are no <img>: each must still decode.
            for background in ("Images/leftcolumnbg.jpg", "Images/margin1-bg.png"):
                decoded = tools.send("Runtime.evaluate", {
                    "expression": "new Promise(r => { const i = new Image(); i.onload = () => r(i.naturalWidth); "
                                  "i.onerror = () => r(-1); i.src = %s; })" % json.dumps(background),
                    "awaitPromise": True, "returnByValue": True}, session=session)
                if decoded["result"].get("value", -1) <= 0:
                    fail("the background %s does not decode" % background)
            if "user" not in shown:
                fail("no page shows the user ID %s as text" % HOSTILE_USER)
            if "unit" not in shown:
                fail("no page shows the unit %s as text" % HOSTILE_UNIT)
        finally:
            tools.close()
        print("PASS: %d pages loaded without a browser error" % len(pages))
        return 0
    finally:
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
