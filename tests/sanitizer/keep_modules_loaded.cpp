// Linked into every executable of the leak-checked build. Libraries that GTK loads at run time
// (Mesa's drivers among them) keep allocations for the life of the process and are unloaded
// before the leak report; LeakSanitizer then cannot name their frames, and the suppressions of
// system libraries cannot match. Keeping every module loaded until exit keeps their names.
extern "C" int dlclose(void* /*handle*/) {
  return 0;
}
