// The wait for the game's window before the toolkit starts, against a real X server (with and
// without a window manager): windows that this test makes stand for the game's and others'.
// GoogleTest before Xlib, whose None and Bool macros would stand in for its own names.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <glib.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/gtk/x11_game_window.h"

namespace quillfen::gtk {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Far beyond any of the waits below; reached only by a wait that never ends by itself.
constexpr milliseconds kNoLimit{30000};
constexpr pid_t kGame = 4242421;
const std::string kClass = "org.quillfen.Launcher";

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

// A top-level window as SDL makes an emulator's: a process id and a class, each optional.
class TestWindow {
 public:
  TestWindow(Display* display, std::optional<pid_t> pid, std::optional<std::string> windowClass)
      : display_(display), window_(create(display)) {
    if (pid) {
      const long value = *pid;
      XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_PID", False), XA_CARDINAL,
                      32, PropModeReplace, reinterpret_cast<const unsigned char*>(&value), 1);
    }
    if (windowClass) {
      std::string name = "stand-in";
      XClassHint hint{name.data(), windowClass->data()};
      XSetClassHint(display_, window_, &hint);
    }
    XStoreName(display_, window_, "Quillfen - stand-in");
    XFlush(display_);
  }
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;
  ~TestWindow() {
    XDestroyWindow(display_, window_);
    XFlush(display_);
  }
  void map() {
    XMapWindow(display_, window_);
    XFlush(display_);
  }
  // Its own size, as the emulator's once the game starts.
  void resize() {
    XResizeWindow(display_, window_, 320, 240);
    XFlush(display_);
  }
  Window id() const { return window_; }

 private:
  static Window create(Display* display) {
    return XCreateSimpleWindow(display, DefaultRootWindow(display), 10, 10, 200, 150, 0, 0, 0);
  }

  Display* display_;
  Window window_;
};

// Runs `action` once on the main loop after `delay`, while the wait iterates it.
class Later {
 public:
  Later(milliseconds delay, std::function<void()> action) : action_(std::move(action)) {
    id_ = g_timeout_add(static_cast<guint>(delay.count()), &Later::run, this);
  }
  Later(const Later&) = delete;
  Later& operator=(const Later&) = delete;
  ~Later() {
    if (!ran_) {
      g_source_remove(id_);
    }
  }

 private:
  static gboolean run(gpointer self) {
    auto* later = static_cast<Later*>(self);
    later->ran_ = true;
    later->action_();
    return G_SOURCE_REMOVE;
  }
  std::function<void()> action_;
  guint id_ = 0;
  bool ran_ = false;
};

const char* nameOf(GameWindowWait outcome) {
  switch (outcome) {
    case GameWindowWait::shown:
      return "shown";
    case GameWindowWait::notRunning:
      return "notRunning";
    case GameWindowWait::timedOut:
      return "timedOut";
    case GameWindowWait::unwatched:
      return "unwatched";
  }
  return "?";
}

class GameWindowWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display_.reset(XOpenDisplay(nullptr));
    ASSERT_TRUE(display_) << "no X display (DISPLAY="
                          << (getenv("DISPLAY") ? getenv("DISPLAY") : "") << ")";
  }
  // The wait for the game's window, and how long it took.
  std::pair<GameWindowWait, milliseconds> wait(
      milliseconds limit, const std::function<bool()>& running = [] { return true; }) {
    const auto start = Clock::now();
    const auto outcome = awaitGameWindow(kGame, kClass, limit, running);
    return {outcome, std::chrono::duration_cast<milliseconds>(Clock::now() - start)};
  }

  std::unique_ptr<Display, DisplayCloser> display_;
};

// The game's window, known by its process or by the launcher's class, ends the wait once it is
// mapped and has then taken its size, however long after the wait began; whatever else comes
// does not.
TEST_F(GameWindowWaitTest, EndsWhenTheGamesWindowTakesItsSizeAndNotBefore) {
  struct Case {
    const char* name;
    std::optional<pid_t> pid;
    std::optional<std::string> windowClass;
    bool theGames;
  };
  const Case cases[] = {
      {"the game's process", kGame, "SDL_App", true},
      {"the launcher's class, no process named", std::nullopt, kClass, true},
      {"both", kGame, kClass, true},
      {"another process, another class", kGame + 1, "other", false},
      {"neither named", std::nullopt, std::nullopt, false},
  };
  for (const Case& c : cases) {
    // Made before the wait began (the emulator was quicker than the launcher), or after.
    for (const bool madeBefore : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (madeBefore ? ", made before" : ", made after"));
      std::optional<TestWindow> window;
      const auto make = [&] { window.emplace(display_.get(), c.pid, c.windowClass); };
      std::optional<Later> made;
      if (madeBefore) {
        make();
      } else {
        made.emplace(milliseconds(50), make);
      }
      // As DOSBox-X maps its window first, at a size of its own, and sizes it as the game starts.
      const milliseconds resizeAfter{500};
      const Later map(milliseconds(200), [&] { window->map(); });
      const Later resize(resizeAfter, [&] { window->resize(); });
      const milliseconds limit = c.theGames ? kNoLimit : milliseconds(1200);
      const auto [outcome, took] = wait(limit);
      if (c.theGames) {
        EXPECT_EQ(outcome, GameWindowWait::shown) << nameOf(outcome);
        EXPECT_GE(took, resizeAfter);
      } else {
        EXPECT_EQ(outcome, GameWindowWait::timedOut) << nameOf(outcome);
        EXPECT_GE(took, limit);
      }
    }
  }
}

// The wait began late: the game's window has been on the screen a while, its first size unseen,
// and it counts at once.
TEST_F(GameWindowWaitTest, AGameWindowMappedBeforeTheWaitEndsItAtOnce) {
  TestWindow window(display_.get(), kGame, std::nullopt);
  window.map();
  // Mapped once the server (and a window manager) has done it.
  const auto start = Clock::now();
  XWindowAttributes attributes{};
  while (XGetWindowAttributes(display_.get(), window.id(), &attributes) != 0 &&
         attributes.map_state != IsViewable && Clock::now() - start < kNoLimit) {
    usleep(5000);
  }
  ASSERT_EQ(attributes.map_state, IsViewable);
  const auto [outcome, took] = wait(kNoLimit);
  EXPECT_EQ(outcome, GameWindowWait::shown) << nameOf(outcome);
}

// A window that is only made; DOSBox-X's as it is mapped first, long before the game starts; and
// one sized while it is not on the screen.
TEST_F(GameWindowWaitTest, AWindowThatIsNotOnTheScreenAtItsSizeDoesNotEndIt) {
  struct Case {
    const char* name;
    bool mapped;
    bool resized;
  };
  for (const Case& c : {Case{"made", false, false}, Case{"mapped at its first size", true, false},
                        Case{"sized, not mapped", false, true}}) {
    SCOPED_TRACE(c.name);
    TestWindow window(display_.get(), kGame, kClass);
    std::optional<Later> map;
    std::optional<Later> resize;
    if (c.mapped) {
      map.emplace(milliseconds(100), [&] { window.map(); });
    }
    if (c.resized) {
      resize.emplace(milliseconds(200), [&] { window.resize(); });
    }
    const milliseconds limit{800};
    const auto [outcome, took] = wait(limit);
    EXPECT_EQ(outcome, GameWindowWait::timedOut) << nameOf(outcome);
    EXPECT_GE(took, limit);
  }
}

// A start that failed, an emulator that has ended or a start that waits for another one: no
// window is to come, and the wait ends as soon as it is asked again.
TEST_F(GameWindowWaitTest, EndsOnceNothingRuns) {
  struct Case {
    const char* name;
    milliseconds runsFor;
  };
  for (const Case& c :
       {Case{"from the start", milliseconds(0)}, Case{"after a while", milliseconds(200)}}) {
    SCOPED_TRACE(c.name);
    bool runs = c.runsFor.count() > 0;
    std::optional<Later> ends;
    if (runs) {
      ends.emplace(c.runsFor, [&runs] { runs = false; });
    }
    const auto [outcome, took] = wait(kNoLimit, [&runs] { return runs; });
    EXPECT_EQ(outcome, GameWindowWait::notRunning) << nameOf(outcome);
    EXPECT_GE(took, c.runsFor);
    EXPECT_LT(took, kNoLimit);
  }
}

}  // namespace
}  // namespace quillfen::gtk
