// teditparserform.h - TEditParserForm, the dialog that edits one file type: its extensions, its word delimiters and
// whether syntax highlighting and live spelling are on.
//
// It works on the program's own record: OK writes into it at once. The width the user gives it is kept for the next
// showing in the same run. Main thread only.
#pragma once

#include <QDialog>

#include <memory>

class parserclass;
class QCheckBox;
class QLineEdit;
class QResizeEvent;

class TEditParserForm : public QDialog {
public:
    /// The dialog, at the width of the last showing in this run when there was one.
    explicit TEditParserForm(QWidget* owner);
    ~TEditParserForm() override;
    TEditParserForm(const TEditParserForm&) = delete;
    TEditParserForm& operator=(const TEditParserForm&) = delete;

    /// The record edited: not owned; set before setup().
    parserclass* record = nullptr;

    /// Caption "Edit Options for <Description> Documents", the edits and boxes from the record; nothing without one.
    void setup();
    /// setup(), then the dialog modally through the modal-reply layer, and OKBtnClick when it closed with OK; the
    /// dialog's result.
    int execute();
    /// Writes the edits as typed and the two boxes' bits into the record; no other bit changes.
    void OKBtnClick();

    QLineEdit* FileExtEdit() const;
    QLineEdit* DelimitersEdit() const;
    QCheckBox* EnableParserCheckBox() const;
    /// Not shown, but loaded and stored like the other box.
    QCheckBox* LiveSpellCheckBox() const;

    /// The width a showing left, for the next one; 0 before any.
    static int rememberedWidth;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Ui;
    std::unique_ptr<Ui> ui;
};
