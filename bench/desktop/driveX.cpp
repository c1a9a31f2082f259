// driveX.cpp: drives a program under an X server with synthetic input and
// counts what reaches the screen, for scripts/bench-desktop.
//
//   driveX launch MIN_AREA TIMEOUT_MS -- PROGRAM [ARG...]
//       starts PROGRAM and prints its pid and the milliseconds from the
//       start to its first frame: the moment the screen's damage since the
//       start first covers MIN_AREA pixels. The program keeps running.
//   driveX settle QUIET_MS TIMEOUT_MS
//       returns once no damage larger than a status line's has come for
//       QUIET_MS.
//   driveX gesture PID SERVER_PID WARMUP MOTIONS PX PY AX AY BX BY [STEP [back|far]]
//       presses the left button at P, moves to A, then back and forth
//       between A and B by STEP pixels a motion (8 unless given), and
//       releases there, with "back" at P again, with "far" at B, walking
//       there by the same steps. Each motion
//       waits for the frame it causes. Of the MOTIONS after the first WARMUP
//       it prints the rectangles and pixels presented per motion and the CPU
//       time of PID and SERVER_PID.
//   driveX wheel X Y CLICKS
//       turns the wheel away from the user CLICKS times with the pointer at
//       X Y, each click waiting for the frame it causes.
//   driveX key KEYSYM
//       presses and releases a key, such as Return.
//   driveX snap FILE
//       writes the screen's pixels to FILE.
//   driveX diffbox FILE FILE
//       prints "box LEFT TOP RIGHT BOTTOM" around the pixels that differ
//       between two snaps, or "box none".
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Screen {
    Display* display = nullptr;
    int damageEvent = 0;
};

Screen openScreen()
{
    Screen s;
    s.display = XOpenDisplay(nullptr);
    if (!s.display) {
        std::fprintf(stderr, "driveX: cannot open the display\n");
        std::exit(2);
    }
    int damageError = 0;
    int major = 0, minor = 0, unused = 0;
    if (!XDamageQueryExtension(s.display, &s.damageEvent, &damageError) ||
        !XTestQueryExtension(s.display, &unused, &unused, &major, &minor)) {
        std::fprintf(stderr, "driveX: the X server has no DAMAGE or XTEST extension\n");
        std::exit(2);
    }
    // Raw rectangles: one event per rectangle drawn, so the count is what
    // the programs present, not what the server merged.
    XDamageCreate(s.display, DefaultRootWindow(s.display), XDamageReportRawRectangles);
    XSync(s.display, False);
    return s;
}

struct Damage {
    long rectangles = 0;
    double pixels = 0;
    double largest = 0;
};

// Takes the damage events that arrive within waitMs (and those already
// queued); returns whether any came.
bool collect(Screen& s, int waitMs, Damage& into)
{
    bool any = false;
    if (!XPending(s.display)) {
        pollfd fd{ConnectionNumber(s.display), POLLIN, 0};
        if (poll(&fd, 1, waitMs) <= 0)
            return false;
    }
    while (XPending(s.display)) {
        XEvent e;
        XNextEvent(s.display, &e);
        if (e.type != s.damageEvent + XDamageNotify)
            continue;
        const auto& d = reinterpret_cast<const XDamageNotifyEvent&>(e);
        const double area = static_cast<double>(d.area.width) * d.area.height;
        ++into.rectangles;
        into.pixels += area;
        into.largest = std::fmax(into.largest, area);
        any = true;
    }
    return any;
}

// CPU time of every thread of a process, in milliseconds, from the
// scheduler's nanosecond counters.
double cpuMs(long pid)
{
    double ns = 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir)
        return -1;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream in(tasks + "/" + entry->d_name + "/schedstat");
        double run = 0;
        if (in >> run)
            ns += run;
    }
    closedir(dir);
    return ns / 1e6;
}

int launch(int argc, char** argv)
{
    if (argc < 5 || std::strcmp(argv[4], "--") != 0 || argc < 6)
        return 64;
    const double minArea = std::atof(argv[2]);
    const int timeoutMs = std::atoi(argv[3]);
    Screen s = openScreen();
    // What the last program's window leaves behind is repainted first.
    Damage before;
    while (collect(s, 200, before)) {
    }
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        // The program's output would hold open the pipe the caller reads.
        close(ConnectionNumber(s.display));
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        dup2(quiet, 2);
        execvp(argv[5], argv + 5);
        _exit(127);
    }
    std::printf("pid %d\n", pid);
    std::fflush(stdout);
    Damage seen;
    while (seen.pixels < minArea && millisecondsSince(start) < timeoutMs)
        collect(s, 50, seen);
    if (seen.pixels < minArea) {
        std::printf("first_frame_ms none\n");
        return 1;
    }
    std::printf("first_frame_ms %.1f\n", millisecondsSince(start));
    return 0;
}

int settle(int argc, char** argv)
{
    if (argc < 4)
        return 64;
    const int quietMs = std::atoi(argv[2]);
    const int timeoutMs = std::atoi(argv[3]);
    Screen s = openScreen();
    const Clock::time_point start = Clock::now();
    Clock::time_point lastChange = start;
    while (millisecondsSince(start) < timeoutMs) {
        Damage d;
        collect(s, 20, d);
        // A ticking clock in a status line is not the picture changing.
        if (d.largest > 20000)
            lastChange = Clock::now();
        if (millisecondsSince(lastChange) >= quietMs)
            return 0;
    }
    return 1;
}

int gesture(int argc, char** argv)
{
    if (argc < 12)
        return 64;
    const long pid = std::atol(argv[2]);
    const long server = std::atol(argv[3]);
    const int warmup = std::atoi(argv[4]);
    const int motions = std::atoi(argv[5]);
    const double px = std::atof(argv[6]), py = std::atof(argv[7]);
    const double ax = std::atof(argv[8]), ay = std::atof(argv[9]);
    const double bx = std::atof(argv[10]), by = std::atof(argv[11]);
    const double step = argc > 12 ? std::atof(argv[12]) : 8;
    const bool back = argc > 13 && std::strcmp(argv[13], "back") == 0;
    const bool far = argc > 13 && std::strcmp(argv[13], "far") == 0;
    Screen s = openScreen();
    Display* d = s.display;
    Damage ignored;

    auto moveTo = [&](double x, double y) {
        XTestFakeMotionEvent(d, -1, static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), CurrentTime);
        XFlush(d);
    };
    // Waits for the frame a motion causes: its first damage, then a short
    // quiet; a motion that changes nothing gives up after 100 ms.
    auto frame = [&](Damage& into) {
        if (!collect(s, 100, into))
            return;
        while (collect(s, 4, into)) {
        }
    };

    moveTo(px, py);
    frame(ignored);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XFlush(d);
    frame(ignored);

    const double length = std::hypot(bx - ax, by - ay);
    const int stepsPerLeg = std::max(1, static_cast<int>(length / step));
    // The first leg runs from P to A, the others between A and B.
    int leg = 0;
    int along = 0;
    double fromX = px, fromY = py, toX = ax, toY = ay;
    int legSteps = std::max(1, static_cast<int>(std::hypot(ax - px, ay - py) / step));
    Damage measured;
    double ownBefore = 0, serverBefore = 0;
    Clock::time_point measuredStart;
    for (int m = 0; m < warmup + motions; ++m) {
        if (m == warmup) {
            ownBefore = cpuMs(pid);
            serverBefore = cpuMs(server);
            measuredStart = Clock::now();
        }
        if (++along > legSteps) {
            ++leg;
            along = 1;
            const bool toB = leg % 2 == 1;
            fromX = toB ? ax : bx;
            fromY = toB ? ay : by;
            toX = toB ? bx : ax;
            toY = toB ? by : ay;
            legSteps = stepsPerLeg;
        }
        const double t = static_cast<double>(along) / legSteps;
        moveTo(fromX + (toX - fromX) * t, fromY + (toY - fromY) * t);
        frame(m >= warmup ? measured : ignored);
    }
    const double own = cpuMs(pid) - ownBefore;
    const double serverMs = cpuMs(server) - serverBefore;
    const double wall = millisecondsSince(measuredStart);
    // The way to the release point is walked by steps too: a program may
    // take a long jump of a drag as anything but a move.
    if (back || far) {
        double x = fromX + (toX - fromX) * along / legSteps, y = fromY + (toY - fromY) * along / legSteps;
        const double endX = back ? px : bx, endY = back ? py : by;
        const int steps = std::max(1, static_cast<int>(std::hypot(endX - x, endY - y) / step));
        for (int i = 1; i <= steps; ++i) {
            moveTo(x + (endX - x) * i / steps, y + (endY - y) * i / steps);
            frame(ignored);
        }
    }
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
    frame(ignored);
    const double n = motions > 0 ? motions : 1;
    std::printf("motions %d rects_per_motion %.1f pixels_per_motion %.0f own_ms_per_motion %.4f "
                "server_ms_per_1000 %.1f wall_ms %.0f\n",
                motions, static_cast<double>(measured.rectangles) / n, measured.pixels / n, own / n, serverMs / n * 1000, wall);
    return 0;
}

int wheel(int argc, char** argv)
{
    if (argc < 5)
        return 64;
    Screen s = openScreen();
    Display* d = s.display;
    XTestFakeMotionEvent(d, -1, std::atoi(argv[2]), std::atoi(argv[3]), CurrentTime);
    XFlush(d);
    Damage ignored;
    collect(s, 100, ignored);
    for (int i = std::atoi(argv[4]); i > 0; --i) {
        XTestFakeButtonEvent(d, 4, True, CurrentTime);
        XTestFakeButtonEvent(d, 4, False, CurrentTime);
        XFlush(d);
        if (collect(s, 1000, ignored))
            while (collect(s, 50, ignored)) {
            }
    }
    return 0;
}

int key(int argc, char** argv)
{
    if (argc < 3)
        return 64;
    Screen s = openScreen();
    const KeySym sym = XStringToKeysym(argv[2]);
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(s.display, sym);
    if (!code) {
        std::fprintf(stderr, "driveX: no key %s\n", argv[2]);
        return 1;
    }
    XTestFakeKeyEvent(s.display, code, True, CurrentTime);
    XTestFakeKeyEvent(s.display, code, False, CurrentTime);
    XSync(s.display, False);
    return 0;
}

int snap(int argc, char** argv)
{
    if (argc < 3)
        return 64;
    Screen s = openScreen();
    Window root = DefaultRootWindow(s.display);
    XWindowAttributes a;
    XGetWindowAttributes(s.display, root, &a);
    XImage* image = XGetImage(s.display, root, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (!image)
        return 1;
    FILE* out = std::fopen(argv[2], "wb");
    if (!out)
        return 1;
    const int32_t size[2] = {a.width, a.height};
    bool ok = std::fwrite(size, sizeof size, 1, out) == 1;
    for (int y = 0; y < a.height && ok; ++y)
        for (int x = 0; x < a.width && ok; ++x) {
            const uint32_t pixel = static_cast<uint32_t>(XGetPixel(image, x, y));
            ok = std::fwrite(&pixel, sizeof pixel, 1, out) == 1;
        }
    XDestroyImage(image);
    return std::fclose(out) == 0 && ok ? 0 : 1;
}

int diffbox(int argc, char** argv)
{
    if (argc < 4)
        return 64;
    std::ifstream a(argv[2], std::ios::binary), b(argv[3], std::ios::binary);
    int32_t sizeA[2] = {}, sizeB[2] = {};
    a.read(reinterpret_cast<char*>(sizeA), sizeof sizeA);
    b.read(reinterpret_cast<char*>(sizeB), sizeof sizeB);
    if (!a || !b || sizeA[0] != sizeB[0] || sizeA[1] != sizeB[1] || sizeA[0] <= 0 || sizeA[1] <= 0) {
        std::fprintf(stderr, "driveX: the snaps differ in size or are damaged\n");
        return 1;
    }
    int left = sizeA[0], top = sizeA[1], right = 0, bottom = 0;
    for (int y = 0; y < sizeA[1]; ++y)
        for (int x = 0; x < sizeA[0]; ++x) {
            uint32_t pa = 0, pb = 0;
            a.read(reinterpret_cast<char*>(&pa), sizeof pa);
            b.read(reinterpret_cast<char*>(&pb), sizeof pb);
            if (!a || !b) {
                std::fprintf(stderr, "driveX: a snap is cut short\n");
                return 1;
            }
            if (pa != pb) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x + 1);
                bottom = std::max(bottom, y + 1);
            }
        }
    if (right == 0)
        std::printf("box none\n");
    else
        std::printf("box %d %d %d %d\n", left, top, right, bottom);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    int code = 64;
    if (command == "launch")
        code = launch(argc, argv);
    else if (command == "settle")
        code = settle(argc, argv);
    else if (command == "gesture")
        code = gesture(argc, argv);
    else if (command == "wheel")
        code = wheel(argc, argv);
    else if (command == "key")
        code = key(argc, argv);
    else if (command == "snap")
        code = snap(argc, argv);
    else if (command == "diffbox")
        code = diffbox(argc, argv);
    if (code == 64)
        std::fprintf(stderr, "usage: driveX launch MIN_AREA TIMEOUT_MS -- PROGRAM [ARG...]\n"
                             "       driveX settle QUIET_MS TIMEOUT_MS\n"
                             "       driveX gesture PID SERVER_PID WARMUP MOTIONS PX PY AX AY BX BY [STEP [back|far]]\n"
                             "       driveX wheel X Y CLICKS\n"
                             "       driveX key KEYSYM\n"
                             "       driveX snap FILE\n"
                             "       driveX diffbox FILE FILE\n");
    return code;
}
