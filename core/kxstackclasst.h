// kxstackclasst.h - a pool of reusable objects handed out in stack order (the script engine's temporaries).
//
// Objects are made on demand, kept in an owning pool and reused without being reset: a caller overwrites
// whatever content a reused object was left with. Nothing is freed before the stack is destroyed, so after
// warm-up an evaluation allocates no temporaries.
#pragma once

#include <cstdint>
#include <memory>

#include "core/pointerarraymanagert.h"

template <class T>
class KXStackClassT {
public:
    std::int32_t inUse = 0;              ///< objects currently handed out (slots 0 to inUse - 1)
    std::int32_t created = 0;            ///< objects made so far, all kept in pool
    PointerArrayManagerT<T> pool;        ///< owns the objects, handed out in slot order

    KXStackClassT() = default;
    KXStackClassT(const KXStackClassT&) = delete;
    KXStackClassT& operator=(const KXStackClassT&) = delete;

    /// The object in slot inUse, made (default-constructed) and pooled when every object is in use. A reused
    /// object keeps the content it was left with. Throws as new T and the pool's growth.
    T* acquire() {
        if (inUse == created) {
            auto object = std::make_unique<T>();
            pool.push(object.get());   // may throw: object is still ours and freed on unwind
            object.release();
            ++created;
        }
        return pool[static_cast<std::uint32_t>(inUse++)];
    }

    /// Gives back the object acquired last. Does nothing when no object is in use.
    void release() noexcept {
        if (inUse > 0) --inUse;
    }

    /// Acquires on construction and releases on destruction, so every way out of a scope gives the object
    /// back; guards of one stack must end in reverse order of their start.
    class Guard {
    public:
        explicit Guard(KXStackClassT& stack) : stack_(stack), object_(stack.acquire()) {}
        ~Guard() { stack_.release(); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

        T* get() const noexcept { return object_; }
        T& operator*() const noexcept { return *object_; }
        T* operator->() const noexcept { return object_; }

    private:
        KXStackClassT& stack_;
        T* object_;
    };
};
