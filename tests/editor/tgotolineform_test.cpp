// tgotolineform_test.cpp - the Go To Line dialog's controls and its screenshot (the reading of the boxes is
// tested through the main window's command).
#include "editor/tgotolineform.h"

#include "tests/testsupport/guitest.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>

#include <gtest/gtest.h>

TEST(TGoToLineForm, BoxesTakeDigitsOnlyAndTheDialogShows) {
    TGoToLineForm form(nullptr);
    form.GoToLineLabel->setText(QStringLiteral("Go to &line (1-3402):"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Go To Line"));
    EXPECT_TRUE(form.OKBtn->isDefault());
    // Typed text passes the digits-only check; letters and signs do not.
    int position = 0;
    QString typed = QStringLiteral("12a");
    EXPECT_NE(form.GoToLineEdit->validator()->validate(typed, position), QValidator::Acceptable);
    typed = QStringLiteral("-1");
    EXPECT_NE(form.GoToCharEdit->validator()->validate(typed, position), QValidator::Acceptable);
    typed = QStringLiteral("120");
    EXPECT_EQ(form.GoToCharEdit->validator()->validate(typed, position), QValidator::Acceptable);

    form.GoToLineEdit->setText(QStringLiteral("120"));
    form.adjustSize();
    form.show();
    waitForEvents(50);
    const QDir shots(QStringLiteral(ZOL_SCREENSHOT_FOLDER));
    ASSERT_TRUE(shots.mkpath(QStringLiteral(".")));
    EXPECT_TRUE(form.grab().toImage().save(shots.filePath(QStringLiteral("go-to-line.png"))));
}
