#pragma once

// Owning handles for the PipeWire objects Quillet uses: each one frees its
// object exactly once, in the order the members are declared in reverse.

#include <memory>
#include <pipewire/pipewire.h>

namespace quillet::wayland {

struct ThreadLoopDeleter {
    void operator()(pw_thread_loop* loop) const { pw_thread_loop_destroy(loop); }
};
struct ContextDeleter {
    void operator()(pw_context* context) const { pw_context_destroy(context); }
};
struct CoreDeleter {
    void operator()(pw_core* core) const { pw_core_disconnect(core); }
};
struct StreamDeleter {
    void operator()(pw_stream* stream) const { pw_stream_destroy(stream); }
};

struct RegistryDeleter {
    void operator()(pw_registry* registry) const {
        pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry));
    }
};

using ThreadLoopPtr = std::unique_ptr<pw_thread_loop, ThreadLoopDeleter>;
using ContextPtr = std::unique_ptr<pw_context, ContextDeleter>;
using CorePtr = std::unique_ptr<pw_core, CoreDeleter>;
using StreamPtr = std::unique_ptr<pw_stream, StreamDeleter>;
using RegistryPtr = std::unique_ptr<pw_registry, RegistryDeleter>;

// A listener hook, removed from its object when the hook goes.
class ListenerHook {
public:
    ListenerHook() = default;
    ~ListenerHook() { remove(); }
    ListenerHook(const ListenerHook&) = delete;
    ListenerHook& operator=(const ListenerHook&) = delete;

    spa_hook* get() {
        remove();
        return &m_hook;
    }
    void remove() {
        if (m_hook.link.next) {
            spa_hook_remove(&m_hook);
            m_hook = {};
        }
    }

private:
    spa_hook m_hook{};
};

// Holds the thread loop's lock for a scope (callers outside its thread).
class LoopLock {
public:
    explicit LoopLock(pw_thread_loop* loop)
        : m_loop(loop) {
        pw_thread_loop_lock(m_loop);
    }
    ~LoopLock() { pw_thread_loop_unlock(m_loop); }
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;

private:
    pw_thread_loop* m_loop;
};

} // namespace quillet::wayland
