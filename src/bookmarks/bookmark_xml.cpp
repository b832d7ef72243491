/*
 * Reads and writes the bookmark XML format. XML2Tree runs a TXmlItemReader over the document with
 * a QXmlStreamReader and a stack of open item nodes. Each start element adds a record and node to
 * the tree, comment and thecite children fill the innermost item's texts, and each end element
 * finishes that item. Writing collects the top nodes of a branch, and the writeItem template emits
 * each subtree without recursion into one string that is encoded to UTF-8 once; the same template
 * serves the bookmark and contents trees. Helpers drop characters XML cannot carry, normalize line
 * ends and convert the created date to and from text.
 */
#include "bookmarks/bookmark_xml.h"

#include "common/errors.h"
#include "common/text_file.h"
#include "reading/markup_helpers.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <vector>

namespace velmar {

namespace {

// A fast check that lets XmlSafeText return its input untouched in the usual case. It fails on a
// control character other than tab, LF or CR, on U+FFFE or U+FFFF, and on any surrogate, even one
// of a valid pair.
bool xmlSafe(const QString& s) {
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (u < 0x20) {
            if (u != u'\t' && u != u'\n' && u != u'\r') return false;
        } else if (u >= 0xD800 && (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF)) {
            return false;  // pairs are checked on the slow path
        }
    }
    return true;
}

}  // namespace

QString XmlSafeText(const QString& s) {
    if (xmlSafe(s)) return s;
    QString r;
    r.reserve(s.size());
    // Copies the string without the forbidden code units. A high surrogate is kept only together
    // with the low surrogate right after it; both are appended and i moves past the pair. For
    // example, 'a' U+D83D U+DE00 'b' keeps all four units, while 'a' U+D83D 'b' gives "ab".
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        const char16_t u = c.unicode();
        if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') continue;
        if (u == 0xFFFE || u == 0xFFFF) continue;
        if (c.isHighSurrogate()) {
            if (i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
                r += c;
                r += s[++i];
            }
            continue;
        }
        if (c.isLowSurrogate()) continue;
        r += c;
    }
    return r;
}

// Returns s itself when it has no line break. Otherwise CR LF stays a single CR LF, because the LF
// is skipped by advancing i, and a lone CR or LF becomes CR LF. For example, "a\nb\rc\r\nd" gives
// "a\r\nb\r\nc\r\nd". The extra 16 reserved characters leave room for the growth.
QString ToCrLf(const QString& s) {
    if (!s.contains(u'\n') && !s.contains(u'\r')) return s;
    QString r;
    r.reserve(s.size() + 16);
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'\r') {
            if (i + 1 < s.size() && s[i + 1] == u'\n') ++i;
            r += QStringLiteral("\r\n");
        } else if (c == u'\n') {
            r += QStringLiteral("\r\n");
        } else {
            r += c;
        }
    }
    return r;
}

namespace {

// Text content as written: one LF per line end, as an XML reader hands it
// back anyway.
QString toLf(QString s) {
    // CR LF is replaced first, so that each pair becomes one LF instead of two.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(u'\r', u'\n');
    return s;
}

const QString kCreatedFormat = QStringLiteral("dd.MM.yyyy");

}  // namespace

void WriteRecordAttributes(QXmlStreamWriter& w, const TBookmarkItem& r) {
    w.writeAttribute(QStringLiteral("shlokaid"), QString::number(r.shlokaid));
    w.writeAttribute(QStringLiteral("idbook"), QString::number(r.idbook));
    w.writeAttribute(QStringLiteral("idorder"), QString::number(r.idorder));
    w.writeAttribute(QStringLiteral("prior"), QString::number(r.prior));
    w.writeAttribute(QStringLiteral("canexport"), QString::number(r.canexport));
    // created goes through XmlSafeText because createdText can hold any text read from a file.
    w.writeAttribute(QStringLiteral("created"), XmlSafeText(CreatedText(r)));
    w.writeAttribute(QStringLiteral("isimport"), r.isimport ? QStringLiteral("True") : QStringLiteral("False"));
}

QString CreatedText(const TBookmarkItem& r) {
    // The unparsed text is written back only while createdate is 0; once a date is set, the
    // formatted date is used instead.
    if (r.createdate == 0 && !r.createdText.isEmpty()) return r.createdText;
    return DateTimeToStr(r.createdate, /*alwaysTime=*/true);
}

namespace {

// "d.M.yyyy" with an optional " H:mm:ss", nothing else. Read by hand: a
// large file holds one date per bookmark.
bool parseCreated(QStringView s, TDateTime& out) {
    // The two lambdas share i and advance it as they consume characters. number reads at most
    // maxDigits digits and fails when it finds fewer than minDigits. A two-digit year fails, and
    // so does a time such as "9:7:00", because minutes and seconds need two digits.
    qsizetype i = 0;
    auto number = [&](int minDigits, int maxDigits, int& v) {
        int digits = 0;
        v = 0;
        while (i < s.size() && digits < maxDigits && s[i] >= u'0' && s[i] <= u'9') {
            v = v * 10 + (s[i].unicode() - u'0');
            ++i;
            ++digits;
        }
        return digits >= minDigits;
    };
    auto expect = [&](char16_t c) {
        if (i >= s.size() || s[i] != c) return false;
        ++i;
        return true;
    };
    int day = 0, month = 0, year = 0, h = 0, m = 0, sec = 0;
    if (!number(1, 2, day) || !expect(u'.') || !number(1, 2, month) || !expect(u'.') || !number(4, 4, year))
        return false;
    // Anything after the year must be the complete time part. Trailing text, or a time without
    // seconds, rejects the whole string.
    if (i < s.size()) {
        if (!expect(u' ') || !number(1, 2, h) || !expect(u':') || !number(2, 2, m) || !expect(u':') ||
            !number(2, 2, sec) || i != s.size())
            return false;
    }
    // QDate and QTime check their ranges, so 31.02 or 24:00:00 is rejected here instead of rolling
    // over.
    const QDate date(year, month, day);
    const QTime time(h, m, sec);
    if (!date.isValid() || !time.isValid()) return false;
    out = QDateTimeToDateTime(QDateTime(date, time, Qt::UTC));
    return true;
}

}  // namespace

// A parsed date clears createdText so that CreatedText formats the date. Otherwise createdate
// becomes 0 and the raw text is kept.
void SetCreatedFromText(TBookmarkItem& r, const QString& text) {
    TDateTime v = 0;
    if (parseCreated(text, v)) {
        r.createdate = v;
        r.createdText.clear();
    } else {
        r.createdate = 0;
        r.createdText = text;
    }
}

QString GetWikiArtName(TBookmarkItem& r, const TArticleLookup& articles) {
    // A lookup is tried only for an article (shlokaid > 0) whose title is still empty. When the
    // lookup finds nothing or an empty title, the name stays empty and the lookup repeats on the
    // next call.
    if (r.FWikiArtName.isEmpty() && r.shlokaid > 0) {
        if (const auto f = articles.Facts(r.shlokaid)) r.FWikiArtName = f->wikiName;
    }
    return r.FWikiArtName;
}

// ---------------------------------------------------------------- reading

namespace {

// Returns def when the attribute is missing or is not an integer after trimming.
int intAttr(const QXmlStreamAttributes& a, QLatin1String name, int def) {
    if (!a.hasAttribute(name)) return def;
    bool ok = false;
    const int v = a.value(name).trimmed().toInt(&ok);
    return ok ? v : def;
}

// Accepts true or false in any case, as WriteRecordAttributes writes "True" and "False". An
// integer also counts, with nonzero meaning true. Anything else gives def.
bool boolAttr(const QXmlStreamAttributes& a, QLatin1String name, bool def) {
    if (!a.hasAttribute(name)) return def;
    const QStringView v = a.value(name).trimmed();
    if (v.compare(u"true", Qt::CaseInsensitive) == 0) return true;
    if (v.compare(u"false", Qt::CaseInsensitive) == 0) return false;
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok ? n != 0 : def;
}

// Builds tree nodes from one document. It holds references to the tree and the article lookup, so
// it is used within XML2Tree while both are alive.
class TXmlItemReader {
public:
    TXmlItemReader(TBookmarkTree& tree, const TArticleLookup& articles, const QString& source)
        : m_tree(tree), m_articles(articles), m_source(source) {}

    TBookmarkItem* Read(QByteArrayView xml, TBookmarkNode* parent) {
        // fromRawData wraps the caller's bytes without copying them, so xml has to stay valid
        // while x reads.
        QXmlStreamReader x(QByteArray::fromRawData(xml.data(), xml.size()));
        TBookmarkItem* last = nullptr;
        // This consumes the document element, which makes no item; its end element is the one
        // later met with an empty stack.
        if (!x.readNextStartElement()) fail(x);
        // The items open around the reader's position, innermost last.
        std::vector<TBookmarkNode*> stack;
        while (!x.atEnd()) {
            const auto t = x.readNext();
            if (t == QXmlStreamReader::StartElement) {
                const bool isComment = x.name() == u"comment";
                const bool isCite = x.name() == u"thecite";
                // Any element other than comment or thecite is read as an item. comment and
                // thecite outside an item are read as items too.
                TBookmarkNode* owner = stack.empty() ? nullptr : stack.back();
                if (owner && (isComment || isCite)) {
                    // The last element of each kind wins.
                    QString text = ToCrLf(x.readElementText(QXmlStreamReader::IncludeChildElements));
                    // On a read error the loop stops, and the check after the loop throws.
                    if (x.hasError()) break;
                    (isComment ? owner->record->comment : owner->record->cite) = text;
                    continue;  // readElementText consumed the end element
                }
                // The depth is checked before the item is created, so the stack never holds more
                // than kMaxBookmarkDepth items.
                if (stack.size() >= size_t(kMaxBookmarkDepth))
                    fail(x, QStringLiteral("items nested deeper than %1 levels").arg(kMaxBookmarkDepth));
                // Nested items go under the enclosing item's node; top-level items go under
                // parent.
                TBookmarkNode* node = startItem(x.attributes(), owner ? owner : parent);
                // Only top-level records update last, so the result is the last top-level item in
                // document order.
                if (!owner) last = node->record;
                stack.push_back(node);
            } else if (t == QXmlStreamReader::EndElement) {
                if (stack.empty()) break;  // end of the document element
                // An item is marked live and linked to its node only when its end element is read.
                finishItem(stack.back());
                stack.pop_back();
            }
        }
        if (x.hasError()) fail(x);
        return last;
    }

private:
    // The message uses the caller's reason first, then the reader's error. When there is neither,
    // no start element was found, and it reports a missing document element.
    [[noreturn]] void fail(const QXmlStreamReader& x, const QString& why = QString()) {
        const QString where = m_source.isEmpty() ? QStringLiteral("XML") : m_source;
        throw EConvertError(QStringLiteral("%1: line %2, column %3: %4")
                                .arg(where)
                                .arg(x.lineNumber())
                                .arg(x.columnNumber())
                                .arg(!why.isEmpty()                ? why
                                     : x.errorString().isEmpty() ? QStringLiteral("no document element")
                                                                 : x.errorString()));
    }

    TBookmarkNode* startItem(const QXmlStreamAttributes& a, TBookmarkNode* parent) {
        TBookmarkItem* r = m_tree.records().Create(0);
        // When both text and name are present, text is the caption.
        const QStringView caption = a.hasAttribute(QLatin1String("text")) ? a.value(QLatin1String("text")) : a.value(QLatin1String("name"));
        r->name = ChangeCodeSymbols(caption.toString());
        r->prior = intAttr(a, QLatin1String("prior"), 1);
        r->isimport = boolAttr(a, QLatin1String("isimport"), false);
        if (a.hasAttribute(QLatin1String("created")))
            SetCreatedFromText(*r, a.value(QLatin1String("created")).toString());
        else
            r->createdate = 0;
        r->canexport = intAttr(a, QLatin1String("canexport"), 1);
        r->shlokaid = intAttr(a, QLatin1String("shlokaid"), 0);
        // A shlokaid of -1000 is stored as 0, so the item is treated as having no article.
        if (r->shlokaid == -1000) r->shlokaid = 0;

        std::optional<TArticleFacts> facts;
        bool looked = false;
        // article() asks for the facts at most once per item, and only when a branch below needs
        // them. A usable wikiartname together with a stored idbook avoids the lookup entirely.
        auto article = [&]() -> const std::optional<TArticleFacts>& {
            if (!looked) facts = m_articles.Facts(r->shlokaid);
            looked = true;
            return facts;
        };
        if (r->shlokaid != 0) {
            QString w = a.hasAttribute(QLatin1String("wikiartname")) ? a.value(QLatin1String("wikiartname")).toString() : QString();
            const QString trimmed = w.trimmed();
            // A blank title, or one starting with a comma, is replaced by the article's title, or
            // left empty when the article is unknown.
            if (trimmed.isEmpty() || trimmed.startsWith(u',')) w = article() ? article()->wikiName : QString();
            r->FWikiArtName = w;
        }
        const bool folder = r->IsFolder();
        const int idbook = intAttr(a, QLatin1String("idbook"), 0);
        // A folder keeps its stored idbook and idorder even when they are zero; a bookmark keeps
        // them only when idbook is nonzero. Otherwise a bookmark takes both values from its
        // article, and with no article both become 0.
        if (a.hasAttribute(QLatin1String("idbook")) && (folder || idbook != 0)) {
            r->idbook = idbook;
            r->idorder = intAttr(a, QLatin1String("idorder"), 0);
        } else if (!folder && article()) {
            r->idbook = article()->idbook;
            r->idorder = article()->idorder;
        } else {
            r->idbook = 0;
            r->idorder = 0;
        }
        return m_tree.AddNode(parent, r);
    }

    void finishItem(TBookmarkNode* node) {
        node->record->deleted = false;
        node->record->assigned = node;
    }

    TBookmarkTree& m_tree;
    const TArticleLookup& m_articles;
    QString m_source;
};

}  // namespace

TBookmarkItem* XML2Tree(TBookmarkTree& tree, QByteArrayView xml, TBookmarkNode* parent,
                        const TArticleLookup& articles, const QString& source) {
    if (!parent) parent = tree.DefaultParent();
    TXmlItemReader reader(tree, articles, source);
    return reader.Read(xml, parent);
}

TBookmarkItem* XML2TreeFile(TBookmarkTree& tree, const QString& fileName, TBookmarkNode* parent,
                            const TArticleLookup& articles) {
    const QByteArray bytes = readFileBytes(fileName);
    return XML2Tree(tree, bytes, parent, articles, fileName);
}

// ---------------------------------------------------------------- writing

namespace {

// Each frame holds a node and the index of its next child. A child is opened when it is reached,
// and a node's element is closed once all its children are done, so the output matches a recursive
// walk. A child without a record is skipped together with its whole subtree.
template <class Node>
void writeItem(QXmlStreamWriter& w, const Node& node, const TArticleLookup& articles) {
    // Iterative: a tree nested deeper than the stack allows still writes.
    struct Frame {
        const Node* node;
        size_t next;
    };
    std::vector<Frame> stack;
    auto open = [&](const Node& n) {
        TBookmarkItem& r = *n.record;
        w.writeStartElement(QStringLiteral("item"));
        w.writeAttribute(QStringLiteral("name"), XmlSafeText(ChangeCodeSymbols(r.name)));
        WriteRecordAttributes(w, r);
        w.writeAttribute(QStringLiteral("wikiartname"), XmlSafeText(GetWikiArtName(r, articles)));
        // comment and thecite are written before the nested items and with LF line ends; the
        // reader restores CR LF through ToCrLf.
        w.writeTextElement(QStringLiteral("comment"), XmlSafeText(toLf(r.comment)));
        w.writeTextElement(QStringLiteral("thecite"), XmlSafeText(toLf(r.cite)));
        stack.push_back({&n, 0});
    };
    if (!node.record) return;
    open(node);
    while (!stack.empty()) {
        // f is taken afresh on each pass, because open() pushes a frame, which may reallocate the
        // vector.
        Frame& f = stack.back();
        if (f.next < f.node->children.size()) {
            const Node& child = *f.node->children[f.next++];
            if (child.record) open(child);
        } else {
            w.writeEndElement();
            stack.pop_back();
        }
    }
}

template <class Node>
QByteArray document(const std::vector<const Node*>& tops, const TArticleLookup& articles) {
    // Written into a string and encoded once: the writer encodes every small
    // piece on its own when it writes to a device.
    QString out;
    out.reserve(1 << 16);
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement(kBookmarkRootElement);
    w.writeAttribute(QStringLiteral("app"), kBookmarkApp);
    for (const Node* n : tops) writeItem(w, *n, articles);
    w.writeEndElement();
    w.writeEndDocument();
    // A writer into a string leaves the encoding out of the declaration.
    const QString plain = QStringLiteral("<?xml version=\"1.0\"?>");
    // Only the exact plain declaration is replaced. The string is then encoded as UTF-8, matching
    // the declared encoding.
    if (out.startsWith(plain)) out.replace(0, plain.size(), QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    return out.toUtf8();
}

}  // namespace

QByteArray Tree2XMLBytes(const TBookmarkTree& tree, const TBookmarkNode* start, const TArticleLookup& articles) {
    std::vector<const TBookmarkNode*> tops;
    // A root-folder node among the children is skipped, so it never appears as an item. With start
    // null and no root folder, ChildrenOf(nullptr) yields the top level.
    if (start && !start->IsRootFolder()) {
        tops.push_back(start);
    } else {
        const TBookmarkNode* from = start ? start : tree.ZaklRootNode;
        for (const auto& c : tree.ChildrenOf(from))
            if (!c->IsRootFolder()) tops.push_back(c.get());
    }
    return document(tops, articles);
}

// Each contents node goes through the same writeItem template, which needs only the node's record
// and children.
QByteArray ContentsTree2XMLBytes(const TContentsTree& tree, const TContentsNode* start,
                                 const TArticleLookup& articles) {
    std::vector<const TContentsNode*> tops;
    if (start)
        tops.push_back(start);
    else
        for (const auto& r : tree.roots) tops.push_back(r.get());
    return document(tops, articles);
}

void Tree2XML(const TBookmarkTree& tree, const TBookmarkNode* start, const QString& fileName,
              const TArticleLookup& articles) {
    writeFileAtomically(fileName, Tree2XMLBytes(tree, start, articles));
}

}  // namespace velmar
