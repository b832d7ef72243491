#pragma once

#include <QString>
#include <QStringView>

namespace velmar {

// One needle searched for in many texts, exactly as QStringView::indexOf
// (case-sensitive, code unit by code unit) finds it, but faster on long
// upper-case Russian texts: the text is compared a vector at a time against
// two of the needle's code units, the rarest ones in Russian text, and only
// places where both agree are compared in full.
class TTextFinder {
public:
    TTextFinder() = default;
    explicit TTextFinder(QStringView needle);

    // First occurrence at or after the 0-based index from; -1 when none. An
    // empty needle is found at from (when from lies within the text).
    qsizetype indexIn(QStringView text, qsizetype from = 0) const;
    bool containedIn(QStringView text) const { return indexIn(text) >= 0; }

    const QString& needle() const { return m_needle; }

private:
    QString m_needle;
    // The two offsets into the needle that the vector scan compares (equal
    // for a one-unit needle).
    qsizetype m_first = 0;
    qsizetype m_second = 0;
};

}  // namespace velmar
