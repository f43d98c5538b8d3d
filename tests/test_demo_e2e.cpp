// The built program end to end: started under the display, driven with real X input
// (xdotool), read through its standard output and pictures of its window, and closed the
// way a window manager closes it.
#include "harness.h"
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <stb_image_write.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

struct Program {
    pid_t pid = -1;
    std::string outPath;
    Window id = 0;
    Display* dpy = nullptr;

    std::string output() const {
        std::ifstream in(outPath);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool waitFor(const std::string& text, double seconds = 20) const {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (output().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    int xdo(const std::string& args) const {
        return std::system(("xdotool " + args).c_str());
    }
    // The window's pixels as the X server holds them, top row first.
    std::vector<glm::u8vec3> shot(const std::string& name) const {
        XWindowAttributes attrs;
        XGetWindowAttributes(dpy, id, &attrs);
        XImage* img = XGetImage(dpy, id, 0, 0, attrs.width, attrs.height, AllPlanes, ZPixmap);
        std::vector<glm::u8vec3> px;
        if (!img) return px;
        for (int y = 0; y < attrs.height; y++)
            for (int x = 0; x < attrs.width; x++) {
                unsigned long p = XGetPixel(img, x, y);
                px.push_back(glm::u8vec3((p >> 16) & 255, (p >> 8) & 255, p & 255));
            }
        XDestroyImage(img);
        // Kept beside the build for a person to look at.
        stbi_write_png((buildDir() + "/" + name + ".png").c_str(), attrs.width, attrs.height, 3, px.data(),
                       attrs.width * 3);
        return px;
    }
    // Takes pictures until pred holds for one (the program draws at its own pace, slower
    // on a loaded machine) or `seconds` pass; returns the last picture taken.
    std::vector<glm::u8vec3> shotWhen(const std::string& name,
                                      const std::function<bool(const std::vector<glm::u8vec3>&)>& pred,
                                      double seconds = 30) const {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        std::vector<glm::u8vec3> px = shot(name);
        while (!(px.size() == 800u * 800u && pred(px)) && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            px = shot(name);
        }
        return px;
    }
    // Frames the program has shown after the one whose event poll printed `marker` (its last
    // occurrence), counted from its "FPS: " lines: the first line after the marker may count
    // frames from before it, so it counts none, and a line is printed before its own frame's
    // swap, so the frames before the last line's have been shown.
    int framesShownSince(const std::string& marker) const {
        std::string out = output();
        size_t at = out.rfind(marker);
        if (at == std::string::npos) return -1;
        int lines = 0, frames = 0;
        for (size_t line = out.find("FPS: ", at); line != std::string::npos; line = out.find("FPS: ", line + 5))
            if (lines++ > 0) frames += std::atoi(out.c_str() + line + 5);
        return frames;
    }
    // A picture taken once the program has shown `frames` frames after printing `marker`
    // (the input behind the marker has played out), or the last one after `seconds`.
    std::vector<glm::u8vec3> shotAfterFrames(const std::string& name, const std::string& marker, int frames,
                                             double seconds = 60) const {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (framesShownSince(marker) < frames && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_GE(framesShownSince(marker), frames) << "after " << marker;
        return shot(name);
    }
    // What a window manager sends when the user closes the window.
    void requestClose() const {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = id;
        ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = (long)XInternAtom(dpy, "WM_DELETE_WINDOW", False);
        ev.xclient.data.l[1] = CurrentTime;
        XSendEvent(dpy, id, False, NoEventMask, &ev);
        XFlush(dpy);
    }
    // Exit status, or -1 if it did not end in time.
    int waitExit(double seconds) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    }
    ~Program() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (dpy) XCloseDisplay(dpy);
    }
};

Window findWindow(Display* dpy, Window root, const char* title) {
    Window parent, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    char* name = nullptr;
    if (XFetchName(dpy, root, &name) && name) {
        if (std::string(name) == title) found = root;
        XFree(name);
    }
    if (!found && XQueryTree(dpy, root, &root, &parent, &children, &n)) {
        for (unsigned i = 0; i < n && !found; i++) found = findWindow(dpy, children[i], title);
        if (children) XFree(children);
    }
    return found;
}

glm::u8vec3 at(const std::vector<glm::u8vec3>& px, int x, int y) { return px[(size_t)y * 800 + x]; }

} // namespace

TEST(Demo, RunsUnderRealInputAndEndsCleanlyWhenTheWindowIsClosed) {
    Program prog;
    prog.dpy = XOpenDisplay(nullptr);
    ASSERT_NE(prog.dpy, nullptr) << "no X display";
    prog.outPath = writeTempFile("demo.out", "");
    std::string exe = buildDir() + "/vornak";
    prog.pid = fork();
    ASSERT_GE(prog.pid, 0);
    if (prog.pid == 0) {
        FILE* out = freopen(prog.outPath.c_str(), "w", stdout);
        (void)out;
        execl(exe.c_str(), exe.c_str(), (char*)nullptr);
        _exit(127);
    }

    ASSERT_TRUE(prog.waitFor("FPS: ", 60)) << prog.output();
    prog.id = findWindow(prog.dpy, DefaultRootWindow(prog.dpy), "Vornak");
    ASSERT_NE(prog.id, 0u);
    std::string w = std::to_string(prog.id);
    std::string out = prog.output();
    EXPECT_NE(out.find("Loaded font res/fonts/Arial.ttf(arial) with 255 glyphs\n"
                       "Charted 0 : 0\nCharted -1 : 0\nCharted -1 : -1\nCharted 0 : -1\n"),
              std::string::npos)
        << out;

    // A left click drops an "RL" ant on cell (2, 0), under the cursor.
    ASSERT_EQ(prog.xdo("mousemove --window " + w + " --sync 500 380"), 0);
    ASSERT_EQ(prog.xdo("click 1"), 0);
    ASSERT_TRUE(prog.waitFor("Left mouse released (500, 380)\n")) << prog.output();
    auto first = prog.shotWhen("demo-first", [](auto& px) { return at(px, 500, 380) == glm::u8vec3(255, 0, 0); });
    ASSERT_EQ(first.size(), 800u * 800u);
    EXPECT_EQ(at(first, 420, 380), glm::u8vec3(255, 0, 0)) << "the first ant, at cell (0, 0)";
    EXPECT_EQ(at(first, 500, 380), glm::u8vec3(255, 0, 0)) << "the new ant, inside the highlight";
    EXPECT_EQ(at(first, 100, 100), glm::u8vec3(255, 255, 255)) << "a white chunk";
    int yellow = 0;
    for (int x = 480; x < 520; x++) {
        glm::u8vec3 p = at(first, x, 380);
        yellow += p.r > 230 && p.g > 230 && p.b < 80;
    }
    EXPECT_GE(yellow, 2) << "the outline of the cell under the cursor";

    // Holding the right button runs the ants, alone and with Left Shift held. Each button is
    // held until the picture shows the ants' work, however few frames a second run.
    auto painted = [](const std::vector<glm::u8vec3>& px) {
        int n = 0;
        for (int y = 200; y < 600; y++)
            for (int x = 200; x < 600; x++) {
                glm::u8vec3 p = at(px, x, y);
                n += p != glm::u8vec3(255, 255, 255) && p != glm::u8vec3(255, 0, 0);
            }
        return n;
    };
    ASSERT_EQ(prog.xdo("mousedown 3"), 0);
    auto ran = prog.shotWhen("demo-ran", [&](auto& px) { return painted(px) > 40 * 40; });
    ASSERT_EQ(prog.xdo("mouseup 3"), 0);
    ASSERT_TRUE(prog.waitFor("Right mouse released (500, 380)\n")) << prog.output();
    EXPECT_GT(painted(ran), 40 * 40) << "the ants left coloured cells behind";
    // The ants step only while the button is down: a frame drawn after the release shows all
    // they did.
    const int before = painted(prog.shotAfterFrames("demo-ran", "Right mouse released (500, 380)\n", 1));
    ASSERT_EQ(prog.xdo("keydown Shift_L mousedown 3"), 0);
    ran = prog.shotWhen("demo-ran", [&](auto& px) { return painted(px) > before; });
    ASSERT_EQ(prog.xdo("mouseup 3 keyup Shift_L"), 0);
    EXPECT_GT(painted(ran), before) << "the ants ran on with Left Shift held";

    // Scrolling down zooms out until the grey beyond the charted chunks shows.
    ASSERT_EQ(prog.xdo("click --repeat 12 --delay 30 5"), 0);
    const glm::u8vec3 grey(204, 204, 204);
    auto zoomed = prog.shotWhen("demo-zoomed", [&](auto& px) { return at(px, 3, 3) == grey; });
    EXPECT_EQ(at(zoomed, 3, 3), grey) << "grey background in the corner";
    // The zoom follows the scroll, which decays by a quarter a frame: 40 frames after the last
    // notch it moves no edge by a hundredth of a pixel. A middle click, which the demo ignores
    // but prints, marks when the notches sent before it have all arrived.
    ASSERT_EQ(prog.xdo("click 2"), 0);
    ASSERT_TRUE(prog.waitFor("Middle mouse released\n")) << prog.output();
    zoomed = prog.shotAfterFrames("demo-zoomed", "Middle mouse released\n", 40);

    // Holding W pans the view up, so the picture moves down.
    auto greyRowsAtTop = [&](const std::vector<glm::u8vec3>& px) {
        int rows = 0;
        while (rows < 800 && at(px, 400, rows) == grey) rows++;
        return rows;
    };
    EXPECT_LT(greyRowsAtTop(zoomed), 400) << "the chunks reach into the upper half";
    ASSERT_EQ(prog.xdo("keydown w"), 0);
    auto panned = prog.shotWhen("demo-panned", [&](auto& px) { return greyRowsAtTop(px) > greyRowsAtTop(zoomed); });
    ASSERT_EQ(prog.xdo("keyup w"), 0);
    EXPECT_GT(greyRowsAtTop(panned), greyRowsAtTop(zoomed));

    prog.requestClose();
    EXPECT_EQ(prog.waitExit(20), 0) << "the program ends with status 0 when its window is closed";
}

TEST(Demo, WithoutADisplayReturnsMinusOneAndLoadsNothing) {
    std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY " + buildDir() + "/vornak";
    auto start = std::chrono::steady_clock::now();
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    int status = pclose(p);
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(out, "GLFW error (65544): X11: The DISPLAY environment variable is missing\n"
                   "Failed to create GLFW window\n");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 255); // -1
    EXPECT_GE(took, 5.0);
}
