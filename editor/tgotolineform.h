// tgotolineform.h - TGoToLineForm, the Go To Line dialog (a line and/or a character position), and the pure
// reading of its two boxes into a target offset, testable without a window.
//
// The dialog is made for each use with its owner and shown through the modal-reply layer. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

/// What the two boxes ask for in a document: the offset to go to, when there is one, and which box (the line
/// box first) was invalid.
struct GoToLineTarget {
    enum Error { None, InvalidLine, InvalidPosition };
    std::optional<std::int32_t> offset;  ///< UTF-16 offset into the document
    Error error = None;
};

/// The document facts the reading needs: lines count from 0 here, the boxes count from 1.
struct GoToLineDocument {
    std::int32_t lineCount = 0;
    std::int32_t caretLine = 0;
    std::function<std::int32_t(std::int32_t line)> lineStart;
    std::function<std::int32_t(std::int32_t line)> lineLength;
};

/// Reads the boxes. An empty box asks nothing. The line box must hold an integer from 1 to lineCount; the
/// position box an integer above 0, counted in the entered line (the caret's line when the line is invalid or
/// empty), a position past the line's end meaning its end. Text that is no integer (letters, a sign alone,
/// too many digits for 32 bits) is invalid. Only the lines asked about are looked at.
GoToLineTarget readGoToLineBoxes(std::u16string_view lineText, std::u16string_view charText,
                                 const GoToLineDocument& document);

class TGoToLineForm : public QDialog {
public:
    /// The dialog with its controls, the label without a caption; owner is its owner and the window it centres on.
    explicit TGoToLineForm(QWidget* owner);
    TGoToLineForm(const TGoToLineForm&) = delete;
    TGoToLineForm& operator=(const TGoToLineForm&) = delete;

    QLabel* GoToLineLabel = nullptr;
    QLineEdit* GoToLineEdit = nullptr;
    QLabel* GoToCharLabel = nullptr;
    QLineEdit* GoToCharEdit = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
};
