// documentwindowtest.h - the fixture of the main-window tests that open documents: a registry, a private
// temporary folder, the program object with the test engine, a built window, and helpers that write files, open
// them through AddNewFileTab and answer dialogs.
#pragma once

#include "document/addnewfiletabparmclass.h"
#include "document/fileinfoclass.h"
#include "document/tabinfoclass.h"
#include "mainwindow/tzolqeform.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/ui/modalreply.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/reportlistview.h"
#include "platform/ui/tabcontrol.h"
#include "platform/ui/zolapplication.h"
#include "program/enginebinding.h"
#include "program/prgclass.h"
#include "program/volatileclass.h"
#include "tests/testsupport/programtest.h"
#include "tests/testsupport/tzolqeformtestaccess.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

inline std::u16string u16(const std::string& text) { return fromQString(QString::fromStdString(text)); }

/// A registry, a private temporary folder, the program object with the test engine and a built main window.
class DocumentWindowTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        start();
        prg->runtimeState->primaryLibraryName.setString(u"" ZOL_TEST_ENGINE_LIBRARY);
        prg->runtimeState->fallbackLibraryName.setString(u"zolvane-not-there.so");
        form_ = std::make_unique<TZOLQEFormTestAccess>();
        // The Links tab makes all its rows in a fill's first slice: on a loaded machine the import alone can use up
        // a slice of the real clock, and the rows a test looks up next would still be to come. Tests of the slices
        // set their own clock.
        form_->ui->LinksListView->setSliceTiming(&stillClock, 1);
        // The tests call the idle handler themselves: events pumped while a dialog or window shows must not
        // finish start-up or run its later stages behind their backs.
        if (ZolApplication* app = ZolApplication::instance()) app->setIdleHandler({});
    }
    void TearDown() override {
        form_.reset();
        program_.reset();
        engineEntryPoints() = EngineEntryPoints{};
        ProgramTest::TearDown();
    }
    static std::uint64_t stillClock() noexcept { return 0; }
    TZOLQEFormTestAccess& form() { return *form_; }
    fileinfoclass::DocumentArray& documents() { return *prg->runtimeState->documents; }
    tabinfoclass::Strips* strips() { return prg->runtimeState->tabStrips.get(); }
    TabStrip& tabs(int pane) { return *(pane == 1 ? form().ui->LMDTabControl1 : form().ui->LMDTabControl2)->tabs(); }
    fileinfoclass* document(std::uint32_t i) { return documents().getPointer(i); }
    fileinfoclass* tabDocument(int pane, int index) { return reinterpret_cast<fileinfoclass*>(tabs(pane).tabTag(index)); }
    std::string file(const std::string& name, const std::string& text) {
        const std::string path = folder_ + "/" + name;
        std::ofstream(path) << text;
        return path;
    }
    /// AddNewFileTab with path (empty: a new document) and flags; out receives the new document.
    std::int32_t open(const std::string& path = {}, std::uint32_t flags = 0, fileinfoclass** out = nullptr) {
        const std::u16string name = u16(path);
        AddNewFileTabParmClass request(name.c_str(), flags);
        request.outDocument = out;
        return form().AddNewFileTab(request);
    }
    void modify(fileinfoclass* d) { d->editDocument->insertText(0, u"x"); }
    /// A new document holding text, current in the first editor with the focus there.
    fileinfoclass* openWith(const std::u16string& text) {
        fileinfoclass* d = nullptr;
        open({}, 0, &d);
        d->editDocument->setText(text);
        form().ui->ActiveEditView = form().ui->LMDEdit1;
        form().ui->LMDEdit1->setFocus();
        return d;
    }
    std::string contentOf(const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    ModalReplyScript script;
    std::unique_ptr<TZOLQEFormTestAccess> form_;
};

