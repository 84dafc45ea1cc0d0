// interpreterw.cpp - the object through which a batch job loads and runs its user functions.
#include "script/interpreterw.h"

#include "core/errorstorew.h"
#include "core/strstoreexw.h"
#include "engine/include/zolengine_ids.h"
#include "script/scripthost.h"
#include "script/scripttokenizer.h"
#include "support/filestorew.h"


namespace {

// Reads one functions file and appends its lines to combined; false with errors set as the loader left them.
bool appendFile(FileStoreW& combined, const char16_t* path, ErrorStoreW& errors) {
    FileStoreW file;
    if (loadFileEx(file, path, u"rb", InterpreterW::kFunctionsCodePage, 0) == FileStoreW::kLoadFailed) {
        // When the loader left no holder, errors becomes an empty one with its old flags, so a
        // failed load can show no error; the null program is then the only sign of it.
        errors = file.errors ? *file.errors : ErrorStoreW(errors.flags);
        return false;
    }
    combined.appendLinesOf(file);
    return true;
}

}  // namespace

InterpreterW::~InterpreterW() = default;

void InterpreterW::loadDestructiveFunctionsFlag(std::int32_t jobHandle) {
    destructiveFunctions = jobHandle >= 0 ? engine->callGetFlag(jobHandle, ZOLENGINE_OPTION_SCRIPT_PERMISSIONS, 0) : 0;
}

void InterpreterW::loadFunctions(ErrorStoreW& errors, const char16_t* path, std::uint32_t flags) {
    program.reset();
    // A string view must not be built from a null pointer, so a null path becomes empty text
    // first.
    const StrStoreW text(path ? std::u16string_view(path) : std::u16string_view());
    FileStoreW combined;
    if (flags & kLoadPathList) {
        VariableStore list;
        list.splitToArray(text, StrStoreW(u";"));
        // data.array is read only once the type says array; otherwise count is 0, no file is read
        // and an empty program is tokenized.
        const std::int32_t count = list.type == VariableStore::kTypeArray ? list.data.array->nextIndex : 0;
        for (std::int32_t i = 0; i < count; ++i) {
            const VariableStore* piece = list.getArrayElement(i);
            if (!piece->text || piece->text->isEmpty()) continue;
            // One unreadable file ends the whole load: the lines gathered from earlier files go
            // with combined.
            if (!appendFile(combined, piece->text->c_str(), errors)) return;
        }
    } else if (!appendFile(combined, text.c_str(), errors)) {
        return;
    }
    auto store = guardAllocation(u"InterpreterW::loadFunctions()", [] { return std::make_unique<KXProgramStore>(); });
    StrStoreExW source;
    combined.joinLines(source, 0);
    // Assigned before tokenizing, so a script with a tokenizer error still leaves a non-null
    // program.
    program = std::move(store);
    tokenize(*program, source, /*withFunctionList=*/true);
    if (program->errors->hasError) errors = *program->errors;
}
