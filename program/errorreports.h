// errorreports.h - the reports built on showTaskDialog: failed engine calls, failed functions, printer errors
// and save errors.
#pragma once

#include <cstdint>
#include <string_view>

class ErrorStoreW;
class Exception;
class KXTDInfo;
class StrStoreW;

/// Bits of reportEngineError: the engine call that failed. Callers pass one bit at a time.
inline constexpr std::uint32_t kEngineErrorConfigFile = 0x1;
inline constexpr std::uint32_t kEngineErrorConfigEditor = 0x2;
inline constexpr std::uint32_t kEngineErrorNewHandle = 0x4;
inline constexpr std::uint32_t kEngineErrorSetInteger = 0x8;
inline constexpr std::uint32_t kEngineErrorRunJob = 0x10;
inline constexpr std::uint32_t kEngineErrorFreeHandle = 0x20;
inline constexpr std::uint32_t kEngineErrorSetString = 0x40;
inline constexpr std::uint32_t kEngineErrorGetFlag = 0x80;
inline constexpr std::uint32_t kEngineErrorSetFlag = 0x100;
inline constexpr std::uint32_t kEngineErrorSetString3 = 0x200;

/// Reports a failed engine call named by bits, with a footer linking to the maker's support form. When the main
/// window is the active window its message dialog shows the report (error kind, no instruction); otherwise a
/// task dialog over the active window (type 0x10010, instruction "Function failure."). For a run-job failure
/// the job's error text (job handle 0 or more) follows. Bits naming no call show nothing. From another thread
/// the report is made on the main thread while the caller waits. Always 0.
int reportEngineError(std::uint32_t bits, std::int32_t jobHandle);

/// Shows "Zolvane error in function or function call for <function>(): <text>" (null parts left out) with the
/// caption "Zolvane Error", no owner, type 0x10010 and the instruction "Error in function or function call.".
/// Returns code.
int reportFunctionError(int code, const char16_t* functionName, const char16_t* text);

/// Kind of ZOLError: a needed parameter was null.
inline constexpr int kZolErrorNullParameter = 1;
/// Kind 1 reports (code, functionName, "NULL passed for needed parameter"); any other kind (code, "ZOLError",
/// "internal error in ZOLError(); an error generated another error"). Returns code.
int ZOLError(int code, const char16_t* functionName, int kind);

/// With an empty exception message: true and no change. Otherwise appends "\n\nError: " and the message to
/// message; when the message is "Invalid (or not set) default system printer" (ignoring case) sets the
/// information footer about adding a default printer (when info is given) and returns false; else true.
bool appendPrinterErrorHelp(const Exception& error, StrStoreW& message, KXTDInfo* info);

/// out = "Error saving " + fileName + "." and, when error holds a non-empty message, "\n\nMore info: " and that
/// message. Sets the information footer "Check the path, filename, and disk access rights (is the file
/// read-only?, is it in use by another process?)." on info when given. fileName and error may be null.
void buildSaveErrorText(StrStoreW& out, const char16_t* fileName, KXTDInfo* info, const ErrorStoreW* error);
/// out = the error of a save that found the disk full (or the user's quota used up): "Error saving " + fileName +
/// ": the disk is full." and that nothing was saved; with an empty keptCopy, that the file on disk was left as it
/// was; else that it could not be put back and its old contents are kept in keptCopy (the safety copy of a save in
/// place). No footer goes with it: the file's name and rights are not the cause. fileName may be null.
void buildDiskFullSaveText(StrStoreW& out, const char16_t* fileName, std::u16string_view keptCopy = {});
