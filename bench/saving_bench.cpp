// saving_bench.cpp - saving the generated 30 MB page from its tab (saveFileTab) beside the atomic save of the same
// bytes alone; Save All over 50, 100 and 200 modified documents; and Save Anyway of 4 and 16 MB Latin-1 pages of
// which a quarter of the characters are lost, and its Undo, beside the plain save of the text the file holds.
#include "bench/benchwindow.h"
#include "core/char16.h"
#include "core/strstorew.h"
#include "document/fileinfoclass.h"
#include "platform/base/savefile.h"
#include "platform/edit/editdocument.h"
#include "platform/ui/modalreply.h"
#include "tests/testsupport/tzolqeformtestaccess.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace {

BenchWindow* theWindow = nullptr;
std::string theBigPage;
fileinfoclass* theBigDocument = nullptr;
std::vector<fileinfoclass*> theSmallDocuments;

/// Save of the page's tab: encoding, line breaks, the atomic save and the tab's refresh.
void BM_SaveFileTab30MB(benchmark::State& state) {
    TZOLQEFormTestAccess& form = *theWindow->form;
    for (auto _ : state)
        if (form.saveFileTab(nullptr, theBigDocument, nullptr, TZOLQEFormTestAccess::kSaveNoDiskQuestion) != 0)
            state.SkipWithError("save failed");
}
BENCHMARK(BM_SaveFileTab30MB)->Unit(benchmark::kMillisecond)->UseRealTime();

/// The bytes the document's save writes, through the atomic save alone. Registered after the tab's save, so the
/// tab's save is measured first, before this case's fsyncs of 30 MB have filled the disk's queue.
void BM_AtomicSave30MB(benchmark::State& state) {
    std::ifstream in(theBigPage, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const std::string target = theBigPage + ".alone";
    for (auto _ : state) {
        SaveFile file;
        if (file.open(target, false) != 0) state.SkipWithError("open failed");
        std::fwrite(bytes.data(), 1, bytes.size(), file.stream());
        if (file.commit() != 0) state.SkipWithError("commit failed");
    }
}
BENCHMARK(BM_AtomicSave30MB)->Unit(benchmark::kMillisecond)->UseRealTime();

/// A Latin-1 page of about megabytes bytes, a quarter of its characters ones the page cannot hold ("?" in place
/// of them with lost false: the text the file holds after Save Anyway).
std::u16string latin1Page(std::int64_t megabytes, bool lost) {
    std::u16string line = u"<p>";
    for (int i = 0; i < 19; ++i) line += lost ? u"ca\u65E5\u00E9" : u"ca?\u00E9";
    line += u"</p>\n";
    const auto units = static_cast<std::size_t>(megabytes) * 1024 * 1024;
    std::u16string page;
    page.reserve(units + line.size());
    while (page.size() < units) page += line;
    return page;
}

/// A document of its own (no tab) saved as "lost.htm" in the bench folder in Latin-1.
struct LatinDocument {
    fileinfoclass document;
    StrStoreW path;
    explicit LatinDocument(const std::u16string& text)
        : path(utf8ToUtf16(theWindow->folder.path.string() + "/lost.htm").c_str()) {
        document.editDocument->setText(text);
    }
    int save() { return saveDocument(&document, &path, 28591, false, 0); }
    /// Save Anyway, answered by the script: false when the save failed or did not ask.
    bool saveAnyway() {
        ModalReplyScript replies;
        replies.reply(100);  // "&Save Anyway"
        return save() == 0 && replies.remaining() == 0;
    }
};

/// Save Anyway: the question, the write with "?" for each lost character, and the page repaired to the file.
void BM_SaveAnyway(benchmark::State& state) {
    const std::u16string page = latin1Page(state.range(0), /*lost=*/true);
    std::unique_ptr<LatinDocument> lost;   // a fresh page each time, made and freed outside the time taken
    for (auto _ : state) {
        state.PauseTiming();
        lost.reset();
        lost = std::make_unique<LatinDocument>(page);
        state.ResumeTiming();
        if (!lost->saveAnyway()) state.SkipWithError("Save Anyway failed");
    }
}
BENCHMARK(BM_SaveAnyway)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

/// Undo of Save Anyway's repair: the lost characters back, as a change not saved.
void BM_SaveAnywayUndo(benchmark::State& state) {
    const std::u16string page = latin1Page(state.range(0), /*lost=*/true);
    std::unique_ptr<LatinDocument> lost;
    for (auto _ : state) {
        state.PauseTiming();
        if (lost && lost->document.editDocument->charCount() != static_cast<std::int32_t>(page.size()))
            state.SkipWithError("Undo did not bring the characters back");
        lost.reset();
        lost = std::make_unique<LatinDocument>(page);
        if (!lost->saveAnyway()) state.SkipWithError("Save Anyway failed");
        state.ResumeTiming();
        lost->document.editDocument->undo();
    }
}
BENCHMARK(BM_SaveAnywayUndo)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

/// The baseline: the plain save of the text the file holds after Save Anyway, in the same page.
void BM_PlainSaveLatin1(benchmark::State& state) {
    LatinDocument plain(latin1Page(state.range(0), /*lost=*/false));
    ModalReplyScript replies;  // a question would be a failure
    for (auto _ : state)
        if (plain.save() != 0 || !replies.shown().empty()) state.SkipWithError("the plain save failed or asked");
}
BENCHMARK(BM_PlainSaveLatin1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

/// Save All with the first n small documents modified: linear in n.
void BM_SaveAllModified(benchmark::State& state) {
    TZOLQEFormTestAccess& form = *theWindow->form;
    const auto count = static_cast<std::size_t>(state.range(0));
    ModalReplyScript replies;  // a question would be a failure: it is recorded, not waited for
    form.setFileSaved(theWindow->document);
    for (auto _ : state) {
        state.PauseTiming();
        for (std::size_t i = 0; i < count; ++i) theSmallDocuments[i]->editDocument->insertText(0, u"x");
        state.ResumeTiming();
        form.SaveALLFiles();
        if (!replies.shown().empty()) {
            const std::string caption(replies.shown().front().caption.begin(), replies.shown().front().caption.end());
            state.SkipWithError(("Save All asked: " + caption).c_str());
            break;
        }
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SaveAllModified)->Arg(50)->Arg(100)->Arg(200)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    auto window = std::make_unique<BenchWindow>("saving", ZOL_BENCH_ENGINE_LIBRARY);
    theBigPage = window->folder.path.string() + "/big page.htm";
    std::ofstream(theBigPage, std::ios::binary) << bigBenchPageText();
    const std::u16string bigName = utf8ToUtf16(theBigPage);
    AddNewFileTabParmClass big(bigName.c_str(), AddNewFileTabParmClass::kNoValidation);
    big.outDocument = &theBigDocument;
    if (window->form->AddNewFileTab(big) != 0 || !theBigDocument) return 1;
    for (int i = 0; i < 200; ++i) {
        const std::string name = window->folder.path.string() + "/page" + std::to_string(i) + ".htm";
        std::ofstream(name) << "<p>page " << i << "</p>\n";
        const std::u16string path = utf8ToUtf16(name);
        fileinfoclass* opened = nullptr;
        AddNewFileTabParmClass request(path.c_str(), AddNewFileTabParmClass::kNoValidation);
        request.outDocument = &opened;
        if (window->form->AddNewFileTab(request) != 0 || !opened) return 1;
        theSmallDocuments.push_back(opened);
    }
    // The window's own untitled document gets a file too, so Save All asks for no name.
    const std::string own = window->folder.path.string() + "/window page.htm";
    std::ofstream(own) << "";
    window->document->path.setString(utf8ToUtf16(own).c_str());
    window->document->hasFile = 1;
    window->document->setFileTime(window->document->path);
    prg->runtimeState->startupFinished = 1;
    theWindow = window.get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theWindow = nullptr;
    window.reset();
    return 0;
}
