#pragma once

#include <condition_variable>
#include <mutex>

namespace velmar {

// Where work queued on another thread waits until the program lets it begin:
// work that would only slow down something more urgent (the indexes are read
// once the first article is on screen). Whoever needs the work's result
// opens the gate before waiting for it, so it never waits for a gate that
// nobody opens. Once opened or called off, the gate stays so.
class TStartGate {
public:
    // Lets the waiting work begin, unless it was called off.
    void Open();
    // Calls the work off, unless the gate is open already: used when its
    // result will never be asked for.
    void CallOff();
    // Waits until the gate is opened or the work called off; true when opened.
    bool Wait() const;
    bool isOpen() const;

private:
    enum class State { Closed, Open, CalledOff };
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    State m_state = State::Closed;
};

}  // namespace velmar
