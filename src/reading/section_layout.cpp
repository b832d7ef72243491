/*
 * Sizes the section panels below an article view. Names and captions come from fixed tables, and a
 * panel's starting height and enlarge amount are chosen by its name. FreeSpace and
 * ShrinkSectionsToFit work on one vector of panel sizes. The shrink loop recomputes the free
 * height each round, and it changes the heights in that vector in place.
 */
#include "reading/section_layout.h"

#include <QtMath>

#include <algorithm>

namespace velmar {

// Built once on first call and returned by reference, so every caller shares the same list.
const QStringList& SectionNames() {
    static const QStringList names = {
        QStringLiteral("Selfcomments"), QStringLiteral("Redactions"), QStringLiteral("EncData"),
        QStringLiteral("CommentsLinks"), QStringLiteral("OtherSources"), QStringLiteral("ScanCopies"),
        QStringLiteral("Corrections"), QStringLiteral("Cites"), QStringLiteral("Comments"),
        QStringLiteral("IntraLinks"),
    };
    return names;
}

QString SectionCaption(const QString& name) {
    struct Entry {
        const char16_t* name;
        const char16_t* caption;
    };
    static const Entry table[] = {
        {u"ScanCopies", u"Скан-копии"},
        {u"Selfcomments", u"Личные комментарии"},
        {u"EncData", u"Из писем семьи Тарвен"},
        {u"Redactions", u"Редакции в различных изданиях"},
        {u"OtherSources", u"Из других источников"},
        {u"CommentsLinks", u"Комментарии, ссылки"},
        {u"Corrections", u"Исправления"},
        {u"IntraLinks", u"Связи"},
        {u"Cites", u"Цитата (закладки)"},
        {u"Comments", u"Комментарий (закладки)"},
    };
    // Linear search of the table; a name not in it gets a null QString.
    for (const Entry& e : table)
        if (name == QStringView(e.name)) return QString::fromUtf16(e.caption);
    return QString();
}

int InitialSectionHeight(const QString& name, int headerHeight) {
    if (name == u"Comments" || name == u"Cites") return headerHeight + 150;
    return headerHeight;
}

int SectionEnlargeAmount(const QString& name) { return name == u"ScanCopies" ? 510 : 150; }

int FreeSpace(int available, const std::vector<TSectionPanelSize>& panels) {
    int free = available;
    for (const TSectionPanelSize& p : panels)
        if (p.visible) free -= p.height;
    return free;
}

int ShrinkSectionsToFit(std::vector<TSectionPanelSize>& panels, int available) {
    int rounds = 0;
    // Example: available 500, two visible panels of 300 and 200 give free 0. Round 1 makes them
    // 270 and 180 (free 50), round 2 makes them 243 and 162 (free 95), round 3 makes them
    // qRound(218.7)=219 and qRound(145.8)=146 (free 135), and the function returns 3. Panels
    // already at their header stop shrinking, so the loop can hit MaxShrinkRounds with the free
    // height still short.
    while (FreeSpace(available, panels) < MinMainViewHeight && rounds < MaxShrinkRounds) {
        ++rounds;
        for (TSectionPanelSize& p : panels) {
            if (!p.visible) continue;
            // The max keeps the header of every visible panel on screen.
            p.height = std::max(p.headerHeight, qRound(p.height * 0.9));
        }
    }
    return rounds;
}

}  // namespace velmar
