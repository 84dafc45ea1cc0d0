// shellpanes_bench.cpp - a shell list showing a folder of 100,000 files with a filter, from the call until every
// matching row is there, beside QFileSystemModel alone on the same folder with the same name filters, timed in
// turn in the same run. The folder is read in the model's own thread, so wall time is what is compared; the
// ratio counter is the list's time over the plain model's.
#include "bench/benchsupport.h"
#include "platform/ui/shellviews.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kFiles = 100000;
const QString kMask = QStringLiteral("*.htm;*.html;*.css");
constexpr int kMatching = kFiles / 2;  // every other file is a text file the filter leaves out

struct Folder {
    BenchFolder folder{"zolshellbench"};
    QString path = QString::fromStdString(folder.path.string());
    Folder() {
        const char* endings[] = {".htm", ".txt", ".css", ".txt"};
        for (int i = 0; i < kFiles; ++i) {
            const std::string name = folder.path.string() + "/page" + std::to_string(i) + endings[i % 4];
            const int fd = ::open(name.c_str(), O_CREAT | O_WRONLY, 0644);
            if (fd < 0) {
                std::perror("open");
                std::exit(1);
            }
            ::close(fd);
        }
    }
};

Folder& folder() {
    static Folder made;
    return made;
}

/// Runs the event loop until rows() reaches kMatching; a minute at most (a broken filter must not hang the run).
template <typename Rows>
bool waitForRows(Rows rows) {
    QElapsedTimer bound;
    bound.start();
    while (rows() < kMatching) {
        if (bound.elapsed() > 60000) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return rows() == kMatching;
}

double plainModelSeconds() {
    QElapsedTimer clock;
    clock.start();
    QFileSystemModel model;
    model.setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden);
    model.setNameFilterDisables(false);
    model.setNameFilters(shellNameFilters(kMask));
    const QModelIndex root = model.setRootPath(folder().path);
    if (!waitForRows([&] { return model.rowCount(root); })) std::fprintf(stderr, "plain model: rows missing\n");
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

double shellListSeconds() {
    QElapsedTimer clock;
    clock.start();
    ShellList list;
    list.resize(600, 400);
    list.show();
    list.setFileMask(kMask);
    list.setFolder(folder().path);
    if (!waitForRows([&] { return list.rowCountShown(); })) std::fprintf(stderr, "shell list: rows missing\n");
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

void BM_ShellListBesidePlainModel(benchmark::State& state) {
    folder();
    double listTotal = 0, plainTotal = 0;
    int round = 0;
    for (auto _ : state) {
        // In turn, each first every other round, so neither always meets a cold or a warm cache.
        if (round++ % 2 == 0) {
            listTotal += shellListSeconds();
            plainTotal += plainModelSeconds();
        } else {
            plainTotal += plainModelSeconds();
            listTotal += shellListSeconds();
        }
    }
    state.counters["list ms"] = listTotal * 1000 / round;
    state.counters["plain model ms"] = plainTotal * 1000 / round;
    state.counters["ratio to plain"] = listTotal / plainTotal;
}
BENCHMARK(BM_ShellListBesidePlainModel)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
