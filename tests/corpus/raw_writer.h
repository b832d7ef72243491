#pragma once

// A byte writer that knows nothing of TStream: it builds the cache encodings
// from the documented layout alone, so that the tests can tell whether the
// program reads and writes files that any other writer of that layout makes.

#include "corpus/article.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstring>

namespace velmar::test {

class RawWriter {
public:
    RawWriter& i16(qint16 v) { return le(quint16(v), 2); }
    RawWriter& i32(qint32 v) { return le(quint32(v), 4); }
    RawWriter& u8(quint8 v) { return le(v, 1); }
    RawWriter& boolean(bool v) { return u8(v ? 1 : 0); }
    RawWriter& dbl(double v) {
        quint64 bits = 0;
        static_assert(sizeof bits == sizeof v);
        std::memcpy(&bits, &v, sizeof v);
        return le(bits, 8);
    }
    // Byte count (two per UTF-16 unit), then the units, low byte first.
    RawWriter& str(const QString& s) {
        i32(qint32(s.size() * 2));
        for (QChar c : s) le(c.unicode(), 2);
        return *this;
    }
    RawWriter& strList(const QStringList& l) {
        i32(qint32(l.size()));
        for (const QString& s : l) str(s);
        return *this;
    }
    RawWriter& intArray(const QList<qint32>& a) {
        i32(qint32(a.size()));
        for (qint32 v : a) i32(v);
        return *this;
    }
    RawWriter& boolArray(const QList<bool>& a) {
        i32(qint32(a.size()));
        for (bool v : a) boolean(v);
        return *this;
    }
    RawWriter& raw(const QByteArray& b) {
        bytes += b;
        return *this;
    }
    qsizetype size() const { return bytes.size(); }

    QByteArray bytes;

private:
    RawWriter& le(quint64 v, int n) {
        for (int i = 0; i < n; ++i) bytes.append(char((v >> (8 * i)) & 0xFF));
        return *this;
    }
};

// One article record in the layout of the given version (1 to 4). parcontU is
// written as the caller set it; sub-records use the same version.
inline void writeRawArticle(RawWriter& w, const TZvSearchArticle& a, int version) {
    w.i16(qint16(version));
    w.i32(a.Fid);
    w.u8(a.LoadParts);
    w.str(a.parcont1);
    if (version >= 2) w.str(a.parcontU);
    w.str(a.pareng).str(a.id_par);
    w.i32(a.id_book).i32(a.id_order);
    w.str(a.linktoscan).str(a.linktoscan1).str(a.linktoscan2).str(a.linktoscan3);
    w.str(a.parname).str(a.wikititle);
    w.dbl(a.versiondate).dbl(a.updateversiondate);
    w.str(a.newpname);
    w.i32(a.slovex);
    w.dbl(a.lastcheck).dbl(a.dtletter);
    w.str(a.username);
    w.i32(a.idwikiedit);
    w.intArray(a.wrds2);
    w.str(a.izdat).str(a.comments);
    w.dbl(a.commentsdate).boolean(a.commentsneedUpdate);
    w.str(a.fromsymphony).dbl(a.symdate).boolean(a.symneedUpdate);
    w.str(a.fromletters).dbl(a.fromlettersdate).boolean(a.fromlettersNeedUpdate);
    w.str(a.redactions).dbl(a.redactionssdate).boolean(a.redactionsNeedUpdate);
    w.str(a.othersources).dbl(a.othersourcesdate).boolean(a.othersourcesNeedUpdate);
    w.boolean(a.articleNeedUpdate).boolean(a.SomethingNeedsUpdate);
    for (const QString* s : {&a.otherdataxml, &a.bookname, &a.letterfrom, &a.letterto, &a.letterfromaddr,
                             &a.lettertoaddr, &a.letterdate, &a.letterizd, &a.realWikiArticleName})
        w.str(*s);
    w.i32(a.id_group).i32(a.book_order);
    w.dbl(a.correctionsdate);
    for (const QStringList* l : {&a.scans, &a.corr_bylo, &a.corr_stalo, &a.duplicatenames,
                                 &a.duplicateIDs, &a.duplicatePercs, &a.duplicateMarks})
        w.strList(*l);
    if (version < 3) return;
    w.u8(a.ArtType);
    w.i32(qint32(a.subarticles.size()));
    for (const auto& sub : a.subarticles) writeRawArticle(w, *sub, version);
    if (version >= 4) w.boolean(a.HasJO);
}

inline QByteArray rawArticle(const TZvSearchArticle& a, int version) {
    RawWriter w;
    writeRawArticle(w, a, version);
    return w.bytes;
}

// A whole book cache file: the count, then each record.
inline QByteArray rawBookFile(const QList<const TZvSearchArticle*>& articles, int version) {
    RawWriter w;
    w.i32(qint32(articles.size()));
    for (const TZvSearchArticle* a : articles) writeRawArticle(w, *a, version);
    return w.bytes;
}

// Byte offset of the parcont1 length of a record that starts at recordStart.
inline qint64 parcont1Offset(qint64 recordStart) { return recordStart + 2 + 4 + 1; }

}  // namespace velmar::test
