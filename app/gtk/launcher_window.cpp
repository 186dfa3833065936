#include "app/gtk/launcher_window.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/x11/gdkx.h>
#endif

#include <algorithm>
#include <array>
#include <charconv>
#include <string>

#include "app/gtk/monitor_work_area.h"
#include "core/controller/app_delegate.h"
#include "core/controller/window_layout.h"

namespace quillfen::gtk {

namespace {

namespace layout = window_layout;

// GTK scales points by the desktop's text size (gtk-xft-dpi) as it does the default font, so the
// description's sizes (pixels at the default 96 dpi) become points: larger for a user who asks
// for larger text. Written without the locale: CSS reads "9.75pt", never a decimal comma.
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

}  // namespace

LauncherWindow::LauncherWindow(GtkStatusLine& status, GtkSizeChooser& sizePopup,
                               const Translator& translator)
    : sizeLabel_(layout::sizeLabelText().in(translator)),
      playButton_(layout::playButtonText().in(translator)),
      stopButton_(layout::stopButtonText().in(translator)),
      infoLabel_(layout::infoLabelText().in(translator)) {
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

  wrapInTheRow(status.widget());
  status.widget().add_css_class("qlf-status");
  sizeLabel_.add_css_class("qlf-caption");
  Gtk::DropDown& chooser = sizePopup.widget();
  chooser.set_size_request(layout::kSizePopupMinWidth, -1);
  // Screen readers announce the chooser by its caption.
  gtk_accessible_update_relation(GTK_ACCESSIBLE(sizePopup.focusButton()),
                                 GTK_ACCESSIBLE_RELATION_LABELLED_BY,
                                 GTK_ACCESSIBLE(sizeLabel_.gobj()), nullptr, -1);
  wrapInTheRow(infoLabel_);
  infoLabel_.add_css_class("qlf-note");
  infoLabel_.add_css_class("dim-label");

  const auto control = [&](layout::Control which) -> Gtk::Widget& {
    switch (which) {
      case layout::Control::status:
        return status.area();
      case layout::Control::sizeLabel:
        return sizeLabel_;
      case layout::Control::sizePopup:
        return chooser;
      case layout::Control::playButton:
        return playButton_;
      case layout::Control::stopButton:
        return stopButton_;
      case layout::Control::infoLabel:
        return infoLabel_;
    }
    return infoLabel_;
  };
  // Each gap hangs from the first control of the row above: it is that control's bottom margin
  // when the row holds two (so that the second may stand out of it), else the top margin of the
  // row's own first control.
  Gtk::Widget* pairAbove = nullptr;
  Gtk::Widget* secondAbove = nullptr;
  // The second control gets the whole height of its row, less margins that put the middle of
  // what is left at the middle of the first control: centred on it whatever their heights.
  const auto centreOnTheFirst = [](Gtk::Widget& first, Gtk::Widget& second) {
    const int above = first.get_margin_top() - first.get_margin_bottom();
    second.set_margin_top(std::max(0, above));
    second.set_margin_bottom(std::max(0, -above));
  };
  for (const layout::Row& row : layout::kRows) {
    Gtk::Widget& first = control(row.first);
    if (pairAbove != nullptr) {
      pairAbove->set_margin_bottom(row.gapAbove);
      centreOnTheFirst(*pairAbove, *secondAbove);
    } else {
      first.set_margin_top(row.gapAbove);
    }
    pairAbove = secondAbove = nullptr;
    if (!row.hasSecond) {
      first.set_margin_start(layout::kSideMargin);
      first.set_margin_end(layout::kSideMargin);
      content_.append(first);
      continue;
    }
    // Leading to trailing, each control as wide as it asks to be.
    auto& box = *rows_.emplace_back(
        std::make_unique<Gtk::Box>(Gtk::Orientation::HORIZONTAL, row.gapBetween));
    box.set_margin_start(layout::kSideMargin);
    box.set_margin_end(layout::kSideMargin);
    Gtk::Widget& second = control(row.second);
    first.set_valign(Gtk::Align::START);
    second.set_valign(Gtk::Align::CENTER);
    box.append(first);
    box.append(second);
    content_.append(box);
    pairAbove = &first;
    secondAbove = &second;
  }
  if (pairAbove != nullptr) {
    centreOnTheFirst(*pairAbove, *secondAbove);
  }
  content_.get_last_child()->set_margin_bottom(layout::kBottomMargin);
}

void LauncherWindow::showEngineNote(std::string_view text) {
  if (engineLabel_.get_parent() == nullptr) {
    if (text.empty()) {
      return;
    }
    // Below the note, in its size but not dimmed: it tells of something the player loses.
    wrapInTheRow(engineLabel_);
    engineLabel_.add_css_class("qlf-note");
    engineLabel_.set_margin_start(layout::kSideMargin);
    engineLabel_.set_margin_end(layout::kSideMargin);
    engineLabel_.set_margin_top(layout::kEngineNoteGap);
    engineLabel_.set_margin_bottom(layout::kBottomMargin);
    content_.append(engineLabel_);
  }
  engineLabel_.set_text(Glib::ustring{std::string(text)});
  engineLabel_.set_visible(!text.empty());
  // Without the line, the note is the last row again.
  infoLabel_.set_margin_bottom(text.empty() ? layout::kBottomMargin : 0);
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

std::optional<PixelSize> LauncherWindow::screenSize() {
  return monitorSize(window_);
}

LauncherWindowBuilder::LauncherWindowBuilder(Gtk::Application& application, GtkStatusLine& status,
                                             GtkSizeChooser& sizePopup)
    : application_(application), status_(status), sizePopup_(sizePopup) {}

WindowView& LauncherWindowBuilder::buildWindow(AppDelegate& controller) {
  built_ = std::make_unique<LauncherWindow>(status_, sizePopup_, controller.translator());
  LauncherWindow& window = *built_;

  // All of these run on the main thread, from the GTK main loop.
  sizePopup_.setAction([&controller] { controller.screenSizeChanged(); });
  window.playButton().signal_clicked().connect([&controller] { controller.playGame(); });
  window.stopButton().signal_clicked().connect([&controller] { controller.stopGame(); });
  window.window().signal_close_request().connect(
      [&controller] {
        // The only window: closing it is closing the last one.
        controller.applicationShouldTerminateAfterLastWindowClosed();
        return false;  // let it close; the application then ends
      },
      false);

  application_.add_window(window.window());
  // GNOME's habit: Ctrl+Q and Ctrl+W close the window as its close button does (and so stop the
  // emulator and end the launcher).
  application_.set_accels_for_action("window.close", {"<Control>q", "<Control>w"});
  return window;
}

}  // namespace quillfen::gtk
