"""Runs a program that writes raw frames to its standard output (vurix or
the floor with -d) and reads COUNT frames of FRAME_BYTES from it, then:
  time   prints the milliseconds from the start to the last of them
         ("nan" when the output ends first);
  where  prints its resident kB by mapping, as "llvm driver libraries heap
         anon", read from /proc/PID/smaps.
The program is killed afterwards. Used by bench/startup.sh.

Arguments: time|where COUNT FRAME_BYTES COMMAND...
"""
import subprocess
import sys
import time


def where(pid):
    kinds = {"llvm": 0, "driver": 0, "libraries": 0, "heap": 0, "anon": 0}
    kind = "anon"
    with open("/proc/%d/smaps" % pid) as smaps:
        for line in smaps:
            fields = line.split()
            if fields[0].endswith(":"):
                if fields[0] == "Rss:":
                    kinds[kind] += int(fields[1])
                continue
            path = fields[5] if len(fields) > 5 else ""
            if "libLLVM" in path:
                kind = "llvm"
            elif "/dri/" in path:
                kind = "driver"
            elif path == "[heap]":
                kind = "heap"
            elif path.startswith("/"):
                kind = "libraries"
            else:
                kind = "anon"
    return " ".join(str(kinds[k]) for k in ("llvm", "driver", "libraries", "heap", "anon"))


def main():
    mode, count, frame_bytes = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    need = count * frame_bytes
    t0 = time.monotonic()
    p = subprocess.Popen(sys.argv[4:], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    got = 0
    while got < need:
        chunk = p.stdout.read1(need - got)
        if not chunk:
            break
        got += len(chunk)
    t1 = time.monotonic()
    if mode == "time":
        print("%.1f" % ((t1 - t0) * 1000) if got == need else "nan")
    else:
        print(where(p.pid))
    p.kill()
    p.wait()


if __name__ == "__main__":
    main()
