#!/usr/bin/env python3
# The side-by-side rounds of bench/compare.sh: runs zel_change_once and the other tools on the
# benchmark pictures, alternating, and prints the table of medians, memory and PSNR, and the checks.
#   compare.py ZEL_CHANGE_ONCE PICTURES WORK   (ROUNDS, ZEL_EXE_* from compare.sh's environment;
#                                              zel_decode_alone beside zel_change_once)
import glob, math, os, shutil, statistics, subprocess, sys, time

zel, pictures, work = sys.argv[1:4]
decode_alone = os.path.join(os.path.dirname(zel), "zel_decode_alone")
rounds = int(os.environ.get("ROUNDS", "9"))
EXE = "zel.exe (Wine)"
exe_idle = os.environ.get("ZEL_EXE_IDLE", "")

def fields(line):
    return {k: float(v) for k, v in (w.split("=") for w in line.split()[1:])}

exe_after = []  # (job, private KB, working set KB) after each of the exe's changes
exe_peak = {}  # job -> the largest peak working set (KB) of the exe's changes of it

def exe_unix_pid():
    """The Linux process of the running zel_vazu.exe in compare.sh's prefix, or None."""
    prefix = "WINEPREFIX=" + os.environ.get("WINEPREFIX", "")
    for d in glob.glob("/proc/[0-9]*"):
        try:
            if b"zel_vazu.exe" in open(d + "/cmdline", "rb").read() and \
               prefix.encode() in open(d + "/environ", "rb").read().split(b"\0"):
                return int(os.path.basename(d))
        except OSError:
            pass
    return None
exe_pid = exe_unix_pid() if exe_idle else None

def run_exe(name, job):
    """One change-now of the running zel_vazu.exe to the picture: ms from the click to the bitmap
    replaced, and its working set afterwards (MB). Its peak working set (what Wine reports as
    PeakWorkingSetSize, the process's VmHWM) is set back to its working set first, so that the peak
    the driver prints afterwards is this change's."""
    global exe_pid
    if exe_pid:
        try:
            with open(f"/proc/{exe_pid}/clear_refs", "w") as f:
                f.write("5")
        except OSError:  # not ours to reset, or gone: no peaks then
            exe_pid = None
            exe_peak.clear()
    r = subprocess.run(["wine", "C:\\e2e_driver.exe", "bench_change", "C:\\bench\\app", "C:\\bench\\store", name],
                       capture_output=True, text=True)
    out = r.stdout.replace("\r", "")
    change = [l for l in out.splitlines() if l.startswith("change ")]
    after = [l for l in out.splitlines() if l.startswith("after ")]
    if r.returncode != 0 or not change or not after:
        raise SystemExit("zel_vazu.exe: no change to " + name + "\n" + out + r.stderr[-2000:])
    a = fields(after[0])
    exe_after.append((job, a["private_kb"], a["working_set_kb"]))
    if exe_pid:
        exe_peak[job] = max(exe_peak.get(job, 0), a["peak_working_set_kb"])
    shutil.copyfile(os.environ["ZEL_EXE_BITMAP"], os.path.join(work, "zel.exe.bmp"))
    return fields(change[0])["ms"] / 1e3, a["working_set_kb"] / 1024
CONVERT, COMPARE = "/usr/bin/convert", "/usr/bin/compare"  # Debian's ImageMagick 6

sizes = {"24mp_base.jpg": (6000, 4000), "24mp_p3.jpg": (6000, 4000), "24mp_prog.jpg": (6000, 4000),
         "12mp.jpg": (4000, 3000), "12mp.bmp": (4000, 3000), "fhd.jpg": (1920, 1080), "vga.gif": (640, 480),
         "4k.png": (3840, 2160), "4k.webp": (3840, 2160), "4k.avif": (3840, 2160),
         "4k.jxl": (3840, 2160)}
cases = [("24mp_base.jpg", 1920, 1080), ("24mp_base.jpg", 3840, 2160), ("24mp_p3.jpg", 1920, 1080),
         ("24mp_prog.jpg", 1920, 1080), ("24mp_prog.jpg", 3840, 2160), ("12mp.jpg", 1920, 1080),
         ("12mp.bmp", 1920, 1080), ("fhd.jpg", 3840, 2160), ("vga.gif", 1920, 1080), ("4k.png", 1920, 1080),
         ("4k.webp", 1920, 1080), ("4k.avif", 1920, 1080), ("4k.jxl", 1920, 1080)]

# The floors: a library decoding the picture alone, at the scale the program decodes at, and nothing
# else (no peer: they do not do the job).
FLOORS = ("djpeg", "avifdec", "djxl", "spng", "WebPDecode")
# Baseline JPEG, PNG and WebP: pictures decoded from top to bottom in one pass, which a change can
# resample as they come, holding a few rows besides the canvas.
SEQUENTIAL = ("24mp_base.jpg", "24mp_p3.jpg", "12mp.jpg", "fhd.jpg", "4k.png", "4k.webp")
SRGB = os.path.join(pictures, "srgb.icc")  # Little CMS's sRGB, from zel_bench_gen

def canvas_mb(W, H):
    """The canvas of a screen: 24-bit rows padded to 4 bytes, as the bitmap holds it."""
    return (W * 3 + 3) // 4 * 4 * H / 2**20

def fit(pw, ph, W, H):
    # The program's geometry: width to the screen, then height if still too tall; centred;
    # edges rounded half up.
    h = ph * W / pw; w = W
    if h > H: w = w * H / h; h = H
    x, y = (W - w) / 2, (H - h) / 2
    r = lambda v: int(math.floor(v + 0.5))
    return r(x), r(y), r(x + w) - r(x), r(y + h) - r(y), w, h

def eighths(pw, ph, want_w, want_h, converted):
    # The decoder's choice: the smallest n/8 with 1.5 times the wanted size (2 times for a picture
    # converted from its colour profile), else the smallest that covers it, else 8/8.
    fits = lambda n, k: math.ceil(pw * n / 8) >= k * want_w and math.ceil(ph * n / 8) >= k * want_h
    for k in (2.0 if converted else 1.5, 1.0):
        for n in range(1, 9):
            if fits(n, k): return n
    return 8

def run(cmds):
    """Runs the commands one after the other: wall seconds."""
    t0 = time.perf_counter()
    for cmd in cmds:
        pid = os.posix_spawn(cmd[0], cmd, os.environ)
        _, status = os.waitpid(pid, 0)
        if status != 0: raise SystemExit("failed: " + " ".join(cmd))
    return time.perf_counter() - t0

def peak_mb(cmds):
    """The peak resident set (MB) of the largest of the commands, each run once more under GNU time
    (-f %M). Not wait4's figure for a process started from here: posix_spawn's child shares this
    script's memory until its exec (vfork), and the maximum resident set the kernel keeps for it
    starts from the script's own peak."""
    peak, out = 0, os.path.join(work, "time.txt")
    for cmd in cmds:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", out, *cmd], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        peak = max(peak, int(open(out).read().split()[-1]))
    return peak / 1024

def psnr(out, ref, x, y, w, h):
    r = subprocess.run([COMPARE, "-metric", "PSNR", f"{out}[{w}x{h}+{x}+{y}]", ref, "null:"],
                       capture_output=True, text=True)
    v = r.stderr.strip().split()[0] if r.stderr.strip() else "nan"
    return float("inf") if v == "inf" else float(v)

results = []
identical = []  # whether the exe's bitmap is byte for byte the native change's
for name, W, H in cases:
    src = os.path.join(pictures, name)
    pw, ph = sizes[name]
    x, y, w, h, fw, fh = fit(pw, ph, W, H)
    g = f"{W}x{H}"
    out = lambda tool: os.path.join(work, f"{tool}.bmp")
    tools = {
        "zel": [[zel, src, out("zel"), str(W), str(H), "fit"]],
        "gm -size": [["/usr/bin/gm", "convert", "-size", g, src, "-resize", g, "-background", "black",
                      "-gravity", "center", "-extent", g, "BMP3:" + out("gm")]],
        "vips": [["/usr/bin/vips", "thumbnail", src, os.path.join(work, "t.v"), str(W), "--height", str(H)],
                 ["/usr/bin/vips", "gravity", os.path.join(work, "t.v"), out("vips"), "centre", str(W), str(H),
                  "--extend", "black"]],
        "magick": [[CONVERT, src, "-resize", g, "-background", "black", "-gravity", "center", "-extent", g,
                    "BMP3:" + out("magick")]],
    }
    if name == "24mp_p3.jpg":
        # A Display P3 picture, which the program converts to sRGB. By default none of the peers
        # does: GraphicsMagick and ImageMagick keep the pixels as they are (and the profile with
        # them), and so does libvips's thumbnail (8.14) unless given an export profile. Each is
        # told to convert to sRGB here: gm and convert with -profile after reading, vips thumbnail
        # with --export-profile. djpeg converts nothing; it stays the decoding's floor.
        tools["gm -size"][0][5:5] = ["-profile", SRGB]
        tools["vips"][0] += ["--export-profile", SRGB]
        tools["magick"][0][2:2] = ["-profile", SRGB]
    if exe_idle and (W, H) == (1920, 1080):
        tools[EXE] = None
    if name.endswith(".jpg"):
        n = eighths(pw, ph, math.ceil(fw - 1e-6), math.ceil(fh - 1e-6), converted=name == "24mp_p3.jpg")
        tools[f"djpeg {n}/8"] = [["/usr/bin/djpeg", "-scale", f"{n}/8", "-bmp", "-outfile", out("djpeg"), src]]
    if name.endswith(".webp"):
        # dwebp scales while it decodes; the fitted size here is the whole screen (same proportions).
        tools["dwebp -resize"] = [["/usr/bin/dwebp", "-quiet", "-resize", str(w), str(h), "-bmp", "-o", out("dwebp"),
                                   src]]
        # libwebp's WebPDecodeRGBA of the whole picture alone (zel_decode_alone, a whole process as
        # djpeg is): the floor of the job.
        tools["WebPDecodeRGBA (decode only)"] = [[decode_alone, src]]
    if name.endswith(".png"):
        # libspng's full decode to RGBA8 alone (zel_decode_alone, a whole process as djpeg is): the
        # floor of the job.
        tools["spng (decode only)"] = [[decode_alone, src]]
    if name.endswith(".jxl"):
        del tools["magick"]  # Debian's ImageMagick 6 reads no JPEG XL
        # libjxl's own decoder on one thread, to a raw file: the decoding alone, the floor of the job.
        tools["djxl (decode only)"] = [["/usr/bin/djxl", "--num_threads=1", src, os.path.join(work, "d.ppm")]]
    if name.endswith(".avif"):
        # libavif's own decoder, to a raw YUV file: the decoding alone, the floor of the job.
        tools["avifdec (decode only)"] = [["/usr/bin/avifdec", "-c", "dav1d", "-j", "1", src, os.path.join(work, "d.y4m")]]
    order = list(tools)
    times = {t: [] for t in order}; mem = {t: [] for t in order}
    for r in range(rounds + 1):
        for t in order[r % len(order):] + order[:r % len(order)]:  # alternate who goes first
            s, m = run_exe(name, f"{name} → {W}×{H}") if t == EXE else (run(tools[t]), None)
            if r > 0:
                times[t].append(s)
                if m is not None: mem[t].append(m)
    for t in order:
        if t != EXE: mem[t].append(peak_mb(tools[t]))
    ref = os.path.join(work, "ref.bmp")
    ref_src = src
    if name.endswith(".avif"):
        # ImageMagick reads AVIF through libheif, whose YUV to RGB differs from libavif's by a level or
        # two: the reference is libavif's own reading, so that the PSNR tells the resampling.
        ref_src = os.path.join(work, "avifdec.png")
        subprocess.run(["/usr/bin/avifdec", "-d", "8", src, ref_src], check=True, capture_output=True)
    if name.endswith(".jxl"):
        # ImageMagick 6 reads no JPEG XL: the reference is libjxl's own reading.
        ref_src = os.path.join(work, "djxl.png")
        subprocess.run(["/usr/bin/djxl", src, ref_src], check=True, capture_output=True)
    # A tagged picture's reference is ImageMagick's conversion to sRGB (Little CMS) before the resize.
    profile = ["-profile", SRGB] if name == "24mp_p3.jpg" else []
    subprocess.run([CONVERT, ref_src, *profile, "-filter", "Lanczos", "-resize", f"{w}x{h}!", "BMP3:" + ref], check=True)
    row = {}
    for t in order:
        if t.startswith(FLOORS):
            q = None
        elif t.startswith("dwebp"):
            q = psnr(out("dwebp"), ref, 0, 0, w, h)
        else:
            q = psnr(out(t.split()[0] if t != "gm -size" else "gm"), ref, x, y, w, h)
        row[t] = (statistics.median(times[t]) * 1e3, max(mem[t]), q)
    if EXE in row:
        same = open(out("zel"), "rb").read() == open(out("zel.exe"), "rb").read()
        identical.append((f"{name} → {W}×{H}", same))
    results.append((name, W, H, row))

def fmt_q(q):
    return "–" if q is None else ("inf" if q == float("inf") else f"{q:.1f}")

print()
print(f"Wall time (median of {rounds}, ms) / peak memory (MB) / PSNR of the picture area against ImageMagick Lanczos (dB;")
print("for AVIF and JPEG XL of libavif's avifdec and libjxl's djxl reading, for the Display P3 JPEG converted to sRGB);")
print("'zel ×' = zel_change_once's time as a fraction of the tool's.")
if exe_idle:
    print(f"'{EXE}': the shipped program's change-now under Wine, click to bitmap replaced; MB = its working set after")
    print("the change (max over the rounds); zel_change_once and the peers are whole processes.")
print()
print("| job | tool | ms | MB | zel × | PSNR dB |")
print("|---|---|---:|---:|---:|---:|")
for name, W, H, row in results:
    z = row["zel"][0]
    for t, (ms, mb, q) in row.items():
        ratio = "" if t == "zel" else f"{z / ms:.2f}"
        print(f"| {name} → {W}×{H} | {t} | {ms:.0f} | {mb:.0f} | {ratio} | {fmt_q(q)} |")

print()
def get(name, W, tool_prefix):
    for n, w_, h_, row in results:
        if n == name and w_ == W:
            for t, v in row.items():
                if t.startswith(tool_prefix): return v
    return None
checks = []
z, g = get("24mp_base.jpg", 1920, "zel"), get("24mp_base.jpg", 1920, "gm")
checks.append(("24 MP baseline → FHD ≤ 0.8 × GraphicsMagick", z[0] <= 0.8 * g[0], f"{z[0] / g[0]:.2f}×"))
z4, g4 = get("24mp_base.jpg", 3840, "zel"), get("24mp_base.jpg", 3840, "gm")
checks.append(("24 MP baseline → 4K ≤ 0.5 × GraphicsMagick", z4[0] <= 0.5 * g4[0], f"{z4[0] / g4[0]:.2f}×"))
slower = [f"{n}→{W}: {t}" for n, W, H, row in results for t, v in row.items()
          if not t.startswith("zel") and not t.startswith(FLOORS) and v[0] <= row["zel"][0]]
checks.append(("every job faster than every peer", not slower, ", ".join(slower) or "yes"))
low = [f"{n}→{W}: {row['zel'][2]:.1f}" for n, W, H, row in results
       if sizes[n][0] > W and row["zel"][2] is not None and row["zel"][2] < 50]
checks.append(("PSNR ≥ 50 dB when shrinking", not low, ", ".join(low) or "yes"))
for pic in ("4k.png", "4k.webp", "4k.avif", "4k.jxl"):
    zp = get(pic, 1920, "zel")
    peers = [(t, v) for n, W, H, row in results if n == pic for t, v in row.items()
             if not t.startswith(("zel", *FLOORS))]
    best = min(peers, key=lambda tv: tv[1][0])
    if pic == "4k.webp":
        # dwebp -resize scales while it decodes: the change is to beat it at the quality of a resample.
        dw = get(pic, 1920, "dwebp")
        checks.append((f"{pic} 3840×2160 → FHD faster than every peer, dwebp -resize included, at ≥ 50 dB PSNR",
                       zp[0] < best[1][0] and zp[2] >= 50,
                       f"{zp[0]:.0f} ms at {fmt_q(zp[2])} dB, dwebp -resize {dw[0]:.0f} ms at {fmt_q(dw[2])} dB "
                       f"({zp[0] / dw[0]:.2f}×), the fastest peer {best[0]} {best[1][0]:.0f} ms"))
        continue
    checks.append((f"{pic} 3840×2160 → FHD faster than every peer", zp[0] < best[1][0],
                   f"{zp[0]:.0f} ms, the fastest peer {best[0]} {best[1][0]:.0f} ms ({zp[0] / best[1][0]:.2f}×)"))

# The change against the decoding alone, each in the same rounds: what the change costs beyond the
# library's decode of the picture (djpeg at the scale the program decodes at, for the JPEG).
floors = [("24mp_base.jpg", 1920, "djpeg", 1.15), ("4k.png", 1920, "spng", 1.2), ("4k.webp", 1920, "WebPDecode", 1.2)]
print("The change against the decoding alone (medians of the same rounds):")
print()
print("| job | change ms | decoding alone | ms | change / decoding | at most |")
print("|---|---:|---|---:|---:|---:|")
for pic, W, prefix, bound in floors:
    zf = get(pic, W, "zel")
    H, tool, fv = next((h_, t, v) for n, w_, h_, row in results if n == pic and w_ == W for t, v in row.items()
                       if t.startswith(prefix))
    print(f"| {pic} → {W}×{H} | {zf[0]:.0f} | {tool} | {fv[0]:.0f} | {zf[0] / fv[0]:.2f} | {bound} |")
    checks.append((f"{pic} → FHD ≤ {bound} × {tool}", zf[0] <= bound * fv[0],
                   f"{zf[0]:.0f} ms against {fv[0]:.0f} ms, {zf[0] / fv[0]:.2f}×"))
print()

# Peak memory of a change of a sequential picture against the canvas it fills, the picture file's
# bytes (the program reads the file whole and decodes from memory) + 16 MB: the native change's
# maximum resident set (the whole process, its code and libraries included), and the exe's peak
# working set in its change.
print("Peak memory of a change of a sequential picture (MB; the native change's maximum resident set,")
print("the exe's peak working set during the change above its working set idle before the first change):")
print()
print("| job | canvas | file | canvas + file + 16 | zel_change_once | zel.exe (Wine) above idle |")
print("|---|---:|---:|---:|---:|---:|")
over, exe_over = [], []
idle_kb = fields(exe_idle)["working_set_kb"] if exe_idle else 0
for n, W, H, row in results:
    if n not in SEQUENTIAL:
        continue
    file_mb = os.path.getsize(os.path.join(pictures, n)) / 1048576
    bound = canvas_mb(W, H) + file_mb + 16
    mb = row["zel"][1]
    job = f"{n} → {W}×{H}"
    if mb > bound:
        over.append(f"{job}: {mb:.1f} MB")
    exe = ""
    if job in exe_peak:
        above = (exe_peak[job] - idle_kb) / 1024
        exe = f"{above:.1f}"
        if above > bound:
            exe_over.append(f"{job}: {above:.1f} MB")
    print(f"| {job} | {canvas_mb(W, H):.1f} | {file_mb:.1f} | {bound:.1f} | {mb:.1f} | {exe} |")
print()
checks.append(("the change of a sequential picture (baseline JPEG, PNG, WebP) at its peak ≤ canvas + file + 16 MB", not over,
               ", ".join(over) or "every job"))
if exe_peak:
    checks.append(("zel_vazu.exe's peak working set in a change of a sequential picture ≤ idle + canvas + file + 16 MB",
                   not exe_over, ", ".join(exe_over) or "every 1920×1080 job"))

if exe_idle:
    for pic in ("4k.png", "4k.webp", "4k.avif", "4k.jxl"):
        zp, ep = get(pic, 1920, "zel"), get(pic, 1920, EXE)
        checks.append((f"zel_vazu.exe {pic} → FHD ≤ 1.3 × the native change", ep[0] <= 1.3 * zp[0],
                       f"{ep[0]:.0f} ms against {zp[0]:.0f} ms, {ep[0] / zp[0]:.2f}×"))
    e = get("24mp_base.jpg", 1920, EXE)
    checks.append(("zel_vazu.exe 24 MP baseline → FHD ≤ 1.3 × the native change", e[0] <= 1.3 * z[0], f"{e[0] / z[0]:.2f}×"))
    checks.append(("zel_vazu.exe 24 MP baseline → FHD faster than GraphicsMagick with its size hint", e[0] < g[0],
                   f"{e[0] / g[0]:.2f}×"))
    idle = fields(exe_idle)
    canvas_kb = (1920 * 3 + 3) // 4 * 4 * 1080 / 1024
    worst = max(exe_after, key=lambda a: a[2])
    bound = idle["working_set_kb"] + canvas_kb + 8 * 1024
    checks.append(("zel_vazu.exe resident after any change ≤ idle before the first change + canvas + 8 MB",
                   worst[2] <= bound,
                   f"idle {idle['working_set_kb'] / 1024:.1f} MB + canvas {canvas_kb / 1024:.1f} MB; "
                   f"at most {worst[2] / 1024:.1f} MB after a change ({worst[0]}), {(worst[2] - idle['working_set_kb'] - canvas_kb) / 1024:+.1f} MB"))
    print(f"zel_vazu.exe memory: idle before the first change: working set {idle['working_set_kb'] / 1024:.1f} MB, "
          f"private {idle['private_kb'] / 1024:.1f} MB; after its {len(exe_after)} changes: working set "
          f"{min(a[2] for a in exe_after) / 1024:.1f}–{max(a[2] for a in exe_after) / 1024:.1f} MB, private "
          f"{min(a[1] for a in exe_after) / 1024:.1f}–{max(a[1] for a in exe_after) / 1024:.1f} MB (canvas {canvas_kb / 1024:.1f} MB)")
    checks.append(("zel_vazu.exe's bitmap byte for byte the native change's", all(s for _, s in identical),
                   ", ".join(j for j, s in identical if not s) or "every 1920×1080 job"))
    print()
for what, ok, detail in checks:
    print(f"- [{'x' if ok else ' '}] {what}: {detail}")
