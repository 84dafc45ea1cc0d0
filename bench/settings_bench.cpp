// settings_bench.cpp - the editor's settings reader at start-up and writer at exit against a registry database,
// beside the same number of reads and writes on one plain SQLite key/value table in one transaction, in the
// same run.
//
// The registry holds what a second start finds: every value the reader asks for is present under
// HKEY_CURRENT_USER, so the reader reads and writes nothing back. Each iteration reopens the database
// connection outside the timing, as the registry benchmark does. The databases live in a private temporary
// folder, never in the user's configuration.
#include "app/editorsettings.h"
#include "app/zolvanehooks.h"
#include "bench/benchsupport.h"
#include "bench/plainsqlitetable.h"
#include "program/prgclass.h"
#include "support/kxregistryexw.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

/// The private folder, the application object and the program object, made once for the whole run.
class BenchWorld {
public:
    BenchWorld() {
        setenv("ZOLVANE_REGISTRY_DB", (folder + "/registry.sqlite").c_str(), 1);
        setenv("ZOLVANE_SCRAMBLE_KEY", (folder + "/scramble.key").c_str(), 1);
        setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
        setenv("TMPDIR", folder.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        RegistryStore::reopenDatabase();
        app = std::make_unique<QApplication>(argc, argv);
        installApplicationHooks();  // the run-time state's lists, as at start-up
        program = std::make_unique<prgclass>(prg);
        // A first start and exit store every value, as a second start finds them.
        readEditorSettings();
        writeEditorSettings();
        valueCount = countValues();
    }
    ~BenchWorld() {
        program.reset();
        app.reset();
        RegistryStore::reopenDatabase();
    }

    /// The values below the product key and its subkeys.
    static int countValues() {
        int count = 0;
        std::vector<std::u16string> pending{u"Software\\Brackenfold\\Zolvane v4"};
        while (!pending.empty()) {
            const std::u16string path = pending.back();
            pending.pop_back();
            RegistryStore store(RegistryRoot::CurrentUser);
            if (!store.openKeyReadOnly(u"\\" + path)) continue;
            count += static_cast<int>(store.valueNames().size());
            for (const std::u16string& sub : store.keyNames()) pending.push_back(path + u"\\" + sub);
        }
        return count;
    }

    BenchFolder privateFolder{"zolsetbench"};  // declared first: removed after everything that uses it
    std::string folder = privateFolder.path.string();
    int valueCount = 0;

private:
    int argc = 1;
    char arg0[8] = "bench";
    char* argv[2] = {arg0, nullptr};
    std::unique_ptr<QApplication> app;
    std::unique_ptr<prgclass> program;
};

BenchWorld& world() {
    static BenchWorld w;
    return w;
}

void BM_StartupRead_Settings(benchmark::State& state) {
    world();
    for (auto _ : state) {
        state.PauseTiming();
        RegistryStore::reopenDatabase();
        state.ResumeTiming();
        benchmark::DoNotOptimize(readEditorSettings());
    }
    state.SetItemsProcessed(state.iterations() * world().valueCount);
}

void BM_ExitWrite_Settings(benchmark::State& state) {
    world();
    for (auto _ : state) {
        state.PauseTiming();
        RegistryStore::reopenDatabase();
        state.ResumeTiming();
        benchmark::DoNotOptimize(writeEditorSettings());
    }
    state.SetItemsProcessed(state.iterations() * world().valueCount);
}

// ---- the baseline: one table of full paths and values, prepared statements, one transaction per pass ----


std::u16string plainPath(int i) {
    std::u16string path(u"HKCU\\Software\\Brackenfold\\Zolvane v4\\Editor\\Interface\\SettingValue");
    for (char c : std::to_string(i)) path.push_back(static_cast<char16_t>(c));
    return path;
}

// A typical setting: a number or a path-length text, alternately.
const std::u16string& plainText() {
    static const std::u16string text(u"/home/someone/Documents/Brackenfold/Zolvane/16.0/batchreport.html");
    return text;
}

void writePlain(PlainTable& t, int count) {
    sqlite3_exec(t.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (int i = 0; i < count; ++i) {
        if (i % 2)
            t.write(plainPath(i), plainText().data(), static_cast<int>(plainText().size() * 2));
        else
            t.write(plainPath(i), &i, sizeof i);
    }
    sqlite3_exec(t.db, "COMMIT", nullptr, nullptr, nullptr);
}

void BM_StartupRead_PlainTable(benchmark::State& state) {
    const int count = world().valueCount;
    {
        PlainTable seed(world().folder + "/plain.sqlite");
        writePlain(seed, count);
    }
    std::optional<PlainTable> t;
    for (auto _ : state) {
        state.PauseTiming();
        t.reset();
        state.ResumeTiming();
        t.emplace(world().folder + "/plain.sqlite");
        std::vector<unsigned char> value;
        sqlite3_exec(t->db, "BEGIN", nullptr, nullptr, nullptr);
        for (int i = 0; i < count; ++i) t->read(plainPath(i), value);
        sqlite3_exec(t->db, "COMMIT", nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(value.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_ExitWrite_PlainTable(benchmark::State& state) {
    const int count = world().valueCount;
    std::optional<PlainTable> t;
    for (auto _ : state) {
        state.PauseTiming();
        t.reset();
        state.ResumeTiming();
        t.emplace(world().folder + "/plain.sqlite");
        writePlain(*t, count);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

}  // namespace

BENCHMARK(BM_StartupRead_Settings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartupRead_PlainTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExitWrite_Settings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExitWrite_PlainTable)->Unit(benchmark::kMillisecond);
