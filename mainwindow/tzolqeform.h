// tzolqeform.h - TZOLQEForm, the main window: documents, validation, commands and panes.
#pragma once

#include <QMainWindow>

#include <cstdint>

class KXTDInfo;

/// Least form: the window exists and shows messages; its documents, panes, menus and status bar come with the
/// main window.
class TZOLQEForm : public QMainWindow {
    Q_OBJECT

public:
    /// Kind bits of showMessageDialog.
    static constexpr std::uint32_t kMessageError = 0x1;
    static constexpr std::uint32_t kMessageInformation = 0x2;
    static constexpr std::uint32_t kMessageQuestion = 0x4;
    static constexpr std::uint32_t kMessageWarning = 0x8;
    static constexpr std::uint32_t kMessageNoStatus = 0x100;
    static constexpr std::uint32_t kMessageNoDialog = 0x200;
    static constexpr std::uint32_t kMessageReturnButton = 0x400;

    /// The count of open modal windows (printing, print preview, the engine's options window); the browser
    /// preview does not refresh itself while it is not zero. Main thread only.
    std::int32_t openModalWindows = 0;

    /// Makes the window the one main window (ZOLQEForm).
    explicit TZOLQEForm(QWidget* owner = nullptr);
    ~TZOLQEForm() override;

    /// Shows a message through showTaskDialog with the caption "Zolvane" when the caption is empty. Kind bits:
    /// 4 a Yes/No question (question icon, warning icon with 8) whose answer is returned; otherwise OK with the
    /// information (2) or error (1) icon, 0x30 added for 8, and the answer returned only with 0x400 (else 0);
    /// 0x200 shows no dialog. Least form: it lacks the status message the main window shows unless 0x100.
    int showMessageDialog(QWidget* owner, const char16_t* text, const char16_t* caption, std::uint32_t kind,
                          const char16_t* instruction, KXTDInfo* info);

    /// Shows a status text (null: none) in the window's status bar and returns 0. Main thread only.
    /// TODO(main window): the error style (option 2), notifications and the other options come with the
    /// main window's status bar.
    int showStatusMessage(const char16_t* text, std::uint32_t options);
};

/// The main window; null before it is created and after it is destroyed.
extern TZOLQEForm* ZOLQEForm;
