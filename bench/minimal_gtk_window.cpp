// Baseline (a) for the launch benchmark: the least a GTK program can do to show a 480 x 220 window
// and then start a child, the same stand-in the launcher starts:
//   minimal_gtk_window CHILD [ARGUMENT...]
#include <gtkmm.h>
#include <spawn.h>

#include <vector>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 2) {
    return 2;
  }
  std::vector<char*> child(argv + 1, argv + argc);
  child.push_back(nullptr);
  const auto application =
      Gtk::Application::create("org.quillfen.BenchBaseline", Gio::Application::Flags::NON_UNIQUE);
  Gtk::Window window;
  application->signal_activate().connect([&] {
    window.set_default_size(480, 220);
    window.set_resizable(false);
    window.set_title("Baseline");
    application->add_window(window);
    window.present();
    pid_t pid = -1;
    posix_spawn(&pid, child[0], nullptr, nullptr, child.data(), environ);
  });
  char* arguments[] = {argv[0], nullptr};
  return application->run(1, arguments);
}
