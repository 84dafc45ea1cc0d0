// runjob.h - one run of a job under a configuration: the check its kind asks for, filtered into a result.
//
// Threads: a run reads its job and configuration once, each under its own lock, and then works on its own data,
// so runs of different jobs proceed in parallel.
#pragma once

#include <deque>
#include <functional>
#include <memory>

namespace engine {

class Configuration;
class Job;
class Result;
struct CheckMessage;
struct RunSettings;

/// Drops the messages the settings hide by ID (13001), text or program flag, and applies the type overrides
/// (13000). Every check's messages pass these filters, whatever checker made them.
void applyMessageFilters(std::deque<CheckMessage>& messages, const RunSettings& settings);

/// For the tests' build of the library: hook runs in every check run once the run holds its settings, before
/// the check, so a test can change a setting in the middle of a run. An empty hook removes it.
void setRunHookForTests(std::function<void()> hook);
/// Calls the tests' hook: for a run that takes its settings outside runJob (the spelling run).
void heldSettingsReached();

/// Runs job. Null when the job's input cannot be had (its error text 8007 says why). Raises EOutOfMemoryError
/// and Exception as the check does.
std::shared_ptr<Result> runJob(Configuration& configuration, Job& job);

}  // namespace engine
