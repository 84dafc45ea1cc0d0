// jobinput.cpp - decoding a job's document and joining its lines for the checker.
#include "engine/jobinput.h"

#include "core/errorstorew.h"
#include "core/strstorew.h"
#include "platform/base/codepage.h"
#include "support/filestorew.h"

#include <cstdio>

namespace engine {
namespace {

// Detection reads a declaration only near the start, as browsers do.
constexpr std::size_t kDeclarationWindow = 1024;

std::u16string errorTextOf(FileStoreW& store, const char16_t* fallback) {
    if (!store.errors || !store.errors->hasError) {
        return fallback;
    }
    return std::u16string(store.errors->getErrorText().c_str());
}

std::int32_t bomKindOf(const FileStoreW& store) {
    if (!store.writeBom) {
        return kBomNone;
    }
    int kind = 0;
    codePageToEncodingIndex(store.codePage, kind);
    return kind != 0 ? kind : kBomNone;
}

void takeLines(FileStoreW& store, DecodedDocument& out) {
    out.lines.clear();
    for (std::uint32_t i = 0; i < store.inarray; ++i) {
        const StrStoreW* line = store[i];
        out.lines.emplace_back(line->c_str(), line->length);
    }
    out.codePage = store.codePage;
    out.bomKind = bomKindOf(store);
}

/// The page a charset declaration near the start names, or -1.
int declaredCodePage(std::string_view bytes) {
    const std::string head(bytes.substr(0, kDeclarationWindow));  // detectCharset reads up to a zero byte
    return detectCharsetOfBuffer(head.c_str(), kSniffHtml);
}

}  // namespace

bool decodeDocumentBytes(std::string_view bytes, std::int32_t codePage, DecodedDocument& out,
                         std::u16string& error) {
    out = DecodedDocument{};
    if (bytes.empty()) {
        out.codePage = codePage == kAutomaticCodePage ? kCodePageUtf8 : codePage;
        return true;
    }
    FileStoreW store;
    store.sniffMode = kSniffHtml;
    const auto load = [&](std::int32_t page, int flags) {
        // fmemopen reads the bytes in place; they are not written.
        std::FILE* file = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
        if (!file) {
            return FileStoreW::kLoadFailed;
        }
        return loadFileFromStream(store, &file, /*close=*/true, page, flags);
    };
    const int flags = FileStoreW::kLoadSniffCharset | FileStoreW::kLoadAnsiAsUtf8;
    if (load(codePage, flags) != 1) {
        error = errorTextOf(store, u"cannot read the document's bytes");
        return false;
    }
    if (codePage == kAutomaticCodePage && store.codePage == kCodePageUtf8 && !store.writeBom &&
        store.numbers[FileStoreW::kDecodedWithReplacements] == 1 && declaredCodePage(bytes) < 0) {
        if (load(kCodePageWindows1252, 0) != 1) {
            error = errorTextOf(store, u"cannot read the document's bytes");
            return false;
        }
    }
    takeLines(store, out);
    return true;
}

bool readDocumentFile(const std::u16string& path, std::int32_t codePage, DecodedDocument& out,
                      std::u16string& error) {
    out = DecodedDocument{};
    FileStoreW store;
    store.sniffMode = kSniffHtml;
    const int flags = FileStoreW::kLoadSniffCharset | FileStoreW::kLoadAnsiAsUtf8;
    if (loadFileEx(store, path.c_str(), u"rb", codePage, flags) != 1) {
        error = errorTextOf(store, (u"cannot read \"" + path + u"\"").c_str());
        return false;
    }
    if (codePage == kAutomaticCodePage && store.codePage == kCodePageUtf8 && !store.writeBom &&
        store.numbers[FileStoreW::kDecodedWithReplacements] == 1 &&
        detectFileEncoding(path.c_str(), kSniffHtml, nullptr, 0) < 0) {
        if (loadFileEx(store, path.c_str(), u"rb", kCodePageWindows1252, 0) != 1) {
            error = errorTextOf(store, (u"cannot read \"" + path + u"\"").c_str());
            return false;
        }
    }
    takeLines(store, out);
    return true;
}

std::string joinLinesAsUtf8(const std::deque<std::u16string>& lines) {
    std::size_t units = 0;
    for (const std::u16string& line : lines) {
        units += line.size() + 1;
    }
    std::string text;
    text.reserve(units + units / 2);
    for (const std::u16string& line : lines) {
        const std::size_t n = line.size();
        for (std::size_t i = 0; i < n; ++i) {
            char32_t c = line[i];
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && line[i + 1] >= 0xDC00 && line[i + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (line[i + 1] - 0xDC00);
                ++i;
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                c = 0xFFFD;
            } else if (c == u'\r' || c == u'\n') {
                c = u' ';
            }
            if (c < 0x80) {
                text.push_back(static_cast<char>(c));
            } else if (c < 0x800) {
                text.push_back(static_cast<char>(0xC0 | (c >> 6)));
                text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            } else if (c < 0x10000) {
                text.push_back(static_cast<char>(0xE0 | (c >> 12)));
                text.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
                text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            } else {
                text.push_back(static_cast<char>(0xF0 | (c >> 18)));
                text.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
                text.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
                text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            }
        }
        text.push_back('\n');
    }
    return text;
}

}  // namespace engine
