// inserters_bench.cpp - the text inserters: five configuration files of 2,000 items each loaded and their menus
// built, beside reading the same files with the XML reader alone in the same run (goal: at most 3 times that);
// and one inserter reloaded after an edit again and again, each reload timed, so a cost that grows from reload to
// reload shows (goal: the last reloads cost what the first did).
#include "core/char16.h"
#include "editor/inserterclass.h"
#include "editor/inserterhost.h"
#include "editor/ticlass.h"
#include "platform/ui/menubartoolbar.h"
#include "support/kxnodeclassw.h"
#include "bench/benchsupport.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QIcon>

#include <array>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kFiles = 5;
constexpr int kItemsPerFile = 2000;

const BenchFolder& folder() {
    static BenchFolder f("zolinserterbench");
    return f;
}

/// A configuration of kItemsPerFile items over 8 drop-downs, some in submenus two levels deep, with the
/// references, escapes and extra attributes the default files use.
std::u16string writeFile(int number) {
    const auto path = folder().path / ("inserter" + std::to_string(number) + ".xml");
    std::ofstream out(path, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zoltaginserterconfiguration>\n";
    for (int i = 0; i < kItemsPerFile; ++i) {
        const std::string n = std::to_string(i);
        out << "  <tag menu=\"Menu " << (i / 250) << "\"";
        if (i % 3) out << " submenu=\"Group " << (i / 50) % 5 << "->Subgroup " << (i / 10) % 5 << "\"";
        out << " caption=\"Item " << n << "\" inserttext=\"&lt;el" << n << " class=&quot;c&quot;&gt;\\r\\t|\\r\\b&lt;/el"
            << n << "&gt;\" hint=\"Inserts element " << n << " &amp; its end tag\"";
        if (i % 7 == 0) out << " prependeachline=\"&lt;li&gt;\" appendeachline=\"&lt;/li&gt;\" flags=\"66\"";
        if (i % 11 == 0) out << " shiftprependtext=\"&lt;!-- \"";
        out << " />\n";
    }
    out << "</zoltaginserterconfiguration>\n";
    return utf8ToUtf16(path.string());
}

const std::array<std::u16string, kFiles>& files() {
    static const std::array<std::u16string, kFiles> names = [] {
        std::array<std::u16string, kFiles> made;
        for (int i = 0; i < kFiles; ++i) made[static_cast<std::size_t>(i)] = writeFile(i);
        return made;
    }();
    return names;
}

/// Takes the clicks and hovers the menus connect, as the main window does, and does nothing with them.
class QuietHost : public InserterHost {
public:
    QMainWindow* inserterWindow() override { return nullptr; }
    std::int32_t inserterCommand(std::int32_t, std::uint32_t) override { return 0; }
    void InserterItemClick(QAction*) override {}
    void InserterToolbarClose(QObject*) override {}
    void showInserterItemHint(QAction*, bool) override {}
    void loadToolbarLayout(std::uint32_t) override {}
    void saveToolbarLayout(std::uint32_t) override {}
    void updateToolbarButtons() override {}
    QIcon inserterImage(std::int32_t) override { return {}; }
};

void BM_LoadAndBuildFiveInserters(benchmark::State& state) {
    QuietHost host;
    std::size_t entries = 0;
    for (auto _ : state) {
        for (const std::u16string& name : files()) {
            inserterclass inserter;
            inserter.configFile.setString(name.c_str());
            ErrorStoreW errors;
            if (loadInserterFile(inserter, errors) != inserterclass::kLoaded) state.SkipWithError("load failed");
            MenuBarToolBar toolbar(QStringLiteral("Inserter"));
            ticlass::ConstructMenu2(&toolbar, inserter.items.get(), &host);
            entries += inserter.items->inarray;
        }
    }
    state.counters["items"] = static_cast<double>(kFiles * kItemsPerFile);
    benchmark::DoNotOptimize(entries);
}
BENCHMARK(BM_LoadAndBuildFiveInserters)->Unit(benchmark::kMillisecond);

/// Baseline: the same five files read into trees by the XML reader alone.
void BM_XmlReaderAloneFiveFiles(benchmark::State& state) {
    std::size_t nodes = 0;
    for (auto _ : state) {
        for (const std::u16string& name : files()) {
            KXNodeClassW document;
            if (document.loadFromFile(name.c_str(), KXNodeClassW::kLoadAsChildren) < 0)
                state.SkipWithError("read failed");
            nodes += document.childCount();
        }
    }
    benchmark::DoNotOptimize(nodes);
}
BENCHMARK(BM_XmlReaderAloneFiveFiles)->Unit(benchmark::kMillisecond);

/// One inserter reloaded 40 times into the same toolbar, as Reload Configuration does after an edit: the mean of
/// the last ten reloads over the mean of the first ten (1 when a reload costs what the first ones did).
void BM_ReloadAfterEdit(benchmark::State& state) {
    QuietHost host;
    constexpr int kReloads = 40;
    double growth = 0;
    for (auto _ : state) {
        inserterclass inserter;
        inserter.configFile.setString(files()[0].c_str());
        MenuBarToolBar toolbar(QStringLiteral("Inserter"));
        std::vector<double> seconds;
        for (int i = 0; i < kReloads; ++i) {
            const auto start = std::chrono::steady_clock::now();
            ErrorStoreW errors;
            loadInserterFile(inserter, errors);
            ticlass::ConstructMenu2(&toolbar, inserter.items.get(), &host);
            seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        double first = 0, last = 0;
        for (int i = 0; i < 10; ++i) {
            first += seconds[static_cast<std::size_t>(i)];
            last += seconds[static_cast<std::size_t>(kReloads - 1 - i)];
        }
        growth = last / first;
    }
    state.counters["last_over_first"] = growth;
}
BENCHMARK(BM_ReloadAfterEdit)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    files();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
