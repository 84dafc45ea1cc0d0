// enginejobs.h - one engine job on an open document: a check, a processing tool, or a job on a bare editor
// document; handing text to a job and taking a result text back; checking the last checked file again.
//
// Main thread only, except sendStreamToEngine, which the batch engine's worker threads call as well. Every
// operation frees the job handle it made before it returns; a result handle is freed unless a document adopts it.
#pragma once

#include <cstdint>

class EditDocument;
class QWidget;
class StrStoreW;
class fileinfoclass;

/// Results of the document operations.
constexpr int kJobNoHandle = -1;         ///< no job handle
constexpr int kJobKindRefused = -2;      ///< the job kind or configuration index was refused
constexpr int kJobRunFailed = -3;        ///< the run failed
constexpr int kJobNoCurrentDocument = -5;
constexpr int kJobParameterRefused = -6; ///< another job parameter was refused
constexpr int kJobNoDocument = -7;       ///< no document to check, or the run asked for its text to be dropped

/// Runs job kind jobKind on a bare editor document (the document save's path mapping): the document's lines go
/// in, path (when given) names it, and the result text replaces the lines. 0, or kJobNoHandle, kJobKindRefused,
/// kJobRunFailed, kJobNoDocument (result flag 3001 bit 2).
int runJobOnDocument(QWidget* owner, EditDocument* document, const StrStoreW* path, std::int32_t jobKind);

/// Replaces the lines of document by the result text of result (lines 12000, count 6002) in one compound edit
/// and clears its undo history. A code page of the result (6023, 0 or more) goes to owner (setCodePage with
/// force) when given, else to the editor document, and its byte-order mark (6024) with it. False without a
/// document, for a negative count or when a line is missing (the lines read so far stay).
bool loadDocumentFromEngine(EditDocument* document, fileinfoclass* owner, std::int32_t result);
