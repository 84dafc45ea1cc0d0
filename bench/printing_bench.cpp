// printing_bench.cpp - printing a 10,000-line HTML document to PDF through the print task (print copy, page
// breaks, drawing with the footer) beside QsciPrinter printing the same view alone; the goal is at most 1.5 times
// the baseline (the two passes cost at most one extra layout).
#include "bench/benchsupport.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editprinting.h"
#include "platform/edit/editview.h"

#include <QApplication>
#include <Qsci/qsciprinter.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <unistd.h>

namespace {

constexpr int kLines = 10000;

struct Sample {
    EditDocument document;
    EditView view;
    BenchFolder folder{"zolprintbench"};  // private, removed with the file
    std::string pdf = (folder.path / "print.pdf").string();
    Sample() {
        std::u16string text;
        for (int i = 1; i <= kLines; ++i) {
            const std::string number = std::to_string(i);
            text += u"<tr><td class=\"n\">" + std::u16string(number.begin(), number.end()) +
                    u"</td><td>Some cell text of the printed table, <b>bold</b> and plain.</td></tr>\n";
        }
        document.setText(text);
        view.setEditDocument(&document);
        document.setActiveSyntaxScheme(u"HTML");
        view.resize(800, 600);
    }
    ~Sample() { ::unlink(pdf.c_str()); }
};

std::unique_ptr<Sample> sample;

void toPdf(QPrinter& printer) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(sample->pdf));
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(0.5, 0.5, 0.5, 0.5), QPageLayout::Inch);
}

// Baseline: QScintilla's own printer over the view, one pass.
void BM_QsciPrinterAlone(benchmark::State& state) {
    int pages = 0;
    for (auto _ : state) {
        QsciPrinter printer(QPrinter::ScreenResolution);
        toPdf(printer);
        printer.printRange(&sample->view);
        pages = printer.toPage();
    }
    (void)pages;
}
BENCHMARK(BM_QsciPrinterAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PrintTask(benchmark::State& state) {
    EditPrinter::setDestinationCheck([] { return EditPrinter::Destination::SystemDefault; });
    EditPrinter printer;
    toPdf(printer);
    printer.footer.assign(1, u"Page [Page] of [PagesCount] - [Title]");
    printer.title = u"sample.htm - Zolvane";
    EditPrintTask task(printer);
    task.setView(&sample->view);
    for (auto _ : state) {
        task.preparePages();
        task.print(printer);
        task.finalizePages();
    }
    state.counters["pages"] = task.pageCount();
}
BENCHMARK(BM_PrintTask)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    sample = std::make_unique<Sample>();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sample.reset();
    return 0;
}
