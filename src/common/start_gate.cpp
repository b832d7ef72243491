/*
 * Open and CallOff each move the state out of Closed only once, under the mutex, and then wake
 * every waiter outside the lock; Wait sleeps on the condition variable until the state leaves
 * Closed, so whichever call comes first decides for good.
 */
#include "common/start_gate.h"

namespace velmar {

void TStartGate::Open() {
    {
        const std::lock_guard lock(m_mutex);
        if (m_state != State::Closed) return;
        m_state = State::Open;
    }
    m_changed.notify_all();
}

void TStartGate::CallOff() {
    {
        const std::lock_guard lock(m_mutex);
        if (m_state != State::Closed) return;
        m_state = State::CalledOff;
    }
    m_changed.notify_all();
}

bool TStartGate::Wait() const {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_state != State::Closed; });
    return m_state == State::Open;
}

bool TStartGate::isOpen() const {
    const std::lock_guard lock(m_mutex);
    return m_state == State::Open;
}

}  // namespace velmar
