#!/usr/bin/env python3
"""Whole-process benchmarks: the built program as a user runs it, against its peers.

Each round runs every case once, ours and the peer back to back on the same files (warm in the
page cache), and records the machine's load average before the round; a case's figure is the
median over the rounds. Cases: a million web requests against Webalizer and GoAccess (lines/s,
peak RSS); 200 MB and 800 MB of Format 8 and Format 7 against `wc -l` (MB/s); a scheduled run over
an empty folder (start-up alone); 1x, 4x and 16x of the web and Format 8 sets (time per line); a
whole run (read, save, HTML report with every page) against the read alone. Each figure is given
for both traffic shapes where the case has two.

usage: bench_process.py --build DIR [--work DIR] [--rounds N] [--quick] [--only startup,whole]

--only startup,whole times only the start-up (empty folder) and the whole run against the read alone,
without the peers: a quick look at the program's own fixed costs.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

ANALYSES = ["Activity by IP Address=1", "OU Activity=1", "Actions=1", "CliVer=1", "Performance=1",
            "Conference=1", "Document=1"]
# Every page of the HTML report and the save, for the whole run.
WHOLE_RUN = ["SaveData=1", "CreateReport=1", "Report=1", "PColOutPut=1", "StatControlOutPut=1",
             "IPActivityOutPut=1", "UserActivityOutPut=1", "HourlyActivityOutPut=1", "OUActivityOutPut=1",
             "Login Details=1", "Users Daily Activity=1"]
READ_ONLY = ["SaveData=0", "CreateReport=0"]


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


CPU = {}  # the processor time (user + system) of the last run of each argv[0]


def run_timed(argv, env=None, cwd=None, stdout=subprocess.DEVNULL):
    """Runs a process to its end: (wall seconds, peak RSS in MB, exit status). Its processor time
    (user + system, which a busy machine inflates far less than the wall time) is kept in CPU."""
    start = time.perf_counter()
    proc = subprocess.Popen(argv, env=env, cwd=cwd, stdout=stdout, stderr=subprocess.DEVNULL,
                            stdin=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    seconds = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    CPU[os.path.basename(argv[0])] = usage.ru_utime + usage.ru_stime
    return seconds, usage.ru_maxrss / 1024.0, proc.returncode


class Bench:
    def __init__(self, build, work, rounds, quick, only=None):
        self.only = only
        self.build = os.path.abspath(build)
        self.work = os.path.abspath(work)
        self.rounds = rounds
        self.quick = quick
        self.program = os.path.join(self.build, "qn-log-vazozaza")
        self.loggen = os.path.join(self.build, "qn-loggen")
        self.home = os.path.join(self.work, "home")
        self.results = {}  # case -> list of per-round dicts
        self.loads = []
        self.files = {}  # name -> (folder, path, lines, bytes)

    # --- Files

    def generate(self, name, args, lines):
        folder = os.path.join(self.work, "logs", name)
        path = os.path.join(folder, "log.txt")
        stamp = os.path.join(self.work, "logs", name + ".args")
        wanted = " ".join(args + ["--lines", str(lines)])
        if not (os.path.exists(path) and os.path.exists(stamp) and open(stamp).read() == wanted):
            os.makedirs(folder, exist_ok=True)
            subprocess.run([self.loggen] + args + ["--lines", str(lines), "-o", path], check=True)
            with open(stamp, "w") as f:
                f.write(wanted)
        self.files[name] = (folder, path, lines, os.path.getsize(path))

    def lines_for(self, kind_args, megabytes):
        """Lines that make about `megabytes` of a statistics file (measured on a small sample)."""
        sample = os.path.join(self.work, "sample.txt")
        subprocess.run([self.loggen] + kind_args + ["--lines", "20000", "-o", sample], check=True)
        per_line = os.path.getsize(sample) / 20000.0
        os.remove(sample)
        return int(megabytes * 1e6 / per_line)

    def prepare(self):
        os.makedirs(self.work, exist_ok=True)
        scale = 0.25 if self.quick else 1.0
        if self.only:
            self.generate("lin-f8-4x", ["--kind", "format8", "--users", "10000"], int(250000 * scale) * 4)
            self.settle_cases(["empty", "lin-f8-4x"])
            return
        web = int(1000000 * scale)
        for shape, name in (("many-users", "web"), ("many-pages", "webpages")):
            self.generate(name, ["--kind", "web", "--shape", shape, "--addresses", "20000"], web)
            self.generate(name + "-combined", ["--kind", "combined", "--shape", shape, "--addresses", "20000"], web)
        f8 = ["--kind", "format8"]
        f7 = ["--kind", "format7"]
        many = ["--users", "10000"]
        few = ["--users", "200", "--shape", "few-users"]
        for mb in (200, 800):
            size = int(mb * scale)
            for kind_name, kind in (("f8", f8), ("f7", f7)):
                for shape_name, shape in (("many", many), ("few", few)):
                    lines = self.lines_for(kind + shape, size)
                    self.generate("%s-%s-%d" % (kind_name, shape_name, mb), kind + shape, lines)
        base = int(250000 * scale)
        for factor in (1, 4, 16):
            self.generate("lin-web-%dx" % factor, ["--kind", "web", "--addresses", "20000"], base * factor)
            self.generate("lin-f8-%dx" % factor, f8 + many, base * factor)
        self.settle_cases([name for name in self.files if not name.endswith("-combined")] + ["empty"])

    def settle_cases(self, names):
        os.makedirs(os.path.join(self.work, "logs", "empty"), exist_ok=True)
        self.files["empty"] = (os.path.join(self.work, "logs", "empty"), None, 0, 0)
        shutil.rmtree(self.home, ignore_errors=True)
        for name in names:
            self.settle(name, name, READ_ONLY)
        self.settle("whole", "lin-f8-4x", WHOLE_RUN + ["ReportFolder=" + os.path.join(self.work, "report"),
                                                       "AnalysedDataFolder=" + os.path.join(self.work, "saved")])

    # --- Runs

    def env(self, case):
        """Each case has a home of its own, so that its settings are stored once, as a user's are."""
        home = os.path.join(self.home, case)
        env = dict(os.environ)
        env["XDG_CONFIG_HOME"] = os.path.join(home, "config")
        env["XDG_STATE_HOME"] = os.path.join(home, "state")
        env["XDG_DOCUMENTS_DIR"] = os.path.join(home, "Documents")
        env.pop("DISPLAY", None)
        return env

    def settle(self, case, name, extra=()):
        """Stores a case's settings (untimed): a user sets them once in the Settings window (or
        with --set) and each scheduled run then reads them, writing nothing back."""
        env = self.env(case)
        for key in ("XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DOCUMENTS_DIR"):
            os.makedirs(env[key], exist_ok=True)
        argv = [self.program, "--set", "LogFolder=" + self.files[name][0]]
        for setting in ANALYSES + list(extra):
            argv += ["--set", setting]
        subprocess.run(argv, env=env, check=True, stdout=subprocess.DEVNULL, stdin=subprocess.DEVNULL)

    def ours(self, case):
        return run_timed([self.program, "--scheduled"], env=self.env(case))

    def record(self, case, **figures):
        self.results.setdefault(case, []).append(figures)

    def webalizer(self, path):
        out = os.path.join(self.work, "webalizer-out")
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
        conf = os.path.join(self.work, "webalizer.conf")
        with open(conf, "w") as f:
            f.write("# empty: every default\n")
        return run_timed(["webalizer", "-c", conf, "-Q", "-N", "0", "-F", "clf", "-o", out, path])

    def goaccess(self, path):
        out = os.path.join(self.work, "goaccess-out")
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
        return run_timed(["goaccess", path, "--log-format=COMBINED", "--no-global-config",
                          "-o", os.path.join(out, "report.html")])

    def round(self):
        self.loads.append(load_average())
        # Start-up alone.
        t, rss, _ = self.ours("empty")
        self.record("empty", seconds=t, rss=rss, cpu=CPU["qn-log-vazozaza"])
        if self.only:
            t, rss, status = self.ours("lin-f8-4x")
            self.record("lin-f8-4x", ours=t, ours_rss=rss, lines=self.files["lin-f8-4x"][2], status=status,
                        ours_cpu=CPU["qn-log-vazozaza"])
            self.whole_run()
            return
        # Web against Webalizer and GoAccess, each shape.
        for name in ("web", "webpages"):
            lines = self.files[name][2]
            t, rss, status = self.ours(name)
            cpu = CPU["qn-log-vazozaza"]
            tw, rw, _ = self.webalizer(self.files[name + "-combined"][1])
            cw = CPU["webalizer"]
            if name == "web" or not self.results.get(name):
                tg, rg, _ = self.goaccess(self.files[name + "-combined"][1])
                cg = CPU["goaccess"]
            else:
                # GoAccess takes minutes over a million distinct pages: its first round's figure stands.
                first = self.results[name][0]
                tg, rg, cg = first["goaccess"], first["goaccess_rss"], first["goaccess_cpu"]
            self.record(name, ours=t, ours_rss=rss, webalizer=tw, webalizer_rss=rw, goaccess=tg, goaccess_rss=rg,
                        lines=lines, status=status, ours_cpu=cpu, webalizer_cpu=cw, goaccess_cpu=cg)
        # Statistics files against wc -l.
        for kind in ("f8", "f7"):
            for shape in ("many", "few"):
                for mb in (200, 800):
                    name = "%s-%s-%d" % (kind, shape, mb)
                    _, path, lines, size = self.files[name]
                    t, rss, status = self.ours(name)
                    cpu = CPU["qn-log-vazozaza"]
                    tw, _, _ = run_timed(["wc", "-l", path])
                    self.record(name, ours=t, ours_rss=rss, wc=tw, bytes=size, lines=lines, status=status,
                                ours_cpu=cpu, wc_cpu=CPU["wc"])
        # Linearity.
        for kind in ("web", "f8"):
            for factor in (1, 4, 16):
                name = "lin-%s-%dx" % (kind, factor)
                t, rss, status = self.ours(name)
                self.record(name, ours=t, ours_rss=rss, lines=self.files[name][2], status=status,
                            ours_cpu=CPU["qn-log-vazozaza"])
        # Whole run against the read alone (the 4x Format 8 set, read just above).
        self.whole_run()

    def whole_run(self):
        report = os.path.join(self.work, "report")
        shutil.rmtree(report, ignore_errors=True)
        saved = os.path.join(self.work, "saved")
        shutil.rmtree(saved, ignore_errors=True)
        os.makedirs(saved)
        t, rss, status = self.ours("whole")
        self.record("whole", ours=t, ours_rss=rss, status=status, ours_cpu=CPU["qn-log-vazozaza"])

    # --- Table

    def med(self, case, key):
        """The case's figure over the rounds: the median, or the best (least) when the table asks."""
        values = [r[key] for r in self.results[case]]
        return min(values) if self.best else statistics.median(values)

    def print_table(self, best=False):
        self.best = best
        out = []
        out.append("Whole-process figures, %s of %d rounds (ours and the peer back to back each round)" %
                   ("best (least time) of each process" if best else "median", self.rounds))
        out.append("Load averages (1, 5, 15 min) before each round: " + "; ".join(self.loads))
        out.append("Wall: elapsed time; CPU: user + system time of the process (less inflated by a busy machine).")
        out.append("")
        out.append("| case | ours (wall) | peer (wall) | ours/peer, wall | ours/peer, CPU | target |")
        out.append("|---|---|---|---|---|---|")
        med = self.med
        empty, empty_cpu = med("empty", "seconds"), med("empty", "cpu")
        if self.only:
            out.append("| start-up: empty folder | %.3f s (CPU %.3f s), %.1f MB | | | | <= 20 MB |"
                       % (empty, empty_cpu, med("empty", "rss")))
            self.whole_row(out)
            print("\n".join(out))
            return
        for name, shape in (("web", "many users"), ("webpages", "many pages")):
            lines = self.results[name][0]["lines"]
            label = "web, %d requests, %s" % (lines, shape)
            for peer, peer_label, target in (("webalizer", "Webalizer", ">= 3x"), ("goaccess", "GoAccess", ">= 30x")):
                ours, theirs = lines / med(name, "ours"), lines / med(name, peer)
                cpu_ratio = med(name, peer + "_cpu") / max(med(name, "ours_cpu"), 1e-9)
                out.append("| %s vs %s | %.0f lines/s | %.0f lines/s | %.2fx | %.2fx | %s |"
                           % (label, peer_label, ours, theirs, ours / theirs, cpu_ratio, target))
            rss, wrss = med(name, "ours_rss"), med(name, "webalizer_rss")
            out.append("| %s, peak RSS | %.1f MB | Webalizer %.1f MB, GoAccess %.1f MB | %+.1f B/request over Webalizer | | <= +40 B |"
                       % (label, rss, wrss, med(name, "goaccess_rss"), (rss - wrss) * 1048576 / lines))
        for kind, kind_label in (("f8", "Format 8"), ("f7", "Format 7")):
            for shape, shape_label in (("many", "many users"), ("few", "few users")):
                for mb in (200, 800):
                    name = "%s-%s-%d" % (kind, shape, mb)
                    size = self.results[name][0]["bytes"] / 1e6
                    ours, wc = size / med(name, "ours"), size / med(name, "wc")
                    cpu_share = 100 * med(name, "wc_cpu") / max(med(name, "ours_cpu"), 1e-9)
                    out.append("| %s %.0f MB, %s, vs wc -l | %.0f MB/s (%.1f MB peak) | %.0f MB/s | %.1f %% | %.1f %% | >= 10 %% |"
                               % (kind_label, size, shape_label, ours, med(name, "ours_rss"), wc, 100 * ours / wc, cpu_share))
        web_time, web_cpu = med("web", "ours"), med("web", "ours_cpu")
        out.append("| start-up: empty folder vs the web run above | %.3f s (CPU %.3f s), %.1f MB | %.3f s (CPU %.3f s) | %.1f %% | %.1f %% | <= 5 %%, <= 20 MB |"
                   % (empty, empty_cpu, med("empty", "rss"), web_time, web_cpu, 100 * empty / web_time,
                      100 * empty_cpu / max(web_cpu, 1e-9)))
        for kind, label in (("web", "web"), ("f8", "Format 8")):
            base = base_cpu = None
            for factor in (1, 4, 16):
                name = "lin-%s-%dx" % (kind, factor)
                lines = self.results[name][0]["lines"]
                # Time per line of the reading: the empty run's start-up taken off.
                per = (med(name, "ours") - empty) / lines * 1e9
                per_cpu = (med(name, "ours_cpu") - empty_cpu) / lines * 1e9
                if base is None:
                    base, base_cpu = per, per_cpu
                out.append("| %s %dx (%d lines), per line without start-up | %.0f ns | CPU %.0f ns | %.2f of 1x | %.2f of 1x | within 10 %% |"
                           % (label, factor, lines, per, per_cpu, per / base, per_cpu / max(base_cpu, 1e-9)))
        self.whole_row(out)
        failed = [case for case, rounds in self.results.items() for r in rounds
                  if r.get("status", 0) not in (0, None) and case != "empty"]
        if failed:
            out.append("")
            out.append("Runs that did not end with status 0: " + ", ".join(sorted(set(failed))))
        print("\n".join(out))

    def whole_row(self, out):
        med = self.med
        whole, read = med("whole", "ours"), med("lin-f8-4x", "ours")
        out.append("| whole run (read, save, HTML report) vs read alone, Format 8 4x | %.3f s | %.3f s | %.2fx | %.2fx | <= 1.2x |"
                   % (whole, read, whole / read, med("whole", "ours_cpu") / max(med("lin-f8-4x", "ours_cpu"), 1e-9)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--work")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--quick", action="store_true", help="a quarter of every size")
    parser.add_argument("--only", choices=["startup,whole"], help="only the start-up and the whole run, no peers")
    args = parser.parse_args()
    work = args.work or os.path.join(args.build, "process-bench")
    bench = Bench(args.build, work, args.rounds, args.quick, args.only)
    for tool in () if args.only else ("webalizer", "goaccess", "wc"):
        if not shutil.which(tool):
            sys.exit("bench_process.py: %s is not installed (scripts/packages.txt)" % tool)
    bench.prepare()
    for r in range(args.rounds):
        print("round %d of %d, load %s" % (r + 1, args.rounds, load_average()), file=sys.stderr, flush=True)
        bench.round()
    bench.print_table()
    print()
    # On a shared machine the least time of each process says more about the code than the median,
    # which other work inflates; both are printed.
    bench.print_table(best=True)


if __name__ == "__main__":
    main()
