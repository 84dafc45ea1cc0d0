// configurationeditorform.cpp - the engine's configuration editor: one tab per settings file with its text,
// saved through a temporary copy renamed into place and reloaded from the disk on request.
#include "engine/ui/engineui_p.h"

#include "core/char16.h"
#include "platform/base/savefile.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalreply.h"
#include "platform/ui/qtstrings.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace engineui {
namespace {

/// Settings files are small; a bigger file is no settings file and is not loaded into the editor.
constexpr std::uintmax_t kMaxFileBytes = 4u << 20;

/// The file's text; empty for a file that does not exist yet. False with why when it cannot be read.
bool readText(const std::u16string& path, QString& text, std::u16string& why) {
    const std::filesystem::path file(utf16ToUtf8(path));
    std::error_code error;
    // A missing file is no failure: its tab opens empty, and the first Save creates the file.
    if (!std::filesystem::exists(file, error)) {
        text.clear();
        return true;
    }
    // The type is tested first, so the size is asked only of a regular file. When the size cannot
    // be read, file_size returns the largest uintmax_t, which is over the limit and is refused
    // too. A file of exactly 4194304 bytes still loads; one byte more does not.
    if (!std::filesystem::is_regular_file(file, error) || std::filesystem::file_size(file, error) > kMaxFileBytes) {
        why = u"not a settings file";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A failed open sets the stream's fail state without end-of-file, and that is what this test
    // catches; an empty file passes and gives empty text.
    if (!in && !in.eof()) {
        why = utf8ToUtf16(std::strerror(errno));
        return false;
    }
    // The length is passed along, so a zero byte in the file does not end the text early.
    text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return true;
}

/// Writes text as the whole file (its folder made when missing). False with why when it cannot be written.
bool writeText(const std::u16string& path, const QString& text, std::u16string& why) {
    const std::string target = utf16ToUtf8(path);
    const auto fail = [&why](int code) {
        why = utf8ToUtf16(std::strerror(code));
        return false;
    };
    std::error_code made;
    const std::filesystem::path folder = std::filesystem::path(target).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, made);
    // The error code decides, not the return value: create_directories also returns false when the
    // folder is already there. With no folder in the path nothing is made and the code stays
    // clear.
    if (made) return fail(made.value());
    SaveFile file;
    if (const int opened = file.open(target, /*append=*/false); opened != 0) {
        // kNotRegularFile is SaveFile's own value and no errno number, so it is turned into one
        // that strerror can describe.
        return fail(opened == SaveFile::kNotRegularFile ? EINVAL : opened);
    }
    const QByteArray bytes = text.toUtf8();
    const auto size = static_cast<std::size_t>(bytes.size());
    // An empty text writes 0 of 0 bytes and passes, leaving an empty file. A short write may come
    // without errno set; EIO then stands in, so the message still names an error.
    if (std::fwrite(bytes.constData(), 1, size, file.stream()) != size) return fail(errno ? errno : EIO);
    // The target gets the new text only here, after every byte was accepted by the stream.
    if (const int committed = file.commit(); committed != 0) return fail(committed);
    return true;
}

// Builds one line from the parts, for example: Cannot save "/home/u/a.ini": Permission denied.
void reportFailure(QWidget* parent, const char16_t* what, const std::u16string& path, const std::u16string& why) {
    const std::u16string text = std::u16string(what) + u" \"" + path + u"\": " + why;
    showMessageBox(parent, text.c_str(), u"Zolvane: Configuration Editor", kMbIconError);
}

}  // namespace

// Runs modally until closed. The outcome goes back through files: saved is set on each entry
// written at least once and is never cleared here, so the caller sets its starting value. page is
// the zero-based tab shown first.
void showConfigurationEditor(std::intptr_t owner, std::vector<ConfigurationFile>& files, std::int32_t page) {
    QDialog dialog(ownerWidget(owner));
    dialog.setObjectName(QStringLiteral("TConfigurationEditorForm"));
    dialog.setWindowTitle(toQString(kConfigurationEditorTitle));
    dialog.resize(680, 460);
    auto* layout = new QVBoxLayout(&dialog);
    auto* tabs = new QTabWidget(&dialog);
    tabs->setObjectName(QStringLiteral("files"));
    for (std::size_t i = 0; i < files.size(); ++i) {
        // The button handlers keep this reference, so files must not grow or shrink while the
        // dialog is open.
        ConfigurationFile& file = files[i];
        auto* tab = new QWidget(tabs);
        auto* column = new QVBoxLayout(tab);
        auto* path = new QLabel(toQString(file.path), tab);
        path->setTextFormat(Qt::PlainText);
        column->addWidget(path);
        auto* text = new QPlainTextEdit(tab);
        text->setObjectName(QStringLiteral("text%1").arg(i));
        text->setLineWrapMode(QPlainTextEdit::NoWrap);
        column->addWidget(text, 1);
        auto* row = new QHBoxLayout;
        auto* save = new QPushButton(QStringLiteral("&Save"), tab);
        save->setObjectName(QStringLiteral("save%1").arg(i));
        auto* reload = new QPushButton(QStringLiteral("&Reload"), tab);
        reload->setObjectName(QStringLiteral("reload%1").arg(i));
        row->addStretch(1);
        row->addWidget(reload);
        row->addWidget(save);
        column->addLayout(row);
        tabs->addTab(tab, toQString(file.title));

        // Serves both the first fill and the Reload button, and replaces whatever the editor
        // holds. text is captured by value because the pointer is local to this turn of the loop,
        // while file refers to the vector's element.
        const auto load = [&dialog, &file, text] {
            QString content;
            std::u16string why;
            if (readText(file.path, content, why)) {
                text->setPlainText(content);
            } else {
                text->clear();
                reportFailure(&dialog, u"Cannot read", file.path, why);
            }
        };
        // Runs before the dialog is shown, so a file that cannot be read is reported before the
        // editor appears.
        load();
        QObject::connect(reload, &QPushButton::clicked, &dialog, load);
        QObject::connect(save, &QPushButton::clicked, &dialog, [&dialog, &file, text] {
            std::u16string why;
            if (writeText(file.path, text->toPlainText(), why)) {
                // Set only after the commit. A later save that fails leaves it set, since the
                // earlier one did reach the disk.
                file.saved = true;
            } else {
                reportFailure(&dialog, u"Cannot save", file.path, why);
            }
        });
    }
    // Has to follow the loop: a tab can be made current only once it has been added.
    tabs->setCurrentIndex(page);
    layout->addWidget(tabs, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    // The Close button has the reject role, so it arrives as rejected. Closing writes nothing;
    // edits not saved by then are dropped.
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    ModalReplyLayer::exec(dialog, ModalKind::Form);
}

}  // namespace engineui
