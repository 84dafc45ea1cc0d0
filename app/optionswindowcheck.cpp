// optionswindowcheck.cpp - opens the engine's options window once, offscreen, from an engine library given by
// path, and closes it: the release build's windows live in a library with its own static copy of our window
// layer, which no test loads (the tests' builds link that layer shared). The install check runs this against
// the installed engine.
//
// Usage: optionswindowcheck <engine library>. Exits 0 when the window opened with its caption and closed, 1
// otherwise, saying what failed.
#include "engine/include/zolengine_ids.h"
#include "program/enginebinding.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <dlfcn.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <engine library>\n", argv[0]);
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library || initDLLPointers(library) != 0) {
        std::fprintf(stderr, "optionswindowcheck: cannot load the engine %s: %s\n", argv[1],
                     library ? "exports missing" : dlerror());
        return 1;
    }
    const EngineEntryPoints& engine = engineEntryPoints();
    const std::int32_t configuration = engine.ZOLGetNewHandle(ZOLENGINE_KIND_EDITOR_CONFIGURATION);
    if (configuration <= 0) {
        std::fprintf(stderr, "optionswindowcheck: the engine made no configuration\n");
        return 1;
    }
    // The window is modal: once it shows, its caption is taken and it is cancelled, which ends the open.
    QString caption;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(widget);
            if (!dialog || !dialog->isVisible()) continue;
            caption = dialog->windowTitle();
            dialog->reject();
        }
    });
    closer.start(50);
    const std::int32_t answer = engine.ZOLOpenValidatorOptions(0, configuration, 0);
    closer.stop();
    engine.ZOLFreeHandle(configuration, 0);
    if (answer != 0 || !caption.startsWith(QStringLiteral("Validator Engine Options"))) {
        std::fprintf(stderr, "optionswindowcheck: the options window answered %d with the caption \"%s\"\n",
                     static_cast<int>(answer), caption.toUtf8().constData());
        return 1;
    }
    std::printf("optionswindowcheck: \"%s\" opened and closed\n", caption.toUtf8().constData());
    return 0;
}
