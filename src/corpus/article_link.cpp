/*
 * Turns an article link into text: a type label for display, and its one-line entry in a link
 * file.
 */
#include "corpus/article_link.h"

#include <cstdlib>

namespace velmar {

QString TArticleLink::LinkTypeName(const QStringList& linktypes) const {
    // Mirror links store minus the type; e.g. link_id -3 with only three names listed gives " тип
    // №3".
    const int type = std::abs(link_id);
    if (type != 0 && type < linktypes.size())
        return QStringLiteral(" тип связи: <b>") + linktypes[type] + QStringLiteral("</b>");
    return QStringLiteral(" тип №") + QString::number(type);
}

QString TArticleLink::CreateXML() const {
    // Concatenated, not formatted: names and comments may hold "%1" themselves.
    return QStringLiteral("<ilink><id>") + QString::number(art_id) + QStringLiteral("</id><name>") +
           linkname + QStringLiteral("</name><idl>") + QString::number(link_id) +
           QStringLiteral("</idl><cmnt>") + comment + QStringLiteral("</cmnt></ilink>\r\n");
}

}  // namespace velmar
