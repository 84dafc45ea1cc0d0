// printtitles.cpp - the titles of print jobs.
#include "mainwindow/printtitles.h"

// Builds print titles without keeping state: printJobTitle words the title by kind of view, and
// printerTitle adds the program's name.
std::u16string printJobTitle(PrintedView view, std::u16string_view documentName) {
    switch (view) {
    case PrintedView::Document: return std::u16string(documentName);
    case PrintedView::ScratchPad1: return u"Scratch Pad 1";
    case PrintedView::ScratchPad2: return u"Scratch Pad 2";
    case PrintedView::Message:
        return documentName.empty() ? std::u16string() : u"Message from " + std::u16string(documentName);
    case PrintedView::Structure:
        return documentName.empty() ? std::u16string() : u"Structure of " + std::u16string(documentName);
    case PrintedView::Other: break;
    }
    return {};
}

// "Scratch Pad 1" becomes "Scratch Pad 1 - Zolvane"; an empty title gives "Zolvane" without the
// dash.
std::u16string printerTitle(std::u16string_view title) {
    std::u16string out(title);
    if (!out.empty()) out += u" - ";
    return out + u"Zolvane";
}
