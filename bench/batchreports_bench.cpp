// batchreports_bench.cpp - the report phase of a job over 10,000 targets with 20 messages each (a multiple-page
// report of 1,001 pages), beside writing the same bytes with a plain buffered writer.
//
// BM_Report times reports_Create on sections made beforehand (as the engine work thread leaves them): pages compiled
// from the sections, encoded to UTF-8 and written in slices. BM_PlainWriter writes the finished pages' bytes, held
// in memory, one buffered stream per page. Goal: at most 1.5x.
// Memory, printed before the table and measured in a child process: the peak resident growth of the report phase
// above the sections already held, beside the report's size on disk. Goal: at most 2x.
#include "batch/batchjobhost.h"
#include "batch/batchwizardjobclass.h"
#include "bench/batchbenchhost.h"
#include "bench/benchsupport.h"
#include "core/char16.h"
#include "program/batchwizclass.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kTargets = 10000;
constexpr int kMessages = 20;

std::u16string number(int i) { return utf8ToUtf16(std::to_string(i)); }

/// A target's section as the per-target writer leaves it: heading, table head, then six lines a message.
void fillSection(FileStoreW& lines, int target) {
    const std::u16string name = u"/home/user/site/dir" + number(target % 97) + u"/page" + number(target) + u".html";
    lines.addTextCopy(u"  <h3 class=\"target\"><a id=\"p" + number(target) + u"\" class=\"target\" href=\"file://" +
                          name + u"\">" + name + u"</a></h3>",
                      0);
    lines.addTextCopy(u"  <table class=\"validatormsgs\">\n   <tr><th class=\"locationcell\">Line:Char</th>"
                      u"<th class=\"msgtypecell\">Type</th><th>Message</th></tr>",
                      0);
    for (int m = 0; m < kMessages; ++m) {
        lines.addTextCopy(u"   <tr>\n    <td class=\"locationcell\">" + number(10 + m) + u":" + number(3 * m + 1) +
                              u"</td>\n    <td class=\"msgtypecell\"><span class=\"msgtype errormsgtype\">Error</span>"
                              u"</td>\n    <td class=\"msgdesccell\"><div class=\"msgdescription\">The attribute "
                              u"\"alt\" is required for the element \"img\" (message " +
                              number(m) + u").</div>\n     <div class=\"docsource\">&lt;img src=\"pic" + number(m) +
                              u".png\"&gt;</div></td>\n   </tr>",
                          0);
    }
    lines.addTextCopy(u"  </table>", 0);
}

struct Run {
    BenchFolder folder{"zolreportsbench"};
    BenchHost host;
    batchwizclass settings;
    std::unique_ptr<BatchWizardJobClass> job;

    Run() {
        settings.optionFlags &= ~batchwizclass::kOptionOpenReport;
        settings.optionFlags2 |= 0x1000u;  // verbosity Minimum
        job = std::make_unique<BatchWizardJobClass>(host, &settings);
        job->optionFlags = batchwizclass::kOptionMultiPage;
        job->optionFlags2 = 0;
        job->reportOpener = [](const std::u16string&) {};
        job->setReportFilename(StrStoreW(utf8ToUtf16((folder.path / "report.html").string()).c_str()));
        for (int i = 0; i < kTargets; ++i) {
            auto target = std::make_unique<BatchWizTargetClass>(job.get());
            target->flags |= BatchWizTargetClass::kPassDone;
            target->errors = kMessages;
            target->reportLines = std::make_unique<FileStoreW>();
            fillSection(*target->reportLines, i);
            job->reports_AssignPage(*target);
            job->tempTargets->addPointer(target.release());
        }
    }
    std::uintmax_t bytesOnDisk() const {
        std::uintmax_t total = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path)) total += entry.file_size();
        return total;
    }
};

/// The pages of one report as (name, lines), read back once to give the plain writer the same bytes.
struct Pages {
    std::vector<std::pair<std::filesystem::path, std::vector<std::string>>> files;
    std::uintmax_t bytes = 0;
};

const Pages& reportPages() {
    static const Pages pages = [] {
        Pages result;
        Run run;
        run.job->reports_Create();
        for (const auto& entry : std::filesystem::directory_iterator(run.folder.path)) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::vector<std::string> lines;
            for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
            result.bytes += entry.file_size();
            result.files.emplace_back(entry.path().filename(), std::move(lines));
        }
        return result;
    }();
    return pages;
}

void BM_Report(benchmark::State& state) {
    std::uintmax_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto run = std::make_unique<Run>();
        state.ResumeTiming();
        run->job->reports_Create();
        state.PauseTiming();
        bytes = run->bytesOnDisk();
        run.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_Report)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_PlainWriter(benchmark::State& state) {
    const Pages& pages = reportPages();
    for (auto _ : state) {
        // A new folder each time, as the report gets: overwriting files would time the file system's freeing.
        state.PauseTiming();
        auto folder = std::make_unique<BenchFolder>("zolreportsplain");
        state.ResumeTiming();
        for (const auto& [name, lines] : pages.files) {
            std::FILE* file = std::fopen((folder->path / name).c_str(), "wb");
            if (!file) {
                state.SkipWithError("cannot write");
                break;
            }
            for (const std::string& line : lines) std::fwrite(line.data(), 1, line.size(), file);
            std::fclose(file);
        }
        state.PauseTiming();
        folder.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(pages.bytes) * state.iterations());
    state.counters["MB"] = static_cast<double>(pages.bytes) / 1e6;
}
BENCHMARK(BM_PlainWriter)->Unit(benchmark::kMillisecond)->MinTime(3.0);

/// In a child process: the peak resident growth of one report phase above the sections already made.
void reportPeak() {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        Run run;
        const long before = statusKilobytes("VmRSS:");
        std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
        run.job->reports_Create();
        const long peak = statusKilobytes("VmHWM:");
        const double disk = static_cast<double>(run.bytesOnDisk()) / 1024.0;
        std::printf("report phase: resident before %.1f MB, peak growth %.1f MB, report on disk %.1f MB: %.2fx\n",
                    before / 1024.0, (peak - before) / 1024.0, disk / 1024.0, (peak - before) / disk);
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
}

}  // namespace

int main(int argc, char** argv) {
    reportPeak();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
