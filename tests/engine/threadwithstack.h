// threadwithstack.h - runs a test's body on a thread with a stack of a chosen size, as the editor runs a check on
// a worker thread: engine work that needs a deep stack must bring its own. Run it in a child (childprocess.h), so
// that a body which overflows the stack fails its test, not the whole run.
#pragma once

#include <cstddef>
#include <functional>

#include <pthread.h>

/// Runs body on a new thread with a stack of stackBytes and answers its result: 97 when the stack size is refused,
/// 96 when the thread cannot be had.
inline int onThreadWithStack(std::size_t stackBytes, const std::function<int()>& body) {
    struct Call {
        const std::function<int()>* body;
        int result = 99;
    } call{&body};
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0 || pthread_attr_setstacksize(&attributes, stackBytes) != 0) return 97;
    pthread_t thread;
    const int created = pthread_create(
        &thread, &attributes,
        [](void* argument) -> void* {
            auto* c = static_cast<Call*>(argument);
            c->result = (*c->body)();
            return nullptr;
        },
        &call);
    pthread_attr_destroy(&attributes);
    if (created != 0 || pthread_join(thread, nullptr) != 0) return 96;
    return call.result;
}
