// What the browser engine's libraries leave behind at exit, for the leak
// checker of every test program that starts the engine: fontconfig's caches
// (mostly from functions without a symbol), the script engine's and the
// session bus's, and GLib's own allocations. The leak checker's fast stacks
// end in the library that allocated, so these are the frames it sees; the
// rest of the engine's libraries leave nothing there. Never our code.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libjavascriptcoregtk-4.1.so\n"
         "leak:libdbus-1.so\n"
         "leak:g_malloc\n";
}
