// printtitles.h - the titles of print jobs: what the footer's "[Title]" shows for each kind of printed view.
#pragma once

#include <string>
#include <string_view>

/// What kind of view is printed: a document's editor, a scratch pad, the message view or the structure view of
/// the current document, or another view.
enum class PrintedView { Document, ScratchPad1, ScratchPad2, Message, Structure, Other };

/// The job's title: the document's name for a document; "Scratch Pad 1" or "Scratch Pad 2"; "Message from " or
/// "Structure of " and the current document's name (empty without a current document: no title); empty for
/// another view.
std::u16string printJobTitle(PrintedView view, std::u16string_view documentName);

/// The printer's title: title, " - " when title is not empty, and "Zolvane".
std::u16string printerTitle(std::u16string_view title);
