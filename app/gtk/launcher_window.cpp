#include "app/gtk/launcher_window.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/x11/gdkx.h>
#endif

#include "app/gtk/monitor_work_area.h"
#include "core/app_delegate.h"

namespace quillfen::gtk {

namespace {

// In points, which GTK scales by the desktop's text size (gtk-xft-dpi) as it does the default
// font: 13 and 11 pixels at the default 96 dpi, larger for a user who asks for larger text.
constexpr const char* kStyleSheet = R"css(
.qlf-status { font-size: 9.75pt; }
.qlf-caption { font-size: 9.75pt; font-weight: 600; }
.qlf-note { font-size: 8.25pt; }
)css";

void installStyleSheet(Gtk::Widget& anyWidget) {
  auto provider = Gtk::CssProvider::create();
  provider->load_from_data(kStyleSheet);
  Gtk::StyleContext::add_provider_for_display(anyWidget.get_display(), provider,
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace

LauncherWindow::LauncherWindow(GtkStatusLine& status, GtkSizeChooser& sizePopup,
                               const Translator& translator)
    : sizeLabel_(Message("Screen size").in(translator)),
      playButton_(Message("Play").in(translator)),
      stopButton_(Message("Stop DOSBox").in(translator)),
      infoLabel_(Message("Size uses a forced scaler so the game pixels enlarge with the window. "
                         "Changing size restarts DOSBox.")
                     .in(translator)) {
  using A = RootView::Attribute;
  using R = RootView::Relation;

  window_.set_default_size(kContentWidth, kContentHeight);
  // The content, not the window, is 480 × 220: under Wayland the window's size also holds the
  // title bar that GTK draws itself.
  root_.set_size_request(kContentWidth, kContentHeight);
  window_.set_resizable(false);
  window_.set_title("Quillfen");
  // Closing hides it and keeps it, so the window and its controls live as long as the controller.
  window_.set_hide_on_close(true);
  window_.set_child(root_);
  installStyleSheet(window_);

  // As for the note below: the constraint layout takes a wrapping label's height at its minimum
  // width, so that must be the width its constraints give it.
  status.widget().set_size_request(kContentWidth - 40, -1);
  status.widget().add_css_class("qlf-status");
  Gtk::Widget& statusLabel = status.area();
  root_.addSubview(statusLabel);

  // At its leading edge when the layout gives it more room than its text needs (at a larger text
  // size). (A preference for its least width instead upsets GTK 4.8's solver when the window
  // goes.)
  sizeLabel_.set_xalign(0.0F);
  sizeLabel_.add_css_class("qlf-caption");
  root_.addSubview(sizeLabel_);

  Gtk::DropDown& chooser = sizePopup.widget();
  sizePopup.setAccessibleName(sizeLabel_.get_text());
  // Screen readers announce the chooser by its caption.
  gtk_accessible_update_relation(GTK_ACCESSIBLE(chooser.gobj()),
                                 GTK_ACCESSIBLE_RELATION_LABELLED_BY,
                                 GTK_ACCESSIBLE(sizeLabel_.gobj()), nullptr, -1);
  root_.addSubview(chooser);

  root_.addSubview(playButton_);
  root_.addSubview(stopButton_);

  infoLabel_.set_wrap(true);
  infoLabel_.set_xalign(0.0F);
  infoLabel_.set_yalign(0.0F);
  infoLabel_.set_valign(Gtk::Align::START);
  // The constraint layout takes a wrapping label's height at its minimum width; pinning that
  // to the width its constraints give keeps the note at its true height.
  infoLabel_.set_size_request(kContentWidth - 40, -1);
  infoLabel_.add_css_class("qlf-note");
  infoLabel_.add_css_class("dim-label");
  root_.addSubview(infoLabel_);

  root_.addConstraint(statusLabel, A::top, R::equal, nullptr, A::top, 20);
  root_.addConstraint(statusLabel, A::leading, R::equal, nullptr, A::leading, 20);
  root_.addConstraint(statusLabel, A::trailing, R::equal, nullptr, A::trailing, -20);
  root_.addConstraint(sizeLabel_, A::top, R::equal, &statusLabel, A::bottom, 16);
  root_.addConstraint(sizeLabel_, A::leading, R::equal, nullptr, A::leading, 20);
  root_.addConstraint(chooser, A::centerY, R::equal, &sizeLabel_, A::centerY, 0);
  root_.addConstraint(chooser, A::leading, R::equal, &sizeLabel_, A::trailing, 10);
  root_.addConstraint(chooser, A::width, R::greaterOrEqual, 200);
  root_.addConstraint(playButton_, A::top, R::equal, &sizeLabel_, A::bottom, 18);
  root_.addConstraint(playButton_, A::leading, R::equal, nullptr, A::leading, 20);
  root_.addConstraint(stopButton_, A::centerY, R::equal, &playButton_, A::centerY, 0);
  root_.addConstraint(stopButton_, A::leading, R::equal, &playButton_, A::trailing, 10);
  root_.addConstraint(infoLabel_, A::top, R::equal, &playButton_, A::bottom, 14);
  root_.addConstraint(infoLabel_, A::leading, R::equal, nullptr, A::leading, 20);
  root_.addConstraint(infoLabel_, A::trailing, R::equal, nullptr, A::trailing, -20);
  root_.addConstraint(infoLabel_, A::bottom, R::lessOrEqual, nullptr, A::bottom, -16);
  // Slack at the default text size; with larger text they widen the window rather than let the
  // chooser or Stop run past its edge. The chooser keeps its least width where that is enough,
  // which the bound alone would leave to the solver.
  root_.addConstraint(chooser, A::trailing, R::lessOrEqual, nullptr, A::trailing, -20);
  root_.addConstraint(stopButton_, A::trailing, R::lessOrEqual, nullptr, A::trailing, -20);
  root_.addConstraint(chooser, A::width, R::equal, 200, false);
}

void LauncherWindow::showEngineNote(std::string_view text) {
  using A = RootView::Attribute;
  using R = RootView::Relation;
  if (engineLabel_.get_parent() == nullptr) {
    if (text.empty()) {
      return;
    }
    // Below the note, in its size but not dimmed: it tells of something the player loses.
    engineLabel_.set_wrap(true);
    engineLabel_.set_xalign(0.0F);
    engineLabel_.set_yalign(0.0F);
    engineLabel_.set_valign(Gtk::Align::START);
    engineLabel_.set_size_request(kContentWidth - 40, -1);
    engineLabel_.add_css_class("qlf-note");
    root_.addSubview(engineLabel_);
    root_.addConstraint(engineLabel_, A::top, R::equal, &infoLabel_, A::bottom, 8);
    root_.addConstraint(engineLabel_, A::leading, R::equal, nullptr, A::leading, 20);
    root_.addConstraint(engineLabel_, A::trailing, R::equal, nullptr, A::trailing, -20);
    root_.addConstraint(engineLabel_, A::bottom, R::lessOrEqual, nullptr, A::bottom, -16);
  }
  engineLabel_.set_text(Glib::ustring{std::string(text)});
  engineLabel_.set_visible(!text.empty());
}

LauncherWindow::~LauncherWindow() {
  // The controller's status line and chooser outlive this window: let go of them first.
  window_.unset_child();
  root_.removeSubviews();
}

void LauncherWindow::show() {
  window_.present();
}

void LauncherWindow::showWithoutFocus() {
#ifdef GDK_WINDOWING_X11
  gtk_widget_realize(GTK_WIDGET(window_.gobj()));
  if (const auto surface = window_.get_surface(); surface && GDK_IS_X11_SURFACE(surface->gobj())) {
    // A window that the user has not interacted with yet: window managers do not focus it when it
    // maps (_NET_WM_USER_TIME 0).
    gdk_x11_surface_set_user_time(surface->gobj(), 0);
  }
#endif
  // Mapped, not presented: presenting asks the window manager for the focus.
  window_.set_visible(true);
}

std::optional<PixelSize> LauncherWindow::workArea() {
  return monitorWorkArea(window_);
}

std::optional<PixelPoint> LauncherWindow::workAreaOrigin() {
  return monitorWorkAreaOrigin(window_);
}

LauncherWindowBuilder::LauncherWindowBuilder(Gtk::Application& application, GtkStatusLine& status,
                                             GtkSizeChooser& sizePopup)
    : application_(application), status_(status), sizePopup_(sizePopup) {}

std::unique_ptr<WindowView> LauncherWindowBuilder::buildWindow(AppDelegate& controller) {
  auto window = std::make_unique<LauncherWindow>(status_, sizePopup_, controller.translator());

  // All of these run on the main thread, from the GTK main loop.
  sizePopup_.setAction([&controller] { controller.screenSizeChanged(); });
  fillSizeChooser(controller);
  window->playButton().signal_clicked().connect([&controller] { controller.playGame(); });
  window->stopButton().signal_clicked().connect([&controller] { controller.stopGame(); });
  window->window().signal_close_request().connect(
      [&controller] {
        // The only window: closing it is closing the last one.
        controller.applicationShouldTerminateAfterLastWindowClosed();
        return false;  // let it close; the application then ends
      },
      false);

  application_.add_window(window->window());
  // GNOME's habit: Ctrl+Q and Ctrl+W close the window as its close button does (and so stop the
  // emulator and end the launcher).
  application_.set_accels_for_action("window.close", {"<Control>q", "<Control>w"});
  built_ = window.get();
  return window;
}

}  // namespace quillfen::gtk
