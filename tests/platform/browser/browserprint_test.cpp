// browserprint_test.cpp - the browser page's print without a browser engine: its dialog refuses a pipe at OK
// without opening it, the refusal is captioned as the program's boxes are, and a print to a file is made in a
// private file that reaches the chosen name, through the program's save, only when the print ends. The test paints
// on the job's printer as the engine would.
#include "platform/browser/browserprint.h"

#include "core/char16.h"
#include "platform/base/folders.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalreply.h"
#include "platform/ui/qtstrings.h"
#include "tests/testsupport/guitest.h"
#include "tests/testsupport/tempfolder.h"
#include "tests/testsupport/unreadpipe.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

/// Tells whether anything opened path since it was made: the pipe's own reader opens it first, and a check of
/// the name by stat or access is no open.
class OpenWatch {
public:
    explicit OpenWatch(const std::filesystem::path& path) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0 && ::inotify_add_watch(fd_, path.c_str(), IN_OPEN) < 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~OpenWatch() {
        if (fd_ >= 0) ::close(fd_);
    }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    bool ok() const noexcept { return fd_ >= 0; }
    bool opened() const {
        alignas(inotify_event) char events[4096];
        return ::read(fd_, events, sizeof events) > 0;
    }

private:
    int fd_ = -1;
};

std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/// The print dialog's reply: shown as on screen (the PDF printer's file field enabled), file typed into its
/// field and its Print button pressed.
ModalReply confirmWith(const std::filesystem::path& file) {
    ModalReply reply;
    reply.result = QDialog::Accepted;
    reply.fill = [file](QDialog& dialog) {
        dialog.show();
        auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        ASSERT_TRUE(field && buttons);
        ASSERT_TRUE(field->isEnabled()) << "the PDF printer prints to a file";
        field->setText(QString::fromStdString(file.string()));
        buttons->button(QDialogButtonBox::Ok)->click();
    };
    return reply;
}

/// A job whose printer writes PDF to named, as after the user chose to print to a file.
void printToFile(BrowserPrintJob& job, const std::filesystem::path& named) {
    job.printer().setOutputFormat(QPrinter::PdfFormat);
    job.printer().setOutputFileName(QString::fromStdString(named.string()));
}

/// What the engine does with the printer it is given: it paints the page on it.
bool paintAPage(QPrinter& printer) {
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    painter.drawText(QPointF(50, 50), QStringLiteral("the page"));
    return painter.end();
}

// The pipe has a reader held open, so even a check that wrongly opens it cannot hang the test. The refusal is shown
// in a box captioned as the program's own.
TEST(BrowserPrintJob, ItsDialogRefusesAPipeAtOkAndOpensNothing) {
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    UnreadPipe pipe(folder.path() / "pipe.pdf");
    ASSERT_TRUE(pipe.ok());
    const OpenWatch watch(pipe.path);
    ASSERT_TRUE(watch.ok());
    const auto named = folder.path() / "named.pdf";
    BrowserPrintJob job;
    printToFile(job, named);
    ModalReplyScript script;
    script.reply(confirmWith(pipe.path));
    StrayDialogCatcher stray;  // Qt's own questions about the file, had it looked at the file itself

    EXPECT_EQ(job.start(nullptr), BrowserPrintJob::Start::Refused);
    EXPECT_EQ(job.refusal(), u"Cannot print to \"" + pipe.path.u16string() +
                                 u"\": it is not a regular file (a pipe, a device or a socket).");
    ASSERT_EQ(script.shown().size(), 1u) << "the print dialog only: the refusal is the browser's to show";
    EXPECT_EQ(script.shown()[0].kind, ModalKind::PrintDialog);
    EXPECT_EQ(stray.caught, std::vector<std::string>{});
    EXPECT_FALSE(watch.opened()) << "something opened the pipe";
    EXPECT_EQ(pipe.written(), "");
    EXPECT_EQ(job.target(), u"");
    EXPECT_EQ(job.printer().outputFileName(), QString::fromStdString(named.string())) << "the printer keeps its file";
    EXPECT_FALSE(std::filesystem::exists(named));

    // The browser shows it as the program shows its other printing errors.
    script.reply(kIdOk);
    BrowserPrintJob::showRefusal(nullptr, job.refusal());
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(script.shown()[1].kind, ModalKind::MessageBox);
    EXPECT_EQ(script.shown()[1].caption, u"Zolvane: Printing Error");
    EXPECT_EQ(script.shown()[1].text, job.refusal());
    EXPECT_EQ(script.shown()[1].icon, 0x10);
}

TEST(BrowserPrintJob, APrintToAFileIsMadeInAPrivateFileAndWrittenToTheChosenNameWhenItEnds) {
    struct PrintCase {
        const char* name;
        const char* before;  ///< what the chosen file holds before the print; null: no file
        bool printed;        ///< the engine's word at the end
        bool pipeAfterStart;  ///< a pipe takes the name once the dialog has checked it
    };
    const PrintCase cases[] = {
        {"new.pdf", nullptr, true, false},
        {"old.pdf", "old", true, false},   // the dialog asks before it is replaced
        {"failed.pdf", "old", false, false},
        {"swapped.pdf", nullptr, true, true},
    };
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    for (const PrintCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto target = folder.path() / c.name;
        if (c.before) std::ofstream(target) << c.before;
        std::string privateFile;
        {
            BrowserPrintJob job;
            printToFile(job, folder.path() / "named.pdf");
            ModalReplyScript script;
            script.reply(confirmWith(target));
            if (c.before) script.reply(kIdYes);
            StrayDialogCatcher stray;
            ASSERT_EQ(job.start(nullptr), BrowserPrintJob::Start::Ready) << utf16ToUtf8(job.refusal());
            EXPECT_EQ(script.remaining(), 0u);
            EXPECT_EQ(stray.caught, std::vector<std::string>{});
            EXPECT_EQ(job.target(), target.u16string());
            privateFile = job.printer().outputFileName().toStdString();
            EXPECT_EQ(std::filesystem::path(privateFile).parent_path(),
                      std::filesystem::path(utf16ToUtf8(privateTempFolder())))
                << "the engine prints into the program's private folder, never to the name chosen";

            ASSERT_TRUE(paintAPage(job.printer()));
            EXPECT_TRUE(contents(target) == (c.before ? c.before : "")) << "nothing reaches the name while printing";
            std::optional<UnreadPipe> pipe;
            if (c.pipeAfterStart) {
                pipe.emplace(target);
                ASSERT_TRUE(pipe->ok());
            }

            const std::u16string refused = job.finish(c.printed);
            if (c.pipeAfterStart) {
                EXPECT_EQ(refused, u"Cannot print to \"" + target.u16string() +
                                       u"\": it is not a regular file (a pipe, a device or a socket).");
                EXPECT_EQ(pipe->written(), "");
                EXPECT_TRUE(std::filesystem::is_fifo(target));
            } else if (c.printed) {
                EXPECT_EQ(refused, u"");
                EXPECT_EQ(contents(target).rfind("%PDF", 0), 0u) << "the page reached the name chosen";
            } else {
                EXPECT_EQ(refused, u"");
                EXPECT_EQ(contents(target), c.before) << "a failed print leaves the file as it was";
            }
        }
        EXPECT_FALSE(std::filesystem::exists(privateFile)) << "the private file goes with the job";
    }
}

TEST(BrowserPrintJob, ACancelledDialogPrintsNothing) {
    BrowserPrintJob job;
    ModalReplyScript script;
    script.reply(QDialog::Rejected);
    EXPECT_EQ(job.start(nullptr), BrowserPrintJob::Start::Declined);
    EXPECT_EQ(job.refusal(), u"");
    EXPECT_EQ(job.finish(true), u"");
}

}  // namespace
