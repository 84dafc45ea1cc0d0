// qtleaksuppressions.cpp - leak reports the GUI test programs ignore: memory that the system libraries under
// Qt (fonts, GLib, D-Bus) and Qt's platform plugin keep until the process ends. Qt's own libraries and our code
// stay under leak detection.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:libdbus-1.so\n"
           "leak:libqoffscreen.so\n";
}
