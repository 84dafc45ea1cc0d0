// runjob.h - one run of a job under a configuration: the check its kind asks for, filtered into a result.
//
// Threads: a run reads its job and configuration once, each under its own lock, and then works on its own data,
// so runs of different jobs proceed in parallel.
#pragma once

#include <memory>

namespace engine {

class Configuration;
class Job;
class Result;

/// Runs job. Null when the job's input cannot be had (its error text 8007 says why). Raises EOutOfMemoryError
/// and Exception as the check does.
std::shared_ptr<Result> runJob(Configuration& configuration, Job& job);

}  // namespace engine
