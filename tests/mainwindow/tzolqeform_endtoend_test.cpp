// tzolqeform_endtoend_test.cpp - one session of the editor offscreen with a private registry and folders: start,
// open a page with errors, check it, jump to a message, edit, save, check again, answer the reload question after
// an outside change, close the document and exit.
#include "tests/mainwindow/documentwindowtest.h"

#include "mainwindow/tzolqeform_ui_p.h"
#include "platform/edit/editview.h"
#include "program/interfaceclass.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

namespace {

constexpr char kPageWithErrors[] =
    "<!DOCTYPE html>\n"
    "<html><head><meta charset=\"utf-8\"><title>Faults</title></head><body>\n"
    "<p>one <b>bold <i>text</b></i></p>\n"
    "<p><img src=\"a.png\"></p>\n"
    "</body></html>\n";

class EndToEndTest : public DocumentWindowTest {};

TEST_F(EndToEndTest, OpenCheckJumpEditSaveReloadCloseExit) {
    prg->interfaceSettings->Flags3 &= ~0x800u;  // no beginner-mode tip at the third check
    form().ApplicationEvents1Idle();            // the first idle call finishes start-up
    ASSERT_TRUE(prg->runtimeState->startupFinished);

    const std::string path = file("page.html", kPageWithErrors);
    fileinfoclass* d = nullptr;
    ASSERT_EQ(open(path, 0, &d), 0);
    form().ui->ActiveEditView = form().ui->LMDEdit1;

    form().ToolsValidateClick();
    ASSERT_TRUE(d->isChecked());
    const std::int32_t faults = d->getInteger(fileinfoclass::kGetErrorsAndWarnings);
    ASSERT_GT(faults, 0);

    form().NextResultMessage(nullptr, 0);

    const std::int32_t line = d->editDocument->lineFromOffset(form().ui->LMDEdit1->caretOffset());
    EXPECT_GE(line, 2) << "the caret went to a message of the body";

    d->editDocument->insertText(0, u"<!-- edited -->\n");
    ASSERT_EQ(form().getCurrentFileInfo(), d);
    form().FileSaveClick();
    EXPECT_FALSE(d->isModified());
    EXPECT_EQ(contentOf(path).rfind("<!-- edited -->", 0), 0u);
    form().ToolsValidateClick();
    EXPECT_TRUE(d->isChecked());

    // Another program rewrites the page; the next activation queues the check and the idle call asks.
    std::ofstream(path) << "<!DOCTYPE html>\n<html lang=\"en\"><head><title>Fixed</title></head><body><p>ok</p>"
                           "</body></html>\n";
    const timespec later[2] = {{1'900'000'000, 0}, {1'900'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
    form().FormActivate();
    script.reply(100);  // "&Yes"
    form().ApplicationEvents1Idle();
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].caption, u"Zolvane: Reload Document?");
    EXPECT_EQ(d->editDocument->lineText(0), u"<!DOCTYPE html>");
    // Checked again after the reload (the option is on by default): the fixed page has no errors.
    ASSERT_TRUE(d->isChecked());
    EXPECT_LT(d->getInteger(fileinfoclass::kGetErrors), 1);

    form().FileCloseClick();
    ASSERT_EQ(documents().inarray, 1u);
    EXPECT_TRUE(document(0)->flags & fileinfoclass::kStartupPlaceholder);

    EXPECT_TRUE(form().FormCloseQuery());
    EXPECT_EQ(script.shown().size(), 1u);
}

}  // namespace
