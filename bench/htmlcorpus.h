// htmlcorpus.h - the page corpus of the engine benchmarks (the files ZOL_BENCH_CORPUS_LIST names, one per line),
// the libtidy floor they are measured against, and the thread's CPU clock they measure in turns with.
#pragma once

#include "core/char16.h"
#include "engine/declareddoctype.h"

#include <tidy/tidy.h>
#include <tidy/tidybuffio.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <time.h>

#ifndef ZOL_BENCH_CORPUS_LIST
#error "ZOL_BENCH_CORPUS_LIST names the file that lists the corpus pages"
#endif

namespace benchcorpus {

struct Page {
    std::u16string name;
    std::vector<std::u16string> lines;  // as the editor holds the document
    std::string text;                   // the same lines as UTF-8 joined by LF, for the floor
};

/// A page from its bytes: lines cut at LF, a CR before it dropped.
inline Page pageFromText(std::u16string name, const std::string& bytes) {
    Page page;
    page.name = std::move(name);
    std::size_t start = 0;
    while (start <= bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::size_t cut = end;
        if (cut > start && bytes[cut - 1] == '\r') --cut;
        page.lines.push_back(utf8ToUtf16(std::string_view(bytes).substr(start, cut - start)));
        page.text.append(bytes, start, cut - start);
        page.text.push_back('\n');
        start = end + 1;
    }
    return page;
}

/// Every page of the corpus, read once.
inline const std::vector<Page>& corpus() {
    static const std::vector<Page> pages = [] {
        std::vector<Page> out;
        std::ifstream list(ZOL_BENCH_CORPUS_LIST);
        for (std::string path; std::getline(list, path);) {
            std::ifstream file(path, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            out.push_back(pageFromText(utf8ToUtf16(path), bytes));
        }
        return out;
    }();
    return pages;
}

inline Bool TIDY_CALL countTidyMessage(TidyMessage message) {
    ++*static_cast<std::int64_t*>(tidyGetAppData(tidyGetMessageDoc(message)));
    return no;
}

/// A fresh libtidy document with the check's options, counting its messages into *messages.
inline TidyDoc newCountingDocument(std::int64_t* messages) {
    TidyDoc doc = tidyCreate();
    tidySetAppData(doc, messages);
    tidySetMessageCallback(doc, countTidyMessage);
    tidyOptSetInt(doc, TidyTabSize, 1);
    tidyOptSetInt(doc, TidyShowErrors, 1000000000);
    tidyOptSetBool(doc, TidyShowWarnings, yes);
    tidyOptSetBool(doc, TidyShowInfo, yes);
    tidyOptSetBool(doc, TidyQuiet, yes);
    tidySetInCharEncoding(doc, "utf8");
    return doc;
}

/// libtidy's XML parse of a page with the check's options, messages only counted: the engine's second libtidy pass
/// over a page that declares XHTML and that its quick well-formedness scan cannot vouch for, which looks for what
/// XML forbids and HTML allows.
inline std::int64_t parseAsXml(const Page& page) {
    std::int64_t messages = 0;
    TidyDoc doc = newCountingDocument(&messages);
    tidyOptSetBool(doc, TidyXmlTags, yes);
    TidyBuffer input;
    tidyBufInit(&input);
    tidyBufAttach(&input, reinterpret_cast<byte*>(const_cast<char*>(page.text.data())),
                  static_cast<uint>(page.text.size()));
    tidyParseBuffer(doc, &input);
    tidyBufDetach(&input);
    tidyRelease(doc);
    return messages;
}

/// The floor: a fresh libtidy document, the check's options, parse, the declared doctype's hold and diagnostics,
/// messages only counted. withXmlPass adds libtidy's XML parse of the pages that declare XHTML (parseAsXml), as
/// the engine's check would run it on every one; its messages are not counted, so both floors give the same count.
inline std::int64_t parseAndDiagnose(const Page& page, bool withXmlPass = false) {
    std::int64_t messages = 0;
    TidyDoc doc = newCountingDocument(&messages);
    TidyBuffer input;
    tidyBufInit(&input);
    tidyBufAttach(&input, reinterpret_cast<byte*>(const_cast<char*>(page.text.data())),
                  static_cast<uint>(page.text.size()));
    if (tidyParseBuffer(doc, &input) >= 0) {
        // A page declaring a strict or transitional doctype is held to it, as the engine's check holds it.
        if (const char* mode = engine::declaredDoctypeMode(doc)) engine::holdToDoctype(doc, mode);
        tidyRunDiagnostics(doc);
        if (withXmlPass && engine::declaresXhtml(doc)) parseAsXml(page);
    }
    tidyBufDetach(&input);
    tidyRelease(doc);
    return messages;
}

/// The calling thread's CPU time in seconds.
inline double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

/// The whole process's CPU time in seconds, every thread's, user and system.
inline double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace benchcorpus
