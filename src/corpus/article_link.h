#pragma once

#include <QString>
#include <QStringList>

namespace velmar {

// A link between two articles. link_id is the link type for a link made from
// this article (0 or positive) and minus the type for the mirror of a link
// made from the other article.
class TArticleLink {
public:
    qint32 art_id = 0;
    qint32 link_id = 0;
    QString linkname;
    QString comment;

    // " тип №N", or " тип связи: <b>name</b>" when the type has a name.
    QString LinkTypeName(const QStringList& linktypes) const;
    // One "<ilink>…</ilink>" line of a link file (no escaping), with CR LF.
    QString CreateXML() const;
};

}  // namespace velmar
