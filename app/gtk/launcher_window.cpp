#include "app/gtk/launcher_window.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/x11/gdkx.h>
#endif

#include <algorithm>
#include <array>
#include <charconv>
#include <string>

#include "app/gtk/monitor_work_area.h"
#include "app/gtk/x11_window_place.h"
#include "core/controller/window_layout.h"

namespace quillfen::gtk {

namespace {

namespace layout = window_layout;

// GTK scales points by the desktop's text size (gtk-xft-dpi) as it does the default font, so the
// shared sizes (pixels at the default 96 dpi) become points: larger for a user who asks for
// larger text. Written without the locale: CSS reads "9.75pt", never a decimal comma.
std::string styleSheet() {
  const auto points = [](double pixels) {
    std::array<char, 32> digits{};
    const auto written =
        std::to_chars(digits.data(), digits.data() + digits.size(), pixels * 72 / 96);
    return std::string(digits.data(), written.ptr) + "pt";
  };
  return ".qlf-status { font-size: " + points(layout::kStatusFontSize) +
         "; }\n"
         ".qlf-caption { font-size: " +
         points(layout::kCaptionFontSize) +
         "; font-weight: 600; }\n"
         ".qlf-note { font-size: " +
         points(layout::kNoteFontSize) + "; }\n";
}

void installStyleSheet(Gtk::Widget& anyWidget) {
  auto provider = Gtk::CssProvider::create();
  provider->load_from_data(styleSheet());
  Gtk::StyleContext::add_provider_for_display(anyWidget.get_display(), provider,
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// Between the side margins, at the leading and the trailing end.
void betweenTheMargins(Gtk::Widget& widget) {
  widget.set_margin_start(layout::kSideMargin);
  widget.set_margin_end(layout::kSideMargin);
}

// A label that wraps at the width of its row and asks for no more: its height follows from that
// width, and a long text makes the window taller, never wider.
void wrapInTheRow(Gtk::Label& label) {
  label.set_wrap(true);
  label.set_xalign(0.0F);
  label.set_yalign(0.0F);
  label.set_valign(Gtk::Align::START);
  label.set_max_width_chars(1);
  label.set_size_request(layout::kRowWidth, -1);
}

// The gaps above and below a row of two hang from its first control, at the row's top; the
// second gets the whole height of the row, less margins that put the middle of what is left at
// the middle of the first: centred on it whatever their heights, and free to stand out of it.
void centreBeside(Gtk::Widget& first, Gtk::Widget& second) {
  first.set_valign(Gtk::Align::START);
  second.set_valign(Gtk::Align::CENTER);
  const int above = first.get_margin_top() - first.get_margin_bottom();
  second.set_margin_top(std::max(0, above));
  second.set_margin_bottom(std::max(0, -above));
}

}  // namespace

LauncherWindow::LauncherWindow(Gtk::Application& application, GtkStatusLine& status,
                               GtkSizeChooser& sizePopup, const Translator& translator)
    : sizeLabel_(layout::sizeLabelText().in(translator)),
      playButton_(layout::playButtonText().in(translator)),
      stopButton_(layout::stopButtonText().in(translator)),
      infoLabel_(layout::infoLabelText().in(translator)),
      note_(infoLabel_.get_text()) {
  window_.set_default_size(layout::kContentWidth, layout::kContentHeight);
  // The content, not the window, is 480 × 220: under Wayland the window's size also holds the
  // title bar that GTK draws itself.
  content_.set_size_request(layout::kContentWidth, layout::kContentHeight);
  window_.set_resizable(false);
  window_.set_title(layout::kTitle);
  // Closing hides it and keeps it, so the window and its controls live as long as the shell.
  window_.set_hide_on_close(true);
  window_.set_child(content_);
  installStyleSheet(window_);

  // The status line, in its scrolled area, as wide as the row.
  wrapInTheRow(status.widget());
  status.widget().add_css_class("qlf-status");
  StatusArea& statusArea = status.area();
  statusArea.set_margin_top(layout::kTopMargin);
  betweenTheMargins(statusArea);
  content_.append(statusArea);

  // The caption, and the chooser beside it, each as wide as it asks to be.
  sizeLabel_.add_css_class("qlf-caption");
  sizeLabel_.set_margin_top(layout::kStatusToCaption);
  sizeLabel_.set_margin_bottom(layout::kCaptionToPlay);
  Gtk::DropDown& chooser = sizePopup.widget();
  chooser.set_size_request(layout::kSizePopupMinWidth, -1);
  centreBeside(sizeLabel_, chooser);
  // Screen readers announce the chooser by its caption.
  gtk_accessible_update_relation(GTK_ACCESSIBLE(sizePopup.focusButton()),
                                 GTK_ACCESSIBLE_RELATION_LABELLED_BY,
                                 GTK_ACCESSIBLE(sizeLabel_.gobj()), nullptr, -1);
  sizeRow_.set_spacing(layout::kCaptionToChooser);
  betweenTheMargins(sizeRow_);
  sizeRow_.append(sizeLabel_);
  sizeRow_.append(chooser);
  content_.append(sizeRow_);

  // Play, and Stop beside it.
  playButton_.set_margin_bottom(layout::kPlayToNote);
  centreBeside(playButton_, stopButton_);
  buttonRow_.set_spacing(layout::kPlayToStop);
  betweenTheMargins(buttonRow_);
  buttonRow_.append(playButton_);
  buttonRow_.append(stopButton_);
  content_.append(buttonRow_);

  // The note, as wide as the row and dimmed; the last row while there is no engine note.
  wrapInTheRow(infoLabel_);
  infoLabel_.add_css_class("qlf-note");
  infoLabel_.add_css_class("dim-label");
  betweenTheMargins(infoLabel_);
  infoLabel_.set_margin_bottom(layout::kBottomMargin);
  content_.append(infoLabel_);
  connectToTheActions(application);
}

void LauncherWindow::connectToTheActions(Gtk::Application& application) {
  // All on the main thread, from the main loop. The actions are the application's, which the
  // window finds once it is one of its windows.
  application.add_window(window_);
  playButton_.signal_clicked().connect([this] { window_.activate_action("app.play"); });
  stopButton_.signal_clicked().connect([this] { window_.activate_action("app.stop"); });
  window_.signal_close_request().connect(
      [this] {
        // The only window: closing it is quitting.
        window_.activate_action("app.quit");
        return false;  // let it close
      },
      false);
}

void LauncherWindow::realize() {
  gtk_widget_realize(GTK_WIDGET(window_.gobj()));
}

void LauncherWindow::showEngineNote(std::string_view text) {
  if (engineLabel_.get_parent() == nullptr) {
    if (text.empty()) {
      return;
    }
    // Below the note, in its size but not dimmed: it tells of something the player loses.
    wrapInTheRow(engineLabel_);
    engineLabel_.add_css_class("qlf-note");
    betweenTheMargins(engineLabel_);
    engineLabel_.set_margin_top(layout::kNoteToEngineNote);
    engineLabel_.set_margin_bottom(layout::kBottomMargin);
    content_.append(engineLabel_);
  }
  engineLabel_.set_text(Glib::ustring{std::string(text)});
  engineLabel_.set_visible(!text.empty());
  // Without the line, the note is the last row again.
  infoLabel_.set_margin_bottom(text.empty() ? layout::kBottomMargin : 0);
}

void LauncherWindow::show() {
  placeAsAsked([this] { window_.present(); });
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
  placeAsAsked([this] { window_.set_visible(true); });
}

std::optional<PixelSize> LauncherWindow::workArea() {
  return monitorWorkArea(window_);
}

std::optional<PixelPoint> LauncherWindow::workAreaOrigin() {
  return monitorWorkAreaOrigin(window_);
}

std::optional<PixelSize> LauncherWindow::screenSize() {
  return monitorSize(window_);
}

ReadingDirection LauncherWindow::readingDirection() {
  return window_.get_direction() == Gtk::TextDirection::RTL ? ReadingDirection::rightToLeft
                                                            : ReadingDirection::leftToRight;
}

std::optional<PixelRect> LauncherWindow::frame() {
  return x11FrameOf(window_);
}

std::optional<PixelSize> LauncherWindow::frameSize() {
  // What the content asks for at its width, in the screen's pixels, and a common frame: the
  // window manager's is known only once the window is shown.
  int minimum = 0;
  int width = 0;
  int baseline = 0;
  content_.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, width, baseline, baseline);
  int height = 0;
  content_.measure(Gtk::Orientation::VERTICAL, width, minimum, height, baseline, baseline);
  const int scale = window_.get_scale_factor();
  return PixelSize{std::int64_t{width} * scale + kWindowFrame.width,
                   std::int64_t{height} * scale + kWindowFrame.height};
}

void LauncherWindow::moveTo(PixelPoint frameOrigin) {
  if (window_.get_visible()) {
    x11MoveFrameTo(window_, frameOrigin);
  } else {
    place_ = frameOrigin;
  }
}

void LauncherWindow::placeAsAsked(const std::function<void()>& showIt) {
  if (!place_) {
    return showIt();
  }
  // GTK states the window's size hints afresh as it maps it, without its position: stated again
  // after that, the position reaches the window manager with the map.
  x11MoveFrameTo(window_, *place_);
  showIt();
  x11MoveFrameTo(window_, *place_);
  place_.reset();
}

void LauncherWindow::showSizeNote(std::string_view text) {
  // Not dimmed while it tells of the game window: the player would miss it.
  if (text.empty()) {
    infoLabel_.set_text(note_);
    infoLabel_.add_css_class("dim-label");
  } else {
    infoLabel_.set_text(Glib::ustring{std::string(text)});
    infoLabel_.remove_css_class("dim-label");
  }
}

}  // namespace quillfen::gtk
