// registry_bench.cpp - the settings' start-up reads with the default-user fall-back and the exit writes,
// beside the same work on one plain SQLite key/value table in the same run.
//
// Start-up: 500 values in four keys, present under HKEY_USERS\.DEFAULT, only one in ten under
// HKEY_CURRENT_USER, so most reads take the fall-back and write the value back. Exit: 1,000 values written to
// the same four keys with the fall-back off. Each iteration opens the database connection, as a start does.
// The databases live in a private temporary folder, never in the user's configuration.
#include "support/kxregistryexw.h"

#include "bench/benchsupport.h"
#include "bench/plainsqlitetable.h"
#include "core/char16.h"

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kKeys = 4;
constexpr int kReads = 500;
constexpr int kWrites = 1000;
constexpr const char16_t* kKeyPaths[kKeys] = {
    u"Software\\Brackenfold\\Zolvane v4\\Editor\\Interface", u"Software\\Brackenfold\\Zolvane v4\\Editor\\Options",
    u"Software\\Brackenfold\\Zolvane v4\\Editor\\BatchWizard", u"Software\\Brackenfold\\Zolvane v4\\Editor\\Tools"};

std::u16string numbered(const char16_t* prefix, int i) {
    return prefix + decimalText(i);
}

// Value i: even ones are numbers, odd ones texts of a typical setting's length.
std::u16string valueName(int i) { return numbered(i % 2 ? u"SettingText" : u"SettingNumber", i); }
std::u16string textValue(int i) { return numbered(u"C:\\Users\\someone\\Documents\\Brackenfold\\file", i); }

/// The private folder with both databases, the registry store pointed into it; removed when the program ends.
class RegistryBenchFolder {
public:
    RegistryBenchFolder() : path(folder_.path.string()) {
        setenv("ZOLVANE_REGISTRY_DB", (path + "/registry.sqlite").c_str(), 1);
        RegistryStore::reopenDatabase();
    }
    ~RegistryBenchFolder() { RegistryStore::reopenDatabase(); }  // the connection goes before the files

private:
    BenchFolder folder_{"zolregbench"};

public:
    const std::string path;
};

const std::string& benchFolder() {
    static RegistryBenchFolder folder;
    return folder.path;
}

// ---- the registry ----

void seedRegistry() {
    RegistryStore fallback(RegistryRoot::Users);
    RegistryStore user(RegistryRoot::CurrentUser);
    user.deleteKey(u"Software\\Brackenfold");
    for (int k = 0; k < kKeys; ++k) {
        fallback.openKey(u"\\.DEFAULT", false);
        fallback.openKey(kKeyPaths[k], true);  // relative to .DEFAULT
        user.closeKey();
        user.openKey(kKeyPaths[k], true);
        for (int i = k; i < kReads; i += kKeys) {
            if (i % 2)
                fallback.writeString(valueName(i), textValue(i));
            else
                fallback.writeInteger(valueName(i), i);
            if (i % 10 == 0) user.writeInteger(valueName(i), i);
        }
    }
}

void BM_StartupReads_Registry(benchmark::State& state) {
    benchFolder();
    for (auto _ : state) {
        state.PauseTiming();
        seedRegistry();
        RegistryStore::reopenDatabase();
        state.ResumeTiming();
        KXRegistryExW reg(true);
        for (int k = 0; k < kKeys; ++k) {
            reg.closeKey();
            reg.openKey(kKeyPaths[k], true);
            for (int i = k; i < kReads; i += kKeys) {
                const std::u16string name = valueName(i);
                if (i % 2) {
                    StrStoreW text;
                    reg.readString(name.c_str(), text, KXRegistryExW::kWriteBack);
                    benchmark::DoNotOptimize(text.length);
                } else {
                    std::int32_t n = -1;
                    reg.readInteger(name.c_str(), n, KXRegistryExW::kWriteBack);
                    benchmark::DoNotOptimize(n);
                }
            }
        }
        reg.close();
    }
    state.SetItemsProcessed(state.iterations() * kReads);
}

void BM_ExitWrites_Registry(benchmark::State& state) {
    benchFolder();
    for (auto _ : state) {
        state.PauseTiming();
        RegistryStore::reopenDatabase();
        state.ResumeTiming();
        KXRegistryExW reg(true);
        reg.closeAndUseFallback(false);  // the settings writer writes without the fall-back
        for (int k = 0; k < kKeys; ++k) {
            reg.closeKey();
            reg.openKey(kKeyPaths[k], true);
            for (int i = k; i < kWrites; i += kKeys) {
                const std::u16string name = valueName(i);
                if (i % 2)
                    reg.writeStringValue(name.c_str(), textValue(i));
                else
                    reg.writeInteger(name.c_str(), i);
            }
        }
        reg.close();
    }
    state.SetItemsProcessed(state.iterations() * kWrites);
}

// ---- the baseline: one table of full paths and values, prepared statements ----


std::u16string plainPath(const char16_t* root, int k, int i) {
    return std::u16string(root) + kKeyPaths[k] + u"\\" + valueName(i);
}

void seedPlain() {
    PlainTable t(benchFolder() + "/plain.sqlite");
    sqlite3_exec(t.db, "DELETE FROM kv", nullptr, nullptr, nullptr);
    for (int k = 0; k < kKeys; ++k) {
        for (int i = k; i < kReads; i += kKeys) {
            const std::u16string text = textValue(i);
            if (i % 2)
                t.write(plainPath(u"HKU\\.DEFAULT\\", k, i), text.data(), static_cast<int>(text.size() * 2));
            else
                t.write(plainPath(u"HKU\\.DEFAULT\\", k, i), &i, sizeof i);
            if (i % 10 == 0) t.write(plainPath(u"HKCU\\", k, i), &i, sizeof i);
        }
    }
}

void BM_StartupReads_PlainTable(benchmark::State& state) {
    benchFolder();
    std::optional<PlainTable> t;
    for (auto _ : state) {
        state.PauseTiming();
        t.reset();  // closed outside the timing, as the registry's connection is
        seedPlain();
        state.ResumeTiming();
        t.emplace(benchFolder() + "/plain.sqlite");
        std::vector<unsigned char> value;
        for (int k = 0; k < kKeys; ++k) {
            for (int i = k; i < kReads; i += kKeys) {
                const std::u16string user = plainPath(u"HKCU\\", k, i);
                if (t->read(user, value)) continue;
                t->read(plainPath(u"HKU\\.DEFAULT\\", k, i), value);
                t->write(user, value.data(), static_cast<int>(value.size()));
            }
        }
        benchmark::DoNotOptimize(value.data());
    }
    state.SetItemsProcessed(state.iterations() * kReads);
}

void BM_ExitWrites_PlainTable(benchmark::State& state) {
    benchFolder();
    std::optional<PlainTable> t;
    for (auto _ : state) {
        state.PauseTiming();
        t.reset();
        state.ResumeTiming();
        t.emplace(benchFolder() + "/plain.sqlite");
        for (int k = 0; k < kKeys; ++k) {
            for (int i = k; i < kWrites; i += kKeys) {
                const std::u16string text = textValue(i);
                if (i % 2)
                    t->write(plainPath(u"HKCU\\", k, i), text.data(), static_cast<int>(text.size() * 2));
                else
                    t->write(plainPath(u"HKCU\\", k, i), &i, sizeof i);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kWrites);
}

}  // namespace

BENCHMARK(BM_StartupReads_Registry)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartupReads_PlainTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExitWrites_Registry)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExitWrites_PlainTable)->Unit(benchmark::kMillisecond);
