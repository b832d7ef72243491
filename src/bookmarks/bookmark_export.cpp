/*
 * Converts bookmark and contents trees to a browser bookmark file and to XBEL, reads XBEL back
 * into a bookmark tree, and collects the reader's own comment files. Both bookmark writers take
 * their top entries from branchTops and get each article's address from the lookup through
 * GetWikiArtName and WikiPageAddress. The XBEL writer stores every record field in owner-tagged
 * metadata and swaps cite and comment between desc and metadata by kind. TXbelReader undoes that
 * swap for entries with its owner tag, and matches other programs' bookmarks to articles through
 * the title= part of their address.
 */
#include "bookmarks/bookmark_export.h"

#include "bookmarks/bookmark_xml.h"
#include "common/errors.h"
#include "common/text_file.h"
#include "reading/wiki_address.h"

#include <QDirIterator>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>

namespace velmar {

QString EscapeHtml(const QString& s) { return s.toHtmlEscaped(); }

// ---------------------------------------------------------------- browser format

namespace {

// Walks each top's subtree depth first with an explicit stack instead of recursion. A frame's next
// is the index of the child to visit, and list says whether a "</DL><p>" must close it. A record
// with a nonzero shlokaid becomes a link even when it has children, which then follow it with no
// list of their own.
template <class Node>
void fireFoxNodes(QString& out, const std::vector<const Node*>& tops, const TZvParameters& params,
                  const TArticleLookup& articles) {
    const QString crlf = QStringLiteral("\r\n");
    struct Frame {
        const Node* node;
        size_t next;
        bool list;
    };
    std::vector<Frame> stack;
    auto open = [&](const Node& n) {
        TBookmarkItem& r = *n.record;
        bool list = false;
        if (r.shlokaid != 0) {
            out += QStringLiteral("<DT><A HREF=\"") + EscapeHtml(WikiPageAddress(params, GetWikiArtName(r, articles))) +
                   QStringLiteral("\">") + EscapeHtml(XmlSafeText(r.name)) + QStringLiteral("</A>") + crlf;
            if (!r.cite.isEmpty()) out += QStringLiteral("<DD>") + EscapeHtml(XmlSafeText(r.cite)) + crlf;
        } else {
            out += QStringLiteral("<DT><H3>") + EscapeHtml(XmlSafeText(r.name)) + QStringLiteral("</H3>") + crlf;
            out += QStringLiteral("<DL><p>") + crlf;
            list = true;
        }
        stack.push_back({&n, 0, list});
    };
    for (const Node* top : tops) {
        // A node without a record is skipped together with its whole subtree, here and for
        // children below.
        if (!top->record) continue;
        open(*top);
        while (!stack.empty()) {
            // f is not used after open, since push_back may move the frames it refers to.
            Frame& f = stack.back();
            if (f.next < f.node->children.size()) {
                const Node& c = *f.node->children[f.next++];
                if (c.record) open(c);
            } else {
                if (f.list) out += QStringLiteral("</DL><p>") + crlf;
                stack.pop_back();
            }
        }
    }
}

// The header lines fixed by the format come first, then the entries; the whole text is encoded as
// UTF-8 at the end.
template <class Node>
QByteArray fireFoxDocument(const std::vector<const Node*>& tops, const TZvParameters& params,
                           const TArticleLookup& articles) {
    const QString crlf = QStringLiteral("\r\n");
    QString out = QStringLiteral("<!DOCTYPE NETSCAPE-Bookmark-file-1>") + crlf +
                  QStringLiteral("<!-- Этот файл сгенерирован программой ZvSearch. -->") + crlf +
                  QStringLiteral("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">") + crlf +
                  QStringLiteral("<TITLE>Bookmarks</TITLE>") + crlf + QStringLiteral("<H1>Bookmarks</H1>") + crlf;
    fireFoxNodes(out, tops, params, articles);
    return out.toUtf8();
}

// A start that is not the root folder is exported as itself. Otherwise the tops are the children
// of start, or of tree.ZaklRootNode when start is null, with any root folder among them left out.
std::vector<const TBookmarkNode*> branchTops(const TBookmarkTree& tree, const TBookmarkNode* start) {
    std::vector<const TBookmarkNode*> tops;
    if (start && !start->IsRootFolder()) {
        tops.push_back(start);
        return tops;
    }
    for (const auto& c : tree.ChildrenOf(start ? start : tree.ZaklRootNode))
        if (!c->IsRootFolder()) tops.push_back(c.get());
    return tops;
}

}  // namespace

QByteArray Tree2FireFox(const TBookmarkTree& tree, const TBookmarkNode* start, const TZvParameters& params,
                        const TArticleLookup& articles) {
    return fireFoxDocument(branchTops(tree, start), params, articles);
}

QByteArray ContentsTree2FireFox(const TContentsTree& tree, const TContentsNode* start, const TZvParameters& params,
                                const TArticleLookup& articles) {
    // Contents trees have no root folder, so a null start takes every root as it is.
    std::vector<const TContentsNode*> tops;
    if (start)
        tops.push_back(start);
    else
        for (const auto& r : tree.roots) tops.push_back(r.get());
    return fireFoxDocument(tops, params, articles);
}

// ---------------------------------------------------------------- XBEL

namespace {

// Marks the metadata written here. On import, only metadata with this owner restores the fields;
// without it an entry is treated as another program's.
const QString kOwner = QStringLiteral("velmar-reader");

// Line breaks are stored as LF; the import turns them back with ToCrLf.
QString lf(QString s) {
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return XmlSafeText(s);
}

// The title as it is: a CR written as a character reference, since a reader
// of XML turns a written CR (or CR LF) into LF.
void writeTitle(QXmlStreamWriter& w, const QString& title) {
    w.writeStartElement(QStringLiteral("title"));
    // Example: "a\r\nb" is written as "a", "&#13;", then "\nb", which a reader returns as "a\r\nb"
    // again.
    const QStringList parts = XmlSafeText(title).split(u'\r');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0) w.writeEntityReference(QStringLiteral("#13"));
        w.writeCharacters(parts[i]);
    }
    w.writeEndElement();
}

void xbelNode(QXmlStreamWriter& w, const TBookmarkNode& n, const TZvParameters& params, const TArticleLookup& articles) {
    TBookmarkItem& r = *n.record;
    // A record with children is written as a folder, because the reader takes nested entries only
    // from folder elements; no href is written then.
    const bool asFolder = r.IsFolder() || !n.children.empty();
    w.writeStartElement(asFolder ? QStringLiteral("folder") : QStringLiteral("bookmark"));
    if (!asFolder) w.writeAttribute(QStringLiteral("href"), WikiPageAddress(params, GetWikiArtName(r, articles)));
    writeTitle(w, r.name);
    w.writeStartElement(QStringLiteral("info"));
    w.writeStartElement(QStringLiteral("metadata"));
    w.writeAttribute(QStringLiteral("owner"), kOwner);
    WriteRecordAttributes(w, r);
    w.writeAttribute(QStringLiteral("wikiartname"), XmlSafeText(r.FWikiArtName));
    // The metadata holds the field that desc does not carry: the comment for bookmarks, the cite
    // for folders.
    if (!r.IsFolder()) w.writeTextElement(QStringLiteral("comment"), lf(r.comment));
    if (r.IsFolder()) w.writeTextElement(QStringLiteral("cite"), lf(r.cite));
    w.writeEndElement();  // metadata
    w.writeEndElement();  // info
    w.writeTextElement(QStringLiteral("desc"), lf(r.IsFolder() ? r.comment : r.cite));
    // Recursion depth equals the branch depth; the reader refuses more than kMaxBookmarkDepth
    // levels.
    for (const auto& c : n.children)
        if (c->record) xbelNode(w, *c, params, articles);
    w.writeEndElement();
}

}  // namespace

QByteArray Tree2Xbel(const TBookmarkTree& tree, const TBookmarkNode* start, const TZvParameters& params,
                     const TArticleLookup& articles) {
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeDTD(QStringLiteral(
        "<!DOCTYPE xbel PUBLIC \"+//IDN python.org//DTD XML Bookmark Exchange Language 1.0//EN//XML\" "
        "\"http://pyxml.sourceforge.net/topics/dtds/xbel.dtd\">"));
    w.writeStartElement(QStringLiteral("xbel"));
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    for (const TBookmarkNode* n : branchTops(tree, start))
        if (n->record) xbelNode(w, *n, params, articles);
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

namespace {

// Trims, then parses: " 7 " gives 7, and a missing or non-numeric value gives def.
int toInt(QStringView v, int def) {
    bool ok = false;
    const int n = v.trimmed().toInt(&ok);
    return ok ? n : def;
}

// One reader serves one import. It holds the target tree, the lookup, the source name used in
// messages, and counts kept across nested entries.
class TXbelReader {
public:
    TXbelReader(TBookmarkTree& tree, const TArticleLookup& articles, const QString& source)
        : m_tree(tree), m_articles(articles), m_source(source) {}

    TXbelImport Read(QByteArrayView xml, TBookmarkNode* parent) {
        // fromRawData wraps the view's bytes without copying; they outlive x, which lives only in
        // this call.
        QXmlStreamReader x(QByteArray::fromRawData(xml.data(), xml.size()));
        if (!x.readNextStartElement()) fail(x);
        // Anything other than an xbel document element fails before any node is made.
        if (x.name() != u"xbel") fail(x, QStringLiteral("not an XBEL document"));
        readChildren(x, parent);
        // An error makes readNextStartElement return false quietly, so the reader's state is
        // checked once the loop has ended.
        if (x.hasError()) fail(x);
        return m_result;
    }

private:
    // The reason is why when given, else the parser's message, else "no document element", which
    // covers input with no start element at all. Nodes added earlier stay in the tree.
    [[noreturn]] void fail(const QXmlStreamReader& x, const QString& why = QString()) {
        throw EConvertError(QStringLiteral("%1: line %2, column %3: %4")
                                .arg(m_source.isEmpty() ? QStringLiteral("XBEL") : m_source)
                                .arg(x.lineNumber())
                                .arg(x.columnNumber())
                                .arg(!why.isEmpty()                ? why
                                     : x.errorString().isEmpty() ? QStringLiteral("no document element")
                                                                 : x.errorString()));
    }

    // Reads the children of the current element up to its end.
    void readChildren(QXmlStreamReader& x, TBookmarkNode* parent) {
        // Only folder and bookmark elements become entries at this level; anything else is skipped
        // with its content.
        while (x.readNextStartElement()) {
            if (x.name() == u"folder" || x.name() == u"bookmark")
                readEntry(x, parent);
            else
                x.skipCurrentElement();
        }
    }

    void readEntry(QXmlStreamReader& x, TBookmarkNode* parent, int depth = 1) {
        // Top entries have depth 1; a nested entry past kMaxBookmarkDepth aborts the whole import.
        if (depth > kMaxBookmarkDepth)
            fail(x, QStringLiteral("folders nested deeper than %1 levels").arg(kMaxBookmarkDepth));
        const bool isFolder = x.name() == u"folder";
        const QString href = x.attributes().value(QLatin1String("href")).toString();
        TBookmarkItem* r = m_tree.records().Create(0);
        // The creation date stays 0 unless our metadata supplies "created".
        r->createdate = 0;
        QString desc;
        bool ours = false;
        QString metaComment, metaCite;
        // The node is made at once, so children keep their order under it.
        TBookmarkNode* node = m_tree.AddNode(parent, r);
        while (x.readNextStartElement()) {
            const QStringView name = x.name();
            if (name == u"title") {
                r->name = x.readElementText(QXmlStreamReader::IncludeChildElements);
            } else if (name == u"desc") {
                desc = ToCrLf(x.readElementText(QXmlStreamReader::IncludeChildElements));
            } else if (name == u"info") {
                while (x.readNextStartElement()) {
                    // Metadata of other owners is skipped; if several of ours appear, the last
                    // one's values stand.
                    if (x.name() == u"metadata" && x.attributes().value(QLatin1String("owner")) == kOwner) {
                        ours = true;
                        const QXmlStreamAttributes a = x.attributes();
                        r->shlokaid = toInt(a.value(QLatin1String("shlokaid")), 0);
                        if (r->shlokaid == -1000) r->shlokaid = 0;
                        r->idbook = toInt(a.value(QLatin1String("idbook")), 0);
                        r->idorder = toInt(a.value(QLatin1String("idorder")), 0);
                        // prior and canexport default to 1 when absent or unreadable; the other
                        // numbers default to 0.
                        r->prior = toInt(a.value(QLatin1String("prior")), 1);
                        r->canexport = toInt(a.value(QLatin1String("canexport")), 1);
                        if (a.hasAttribute(QLatin1String("created"))) SetCreatedFromText(*r, a.value(QLatin1String("created")).toString());
                        // Only "true", in any case, sets isimport; "1" leaves it false.
                        r->isimport = a.value(QLatin1String("isimport")).compare(u"true", Qt::CaseInsensitive) == 0;
                        r->FWikiArtName = a.value(QLatin1String("wikiartname")).toString();
                        while (x.readNextStartElement()) {
                            if (x.name() == u"comment")
                                metaComment = ToCrLf(x.readElementText(QXmlStreamReader::IncludeChildElements));
                            else if (x.name() == u"cite")
                                metaCite = ToCrLf(x.readElementText(QXmlStreamReader::IncludeChildElements));
                            else
                                x.skipCurrentElement();
                        }
                    } else {
                        x.skipCurrentElement();
                    }
                }
            } else if (isFolder && (name == u"folder" || name == u"bookmark")) {
                readEntry(x, node, depth + 1);
            } else {
                x.skipCurrentElement();
            }
        }
        // Undoes the writer's swap: desc holds a folder's comment and a bookmark's cite, and the
        // metadata holds the other.
        if (ours) {
            if (r->IsFolder()) {
                r->comment = desc;
                r->cite = metaCite;
            } else {
                r->cite = desc;
                r->comment = metaComment;
            }
        } else if (isFolder) {
            r->comment = desc;
        } else {
            // Another program's bookmark: its address must name an article.
            const qsizetype at = href.indexOf(QStringLiteral("title="));
            QString title = at >= 0 ? href.mid(at + 6) : QString();
            title = title.left(title.indexOf(u'&') >= 0 ? title.indexOf(u'&') : title.size());
            title = QUrl::fromPercentEncoding(title.toUtf8());
            const int id = title.isEmpty() ? 0 : m_articles.ArticleIdByWikiName(title);
            // A zero id, or an id without facts, counts as no article.
            const auto facts = id > 0 ? m_articles.Facts(id) : std::nullopt;
            if (!facts) {
                // The node was added at once, so a foreign bookmark without an article is removed
                // again and counted as skipped, not as a bookmark.
                m_tree.DeleteNode(node);
                ++m_result.skipped;
                return;
            }
            r->shlokaid = id;
            r->idbook = facts->idbook;
            r->idorder = facts->idorder;
            r->FWikiArtName = facts->wikiName;
            r->cite = desc;
        }
        // The counts follow the record's IsFolder, not the element name.
        if (r->IsFolder())
            ++m_result.folders;
        else
            ++m_result.bookmarks;
    }

    TBookmarkTree& m_tree;
    const TArticleLookup& m_articles;
    QString m_source;
    TXbelImport m_result;
};

}  // namespace

TXbelImport Xbel2Tree(TBookmarkTree& tree, QByteArrayView xml, TBookmarkNode* parent,
                      const TArticleLookup& articles, const QString& source) {
    // Each call gets a fresh reader, so its counts start at 0.
    if (!parent) parent = tree.DefaultParent();
    TXbelReader reader(tree, articles, source);
    return reader.Read(xml, parent);
}

// ---------------------------------------------------------------- own comments

std::vector<TSelfComment> ReadSelfComments(const QString& selfdataFolder) {
    std::vector<TSelfComment> out;
    // Subfolders are searched too, for plain files matching *.txt only.
    QDirIterator it(selfdataFolder, {QStringLiteral("*.txt")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // completeBaseName keeps everything but the last suffix: "sc12.txt" gives "sc12" and id
        // 12, while "sc12.old.txt" gives "sc12.old", which fails the number check.
        const QString base = it.fileInfo().completeBaseName();
        // Case is ignored, so "SC5.txt" counts as well.
        if (!base.startsWith(QStringLiteral("sc"), Qt::CaseInsensitive)) continue;
        bool ok = false;
        const int id = base.mid(2).toInt(&ok);
        if (!ok) continue;
        QString text;
        // An unreadable file is skipped, not reported.
        try {
            text = MyReadFile(path);
        } catch (const EFileError&) {
            continue;
        }
        if (text.trimmed().isEmpty()) continue;
        out.push_back({id, text, path});
    }
    // Sorting by path makes the order independent of directory iteration. Ids are not merged, so
    // two folders may yield the same id twice.
    std::sort(out.begin(), out.end(), [](const TSelfComment& a, const TSelfComment& b) { return a.file < b.file; });
    return out;
}

}  // namespace velmar
