// The real window system (under Xvfb in the test runs): a GL 3.3 core
// context, polling translated events, the clipboard in the program's
// character set, and the program window's start-up, `reso` and mode switches.
// Skipped where no display is available at all.
#include <gtest/gtest.h>
#include <epoxy/gl.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../common/clipboard_lock.h"
#include "platform/clipboard.h"
#include "platform/input_dispatch.h"
#include "platform/window.h"
#include "platform_fixture.h"

namespace {

using platform_test::ConsoleFixture;

// A variable that is set but empty counts as no display: DISPLAY="" with WAYLAND_DISPLAY unset
// gives false. Only the environment is read and no connection is tried, so a stale DISPLAY passes
// here and shows up later as a failed open.
bool have_display() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

// This has to be a macro. GTEST_SKIP returns from the function it stands in, and from a helper
// function it would leave SetUp running on.
#define REQUIRE_DISPLAY() \
    if (!have_display()) GTEST_SKIP() << "no display (run under xvfb-run)"

struct Seen {
    std::vector<int> kinds;
    // At -1 the callback accepts every kind other than -1; a test sets a real kind to make the
    // poll stop there.
    int stop_at_kind = -1;
};

// The kind is recorded before the answer is chosen, so the event that stops a poll is in the list
// as well.
ErrorCode remember(const AppEvent& event, void* user) {
    Seen* seen = static_cast<Seen*>(user);
    seen->kinds.push_back(event.kind);
    return event.kind == seen->stop_at_kind ? ERR_GENERAL : ERR_OK;
}

class GlWindow : public ::testing::Test {
protected:
    std::unique_ptr<Window> window = std::make_unique<Window>();
    // gtest runs TearDown even after SetUp skipped or failed, so this keeps window_close away from
    // a window that was never opened.
    bool opened = false;

    void SetUp() override {
        REQUIRE_DISPLAY();
        WindowParams params;
        params.width = 320;
        params.height = 240;
        params.hidden = true;
        std::strcpy(params.title, "vurix test");
        ASSERT_EQ(window_open(window.get(), params), 0) << SDL_GetError();
        opened = true;
    }
    void TearDown() override {
        if (opened) window_close(window.get());
    }
};

TEST_F(GlWindow, CoreContextOfAtLeast33) {
    GLint major = 0, minor = 0, profile = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    // Folds the version into one number, so 3.3 gives 33 and 4.1 gives 41, and a newer context
    // passes too.
    EXPECT_GE(major * 10 + minor, 33) << major << "." << minor;
    EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT) << profile;
    // An unknown query would leave its zero in place and raise an error, so this also shows that
    // the three answers above are real.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    int depth = 0;
    // SDL reports what the current context really has, which may differ from what was requested.
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
    EXPECT_GE(depth, 16);
    int width = 0, height = 0;
    window_drawable_size(window.get(), &width, &height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    window_swap(window.get());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GlWindow, PollHandsTranslatedEventsToTheCallbackAndStopsOnFailure) {
    Seen seen;
    window_set_callback(window.get(), remember, &seen);
    // Empties the queue while stop_at_kind is still -1, so the lists checked below hold only the
    // events pushed here.
    EXPECT_EQ(window_poll(window.get()), 0);  // whatever the window system had queued
    seen.kinds.clear();

    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = SDL_SCANCODE_LEFT;
    SDL_Event ignored{};
    // An event with no translation, put between two that have one: it must be passed over without
    // ending the poll.
    ignored.type = SDL_MOUSEWHEEL;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // SDL copies an event as it is pushed, so the same key event can go in twice. The second one
    // sits behind the quit, where the failed poll must leave it.
    for (SDL_Event* e : {&key, &ignored, &quit, &key}) ASSERT_EQ(SDL_PushEvent(e), 1);
    seen.stop_at_kind = APP_EVENT_QUIT;
    EXPECT_EQ(window_poll(window.get()), ERR_GENERAL);
    EXPECT_EQ(seen.kinds, (std::vector<int>{APP_EVENT_KEY_DOWN, APP_EVENT_QUIT}));
    // Polling also keeps the held state by scancode, besides handing the event on.
    EXPECT_EQ(window->keys_down[SDL_SCANCODE_LEFT], 1);
    // The rest waits for the next poll.
    seen.kinds.clear();
    // stop_at_kind is still the quit, but the failed poll already took that event off the queue,
    // so this one runs through.
    EXPECT_EQ(window_poll(window.get()), 0);
    EXPECT_EQ(seen.kinds, (std::vector<int>{APP_EVENT_KEY_DOWN}));
}

TEST_F(GlWindow, ClipboardCarriesTheProgramCharacterSet) {
    // The clipboard belongs to the whole display, not to this process, so the lock is held to the
    // end of the test, across each set and the get that follows it.
    ClipboardLock lock;
    // SDL's clipboard text is UTF-8, in which neither \xE9 nor \x80 is valid on its own here, so
    // the round trip needs a conversion each way.
    clipboard_set("caf\xE9 \x80 5");
    char* text = clipboard_get();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "caf\xE9 \x80 5");
    clipboard_release(text);
    // Text from elsewhere: characters the code page lacks become '?'.
    ASSERT_EQ(SDL_SetClipboardText("\xE6\x97\xA5 \xC3\xA9"), 0);
    text = clipboard_get();
    ASSERT_NE(text, nullptr);
    // The three bytes E6 97 A5 are one character and give one '?', not three; C3 A9 is an e with
    // an acute accent, which the code page has at E9.
    EXPECT_STREQ(text, "? \xE9");
    clipboard_release(text);
}

// The program window on a whole console.
class ProgramWindow : public ConsoleFixture {
protected:
    void SetUp() override {
        REQUIRE_DISPLAY();
        ConsoleFixture::SetUp();
        // Cleared overrides let the sizes set below decide how the window opens.
        app.start = StartSettings{};
        cvars->fullscreen = 0;
        cvars->width_win = 320;
        cvars->height_win = 240;
    }
    // The dispatch holds the window pointer it got in start(), so it stops before the window goes,
    // and the console both were started with goes last. Some tests have already called
    // window_stop, so it runs here again with no window left.
    void TearDown() override {
        dispatch_stop();
        window_stop();
        ConsoleFixture::TearDown();
    }
    // The window comes first because the dispatch is given its pointer. A failing ASSERT returns
    // only from this helper and not from the test that called it.
    void start() {
        ASSERT_EQ(window_start(console.get(), nullptr), 0);
        dispatch_start(console.get(), window_program(), nullptr);
        window_enable_mode_switching(true);
    }
    // Runs the dispatch until the window reports the size in width_win.
    bool wait_for_window_size(int width, int height) {
        // A resize arrives as a later event, so frames are run until the cvars show it: at most
        // 200 rounds with a 10 ms pause, about two seconds. Running out returns false, and the
        // caller reports the size reached.
        for (int i = 0; i < 200; ++i) {
            EXPECT_EQ(dispatch_frame(true, nullptr, 0.01f), ERR_OK);
            if (cvars->width_win == width && cvars->height_win == height) return true;
            SDL_Delay(10);
        }
        return false;
    }
};

TEST_F(ProgramWindow, StartsFromTheCvarsAndTheOverrides) {
    app.start.resolution_width = 400;
    app.start.resolution_height = 300;
    app.start.fullscreen_override = FULLSCREEN_OFF;
    cvars->fullscreen = 1;
    start();
    ASSERT_NE(window_program(), nullptr);
    EXPECT_EQ(cvars->fullscreen, 0);
    EXPECT_EQ(cvars->width_win, 400);
    EXPECT_EQ(cvars->height_win, 300);
    EXPECT_EQ(cvars->width_full, 0);  // the other mode's size is left alone
    EXPECT_EQ(std::string(SDL_GetWindowTitle(window_program()->window)), std::string(VURIX_NAME) + " " + VURIX_VERSION);
    EXPECT_TRUE(SDL_GetWindowFlags(window_program()->window) & SDL_WINDOW_RESIZABLE);
    // SDL_QUERY only asks for the cursor state and does not change it.
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    // SDL 2 turns text input on by itself when video starts on a desktop, so start-up has to have
    // turned it off.
    EXPECT_FALSE(SDL_IsTextInputActive());
    // Stopped here and not left to TearDown, because stopping is what puts the overridden cvars
    // back.
    window_stop();
    EXPECT_EQ(window_program(), nullptr);
    // -r and -w were for this run: what is saved at exit is what was there.
    EXPECT_EQ(cvars->fullscreen, 1);
    EXPECT_EQ(cvars->width_win, 320);
    EXPECT_EQ(cvars->height_win, 240);
}

// A size the window system cannot make must not end the program, nor be
// kept to fail the next start: the desktop's size, then a 640 x 480 window.
namespace {
int g_refuse_wider_than = 0;  // 0: refuse nothing
bool g_refuse_fullscreen = false;
// Fails on demand in place of window_open. A width of 0 is taken as the desktop's, so the limit
// also applies to an attempt at the desktop's size.
ErrorCode picky_open(Window* window, const WindowParams& params) {
    SDL_DisplayMode desktop{};
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    SDL_GetDesktopDisplayMode(0, &desktop);
    const int width = params.width ? params.width : desktop.w;
    if ((g_refuse_wider_than && width > g_refuse_wider_than) || (g_refuse_fullscreen && params.fullscreen)) {
        return ERR_SYSTEM;
    }
    return window_open(window, params);
}
}  // namespace

TEST_F(ProgramWindow, ImpossibleSizesFallBackAndAreNotKept) {
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    SDL_DisplayMode desktop{};
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
    // The second case refuses anything wider than desktop.w - 1, and the 640 fallback must still
    // fit under that: a 642 desktop gives a limit of 641.
    ASSERT_GT(desktop.w, 641);
    struct Case {
        const char* what;
        int fullscreen, width_win, width_full;
        int refuse_wider_than;
        bool refuse_fullscreen;
        int fullscreen_after, width_win_after, width_full_after;
    };
    // With a desktop 1280 wide, the first row refuses 1380 and accepts 1280. The second has a
    // limit of 1279, refuses both and ends at 640. The third loses fullscreen and takes the 640
    // window, not the stored 320. The last opens at once and changes nothing.
    const Case cases[] = {
        {"window too wide: desktop size", 0, desktop.w + 100, 0, desktop.w, false, 0, desktop.w, 0},
        {"desktop too: 640x480", 0, desktop.w + 100, 0, desktop.w - 1, false, 0, 640, 0},
        {"no fullscreen: window", 1, 320, 800, 0, true, 0, 640, 0},
        {"fits: as asked", 0, 300, 0, desktop.w, false, 0, 300, 0},
    };
    for (const Case& c : cases) {
        cvars->fullscreen = c.fullscreen;
        cvars->width_win = c.width_win;
        cvars->height_win = 240;
        cvars->width_full = c.width_full;
        cvars->height_full = c.width_full ? 600 : 0;
        g_refuse_wider_than = c.refuse_wider_than;
        g_refuse_fullscreen = c.refuse_fullscreen;
        window_set_opener(picky_open);
        const ErrorCode started = window_start(console.get(), nullptr);
        // Reset before the ASSERT below, which may leave the test, so that the refusing opener
        // cannot stay installed for later tests.
        window_set_opener(nullptr);
        ASSERT_EQ(started, 0) << c.what;
        EXPECT_EQ(cvars->fullscreen, c.fullscreen_after) << c.what;
        EXPECT_EQ(cvars->width_win, c.width_win_after) << c.what;
        EXPECT_EQ(cvars->width_full, c.width_full_after) << c.what;
        window_stop();
        // Unlike the overrides, a fallback size stays in the cvars after the stop, so the next
        // start does not try the failing size again.
        EXPECT_EQ(cvars->width_win, c.width_win_after) << c.what << " (after stop)";
    }
}

TEST_F(ProgramWindow, ResoCommand) {
    start();
    EXPECT_EQ(run("reso"), "current resolution: 320x240, windowed");
    EXPECT_EQ(run("reso 200000x100"), "error: dimensions must be in range [0,16384]");
    EXPECT_EQ(run("reso 800x"), "error: failed to parse resolution");
    EXPECT_EQ(run("reso 1x1 0 extra"), "error: usage: reso [resolution [fullscreen]]");
    // Success prints nothing, and the new size is only known once its event has been dispatched,
    // hence the wait before `reso` is asked again.
    EXPECT_EQ(run("reso 400x300"), "");
    EXPECT_TRUE(wait_for_window_size(400, 300)) << cvars->width_win << "x" << cvars->height_win;
    EXPECT_EQ(run("reso"), "current resolution: 400x300, windowed");
    // Windowed with no stored size: 640 x 480.
    EXPECT_EQ(run("reso 0x0"), "");
    EXPECT_TRUE(wait_for_window_size(640, 480)) << cvars->width_win << "x" << cvars->height_win;
}

TEST_F(ProgramWindow, ModeCvarsSwitchOnlyOnceTheUserInterfaceExists) {
    start();
    // start() switched this on; off again, the commands below may set the cvars but must leave the
    // window as it is.
    window_enable_mode_switching(false);
    run("borderless 1");
    run("fullscreen 1");
    Uint32 flags = SDL_GetWindowFlags(window_program()->window);
    EXPECT_FALSE(flags & SDL_WINDOW_FULLSCREEN);
    // Set back to 0 so that the next "fullscreen 1" is a real change. borderless keeps its 1 and
    // decides which kind of fullscreen that will be.
    run("fullscreen 0");
    window_enable_mode_switching(true);
    // Borderless fullscreen at the desktop's size (width_full is 0). Without a
    // window manager (plain Xvfb) the window system refuses, and the cvars
    // must then say so.
    run("fullscreen 1");
    flags = SDL_GetWindowFlags(window_program()->window);
    // SDL_WINDOW_FULLSCREEN_DESKTOP includes the SDL_WINDOW_FULLSCREEN bit, so a plain non-zero
    // test would also accept exclusive fullscreen; all its bits are compared.
    bool switched = (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
    EXPECT_EQ(cvars->fullscreen, switched ? 1 : 0);
    EXPECT_EQ(cvars->borderless, switched ? 1 : 0);
    if (switched) {
        // This prints the stored size, still 0x0 until the dispatch below has handled the window's
        // size event.
        EXPECT_EQ(run("reso"), "current resolution: 0x0, fullscreen, borderless");
        for (int i = 0; i < 200 && cvars->width_full == 0; ++i) {
            EXPECT_EQ(dispatch_frame(true, nullptr, 0.01f), ERR_OK);
            SDL_Delay(10);
        }
        SDL_DisplayMode desktop;
        ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
        EXPECT_EQ(cvars->width_full, desktop.w);
        EXPECT_EQ(cvars->height_full, desktop.h);
    }
    run("fullscreen 0");
    flags = SDL_GetWindowFlags(window_program()->window);
    EXPECT_FALSE(flags & SDL_WINDOW_FULLSCREEN);
    EXPECT_EQ(cvars->fullscreen, 0);
    // The windowed size outlives the time in fullscreen. If fullscreen was refused, the window
    // never left this size and the first frame is enough.
    EXPECT_TRUE(wait_for_window_size(320, 240)) << cvars->width_win << "x" << cvars->height_win;
}

}  // namespace
