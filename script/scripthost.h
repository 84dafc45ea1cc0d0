// scripthost.h - what the script engine asks of the batch job that runs it.
//
// The interpreter reaches its owner only through this interface, so the engine builds without the batch
// code and tests can record what a script did. An interpreter without a host (null) behaves as if no target
// were current, no progress line enabled and no abort requested.
#pragma once

#include <cstdint>

class StrStoreW;

class ScriptHost {
public:
    virtual ~ScriptHost() = default;

    /// True when progress lines of level (1 always, 2 unless minimum, 3 only maximum) are shown.
    virtual bool messageLevelEnabled(int level) const = 0;
    /// Writes one line of the job's progress log at level with the log's flag word.
    virtual void addProgressLine(const StrStoreW& line, int level, std::uint32_t flags) = 0;
    /// out = the display name of the target the running hook was called for; false (out untouched) when no
    /// target is current.
    virtual bool currentTargetDisplayName(StrStoreW& out) const = 0;
    /// out = the effective address of the current target (after a redirect or download, else the target
    /// text); false (out untouched) when no target is current.
    virtual bool currentTargetEffectiveAddress(StrStoreW& out) const = 0;
    /// The engine handle of the current target's result, or -1.
    virtual std::int32_t resultHandle() const = 0;
    /// The engine handle of the job's configuration, or -1.
    virtual std::int32_t jobHandle() const = 0;
    /// True when the user asked the job to stop; loops and long-running built-ins end early. Also asked from
    /// inside long operations, in the middle of an allocation of the script engine, so it must be quick and
    /// must not touch the interpreter or its values.
    virtual bool abortRequested() const = 0;

protected:
    ScriptHost() = default;
    ScriptHost(const ScriptHost&) = default;
    ScriptHost& operator=(const ScriptHost&) = default;
};
