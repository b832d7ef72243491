#pragma once

#include <QtGlobal>

namespace velmar {

// When to save the tree after a change: a few seconds after the last change
// (a burst of changes costs one write), but never later than a limit after
// the first unsaved one, so steady work is still saved. Times are
// milliseconds of any steady clock; the panel's timer asks Due.
class TDeferredSave {
public:
    explicit TDeferredSave(qint64 quietMs = 3000, qint64 maxDelayMs = 30000)
        : m_quiet(quietMs), m_maxDelay(maxDelayMs) {}

    // The tree reached revision at time now.
    void Changed(quint64 revision, qint64 now) {
        if (revision == m_saved) return;
        if (!m_pending) m_firstChange = now;
        m_pending = true;
        m_lastChange = now;
        m_latest = revision;
    }
    // True when a save should run now.
    bool Due(qint64 now) const {
        if (!m_pending) return false;
        return now - m_lastChange >= m_quiet || now - m_firstChange >= m_maxDelay;
    }
    // Milliseconds until Due turns true (0 when due, -1 when nothing waits).
    qint64 WaitMs(qint64 now) const {
        if (!m_pending) return -1;
        const qint64 w = qMin(m_lastChange + m_quiet, m_firstChange + m_maxDelay) - now;
        return w < 0 ? 0 : w;
    }
    // A save of revision finished; changes made after it still wait.
    void Saved(quint64 revision) {
        m_saved = revision;
        if (revision >= m_latest) m_pending = false;
    }
    // A save failed: try again after the quiet time, not in a tight loop.
    void Failed(qint64 now) {
        m_firstChange = now;
        m_lastChange = now;
    }
    bool Pending() const { return m_pending; }

private:
    qint64 m_quiet;
    qint64 m_maxDelay;
    bool m_pending = false;
    qint64 m_firstChange = 0;
    qint64 m_lastChange = 0;
    quint64 m_latest = 0;
    quint64 m_saved = 0;
};

}  // namespace velmar
