// benchwindow.h - the main window the editor's benchmarks drive: a private folder for the registry and the
// temporary files, the program object, the window bound to an engine library and one open document.
#pragma once

#include "app/zolvanehooks.h"
#include "bench/benchsupport.h"
#include "document/addnewfiletabparmclass.h"
#include "document/fileinfoclass.h"
#include "mainwindow/tzolqeform.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "platform/ui/tabcontrol.h"
#include "program/enginebinding.h"
#include "program/prgclass.h"
#include "program/volatileclass.h"
#include "tests/testsupport/tzolqeformtestaccess.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <dlfcn.h>
#include <stdlib.h>

/// A built main window whose engine is library (a path), with one new document showing in it. Cannot fail:
/// a benchmark cannot go on without it, so a failure ends the program.
struct BenchWindow {
    BenchFolder folder;
    std::unique_ptr<prgclass> program;
    std::unique_ptr<TZOLQEFormTestAccess> form;
    /// The dlopen handle of library, for the benchmark's own lookups.
    void* library = nullptr;
    fileinfoclass* document = nullptr;

    BenchWindow(const char* prefix, const char* engineLibrary) : folder(prefix) {
        const std::string base = folder.path.string();
        setenv("ZOLVANE_REGISTRY_DB", (base + "/registry.sqlite").c_str(), 1);
        setenv("ZOLVANE_SCRAMBLE_KEY", (base + "/scramble.key").c_str(), 1);
        setenv("TMPDIR", base.c_str(), 1);
        setenv("XDG_DATA_HOME", (base + "/data").c_str(), 1);
        installApplicationHooks();  // the run-time state's lists, the dispatcher and the exit sequence
        program = std::make_unique<prgclass>(prg);
        const std::string name(engineLibrary);
        prg->runtimeState->primaryLibraryName.setString(std::u16string(name.begin(), name.end()).c_str());
        form = std::make_unique<TZOLQEFormTestAccess>();
        library = dlopen(engineLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!library || initDLLPointers(library) != 0) {
            std::fprintf(stderr, "cannot bind %s\n", engineLibrary);
            std::exit(1);
        }
        AddNewFileTabParmClass request;
        request.outDocument = &document;
        if (form->AddNewFileTab(request) != 0 || !document) {
            std::fprintf(stderr, "cannot open a document\n");
            std::exit(1);
        }
        form->ui->ResultsPageControl->setActivePage(form->ui->MessagesSheet);
    }
    ~BenchWindow() {
        form.reset();
        program.reset();
    }
    BenchWindow(const BenchWindow&) = delete;
    BenchWindow& operator=(const BenchWindow&) = delete;
};
