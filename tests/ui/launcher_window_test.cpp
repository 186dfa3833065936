#include <gtest/gtest.h>
#include <gtkmm.h>
#include <gtkmm/init.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#ifdef GDK_WINDOWING_X11
#include <gdk/x11/gdkx.h>
#endif

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <set>
#include <string_view>
#include <thread>

#include "app/gtk/gtk_internals.h"
#include "app/gtk/window_file_names.h"
#include "core/base/launcher_error.h"
#include "core/base/message.h"
#include "core/controller/emulator_failure.h"
#include "core/controller/size_status_texts.h"
#include "core/controller/window_layout.h"
#include "core/places/install_errors.h"
#include "platform/linux/glib_main_queue.h"
#include "platform/linux/key_file_preferences.h"
#include "tests/support/launcher_install.h"
#include "tests/ui/shell_test_peer.h"

namespace quillfen {
namespace {

namespace fs = std::filesystem;
using testing::standInRuns;

// Runs the main loop, as the application would, until `predicate` holds.
bool runLoopUntil(const std::function<bool()>& predicate,
                  std::chrono::milliseconds timeout = testing::kEventDeadline) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!predicate()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    if (!g_main_context_iteration(nullptr, FALSE)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  return true;
}

void runLoopFor(std::chrono::milliseconds duration) {
  runLoopUntil([] { return false; }, duration);
}

struct Bounds {
  double x, y, width, height;
  double bottom() const { return y + height; }
  double right() const { return x + width; }
  double centerY() const { return y + height / 2; }
};

Bounds boundsIn(Gtk::Widget& widget, Gtk::Widget& root) {
  graphene_rect_t rect;
  EXPECT_TRUE(gtk_widget_compute_bounds(widget.gobj(), root.gobj(), &rect));
  return {rect.origin.x, rect.origin.y, rect.size.width, rect.size.height};
}

// What a click on the button emits.
void click(Gtk::Button& button) {
  g_signal_emit_by_name(button.gobj(), "clicked");
}

const std::string kStarting = "Starting Quillfen\xE2\x80\xA6";
const std::string k4x = "4\xC3\x97 \xE2\x80\x94 2560 \xC3\x97 1920";

// `text` without the window's invisible marks for line breaks.
std::string withoutBreakMarks(std::string text) {
  for (const std::string_view mark : {"\u200b", "\u2060"}) {
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
      text.erase(at, mark.size());
    }
  }
  return text;
}

class LauncherWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTK's threads read the environment: it must have been in place before GTK started.
    ASSERT_TRUE(install_.environment().changedNothing())
        << "the install changed the environment while GTK runs";
  }
  void TearDown() override {
    if (shell_ && shell_->window()) {
      shell_->window()->window().close();
    }
    runLoopFor(std::chrono::milliseconds(20));
    shell_.reset();
  }

  void makeShell(std::shared_ptr<const Translator> translator = {}) {
    shell_ = std::make_unique<testing::ShellUnderTest>(install_.services(
        std::make_shared<linux_platform::GlibMainQueue>(), std::move(translator)));
  }
  // Activation as the application makes it, then the loop until the window is laid out.
  testing::WindowParts& launch() {
    if (!shell_) {
      makeShell();
    }
    shell_->activate();
    auto* window = shell_->window();
    EXPECT_NE(window, nullptr);
    EXPECT_TRUE(runLoopUntil(
        [&] { return window->window().get_mapped() && window->content().get_width() > 0; }));
    return *window;
  }
  // What the status line says: its words, without the invisible marks for its lines' breaks.
  std::string status() { return withoutBreakMarks(shell_->statusLine().widget().get_text()); }
  // Where each control is, in the window's content, in drawing order.
  struct Layout {
    Bounds status, caption, chooser, play, stop, note;
  };
  Layout layout(testing::WindowParts& window) {
    auto& root = window.content();
    return {boundsIn(shell_->statusLine().widget(), root),
            boundsIn(window.sizeLabel(), root),
            boundsIn(shell_->sizeChooser().widget(), root),
            boundsIn(window.playButton(), root),
            boundsIn(window.stopButton(), root),
            boundsIn(window.infoLabel(), root)};
  }
  std::vector<std::string> chooserItems() {
    auto model = shell_->sizeChooser().widget().get_model();
    std::vector<std::string> items;
    for (guint i = 0; i < model->get_n_items(); ++i) {
      items.push_back(
          std::dynamic_pointer_cast<Gtk::StringObject>(model->get_object(i))->get_string());
    }
    return items;
  }
  const Task* process() { return shell_->process(); }
  testing::StandInRun runOf(const Task* task) {
    testing::StandInRun found;
    EXPECT_TRUE(runLoopUntil([&] {
      for (const auto& run : standInRuns(install_.records())) {
        if (task && run.pid == task->processIdentifier()) {
          found = run;
          return true;
        }
      }
      return false;
    }));
    return found;
  }

  // The left-to-right layout, in pixels; the AppKit window's constraints give the same in points.
  void expectLayout(testing::WindowParts& window) {
    const auto [status, caption, chooser, play, stop, note] = layout(window);
    EXPECT_DOUBLE_EQ(status.x, 20);
    EXPECT_DOUBLE_EQ(status.y, 20);
    EXPECT_DOUBLE_EQ(status.width, 440);
    EXPECT_DOUBLE_EQ(caption.x, 20);
    EXPECT_DOUBLE_EQ(caption.y, status.bottom() + 16);
    EXPECT_DOUBLE_EQ(chooser.x, caption.right() + 10);
    EXPECT_GE(chooser.width, 200);
    EXPECT_NEAR(chooser.centerY(), caption.centerY(), 0.5);
    EXPECT_DOUBLE_EQ(play.x, 20);
    EXPECT_DOUBLE_EQ(play.y, caption.bottom() + 18);
    EXPECT_DOUBLE_EQ(stop.x, play.right() + 10);
    EXPECT_NEAR(stop.centerY(), play.centerY(), 0.5);
    EXPECT_DOUBLE_EQ(note.x, 20);
    EXPECT_DOUBLE_EQ(note.width, 440);
    EXPECT_DOUBLE_EQ(note.y, play.bottom() + 14);
    EXPECT_LE(note.bottom(), 220 - 16);
  }
  // Under a right-to-left locale (Hebrew, Arabic) the window is the mirror image of the
  // left-to-right one, leading and trailing edges swapped.
  void expectMirroredLayout(testing::WindowParts& window) {
    auto& root = window.content();
    ASSERT_EQ(root.get_direction(), Gtk::TextDirection::RTL);
    const double width = root.get_width();
    const auto [status, caption, chooser, play, stop, note] = layout(window);
    EXPECT_EQ(width, 480);
    EXPECT_EQ(root.get_height(), 220);
    EXPECT_DOUBLE_EQ(status.right(), width - 20);
    EXPECT_DOUBLE_EQ(status.width, 440);
    EXPECT_DOUBLE_EQ(caption.right(), width - 20);
    EXPECT_DOUBLE_EQ(chooser.right(), caption.x - 10);
    EXPECT_GE(chooser.x, 20);
    EXPECT_GE(chooser.width, 200);
    EXPECT_DOUBLE_EQ(play.right(), width - 20);
    EXPECT_DOUBLE_EQ(stop.right(), play.x - 10);
    EXPECT_GE(stop.x, 20);
    EXPECT_LT(stop.width, 200) << "Stop must not stretch";
    EXPECT_DOUBLE_EQ(note.right(), width - 20);
    EXPECT_DOUBLE_EQ(note.width, 440);
  }
  // The label in the chooser (or in `within`, a part of it) that shows `title`.
  GtkLabel* chooserTitleLabel(const std::string& title, GtkWidget* within = nullptr) {
    std::vector<GtkWidget*> pending{
        within != nullptr ? within : GTK_WIDGET(shell_->sizeChooser().widget().gobj())};
    while (!pending.empty()) {
      GtkWidget* widget = pending.back();
      pending.pop_back();
      if (GTK_IS_LABEL(widget) &&
          std::string(gtk_label_get_text(GTK_LABEL(widget))).find(title) != std::string::npos) {
        return GTK_LABEL(widget);
      }
      for (GtkWidget* child = gtk_widget_get_first_child(widget); child != nullptr;
           child = gtk_widget_get_next_sibling(child)) {
        pending.push_back(child);
      }
    }
    ADD_FAILURE() << "no label shows " << title;
    return nullptr;
  }
  // A size title keeps its reading order in any text around it ("4× — 2560 × 1920", never
  // "1920 × 2560 — ×4"): its first number is drawn left of its last.
  static void expectSizeReadsInOrder(GtkLabel* label, const std::string& title) {
    ASSERT_NE(label, nullptr);
    const std::string text = gtk_label_get_text(label);
    const std::size_t at = text.find(title);
    ASSERT_NE(at, std::string::npos) << text;
    PangoLayout* layout = gtk_label_get_layout(label);
    PangoRectangle first{}, last{};
    pango_layout_index_to_pos(layout, static_cast<int>(at), &first);
    pango_layout_index_to_pos(layout, static_cast<int>(at + title.rfind(' ') + 1), &last);
    EXPECT_LT(first.x, last.x) << text;
  }
  // Every text in `texts` is shown whole at every text size: the status line takes as many lines
  // as it needs and the window grows; nothing is cut, clipped or overlapped.
  void expectReadableInFull(const std::vector<std::string>& texts,
                            std::shared_ptr<const Translator> translator = {}) {
    auto settings = Gtk::Settings::get_default();
    const int defaultDpi = settings->property_gtk_xft_dpi();
    for (const double scale : {1.0, 1.5, 2.0}) {
      SCOPED_TRACE(scale);
      settings->property_gtk_xft_dpi() = static_cast<int>(96 * 1024 * scale);
      shell_.reset();
      makeShell(translator);
      auto& window = launch();
      auto& root = window.content();
      auto& label = shell_->statusLine().widget();
      for (const auto& text : texts) {
        SCOPED_TRACE(text);
        shell_->statusLine().setText(text);
        // Until the window has grown for the text (longer on a loaded machine); the checks
        // below tell what is wrong when it never does.
        runLoopUntil([&] {
          int width = 0, height = 0;
          pango_layout_get_pixel_size(gtk_label_get_layout(label.gobj()), &width, &height);
          const Bounds status = boundsIn(label, root);
          return height <= status.height + 0.5 &&
                 status.bottom() <= boundsIn(window.sizeLabel(), root).y;
        });
        PangoLayout* layout = gtk_label_get_layout(label.gobj());
        EXPECT_EQ(std::string(pango_layout_get_text(layout)), text);
        EXPECT_FALSE(pango_layout_is_ellipsized(layout));
        int laidWidth = 0, laidHeight = 0;
        pango_layout_get_pixel_size(layout, &laidWidth, &laidHeight);
        const Bounds status = boundsIn(label, root);
        EXPECT_LE(laidWidth, status.width + 0.5);
        EXPECT_LE(laidHeight, status.height + 0.5);
        EXPECT_GE(status.x, 0);
        EXPECT_GE(status.y, 0);
        EXPECT_LE(status.right(), root.get_width());
        EXPECT_LE(status.bottom(), boundsIn(window.sizeLabel(), root).y);
        EXPECT_LE(status.bottom(), boundsIn(shell_->sizeChooser().widget(), root).y);
        const Bounds note = boundsIn(window.infoLabel(), root);
        EXPECT_GE(note.x, 0);
        EXPECT_LE(note.right(), root.get_width());
        EXPECT_LE(note.bottom(), root.get_height());
      }
      window.window().close();
      runLoopFor(std::chrono::milliseconds(20));
    }
    settings->property_gtk_xft_dpi() = defaultDpi;
  }

  // Runs the main loop until the window has been drawn again, so that every label changed before
  // has been laid out anew as the user sees it.
  bool awaitTheNextFrame(testing::WindowParts& window) {
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window.window().gobj()));
    if (clock == nullptr) {
      ADD_FAILURE() << "the window has no frame clock";
      return false;
    }
    bool painted = false;
    const gulong handler = g_signal_connect_swapped(
        clock, "after-paint", G_CALLBACK(+[](bool* flag) { *flag = true; }), &painted);
    gtk_widget_queue_draw(GTK_WIDGET(window.window().gobj()));
    const bool drawn = runLoopUntil([&] { return painted; });
    g_signal_handler_disconnect(clock, handler);
    EXPECT_TRUE(drawn) << "the window was not drawn again";
    return drawn;
  }
  // Every line of `label` is laid out in `direction`, and its text ends at that direction's far
  // end: the full stop or the ellipsis at the left of a right-to-left line.
  static void expectParagraphsRead(GtkLabel* label, PangoDirection direction) {
    ASSERT_NE(label, nullptr);
    PangoLayout* layout = gtk_label_get_layout(label);
    const std::string text = pango_layout_get_text(layout);
    const char* name = direction == PANGO_DIRECTION_RTL ? "right to left" : "left to right";
    const int lines = pango_layout_get_line_count(layout);
    for (int i = 0; i < lines; ++i) {
      EXPECT_EQ(pango_layout_line_get_resolved_direction(pango_layout_get_line_readonly(layout, i)),
                direction)
          << "line " << i << " is not " << name << ": " << text;
    }
    // The last character's box against every other one on the last line.
    PangoLayoutLine* last = pango_layout_get_line_readonly(layout, lines - 1);
    const auto edges = [&](int index) {
      PangoRectangle box{};
      pango_layout_index_to_pos(layout, index, &box);
      return std::pair{std::min(box.x, box.x + box.width), std::max(box.x, box.x + box.width)};
    };
    const char* begin = text.c_str();
    const int end = static_cast<int>(g_utf8_prev_char(begin + text.size()) - begin);
    // Only a text that ends in a sign (a full stop, an ellipsis) has its end at the far side: a
    // text that ends in a word of the other direction ends that word's run.
    if (!g_unichar_ispunct(g_utf8_get_char(begin + end))) {
      return;
    }
    const auto [endLeft, endRight] = edges(end);
    bool atTheEnd = true;
    for (int index = last->start_index; index < end;
         index = static_cast<int>(g_utf8_next_char(begin + index) - begin)) {
      const auto [left, right] = edges(index);
      atTheEnd =
          atTheEnd && (direction == PANGO_DIRECTION_RTL ? endLeft <= left : endRight >= right);
    }
    EXPECT_TRUE(atTheEnd) << "its last character is not at the "
                          << (direction == PANGO_DIRECTION_RTL ? "left" : "right") << ": " << text;
  }

  testing::LauncherInstall install_;
  std::unique_ptr<testing::ShellUnderTest> shell_;
};

// Every status text that the launcher shows, in `translator`'s language, with long values: a
// path of 200 bytes, an emulator's long last line, the system's reasons.
std::vector<std::string> everyStatusText(const Translator& translator) {
  const std::string path =
      "/home/" + std::string(81, 'p') + "/.local/share/" + std::string(90, 'q') + "/Quillfen";
  const auto reason = [&](const Error& error) { return describe(error, translator); };
  const std::string cannotCreate =
      reason(systemError(ENOTDIR, Message("Cannot create folder {path}").with("path", path)));
  const std::string noSpace = reason(
      systemError(ENOSPC, Message("Cannot write {path}").with("path", path + "/preferences.ini")));
  const auto text = [&](const Message& message) { return message.in(translator); };
  const std::string log = "/home/" + std::string(81, 'p') + "/.local/state/Quillfen/dosbox.log";
  const auto failure = [&](bool signalled, int code, std::string line) {
    return text(emulatorFailureText(
        ExitOutcome{.signalled = signalled, .code = code, .lastErrorLine = std::move(line)}, log));
  };
  const auto withoutLog = [&](bool signalled, int code) {
    return text(emulatorFailureText(
        ExitOutcome{.signalled = signalled, .code = code, .lastErrorLine = ""}));
  };
  std::vector<std::string> texts{
      text(Message("Starting Quillfen\u2026")),
      text(Message("Waiting for another DOSBox to end\u2026")),
      text(Message("Launch failed: {reason}").with("reason", cannotCreate)),
      text(Message("Launch failed: {reason}")
               .with("reason", reason(launcherError(LauncherErrorCode::missingEngine)))),
      text(Message("Launch failed: {reason}")
               .with("reason", reason(missingFileError(LauncherErrorCode::missingEngine,
                                                       "/usr/share/quillfen/Engine/dosbox-x")))),
      text(Message("Launch failed: {reason}")
               .with("reason",
                     reason(engineNotExecutableError("/usr/share/quillfen/Engine/dosbox-x")))),
      text(Message("Launch failed: {reason}")
               .with("reason", reason(launcherError(LauncherErrorCode::noPlainPath)))),
      text(Message("DOSBox stopped. Click Play to launch again.")),
      failure(false, 1, "E_Exit: " + std::string(190, 'e') + "\u2026"),
      failure(false, 7, ""),
      failure(true, SIGSEGV, "E_Exit: Can't init SDL x11 not available"),
      failure(true, SIGSEGV, ""),
      withoutLog(false, 7),
      withoutLog(true, SIGSEGV),
  };
  // Windowed sizes and fullscreen, each in the sentences of its own.
  for (const std::size_t index : {3, 4, 5}) {
    const ScreenSizeOption& row = sizeOptions()[index];
    texts.push_back(text(runningText(row)));
    texts.push_back(text(applyingText(row)));
    texts.push_back(text(setText(row)));
    texts.push_back(text(setUnsavedText(row, noSpace)));
    texts.push_back(text(runningUnsavedText(row, cannotCreate)));
  }
  return texts;
}

TEST_F(LauncherWindowTest, WindowIsFixedAt480By220WithItsTitle) {
  auto& window = launch();
  EXPECT_EQ(window.window().get_title(), "Quillfen");
  EXPECT_FALSE(window.window().get_resizable());
  EXPECT_EQ(window.content().get_width(), 480);
  EXPECT_EQ(window.content().get_height(), 220);
  EXPECT_EQ(window.window().get_child(), &window.content());
}

TEST_F(LauncherWindowTest, ControlsShowTheirTexts) {
  makeShell();
  // Before the window: what its controls get once they are there.
  EXPECT_EQ(shell_->relayedStatus(), kStarting);
  EXPECT_EQ(shell_->relayedItems().size(), 0u);
  auto& window = launch();
  EXPECT_EQ(window.sizeLabel().get_text(), "Screen size");
  EXPECT_EQ(window.playButton().get_label(), "Play");
  EXPECT_EQ(window.stopButton().get_label(), "Stop DOSBox");
  EXPECT_EQ(window.infoLabel().get_text(),
            "Size uses a forced scaler so the game pixels enlarge with the window. Changing size "
            "restarts DOSBox.");
  EXPECT_TRUE(window.infoLabel().has_css_class("dim-label"));
  EXPECT_TRUE(window.infoLabel().get_wrap());

  std::vector<std::string> titles;
  for (const auto& row : sizeOptions()) {
    titles.push_back(row.title);
  }
  EXPECT_EQ(chooserItems(), titles);

  // The controls in the order of the build, which the keyboard and screen readers follow; the
  // status line is in its scrolled area.
  EXPECT_TRUE(shell_->statusLine().widget().is_ancestor(shell_->statusLine().area()));
  const std::set<Gtk::Widget*> controls{
      &shell_->statusLine().area(), &window.sizeLabel(),  &shell_->sizeChooser().widget(),
      &window.playButton(),         &window.stopButton(), &window.infoLabel()};
  std::vector<Gtk::Widget*> children;
  std::vector<Gtk::Widget*> pending{&window.content()};
  while (!pending.empty()) {
    Gtk::Widget* widget = pending.back();
    pending.pop_back();
    if (controls.contains(widget)) {
      children.push_back(widget);
      continue;
    }
    std::vector<Gtk::Widget*> inside;
    for (auto* child = widget->get_first_child(); child; child = child->get_next_sibling()) {
      inside.push_back(child);
    }
    pending.insert(pending.end(), inside.rbegin(), inside.rend());
  }
  EXPECT_EQ(children,
            (std::vector<Gtk::Widget*>{&shell_->statusLine().area(), &window.sizeLabel(),
                                       &shell_->sizeChooser().widget(), &window.playButton(),
                                       &window.stopButton(), &window.infoLabel()}));
}

TEST_F(LauncherWindowTest, ControlsSitAtTheSharedMarginsAndGaps) {
  auto& window = launch();
  auto& root = window.content();
  expectLayout(window);
  const Bounds note = layout(window).note;
  // The note is as tall as its wrapped text, not stretched: two lines at most at this width.
  EXPECT_LT(note.height, 40);
  // A long status text wraps at the same width, and the window grows only in height.
  shell_->statusLine().setText(std::string(300, 'W'));
  runLoopFor(std::chrono::milliseconds(50));
  EXPECT_DOUBLE_EQ(boundsIn(shell_->statusLine().widget(), root).width, 440);
  EXPECT_EQ(root.get_width(), 480);
}

// A size whose window is larger than the screen starts all the same, and the note says so, not
// dimmed, naming the screen's size; a size that fits brings the note's own text back, before
// Play.
TEST_F(LauncherWindowTest, ASizeLargerThanTheScreenIsSaidInTheNote) {
  install_.savePreference(3);
  auto& window = launch();
  auto& note = window.infoLabel();
  const std::string ownText = window_layout::infoLabelText().in(untranslated());
  const auto screen = window.view().screenSize();
  ASSERT_TRUE(screen.has_value());
  ASSERT_LT(screen->width, 2560) << "a screen too small for a 4\u00d7 window";
  EXPECT_EQ(std::string(note.get_text()),
            "At 4\u00d7 the game window is larger than this screen (" +
                std::to_string(screen->width) + " \u00d7 " + std::to_string(screen->height) +
                "), so part of the game is off the screen.");
  EXPECT_FALSE(note.has_css_class("dim-label"));
  EXPECT_EQ(status(), "Running at " + k4x + " \u2014 play in the game window.");
  EXPECT_EQ(runOf(process()).arguments(), install_.windowedArguments(4));
  // Within the window's width, the controls where they were.
  EXPECT_EQ(window.content().get_width(), 480);
  EXPECT_DOUBLE_EQ(layout(window).note.width, 440);

  click(window.stopButton());
  ASSERT_TRUE(
      runLoopUntil([&] { return status() == "DOSBox stopped. Click Play to launch again."; }));
  shell_->sizeChooser().widget().set_selected(0);
  EXPECT_EQ(std::string(note.get_text()), ownText);
  EXPECT_TRUE(note.has_css_class("dim-label"));
}

// With Debian's DOSBox as the engine (the install carries none, and "dosbox" is on the system's
// path) the window says, below the note, what the player misses; the status texts stay. An
// engine that can do everything takes the line away again at the next start.
TEST_F(LauncherWindowTest, WithAPlainDosboxTheWindowSaysWhatThePlayerMisses) {
  fs::remove(install_.engine());
  fs::copy_file(testing::standInEmulator(), install_.systemPrograms() / "dosbox");
  auto& window = launch();
  auto& root = window.content();
  auto& line = window.engineLabel();
  ASSERT_TRUE(runLoopUntil([&] { return line.get_mapped() && line.get_height() > 0; }));
  EXPECT_EQ(line.get_text(),
            "With this DOSBox the game saves into its install folder, or nowhere if you may not "
            "write there, and 4\xC3\x97 and 5\xC3\x97 show at 1\xC3\x97: both need DOSBox-X.");
  EXPECT_EQ(status().rfind("Running at ", 0), 0u) << status();
  EXPECT_FALSE(line.has_css_class("dim-label"));
  const Bounds note = layout(window).note;
  const Bounds engine = boundsIn(line, root);
  EXPECT_GE(engine.y, note.bottom() + 8 - 0.5);
  EXPECT_DOUBLE_EQ(engine.x, 20);
  EXPECT_DOUBLE_EQ(engine.width, 440);
  EXPECT_LE(engine.bottom(), root.get_height() - 16 + 0.5);
  EXPECT_EQ(root.get_width(), 480);

  fs::create_symlink(testing::standInEmulator(), install_.engine());
  click(window.playButton());
  EXPECT_TRUE(runLoopUntil([&] { return !line.get_visible(); }));
  EXPECT_EQ(status().rfind("Running at ", 0), 0u) << status();
}

// Under a right-to-left locale (Hebrew, Arabic) the window is the mirror image of the
// left-to-right one, leading and trailing edges swapped, while each size title keeps its reading
// order ("4× — 2560 × 1920", never "1920 × 2560 — ×4").
TEST_F(LauncherWindowTest, RightToLeftMirrorsTheLayoutAndKeepsTheTitlesInOrder) {
  install_.savePreference(3);
  Gtk::Widget::set_default_direction(Gtk::TextDirection::RTL);
  auto& window = launch();
  expectMirroredLayout(window);
  expectSizeReadsInOrder(chooserTitleLabel(k4x), k4x);
  window.window().close();
  runLoopFor(std::chrono::milliseconds(20));
  Gtk::Widget::set_default_direction(Gtk::TextDirection::LTR);
}

// The window as a German, French or Hebrew desktop session starts it (ctest's de/, fr/ and he/
// entries set LANGUAGE): its controls and status in that language,
// laid out as the language reads, Hebrew right to left by itself, and every status text of the
// table, with long values, readable in full at every text size.
TEST_F(LauncherWindowTest, TheWindowIsInTheUsersLanguage) {
  struct Texts {
    const char* language;
    const char* caption;
    const char* play;
    const char* stop;
    const char* note;
    std::string running1x;
    const char* fullscreen;
    Gtk::TextDirection direction;
  };
  const Texts languages[] = {
      {"de", "Anzeigegr\u00f6\u00dfe", "Spielen", "DOSBox beenden",
       "Jede Gr\u00f6\u00dfe nutzt eine fest eingestellte Skalierung, damit die Pixel des "
       "Spiels mit dem Fenster wachsen. Ein Gr\u00f6\u00dfenwechsel startet DOSBox neu.",
       "L\u00e4uft in der Gr\u00f6\u00dfe 1\u00d7 \u2014 640 \u00d7 480. Spielen Sie im "
       "Spielfenster.",
       "Vollbild", Gtk::TextDirection::LTR},
      {"fr", "Taille d\u2019affichage", "Jouer", "Arr\u00eater DOSBox",
       "La taille impose une mise \u00e0 l\u2019\u00e9chelle, pour que les pixels du jeu "
       "grandissent avec la fen\u00eatre. Changer de taille red\u00e9marre DOSBox.",
       "Lanc\u00e9 \u00e0 la taille 1\u00d7 \u2014 640 \u00d7 480. Jouez dans la fen\u00eatre du "
       "jeu.",
       "Plein \u00e9cran", Gtk::TextDirection::LTR},
      {"he", "\u05d2\u05d5\u05d3\u05dc \u05ea\u05e6\u05d5\u05d2\u05d4",
       "\u05d4\u05e4\u05e2\u05dc\u05d4", "\u05e2\u05e6\u05d9\u05e8\u05ea DOSBox",
       "\u05db\u05dc \u05d2\u05d5\u05d3\u05dc \u05de\u05e9\u05ea\u05de\u05e9 "
       "\u05d1\u05de\u05e1\u05e0\u05df \u05d4\u05d2\u05d3\u05dc\u05d4 \u05e7\u05d1\u05d5\u05e2, "
       "\u05db\u05da \u05e9\u05e4\u05d9\u05e7\u05e1\u05dc\u05d9 \u05d4\u05de\u05e9\u05d7\u05e7 "
       "\u05d2\u05d3\u05dc\u05d9\u05dd \u05d9\u05d7\u05d3 \u05e2\u05dd "
       "\u05d4\u05d7\u05dc\u05d5\u05df. \u05e9\u05d9\u05e0\u05d5\u05d9 "
       "\u05d4\u05d2\u05d5\u05d3\u05dc \u05de\u05e4\u05e2\u05d9\u05dc \u05de\u05d7\u05d3\u05e9 "
       "\u05d0\u05ea DOSBox.",
       "\u05e4\u05d5\u05e2\u05dc \u05d1\u05d2\u05d5\u05d3\u05dc \u2066"
       "1\u00d7 \u2014 640 "
       "\u00d7 480\u2069. \u05d0\u05e4\u05e9\u05e8 \u05dc\u05e9\u05d7\u05e7 "
       "\u05d1\u05d7\u05dc\u05d5\u05df \u05d4\u05de\u05e9\u05d7\u05e7.",
       "\u05de\u05e1\u05da \u05de\u05dc\u05d0", Gtk::TextDirection::RTL},
  };
  // LANGUAGE over C.UTF-8, or a whole locale (de_DE.UTF-8) without it.
  const char* languageVariable = std::getenv("LANGUAGE");
  const char* localeVariable = std::getenv("LANG");
  const std::string language = languageVariable != nullptr ? languageVariable
                               : localeVariable != nullptr
                                   ? std::string(localeVariable).substr(0, 2)
                                   : std::string();
  const Texts* expected = nullptr;
  for (const auto& texts : languages) {
    if (language == texts.language) {
      expected = &texts;
    }
  }
  if (expected == nullptr) {
    GTEST_SKIP() << "skipped: runs in German, French or Hebrew (ctest -R '^(de|fr|he)')";
  }
  install_.installCatalogues();
  const auto translator = install_.translator();
  makeShell(translator);
  auto& window = launch();
  EXPECT_EQ(window.window().get_title(), "Quillfen");
  EXPECT_EQ(window.sizeLabel().get_text(), expected->caption);
  EXPECT_EQ(window.playButton().get_label(), expected->play);
  EXPECT_EQ(window.stopButton().get_label(), expected->stop);
  EXPECT_EQ(window.infoLabel().get_text(), expected->note);
  EXPECT_EQ(status(), expected->running1x);
  // The windowed sizes' titles are digits and signs, the same in every language; fullscreen is
  // in the user's words.
  std::vector<std::string> titles;
  for (const auto& row : sizeOptions()) {
    titles.push_back(row.fullscreen ? expected->fullscreen : row.title);
  }
  EXPECT_EQ(chooserItems(), titles);

  EXPECT_EQ(Gtk::Widget::get_default_direction(), expected->direction);
  if (expected->direction == Gtk::TextDirection::RTL) {
    expectMirroredLayout(window);
  } else {
    expectLayout(window);
  }
  const std::string k1x = "1\u00d7 \u2014 640 \u00d7 480";
  expectSizeReadsInOrder(chooserTitleLabel(k1x), k1x);
  expectSizeReadsInOrder(shell_->statusLine().widget().gobj(), k1x);
  window.window().close();
  runLoopFor(std::chrono::milliseconds(20));

  expectReadableInFull(everyStatusText(*translator), translator);
}

// The status line, the note and the chooser's rows read in the window's direction, whatever
// letter their text begins with: in a Hebrew window "DOSBox נעצר. …" is a right-to-left
// paragraph with its full stop at the left, as every other Hebrew sentence, and in an English
// one every text reads left to right. Each follows the window when its direction changes.
TEST_F(LauncherWindowTest, ParagraphsReadInTheWindowsDirection) {
  install_.installCatalogues();
  const auto translator = install_.translator();
  makeShell(translator);
  auto& window = launch();
  const auto& texts = everyStatusText(*translator);
  const Gtk::TextDirection languages = Gtk::Widget::get_default_direction();
  for (const auto direction :
       {languages,
        languages == Gtk::TextDirection::RTL ? Gtk::TextDirection::LTR : Gtk::TextDirection::RTL}) {
    const bool rightToLeft = direction == Gtk::TextDirection::RTL;
    SCOPED_TRACE(rightToLeft ? "right to left" : "left to right");
    Gtk::Widget::set_default_direction(direction);
    const PangoDirection paragraphs = rightToLeft ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR;
    for (const auto& text : texts) {
      shell_->statusLine().setText(text);
      if (!awaitTheNextFrame(window)) {
        break;
      }
      expectParagraphsRead(shell_->statusLine().widget().gobj(), paragraphs);
    }
    expectParagraphsRead(window.infoLabel().gobj(), paragraphs);
    // The row in the chooser's button: a windowed size keeps its reading order inside it.
    GtkWidget* button = shell_->sizeChooser().focusButton();
    const std::string k1x = "1\u00d7 \u2014 640 \u00d7 480";
    shell_->sizeChooser().selectItem(0);
    awaitTheNextFrame(window);
    expectParagraphsRead(chooserTitleLabel(k1x, button), paragraphs);
    expectSizeReadsInOrder(chooserTitleLabel(k1x, button), k1x);
    const std::string fullscreen = chooserTitle(sizeOptions()[5], *translator);
    shell_->sizeChooser().selectItem(5);
    awaitTheNextFrame(window);
    expectParagraphsRead(chooserTitleLabel(fullscreen, button), paragraphs);
  }
  Gtk::Widget::set_default_direction(languages);
}

// Where Pango may end a line in `text`, as the label wraps it: before each character, by byte.
std::vector<bool> lineBreaks(const std::string& text) {
  const auto characters = static_cast<int>(g_utf8_strlen(text.c_str(), -1));
  std::vector<PangoLogAttr> attributes(static_cast<std::size_t>(characters) + 1);
  pango_get_log_attrs(text.c_str(), static_cast<int>(text.size()), -1, pango_language_get_default(),
                      attributes.data(), characters + 1);
  std::vector<bool> breaks(text.size() + 1, false);
  const char* at = text.c_str();
  for (int i = 0; i <= characters; ++i) {
    breaks[static_cast<std::size_t>(at - text.c_str())] =
        attributes[static_cast<std::size_t>(i)].is_line_break;
    if (i < characters) {
      at = g_utf8_next_char(at);
    }
  }
  return breaks;
}

// Inside a path, a line may end only after a folder separator: each break that Pango would make
// in the marked path comes right after a "/", and after every "/" but the root's there is one;
// the path reads as it is once the marks are gone.
TEST(BreakableAtFolders, APathBreaksOnlyAfterItsFolderSeparators) {
  const std::string paths[] = {
      "/home/anne-marie/.local/state/Quillfen/runs/de-crash-2/dosbox-x.conf",
      "/home/u/Saved Games/2027-01-04/what?!/a{b}c/x",
      "/media/\u6e38\u620f "
      "\u30b2\u30fc\u30e0/\u05de\u05e9\u05d7\u05e7\u05d9\u05dd-\u05d9\u05e9\u05e0"
      "\u05d9\u05dd/e\u0301t\u00e9/a\u2014b\u2013c",
      "relative/dosbox-x",
      "//double//slashes/",
      "no-separator-at-all",
  };
  const auto isMark = [](std::string_view text, std::size_t at) {
    return text.substr(at, 3) == "\u200b" || text.substr(at, 3) == "\u2060";
  };
  for (const auto& path : paths) {
    SCOPED_TRACE(path);
    const std::string marked = gtk::breakableAtFolders(path);
    EXPECT_EQ(withoutBreakMarks(marked), path);
    const std::vector<bool> breaks = lineBreaks(marked);
    // Each character's start but the first, and the one before it.
    std::size_t previous = 0;
    for (std::size_t at =
             static_cast<std::size_t>(g_utf8_next_char(marked.c_str()) - marked.c_str());
         at < marked.size();
         previous = at, at = static_cast<std::size_t>(g_utf8_next_char(marked.c_str() + at) -
                                                      marked.c_str())) {
      // After a separator, or after the zero-width space that follows one; never after the
      // root's, which begins the path.
      const bool afterSeparator =
          ((marked[previous] == '/' && !isMark(marked, at)) ||
           (isMark(marked, previous) && previous > 0 && marked[previous - 1] == '/')) &&
          !(marked.front() == '/' &&
            (previous == 0 || (isMark(marked, previous) && previous == 1)));
      EXPECT_EQ(breaks[at], afterSeparator)
          << "at \"" << withoutBreakMarks(marked.substr(0, at)) << "\"";
    }
  }
  // Bytes that are not UTF-8 come back as they are.
  EXPECT_EQ(gtk::breakableAtFolders("/home/ren\xE9/a-b"), "/home/ren\xE9/a-b");
}

// A path in the status wraps only after its folder separators, in every language and at every
// text size: no line ends inside a name (at a hyphen, a space, a digit), none in a hyphen that
// Pango drew, the path reads in order, and in a Hebrew sentence each of its lines is one
// left-to-right run.
TEST_F(LauncherWindowTest, ALongPathInTheStatusWrapsOnlyAfterItsFolders) {
  install_.installCatalogues();
  const auto plain = install_.translator();
  const std::string log =
      "/home/anne-marie/Saved Games/2027-01-04/runs/de-crash-2/state-x/Quillfen/dosbox-x.log";
  // With a name longer than a line at either size, which breaks inside where nothing else fits.
  const std::string preferences =
      "/home/anne-marie/.config/Quillfen/"
      "SavedGamesOfTheFirstReleaseBeforeTheGreatUpdateOfTwentyTwentySevenKeptForLater-Use.ini";
  // The texts as the controller writes them (through the window's translator, or another), each
  // with its path.
  const auto texts = [&](const Translator& translator) {
    return std::vector<std::pair<std::string, std::string>>{
        {emulatorFailureText(ExitOutcome{.signalled = false, .code = 7, .lastErrorLine = ""}, log)
             .in(translator),
         log},
        {Message("Launch failed: {reason}")
             .with("reason", describe(systemError(ENOSPC, Message("Cannot write {path}")
                                                              .withFileName("path", preferences)),
                                      translator))
             .in(translator),
         preferences},
    };
  };
  const auto isMark = [](const std::string& text, std::size_t at) {
    return text.compare(at, 3, "\u200b") == 0 || text.compare(at, 3, "\u2060") == 0;
  };
  auto settings = Gtk::Settings::get_default();
  const int defaultDpi = settings->property_gtk_xft_dpi();
  bool wrappedAtAFolder = false;
  for (const double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    settings->property_gtk_xft_dpi() = static_cast<int>(96 * 1024 * scale);
    shell_.reset();
    makeShell(plain);
    auto& window = launch();
    const bool rightToLeft = window.content().get_direction() == Gtk::TextDirection::RTL;
    const auto shown = texts(shell_->controller().translator());
    const auto read = texts(*plain);
    ASSERT_EQ(shown.size(), read.size());
    auto& label = shell_->statusLine().widget();
    for (std::size_t t = 0; t < shown.size(); ++t) {
      const auto& [text, path] = shown[t];
      SCOPED_TRACE(read[t].first);
      // Only invisible marks added: the words and the path read as they are.
      EXPECT_EQ(withoutBreakMarks(text), read[t].first);
      shell_->statusLine().setText(text);
      ASSERT_TRUE(awaitTheNextFrame(window));
      PangoLayout* layout = gtk_label_get_layout(label.gobj());
      ASSERT_EQ(std::string(pango_layout_get_text(layout)), text);
      // The path's bytes in the text, marks included; in Hebrew, in an isolate of its own.
      const std::string marked = gtk::breakableAtFolders(path);
      const std::size_t at = text.find(marked);
      ASSERT_NE(at, std::string::npos) << text;
      if (rightToLeft) {
        EXPECT_NE(text.find("\u2066" + marked + "\u2069"), std::string::npos)
            << "not isolated: " << text;
      }
      const int lines = pango_layout_get_line_count(layout);
      for (int i = 0; i < lines; ++i) {
        PangoLayoutLine* line = pango_layout_get_line_readonly(layout, i);
        const auto start = static_cast<std::size_t>(line->start_index);
        const auto end = start + static_cast<std::size_t>(line->length);
        const std::string words = withoutBreakMarks(text.substr(start, end - start));
        // A line that begins inside the path follows a folder separator, or else the line before
        // held nothing but letters of the same name, which is longer than a line.
        if (i > 0 && start > at && start < at + marked.size()) {
          const bool afterFolder = withoutBreakMarks(text.substr(at, start - at)).ends_with('/');
          wrappedAtAFolder = wrappedAtAFolder || afterFolder;
          const std::size_t name = text.rfind('/', start - 1) + 1;
          const auto previous =
              static_cast<std::size_t>(pango_layout_get_line_readonly(layout, i - 1)->start_index);
          EXPECT_TRUE(afterFolder || previous >= name)
              << "line " << i << " begins inside a name: " << words;
        }
        // No wider than its own text laid out alone: no hyphen of Pango's at its end.
        PangoRectangle logical{};
        pango_layout_line_get_pixel_extents(line, nullptr, &logical);
        const std::unique_ptr<PangoLayout, decltype(&g_object_unref)> alone(
            pango_layout_copy(layout), &g_object_unref);
        pango_layout_set_width(alone.get(), -1);
        pango_layout_set_text(alone.get(), text.c_str() + start, static_cast<int>(end - start));
        int aloneWidth = 0;
        pango_layout_get_pixel_size(alone.get(), &aloneWidth, nullptr);
        EXPECT_LE(logical.width, aloneWidth + 1)
            << "line " << i << " is wider than its characters: " << words;
        // The path's characters on this line, drawn left to right in their order.
        int lastX = std::numeric_limits<int>::min();
        for (std::size_t index = std::max(start, at); index < std::min(end, at + marked.size());
             index =
                 static_cast<std::size_t>(g_utf8_next_char(text.c_str() + index) - text.c_str())) {
          if (isMark(text, index)) {
            continue;  // drawn as nothing
          }
          PangoRectangle box{};
          pango_layout_index_to_pos(layout, static_cast<int>(index), &box);
          const int x = std::min(box.x, box.x + box.width);
          EXPECT_GT(x, lastX) << "the path is not one left-to-right run on line " << i << ": "
                              << words;
          lastX = x;
        }
      }
    }
    window.window().close();
    runLoopFor(std::chrono::milliseconds(20));
  }
  settings->property_gtk_xft_dpi() = defaultDpi;
  EXPECT_TRUE(wrappedAtAFolder) << "no line began after a folder: the test saw no wrap";
}

// The desktop's text size (what "Large Text" and the scaling settings set): the status line,
// caption and note grow with it like the rest of the window's text, and the window grows as much
// as its content needs, with nothing clipped or overlapping.
TEST_F(LauncherWindowTest, TextFollowsTheDesktopsTextSize) {
  auto settings = Gtk::Settings::get_default();
  const int defaultDpi = settings->property_gtk_xft_dpi();
  struct Heights {
    double status, caption, note;
  };
  std::optional<Heights> atDefault;
  for (const double scale : {1.0, 1.25, 1.5, 2.0}) {
    SCOPED_TRACE(scale);
    settings->property_gtk_xft_dpi() = static_cast<int>(96 * 1024 * scale);
    shell_.reset();
    auto& window = launch();
    runLoopFor(std::chrono::milliseconds(50));
    auto& root = window.content();
    auto& statusLabel = shell_->statusLine().widget();
    const std::vector<std::pair<const char*, Gtk::Widget*>> widgets{
        {"status", &statusLabel},
        {"caption", &window.sizeLabel()},
        {"chooser", &shell_->sizeChooser().widget()},
        {"play", &window.playButton()},
        {"stop", &window.stopButton()},
        {"note", &window.infoLabel()}};
    std::vector<Bounds> bounds;
    for (const auto& [name, widget] : widgets) {
      const Bounds b = boundsIn(*widget, root);
      // Inside the window, and given at least the height its text needs.
      EXPECT_GE(b.x, 0) << name;
      EXPECT_GE(b.y, 0) << name;
      EXPECT_LE(b.right(), root.get_width()) << name;
      EXPECT_LE(b.bottom(), root.get_height()) << name;
      // GTK measures a widget with its margins, which lie outside its bounds.
      int minimum = 0, natural = 0, ignored = 0;
      widget->measure(
          Gtk::Orientation::VERTICAL,
          static_cast<int>(b.width) + widget->get_margin_start() + widget->get_margin_end(),
          minimum, natural, ignored, ignored);
      EXPECT_GE(b.height + 0.5, minimum - widget->get_margin_top() - widget->get_margin_bottom())
          << name;
      for (std::size_t i = 0; i < bounds.size(); ++i) {
        const bool apart = b.x >= bounds[i].right() || bounds[i].x >= b.right() ||
                           b.y >= bounds[i].bottom() || bounds[i].y >= b.bottom();
        EXPECT_TRUE(apart) << name << " overlaps " << widgets[i].first;
      }
      bounds.push_back(b);
    }
    // Per line: the status line wraps where its text no longer fits in one.
    const int statusLines = pango_layout_get_line_count(gtk_label_get_layout(statusLabel.gobj()));
    const Heights heights{bounds[0].height / statusLines, bounds[1].height, bounds[5].height};
    if (scale == 1.0) {
      EXPECT_EQ(root.get_width(), 480);
      EXPECT_EQ(root.get_height(), 220);
      atDefault = heights;
    } else {
      ASSERT_TRUE(atDefault);
      EXPECT_GE(root.get_width(), 480);
      EXPECT_GE(root.get_height(), 220);
      // In proportion, give or take the rounding of whole pixels per line.
      EXPECT_NEAR(heights.status / atDefault->status, scale, 0.15);
      EXPECT_NEAR(heights.caption / atDefault->caption, scale, 0.15);
      EXPECT_GT(heights.note, atDefault->note * (scale - 0.15));
    }
    window.window().close();
    runLoopFor(std::chrono::milliseconds(20));
  }
  settings->property_gtk_xft_dpi() = defaultDpi;
}

// The size in pixels that GTK draws a widget's text at, as its stylesheet gave it.
double fontPixels(Gtk::Widget& widget) {
  const PangoFontDescription* font =
      pango_context_get_font_description(gtk_widget_get_pango_context(widget.gobj()));
  const double size = static_cast<double>(pango_font_description_get_size(font)) / PANGO_SCALE;
  if (pango_font_description_get_size_is_absolute(font)) {
    return size;
  }
  const int dpi = Gtk::Settings::get_default()->property_gtk_xft_dpi();
  return size * dpi / 1024 / 72;
}

// Under a locale that writes 9,75 for 9.75 (de_DE, fr_FR: ctest's de_DE.UTF-8/ and fr_FR.UTF-8/
// entries, where any GTK warning ends the run), the stylesheet still holds: the status, the
// caption and the notes keep their sizes at every text size.
TEST_F(LauncherWindowTest, TheFontsKeepTheirSizesUnderTheUsersLocale) {
  if (std::string_view(std::localeconv()->decimal_point) == ".") {
    GTEST_SKIP() << "skipped: runs under a decimal-comma locale (ctest -R '^(de_DE|fr_FR)')";
  }
  install_.installCatalogues();
  const auto translator = install_.translator();
  auto settings = Gtk::Settings::get_default();
  const int defaultDpi = settings->property_gtk_xft_dpi();
  for (const double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    settings->property_gtk_xft_dpi() = static_cast<int>(96 * 1024 * scale);
    shell_.reset();
    makeShell(translator);
    auto& window = launch();
    window.view().showEngineNote("DOSBox 0.74");
    awaitTheNextFrame(window);
    EXPECT_NEAR(fontPixels(shell_->statusLine().widget()), 13 * scale, 0.01);
    EXPECT_NEAR(fontPixels(window.sizeLabel()), 13 * scale, 0.01);
    EXPECT_NEAR(fontPixels(window.infoLabel()), 11 * scale, 0.01);
    EXPECT_NEAR(fontPixels(window.engineLabel()), 11 * scale, 0.01);
    window.window().close();
    runLoopFor(std::chrono::milliseconds(20));
  }
  settings->property_gtk_xft_dpi() = defaultDpi;
}

// Every status text is shown whole, with long paths in it, at every text size: the status line
// takes as many lines as it needs and the window grows; nothing is cut, clipped or overlapped.
TEST_F(LauncherWindowTest, EveryStatusTextIsReadableInFullAtEveryTextSize) {
  const std::string path = "/home/" + std::string(81, 'p') + "/.local/share/" +
                           std::string(90, 'q') + "/Quillfen";  // 200 bytes
  ASSERT_EQ(path.size(), 200u);
  const std::string reason = "Cannot create folder " + path + ": Not a directory";
  const std::vector<std::string> texts{
      kStarting,
      "Running at " + k4x + " \xE2\x80\x94 play in the game window.",
      "Running at fullscreen (desktop) \xE2\x80\x94 play in the game window.",
      "Applying 5\xC3\x97 \xE2\x80\x94 3200 \xC3\x97 2400 \xE2\x80\x94 restarting "
      "DOSBox\xE2\x80\xA6",
      "Screen size set to " + k4x + ". Click Play when ready.",
      "Launch failed: " + reason,
      "Launch failed: Missing /usr/share/quillfen/Engine/dosbox-x",
      "Launch failed: /usr/share/quillfen/Engine/dosbox-x is not executable",
      "Launch failed: A game or support folder path has letters that DOSBox cannot read, and no "
      "private folder could be made for a link to it",
      "DOSBox stopped. Click Play to launch again.",
      "DOSBox stopped with an error (exit status 1): E_Exit: " + std::string(190, 'e') +
          "\xE2\x80\xA6 Click Play to launch again.",
      "DOSBox stopped with an error (signal 11, Segmentation fault). Click Play to launch again.",
      "DOSBox stopped with an error (signal 11, Segmentation fault). Its full log is in " + path +
          "/.local/state/Quillfen/dosbox.log. Click Play to launch again.",
      "Screen size set to " + k4x + " for this run; it could not be saved: Cannot write " + path +
          "/preferences.ini: No space left on device. Click Play when ready.",
      "Running at " + k4x +
          " \xE2\x80\x94 play in the game window. The size could not be saved: " + reason + ".",
  };
  expectReadableInFull(texts);
}

// A status far longer than any of the table (a failure with a 3833-byte path) never pushes the
// controls off a 1080-pixel screen: it takes a bounded area, which scrolls and which the keyboard
// reaches. After it the window shrinks back, in either direction and at every text size.
TEST_F(LauncherWindowTest, AVeryLongStatusKeepsTheControlsOnTheScreenAndTheWindowShrinksBack) {
  std::string path = "/home/p";
  while (path.size() < 3800) {
    path += "/" + std::string(60, 'q');
  }
  const std::string huge = "Launch failed: Cannot create folder " + path + ": Permission denied";
  ASSERT_GE(huge.size(), 3833u);
  auto settings = Gtk::Settings::get_default();
  const int defaultDpi = settings->property_gtk_xft_dpi();
  for (const auto direction : {Gtk::TextDirection::LTR, Gtk::TextDirection::RTL}) {
    Gtk::Widget::set_default_direction(direction);
    for (const double scale : {1.0, 1.5, 2.0}) {
      SCOPED_TRACE(std::to_string(scale) + (direction == Gtk::TextDirection::RTL ? " RTL" : ""));
      settings->property_gtk_xft_dpi() = static_cast<int>(96 * 1024 * scale);
      shell_.reset();
      auto& window = launch();
      auto& root = window.content();
      auto& area = shell_->statusLine().area();
      const std::string stopped = "DOSBox stopped. Click Play to launch again.";
      shell_->statusLine().setText(stopped);
      runLoopFor(std::chrono::milliseconds(50));
      const int usual = root.get_height();
      const int usualWidth = root.get_width();
      const Layout usualLayout = layout(window);
      EXPECT_FALSE(area.get_focusable());

      shell_->statusLine().setText(huge);
      EXPECT_TRUE(runLoopUntil([&] { return area.get_focusable(); }))
          << "the area, " << area.get_vadjustment()->get_page_size() << " px high, holds "
          << area.get_vadjustment()->get_upper() << " px of text";
      runLoopFor(std::chrono::milliseconds(50));
      EXPECT_EQ(root.get_width(), usualWidth);
      EXPECT_LE(root.get_height(), 1000);
      const Bounds status = boundsIn(area, root);
      const Bounds caption = boundsIn(window.sizeLabel(), root);
      EXPECT_LE(status.bottom(), caption.y);
      EXPECT_LE(boundsIn(window.infoLabel(), root).bottom(), root.get_height());
      // Its whole text is there, to scroll through with Page Down.
      EXPECT_EQ(std::string(shell_->statusLine().widget().get_text()), huge);
      const auto scroll = area.get_vadjustment();
      EXPECT_GT(scroll->get_upper(), scroll->get_page_size());
      gboolean handled = FALSE;
      g_signal_emit_by_name(area.gobj(), "scroll-child", GTK_SCROLL_PAGE_FORWARD, FALSE, &handled);
      EXPECT_TRUE(runLoopUntil([&] { return scroll->get_value() > 0; }))
          << "Page Down never scrolled the status";
      // And Tab reaches it, from Stop, before the chooser.
      window.stopButton().grab_focus();
      gtk_widget_child_focus(GTK_WIDGET(window.window().gobj()), GTK_DIR_TAB_FORWARD);
      EXPECT_EQ(gtk_window_get_focus(window.window().gobj()), GTK_WIDGET(area.gobj()));

      shell_->statusLine().setText(stopped);
      EXPECT_TRUE(runLoopUntil([&] { return root.get_height() == usual; }))
          << root.get_height() << " after " << usual;
      EXPECT_FALSE(area.get_focusable());
      // Every control is back where it was, no gap left and the chooser at its usual width.
      runLoopFor(std::chrono::milliseconds(50));
      const Layout after = layout(window);
      const auto same = [](const Bounds& a, const Bounds& b) {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
      };
      EXPECT_TRUE(same(after.caption, usualLayout.caption));
      EXPECT_TRUE(same(after.chooser, usualLayout.chooser))
          << after.chooser.x << "," << after.chooser.width << " after " << usualLayout.chooser.x
          << "," << usualLayout.chooser.width;
      EXPECT_TRUE(same(after.play, usualLayout.play));
      EXPECT_TRUE(same(after.stop, usualLayout.stop));
      EXPECT_TRUE(same(after.note, usualLayout.note));
      window.window().close();
      runLoopFor(std::chrono::milliseconds(20));
    }
  }
  settings->property_gtk_xft_dpi() = defaultDpi;
  Gtk::Widget::set_default_direction(Gtk::TextDirection::LTR);
}

TEST_F(LauncherWindowTest, ChooserOpensOnTheSavedRowWithoutSavingAnything) {
  struct Case {
    std::optional<std::int64_t> saved;
    guint selected;
  };
  // Nothing stored: the first size for the test's screen (1280 wide under Xvfb and Weston alike),
  // where only the 1× window fits.
  for (const Case& c : {Case{std::nullopt, 0}, Case{0, 0}, Case{5, 5}, Case{3, 3}}) {
    fs::remove(install_.preferencesFile());
    if (c.saved) {
      install_.savePreference(*c.saved);
    }
    const std::string before =
        fs::exists(install_.preferencesFile()) ? testing::readFile(install_.preferencesFile()) : "";
    fs::remove(install_.engine());  // the start fails, so nothing but the build runs
    makeShell();
    launch();
    EXPECT_EQ(shell_->sizeChooser().widget().get_selected(), c.selected);
    EXPECT_EQ(fs::exists(install_.preferencesFile()), c.saved.has_value());
    if (c.saved) {
      EXPECT_EQ(testing::readFile(install_.preferencesFile()), before);
    }
    EXPECT_EQ(status(), "Launch failed: " + install_.missingEngineText());
    shell_->window()->window().close();
    runLoopFor(std::chrono::milliseconds(20));
    shell_.reset();
    fs::create_symlink(testing::standInEmulator(), install_.engine());
  }
}

TEST_F(LauncherWindowTest, MissingGameFilesStillOpenTheWindow) {
  fs::remove(install_.resources() / "dos" / "QLF.BAT");
  auto& window = launch();
  EXPECT_TRUE(window.window().get_visible());
  EXPECT_EQ(status(), "Launch failed: " + install_.missingStartFileText());
  EXPECT_EQ(process(), nullptr);
}

TEST_F(LauncherWindowTest, PlayStopAndSizeChangeThroughTheWidgets) {
  install_.savePreference(3);
  auto& window = launch();
  EXPECT_EQ(status(), "Running at " + k4x + " \xE2\x80\x94 play in the game window.");
  const auto first = runOf(process());
  EXPECT_EQ(first.arguments(), install_.windowedArguments(4));

  // Stop: nothing is written until the end is noticed from the main loop.
  click(window.stopButton());
  EXPECT_EQ(process(), nullptr);
  EXPECT_EQ(status(), "Running at " + k4x + " \xE2\x80\x94 play in the game window.");
  EXPECT_TRUE(
      runLoopUntil([&] { return status() == "DOSBox stopped. Click Play to launch again."; }));
  EXPECT_TRUE(first.terminated());

  // A size picked while nothing runs is saved and waits for Play.
  shell_->sizeChooser().widget().set_selected(5);
  EXPECT_EQ(status(), "Screen size set to fullscreen (desktop). Click Play when ready.");
  EXPECT_EQ(savedSizeIndex(linux_platform::KeyFilePreferences()), 5);
  EXPECT_EQ(process(), nullptr);

  click(window.playButton());
  EXPECT_EQ(status(), "Running at fullscreen (desktop) \xE2\x80\x94 play in the game window.");
  const auto second = runOf(process());
  EXPECT_EQ(second.arguments(), install_.fullscreenArguments());

  // A size picked while it runs restarts it as soon as the old one has gone, never beside it;
  // the window answers meanwhile.
  shell_->sizeChooser().widget().set_selected(0);
  // The old one may be gone before the pick returns, and the new one running already.
  const std::string applying =
      "Applying 1\xC3\x97 \xE2\x80\x94 640 \xC3\x97 480 \xE2\x80\x94 restarting DOSBox\xE2\x80\xA6";
  const std::string runningAt1x =
      "Running at 1\xC3\x97 \xE2\x80\x94 640 \xC3\x97 480 \xE2\x80\x94 play in the game window.";
  EXPECT_TRUE(status() == applying || status() == runningAt1x) << status();
  EXPECT_TRUE(runLoopUntil([&] {
    return status() ==
           "Running at 1\xC3\x97 \xE2\x80\x94 640 \xC3\x97 480 \xE2\x80\x94 play in the game "
           "window.";
  })) << status();
  EXPECT_TRUE(second.terminated());
  const auto third = runOf(process());
  EXPECT_EQ(third.arguments(), install_.windowedArguments(1));
  // The replaced one's end, noticed later, leaves the new start's text alone. Its end is posted
  // to the main loop as soon as it is reaped, within milliseconds of its record; 100 ms of the
  // loop is many times that, and a slow machine could only let a fault slip through.
  runLoopFor(std::chrono::milliseconds(100));
  EXPECT_EQ(
      status(),
      "Running at 1\xC3\x97 \xE2\x80\x94 640 \xC3\x97 480 \xE2\x80\x94 play in the game window.");
  EXPECT_NE(process(), nullptr);
}

// The list in the drop-down's pop-up, once it is open.
GtkWidget* openPopupList(gtk::GtkSizeChooser& chooser) {
  // What Space or Enter on the focused drop-down, or a click on it, does.
  g_signal_emit_by_name(chooser.widget().gobj(), "activate");
  GtkWidget* list = gtk::internals::dropDownParts(chooser.widget().gobj()).list;
  EXPECT_NE(list, nullptr);
  EXPECT_TRUE(runLoopUntil([&] { return list != nullptr && gtk_widget_get_mapped(list); }));
  return list;
}

// The parts of GtkDropDown that the chooser reaches past GTK's public interface for are where
// GTK 4.8 keeps them: a GTK that builds the drop-down otherwise fails here, not in front of a
// player.
TEST_F(LauncherWindowTest, TheDropDownsPrivatePartsAreWhereGtkKeepsThem) {
  launch();
  GtkWidget* dropDown = GTK_WIDGET(shell_->sizeChooser().widget().gobj());
  const gtk::internals::DropDownParts parts =
      gtk::internals::dropDownParts(GTK_DROP_DOWN(dropDown));
  struct Part {
    const char* name;
    GtkWidget* widget;
    GtkWidget* inside;
  };
  for (const Part& part : {Part{"the inner button", parts.button, dropDown},
                           Part{"the pop-up", parts.popover, dropDown},
                           Part{"the pop-up's list", parts.list, parts.popover},
                           Part{"the button's pages", parts.pages, parts.button},
                           Part{"the button's arrow", parts.arrow, parts.button}}) {
    SCOPED_TRACE(part.name);
    ASSERT_NE(part.widget, nullptr) << "GTK " << gtk_get_major_version() << "."
                                    << gtk_get_minor_version() << " builds the drop-down otherwise";
    ASSERT_NE(part.inside, nullptr);
    EXPECT_TRUE(gtk_widget_is_ancestor(part.widget, part.inside));
  }
  EXPECT_EQ(shell_->sizeChooser().focusButton(), parts.button);
  // The list's activation, which the chooser acts on after the drop-down, is still its signal.
  EXPECT_NE(g_signal_lookup("activate", GTK_TYPE_LIST_VIEW), 0u);
}

// A pick of row `index` from the open pop-up, by the steps of a click on the row (`pointer`:
// pressing selects the row, releasing activates it), or of the keyboard (moving to the row selects
// it, Enter activates it).
void pickRow(gtk::GtkSizeChooser& chooser, guint index, bool pointer) {
  GtkWidget* list = openPopupList(chooser);
  GtkWidget* row = gtk_widget_get_first_child(list);
  for (guint i = 0; i < index && row != nullptr; ++i) {
    row = gtk_widget_get_next_sibling(row);
  }
  ASSERT_NE(row, nullptr);
  ASSERT_TRUE(gtk_widget_activate_action(row, "listitem.select", "(bb)", FALSE, FALSE));
  if (pointer) {
    ASSERT_TRUE(gtk_widget_activate_action(list, "list.activate-item", "u", index));
  } else {
    // The row's key binding for Enter.
    ASSERT_TRUE(gtk_widget_activate(row));
  }
  runLoopUntil([&] { return !gtk_widget_get_mapped(list); });
}

// What a screen reader meets, read from GTK's accessibility tree: the focused chooser is the one
// combo box, named by its caption "Screen size", whose value is the selected size and which has a
// pop-up; each row of its list is named by its title; the status line is a status region whose
// name follows every change, without the isolates of its text, and nothing around it carries that
// name too; Tab
// goes chooser, Play, Stop, the application is "Quillfen", and nothing that a screen reader reads
// is named by a GTK class.
TEST_F(LauncherWindowTest, AScreenReaderMeetsNamedControlsAndHearsEveryStatus) {
  // GTK keeps what assistive technology is told only with its test backend; its own test entry
  // runs this under it.
  if (g_strcmp0(g_getenv("GTK_A11Y"), "test") != 0) {
    GTEST_SKIP() << "skipped: runs under GTK_A11Y=test (ctest -R '^a11y/')";
  }
  install_.savePreference(3);
  auto& window = launch();
  auto& chooser = shell_->sizeChooser();
  const auto accessible = [](GtkWidget* widget) { return GTK_ACCESSIBLE(widget); };
  const auto property = [](GtkWidget* widget, GtkAccessibleProperty which, auto value) {
    char* mismatch = gtk_test_accessible_check_property(GTK_ACCESSIBLE(widget), which, value);
    const std::string found = mismatch == nullptr ? "" : mismatch;
    g_free(mismatch);
    return found;  // empty when it holds `value`
  };

  GtkWidget* focus = chooser.focusButton();
  ASSERT_NE(focus, nullptr);
  EXPECT_TRUE(gtk_test_accessible_has_role(accessible(focus), GTK_ACCESSIBLE_ROLE_COMBO_BOX));
  // (A relation to accessibles is checked against them, as a list that ends in null.)
  char* labelledBy = gtk_test_accessible_check_relation(
      accessible(focus), GTK_ACCESSIBLE_RELATION_LABELLED_BY, window.sizeLabel().gobj(), nullptr);
  EXPECT_EQ(labelledBy, nullptr) << labelledBy;
  g_free(labelledBy);
  EXPECT_FALSE(gtk_test_accessible_has_property(accessible(focus), GTK_ACCESSIBLE_PROPERTY_LABEL));
  EXPECT_EQ(property(focus, GTK_ACCESSIBLE_PROPERTY_VALUE_TEXT, k4x.c_str()), "");
  EXPECT_FALSE(
      gtk_test_accessible_has_property(accessible(focus), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION));
  EXPECT_EQ(property(focus, GTK_ACCESSIBLE_PROPERTY_HAS_POPUP, TRUE), "");
  chooser.selectItem(1);
  EXPECT_EQ(property(focus, GTK_ACCESSIBLE_PROPERTY_VALUE_TEXT, sizeOptions()[1].title.c_str()),
            "");
  // The drop-down around it is no second combo box.
  GtkWidget* dropDown = GTK_WIDGET(chooser.widget().gobj());
  EXPECT_TRUE(gtk_test_accessible_has_role(accessible(dropDown), GTK_ACCESSIBLE_ROLE_GENERIC));
  EXPECT_FALSE(
      gtk_test_accessible_has_relation(accessible(dropDown), GTK_ACCESSIBLE_RELATION_LABELLED_BY));

  // Tab follows the drawing order, from the chooser, which has the focus at the start.
  EXPECT_EQ(gtk_window_get_focus(window.window().gobj()), focus);
  const std::vector<GtkWidget*> order{GTK_WIDGET(window.playButton().gobj()),
                                      GTK_WIDGET(window.stopButton().gobj()), focus};
  for (GtkWidget* next : order) {
    gtk_widget_child_focus(GTK_WIDGET(window.window().gobj()), GTK_DIR_TAB_FORWARD);
    EXPECT_EQ(gtk_window_get_focus(window.window().gobj()), next);
  }

  GtkWidget* status = GTK_WIDGET(shell_->statusLine().widget().gobj());
  EXPECT_TRUE(gtk_test_accessible_has_role(accessible(status), GTK_ACCESSIBLE_ROLE_STATUS));
  GtkWidget* area = GTK_WIDGET(shell_->statusLine().area().gobj());
  EXPECT_FALSE(
      gtk_test_accessible_has_relation(accessible(area), GTK_ACCESSIBLE_RELATION_LABELLED_BY));
  EXPECT_FALSE(gtk_test_accessible_has_property(accessible(area), GTK_ACCESSIBLE_PROPERTY_LABEL));
  // A Hebrew status keeps its isolates on the screen, not in what is spoken.
  const std::string isolated = "\u05e4\u05d5\u05e2\u05dc \u2066" + k4x + "\u2069.";
  shell_->statusLine().setText(isolated);
  EXPECT_EQ(std::string(shell_->statusLine().widget().get_text()), isolated);
  EXPECT_EQ(property(status, GTK_ACCESSIBLE_PROPERTY_LABEL,
                     ("\u05e4\u05d5\u05e2\u05dc " + k4x + ".").c_str()),
            "");
  for (const std::string text :
       {"DOSBox stopped. Click Play to launch again.", "Launch failed: Missing Engine/dosbox-x"}) {
    shell_->statusLine().setText(text);
    EXPECT_EQ(property(status, GTK_ACCESSIBLE_PROPERTY_LABEL, text.c_str()), "");
  }
  // Bytes that are not UTF-8 (an emulator's line, a Latin-1 file name) would abort the launcher
  // on the accessibility bus: the label and its name get U+FFFD in their place.
  shell_->statusLine().setText("E_Exit: Cannot open file /home/ren\xE9/x\xFF");
  const std::string valid = "E_Exit: Cannot open file /home/ren\uFFFD/x\uFFFD";
  EXPECT_EQ(property(status, GTK_ACCESSIBLE_PROPERTY_LABEL, valid.c_str()), "");
  EXPECT_EQ(std::string(shell_->statusLine().widget().get_text()), valid);
  EXPECT_STREQ(g_get_application_name(), "Quillfen");

  // The rows, once the pop-up has made them.
  GtkWidget* list = openPopupList(chooser);
  std::size_t rows = 0;
  for (GtkWidget* row = gtk_widget_get_first_child(list); row != nullptr;
       row = gtk_widget_get_next_sibling(row), ++rows) {
    ASSERT_LT(rows, sizeOptions().size());
    EXPECT_EQ(property(row, GTK_ACCESSIBLE_PROPERTY_LABEL, sizeOptions()[rows].title.c_str()), "")
        << rows;
  }
  EXPECT_EQ(rows, sizeOptions().size());
  gtk_widget_activate_action(list, "list.activate-item", "u", 1u);
  runLoopUntil([&] { return !gtk_widget_get_mapped(list); });

  // Whatever can take the focus, and every label with text, has a name of its own: its text, a
  // label property, or a label it is labelled by; never its class name.
  std::vector<GtkWidget*> pending{GTK_WIDGET(window.window().gobj())};
  while (!pending.empty()) {
    GtkWidget* widget = pending.back();
    pending.pop_back();
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child != nullptr;
         child = gtk_widget_get_next_sibling(child)) {
      pending.push_back(child);
    }
    if (!gtk_widget_get_mapped(widget)) {
      continue;
    }
    const bool read = (gtk_widget_get_focusable(widget) && gtk_widget_get_can_focus(widget)) ||
                      (GTK_IS_LABEL(widget) && *gtk_label_get_text(GTK_LABEL(widget)) != '\0');
    if (!read) {
      continue;
    }
    const bool named =
        (GTK_IS_LABEL(widget) && *gtk_label_get_text(GTK_LABEL(widget)) != '\0') ||
        gtk_test_accessible_has_property(accessible(widget), GTK_ACCESSIBLE_PROPERTY_LABEL) ||
        gtk_test_accessible_has_relation(accessible(widget), GTK_ACCESSIBLE_RELATION_LABELLED_BY);
    EXPECT_TRUE(named) << G_OBJECT_TYPE_NAME(widget) << " is read by its class name";
  }
}

// Every pick acts once: re-picking the selected row saves it and restarts a running emulator,
// picking another row restarts once, not twice.
TEST_F(LauncherWindowTest, EveryPickFromThePopupActsExactlyOnce) {
  launch();
  auto& chooser = shell_->sizeChooser();
  std::size_t runs = 1;
  ASSERT_TRUE(runLoopUntil([&] { return standInRuns(install_.records()).size() == runs; }));
  struct Case {
    const char* name;
    guint row;
    bool pointer;
  };
  for (const Case& c :
       {Case{"the selected row by keyboard", 3, false},
        Case{"the selected row by pointer", 3, true}, Case{"another row by pointer", 1, true},
        Case{"another row by keyboard", 5, false}, Case{"the selected row again", 5, true}}) {
    SCOPED_TRACE(c.name);
    fs::remove_all(install_.preferencesFile());
    pickRow(chooser, c.row, c.pointer);
    EXPECT_EQ(chooser.widget().get_selected(), c.row);
    EXPECT_EQ(savedSizeIndex(linux_platform::KeyFilePreferences()), c.row);
    ++runs;
    EXPECT_TRUE(runLoopUntil([&] { return standInRuns(install_.records()).size() >= runs; }));
    // A second start from one pick would be spawned in the same pass of the loop; 100 ms lets
    // its records appear, and a slow machine could only let a fault slip through here.
    runLoopFor(std::chrono::milliseconds(100));
    EXPECT_EQ(standInRuns(install_.records()).size(), runs);
    EXPECT_EQ(status().rfind("Running at ", 0), 0u) << status();
  }
  // While nothing runs, a re-pick saves and says so.
  click(shell_->window()->stopButton());
  EXPECT_TRUE(
      runLoopUntil([&] { return status() == "DOSBox stopped. Click Play to launch again."; }));
  fs::remove_all(install_.preferencesFile());
  pickRow(chooser, 5, false);
  EXPECT_EQ(status(), "Screen size set to fullscreen (desktop). Click Play when ready.");
  EXPECT_EQ(savedSizeIndex(linux_platform::KeyFilePreferences()), 5);
  EXPECT_EQ(standInRuns(install_.records()).size(), runs);
}

// Stop, Play and quitting are the application's actions, which the buttons activate, and
// Ctrl+Q and Ctrl+W are the keys of its quit.
TEST_F(LauncherWindowTest, TheApplicationsActionsStopPlayAndQuit) {
  auto& window = launch();
  auto& application = shell_->application();
  EXPECT_EQ(application.get_accels_for_action("app.quit"),
            (std::vector<Glib::ustring>{"<Control>q", "<Control>w"}));
  const auto first = runOf(process());
  application.activate_action("stop");
  EXPECT_EQ(process(), nullptr);
  EXPECT_TRUE(runLoopUntil([&] { return testing::processGone(first.pid); }));
  application.activate_action("play");
  const auto second = runOf(process());
  EXPECT_NE(second.pid, first.pid);
  application.activate_action("quit");
  EXPECT_EQ(process(), nullptr);
  EXPECT_TRUE(runLoopUntil([&] { return testing::processGone(second.pid); }));
  // Quitting ends the main loop; the window stays until the shutdown lets go of it.
  EXPECT_TRUE(window.window().get_visible());
}

TEST_F(LauncherWindowTest, ClosingTheWindowStopsTheEmulatorAndEndsTheApplication) {
  auto& window = launch();
  const auto run = runOf(process());
  ASSERT_FALSE(shell_->application().get_windows().empty());
  window.window().close();
  EXPECT_TRUE(runLoopUntil([&] { return shell_->application().get_windows().empty(); }));
  EXPECT_EQ(process(), nullptr);
  EXPECT_TRUE(runLoopUntil([&] { return run.terminated(); }));
  EXPECT_TRUE(runLoopUntil([&] { return testing::processGone(run.pid); }));
}

TEST_F(LauncherWindowTest, ASecondActivationOnlyBringsTheWindowForward) {
  launch();
  const pid_t pid = process()->processIdentifier();
  shell_->activate();
  // The activation runs in this call; the loop only shows what it may have left behind, and a
  // slow machine could only let a fault slip through here.
  runLoopFor(std::chrono::milliseconds(50));
  EXPECT_EQ(process()->processIdentifier(), pid);
  EXPECT_EQ(shell_->application().get_windows().size(), 1u);
}

// Whether SIGTERM has been sent to `pid` and waits there: the stand-in in "hold-term" blocks it,
// so that a test sees that it was sent without racing the stand-in's end.
bool terminationPending(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  const unsigned long long term = 1ULL << (SIGTERM - 1);
  for (std::string line; std::getline(status, line);) {
    if ((line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0) &&
        (std::stoull(line.substr(7), nullptr, 16) & term) != 0) {
      return true;
    }
  }
  return false;
}

// Starts `argv` as a child of this process; -1 when it cannot.
pid_t startProgram(std::vector<std::string> argv) {
  std::vector<char*> pointers;
  for (auto& argument : argv) {
    pointers.push_back(argument.data());
  }
  pointers.push_back(nullptr);
  pid_t pid = -1;
  return ::posix_spawnp(&pid, pointers[0], nullptr, nullptr, pointers.data(), environ) == 0 ? pid
                                                                                            : -1;
}

// Runs the main loop until the child `pid` has ended; its exit status, -1 for a timeout.
int runLoopUntilEnded(pid_t pid) {
  int status = -1;
  const bool ended = runLoopUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Play and Stop by keyboard act within the dispatch of the key press itself: GTK's own button
// would only start a press animation there and act at the key's release or when the animation
// ends (250 ms), in a later dispatch.
TEST_F(LauncherWindowTest, PlayAndStopByKeyboardActInTheKeyPresssOwnDispatch) {
#ifdef GDK_WINDOWING_X11
  install_.environment().set("QLF_STANDIN_MODE", "hold-term");
  auto& window = launch();
  const auto surface = window.window().get_surface();
  ASSERT_TRUE(surface && GDK_IS_X11_SURFACE(surface->gobj()));
  const std::string xid = std::to_string(gdk_x11_surface_get_xid(surface->gobj()));
  bool keyPressed = false;
  // Before the focused button sees the key, in the same dispatch.
  auto keys = Gtk::EventControllerKey::create();
  keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  keys->signal_key_pressed().connect(
      [&](guint, guint, Gdk::ModifierType) {
        keyPressed = true;
        return false;
      },
      false);
  window.window().add_controller(keys);

  struct Case {
    const char* key;
    Gtk::Button& button;
  };
  for (const Case& c : {Case{"space", window.playButton()}, Case{"Return", window.stopButton()}}) {
    SCOPED_TRACE(std::string(c.key) + " on " + c.button.get_label().raw());
    // The emulator that runs now: Play restarts it and Stop ends it, each asks it to end first.
    ASSERT_NE(process(), nullptr);
    const auto run = runOf(process());
    ASSERT_TRUE(c.button.grab_focus());
    keyPressed = false;
    // The focus first, then the key pressed down as a keyboard does it (XTest), and held: GTK's
    // own button acts at the release, or when its animation ends.
    const auto type = [&](const char* action) {
      const pid_t typing = startProgram({"xdotool", "windowfocus", "--sync", xid, action, c.key});
      ASSERT_NE(typing, -1) << "xdotool could not be started";
      ASSERT_EQ(runLoopUntilEnded(typing), 0) << "xdotool " << action << " failed";
    };
    type("keydown");
    ASSERT_TRUE(runLoopUntil([&] { return keyPressed; })) << "no key press reached the window";
    EXPECT_TRUE(terminationPending(run.pid))
        << "the emulator was not asked to end in the key press's dispatch";
    type("keyup");
    EXPECT_TRUE(runLoopUntil([&] { return testing::processGone(run.pid); }))
        << "the emulator " << run.pid << " did not end";
    if (&c.button == &window.playButton()) {
      EXPECT_TRUE(runLoopUntil([&] {
        return process() != nullptr && process()->processIdentifier() != run.pid &&
               process()->isRunning();
      })) << "Play started no new emulator";
    }
  }
#else
  GTEST_SKIP() << "X11 only";
#endif
}

// A screen reader's press (AT-SPI's "click" action, over the real accessibility bus) acts before
// the action's reply: GTK's own button would answer first and act 250 ms later.
TEST_F(LauncherWindowTest, PlayAndStopByTheAccessibilityBusActBeforeItsReply) {
  install_.environment().set("QLF_STANDIN_MODE", "hold-term");
  auto& window = launch();
  for (Gtk::Button* button : {&window.playButton(), &window.stopButton()}) {
    const std::string name = button->get_label().raw();
    SCOPED_TRACE(name);
    ASSERT_NE(process(), nullptr);
    const auto run = runOf(process());
    const pid_t client = startProgram({QLF_PRESS_ACCESSIBLE, name});
    ASSERT_NE(client, -1) << "press-accessible could not be started";
    ASSERT_EQ(runLoopUntilEnded(client), 0) << "the accessibility client failed";
    EXPECT_TRUE(terminationPending(run.pid))
        << "the emulator was not asked to end before the action's reply";
    EXPECT_TRUE(runLoopUntil([&] { return testing::processGone(run.pid); }))
        << "the emulator " << run.pid << " did not end";
    if (button == &window.playButton()) {
      EXPECT_TRUE(runLoopUntil([&] {
        return process() != nullptr && process()->processIdentifier() != run.pid &&
               process()->isRunning();
      })) << "Play started no new emulator";
    }
  }
}

TEST(GlibMainQueue, BlocksPostedFromAnyThreadRunInOrderOnTheMainLoopsThread) {
  auto queue = std::make_shared<linux_platform::GlibMainQueue>();
  const auto mainThread = std::this_thread::get_id();
  std::vector<int> order;
  bool allOnMainThread = true;
  std::thread poster([&] {
    for (int i = 0; i < 100; ++i) {
      queue->post([&, i] {
        order.push_back(i);
        allOnMainThread = allOnMainThread && std::this_thread::get_id() == mainThread;
      });
    }
  });
  poster.join();
  // Nothing runs until the main loop does.
  EXPECT_TRUE(order.empty());
  EXPECT_TRUE(runLoopUntil([&] { return order.size() == 100; }));
  EXPECT_TRUE(allOnMainThread);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
  }
}

}  // namespace
}  // namespace quillfen

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The build lists the cases without a display.
  if (GTEST_FLAG_GET(list_tests)) {
    return RUN_ALL_TESTS();
  }
  // Every case's world is named in the environment now, before GTK starts threads that read it:
  // a fixture's setenv beside a GLib worker's getenv crashed the process.
  const quillfen::testing::TempFolder worlds;
  quillfen::testing::LauncherInstall::fixTheWorldForThisProcess(worlds.path() / "world");
  if (!gtk_init_check()) {
    std::fprintf(stderr, "launcher_window_test: no display\n");
    return 1;
  }
  // gtkmm's wrappers, for the settings that a case changes before its application is made.
  Gtk::init_gtkmm_internals();
  return RUN_ALL_TESTS();
}
