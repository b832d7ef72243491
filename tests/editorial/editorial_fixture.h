/*
 * Provides the shared helpers of the editorial tests: prepared-text corpora as maps from relative
 * path to bytes, folder snapshots in the same form, and checks on homes loaded from them. A test
 * usually builds a FileSet with smallCorpus or fullCorpus and writes it out with writeFiles. It
 * then imports it, or has importError expect the import to fail. Folders are compared through
 * snapshot and diffSnapshots, and homes through expectSameCorpus, which loads both with LoadedHome
 * and compares them field by field with describe.
 */
#pragma once

// Prepared-text corpora written by the tests, homes imported from them, and
// byte-level snapshots of folders to show what an import changed.

#include "common/ole_date.h"
#include "common/errors.h"
#include "common/qstring_printer.h"
#include "common/text_file.h"
#include "corpus/corpus.h"
#include "editorial/corpus_import.h"
#include "editorial/prepared_text.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace velmar::test {

using namespace Qt::StringLiterals;

// Relative path -> bytes.
using FileSet = std::map<QString, QByteArray>;

// Creates the missing parent folders first, so paths such as books/a.txt work on an empty folder.
// A failed ASSERT here returns only from this helper, so the calling test goes on unless it checks
// for a fatal failure.
inline void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A file that cannot be opened yields an empty array, so a missing file and an empty file read the
// same.
inline QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// Entries are written in the map's key order, and each relative path is joined to folder with a
// single slash.
inline void writeFiles(const QString& folder, const FileSet& files) {
    for (const auto& [rel, bytes] : files) writeFile(folder + u'/' + rel, bytes);
}

// Every file and folder under root, hidden ones too; folders map to "<dir>".
inline FileSet snapshot(const QString& root) {
    FileSet out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(root).relativeFilePath(path);
        out[rel] = QFileInfo(path).isDir() ? QByteArray("<dir>") : readFile(path);
    }
    return out;
}

// Files only (no folder entries), for comparing copied trees.
inline FileSet filesOnly(const FileSet& s) {
    // Folder entries are recognised by their "<dir>" marker bytes, which makes copies that differ
    // only in empty folders compare equal.
    FileSet out;
    for (const auto& [rel, bytes] : s)
        if (bytes != "<dir>") out[rel] = bytes;
    return out;
}

// Returns an empty string when nothing differs. Removals and changes come first in before's key
// order, then additions. For example, before {a: "1", b: "2"} and after {a: "1", b: "3", c: ""}
// give "changed b" followed by "added c".
inline QString diffSnapshots(const FileSet& before, const FileSet& after) {
    QStringList d;
    for (const auto& [rel, bytes] : before) {
        const auto it = after.find(rel);
        if (it == after.end())
            d << u"removed "_s + rel;
        else if (it->second != bytes)
            d << u"changed "_s + rel;
    }
    for (const auto& [rel, bytes] : after)
        if (!before.count(rel)) d << u"added "_s + rel;
    return d.join(u'\n');
}

// Joins lines with LF, or CR LF.
inline QByteArray lines(std::initializer_list<const char*> list, const char* eol = "\n") {
    // Every line gets the end marker, including the last. So lines({"x", "y"}) is "x\ny\n", and
    // with "\r\n" it is "x\r\ny\r\n".
    QByteArray out;
    for (const char* l : list) out += QByteArray(l) + eol;
    return out;
}

// The components are read as UTC before the conversion, so the result does not depend on the
// machine's time zone.
inline TDateTime at(int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
    return QDateTimeToDateTime(QDateTime(QDate(y, m, d), QTime(h, mi, s), Qt::UTC));
}

inline QString u8(const char* s) { return QString::fromUtf8(s); }

// A home loaded the way the program loads it.
struct LoadedHome {
    // Loads the catalogue before the books, the same order crash_writer uses. Book problems are
    // kept in problems rather than failing, so each test decides whether they matter.
    explicit LoadedHome(const QString& home) : corpus(home) {
        corpus.LoadData2ComboBook();
        problems = corpus.LoadAllBooks();
    }
    TCorpus corpus;
    QStringList problems;
};

// The stored fields in readable form, so a mismatch names the field.
inline QStringList describe(const TZvSearchArticle& a) {
    // Each date is shown as ISO text plus the raw double with 17 significant digits. Two times
    // that print the same text but differ in the stored value still produce different strings.
    const auto d = [](TDateTime t) { return DateTimeToIsoText(t) + u" ("_s + QString::number(t, 'g', 17) + u')'; };
    const auto n = [](qint64 v) { return QString::number(v); };
    QStringList wrds;
    for (qint32 w : a.wrds2) wrds << n(w);
    // The field order is fixed, so entry k of two describe lists always names the same field, and
    // expectSameCorpus compares them index by index.
    return {
        u"id="_s + n(a.Fid), u"parcont1="_s + a.parcont1, u"pareng="_s + a.pareng, u"id_par="_s + a.id_par,
        u"id_book="_s + n(a.id_book), u"id_order="_s + n(a.id_order), u"linktoscan="_s + a.linktoscan,
        u"linktoscan1="_s + a.linktoscan1, u"linktoscan2="_s + a.linktoscan2, u"linktoscan3="_s + a.linktoscan3,
        u"parname="_s + a.parname, u"wikititle="_s + a.wikititle, u"versiondate="_s + d(a.versiondate),
        u"updateversiondate="_s + d(a.updateversiondate), u"newpname="_s + a.newpname, u"slovex="_s + n(a.slovex),
        u"lastcheck="_s + d(a.lastcheck), u"dtletter="_s + d(a.dtletter), u"username="_s + a.username,
        u"idwikiedit="_s + n(a.idwikiedit), u"wrds2="_s + wrds.join(u','), u"izdat="_s + a.izdat,
        u"comments="_s + a.comments, u"commentsdate="_s + d(a.commentsdate),
        u"commentsneedUpdate="_s + n(a.commentsneedUpdate), u"fromsymphony="_s + a.fromsymphony,
        u"symdate="_s + d(a.symdate), u"symneedUpdate="_s + n(a.symneedUpdate), u"fromletters="_s + a.fromletters,
        u"fromlettersdate="_s + d(a.fromlettersdate), u"fromlettersNeedUpdate="_s + n(a.fromlettersNeedUpdate),
        u"redactions="_s + a.redactions, u"redactionssdate="_s + d(a.redactionssdate),
        u"redactionsNeedUpdate="_s + n(a.redactionsNeedUpdate), u"othersources="_s + a.othersources,
        u"othersourcesdate="_s + d(a.othersourcesdate), u"othersourcesNeedUpdate="_s + n(a.othersourcesNeedUpdate),
        u"articleNeedUpdate="_s + n(a.articleNeedUpdate), u"SomethingNeedsUpdate="_s + n(a.SomethingNeedsUpdate),
        u"otherdataxml="_s + a.otherdataxml, u"bookname="_s + a.bookname, u"letterfrom="_s + a.letterfrom,
        u"letterto="_s + a.letterto, u"letterfromaddr="_s + a.letterfromaddr, u"lettertoaddr="_s + a.lettertoaddr,
        u"letterdate="_s + a.letterdate, u"letterizd="_s + a.letterizd,
        u"realWikiArticleName="_s + a.realWikiArticleName, u"id_group="_s + n(a.id_group),
        u"book_order="_s + n(a.book_order), u"correctionsdate="_s + d(a.correctionsdate),
        u"scans="_s + a.scans.join(u'|'), u"corr_bylo="_s + a.corr_bylo.join(u'|'),
        u"corr_stalo="_s + a.corr_stalo.join(u'|'), u"duplicatenames="_s + a.duplicatenames.join(u'|'),
        u"duplicateIDs="_s + a.duplicateIDs.join(u'|'), u"duplicatePercs="_s + a.duplicatePercs.join(u'|'),
        u"duplicateMarks="_s + a.duplicateMarks.join(u'|'),
    };
}

// Two loaded homes hold the same corpus: catalogue, index titles, soder.tv
// and every article's cache encoding.
inline void expectSameCorpus(const QString& home1, const QString& home2) {
    LoadedHome h1(home1), h2(home2);
    EXPECT_TRUE(h1.problems.isEmpty()) << h1.problems.join(u'\n').toStdString();
    EXPECT_TRUE(h2.problems.isEmpty()) << h2.problems.join(u'\n').toStdString();
    const TCorpus& a = h1.corpus;
    const TCorpus& b = h2.corpus;

    // Sizes are asserted before the loop because the loop indexes b with a's indexes.
    ASSERT_EQ(a.groups.size(), b.groups.size());
    for (qsizetype i = 0; i < a.groups.size(); ++i) {
        EXPECT_EQ(a.groups[i].id, b.groups[i].id);
        EXPECT_EQ(a.groups[i].name, b.groups[i].name);
        EXPECT_EQ(a.groups[i].short_, b.groups[i].short_);
    }
    // Equal lists of book ids let the loop look up each id in both corpora. A null book in either
    // one stops the comparison for that id.
    ASSERT_EQ(a.combo2idbook, b.combo2idbook);
    for (qint32 id : a.combo2idbook) {
        SCOPED_TRACE(id);
        const TZvSearchBook* x = a.book(id);
        const TZvSearchBook* y = b.book(id);
        ASSERT_TRUE(x && y);
        EXPECT_EQ(x->bookname, y->bookname);
        EXPECT_EQ(x->shortname, y->shortname);
        EXPECT_EQ(x->bookizd, y->bookizd);
        EXPECT_EQ(x->book_order, y->book_order);
        EXPECT_EQ(x->id_group, y->id_group);
        EXPECT_EQ(x->slist, y->slist);
        EXPECT_EQ(x->sparids, y->sparids);
    }

    ASSERT_EQ(a.all_index_articles.size(), b.all_index_articles.size());
    for (size_t i = 0; i < a.all_index_articles.size(); ++i) {
        const auto& x = *a.all_index_articles[i];
        const auto& y = *b.all_index_articles[i];
        EXPECT_EQ(x.Fid, y.Fid);
        EXPECT_EQ(x.wikititle, y.wikititle);
        EXPECT_EQ(x.id_par, y.id_par);
        EXPECT_EQ(x.parname, y.parname);
    }
    // readFile gives empty bytes for a missing file, so existence is checked separately to tell a
    // missing soder.tv from an empty one.
    EXPECT_EQ(readFile(a.folders.data() + u"soder.tv"_s), readFile(b.folders.data() + u"soder.tv"_s));
    EXPECT_EQ(QFileInfo::exists(a.folders.data() + u"soder.tv"_s), QFileInfo::exists(b.folders.data() + u"soder.tv"_s));

    ASSERT_EQ(a.allarticles.size(), b.allarticles.size());
    // Field-by-field output is limited to the first five differing articles to keep failures
    // readable. The stream comparison below still runs for every article.
    int reported = 0;
    for (size_t i = 0; i < a.allarticles.size(); ++i) {
        auto& x = *a.allarticles[i];
        auto& y = *b.allarticles[i];
        SCOPED_TRACE(x.Fid);
        ASSERT_EQ(x.Fid, y.Fid);
        if (reported < 5 && describe(x) != describe(y)) {
            ++reported;
            const QStringList dx = describe(x), dy = describe(y);
            for (qsizetype k = 0; k < dx.size(); ++k) EXPECT_EQ(dx[k], dy[k]);
        }
        EXPECT_EQ(x.CreateStreamAndSaveToStream(), y.CreateStreamAndSaveToStream());
    }
}

// Runs an import that must fail; returns its message.
inline QString importError(const QString& source, const QString& home) {
    // Returns the message of an EImportError. Any other EVelmarError is recorded as a failure, but
    // its message is still returned. An import that succeeds is a failure and gives an empty
    // string.
    try {
        ImportPreparedCorpus(source, home);
    } catch (const EImportError& e) {
        return e.message();
    } catch (const EVelmarError& e) {
        ADD_FAILURE() << "not an import error: " << e.message().toStdString();
        return e.message();
    }
    ADD_FAILURE() << "the import was accepted";
    return {};
}

// 1-based number of the last line of text that starts with marker; 0 when none.
inline int lineOf(const QByteArray& text, const QByteArray& marker) {
    // Splitting on LF leaves a trailing CR on CR LF lines, which does not affect startsWith. The
    // last match wins: in "a\nb\na" with marker "a" the result is 3.
    const QList<QByteArray> ls = text.split('\n');
    int found = 0;
    for (qsizetype i = 0; i < ls.size(); ++i)
        if (ls[i].startsWith(marker)) found = int(i + 1);
    return found;
}

// A small valid corpus: two groups, two books (one of letters), three articles.
inline FileSet smallCorpus() {
    // The letters article 20 uses a date as its id_par and declares a duplicate of article 10 from
    // the other book.
    return {
        {u"catalogue.txt"_s,
         lines({"[group]", "id: 1", "name: Учение", "short: ЗВ", "", "[group]", "id: 2", "name: Письма", "short: ПТ", "",
                "[book]", "id: 1", "name: Книга", "short: К", "publisher: Изд", "order: 1", "group: 1", "", "[book]",
                "id: 2", "name: Письма", "short: П", "publisher: Изд", "order: 2", "group: 2"})},
        {u"books/a.txt"_s,
         lines({"[book]", "id: 1", "", "[article]", "id: 10", "id_par: 1", "versiondate: 01.03.2009", "--- text",
                "<p>Первый стих.</p>", "", "[article]", "id: 11", "id_par: 2", "correction: быстрей => быстрее",
                "--- text", "<p>Второй стих.</p>"})},
        {u"books/b.txt"_s,
         lines({"[book]", "id: 2", "", "[article]", "id: 20", "id_par: 01.02.1930",
                "duplicate: 10 | 90 | 0 | Первый стих", "--- text", "<p>Письмо.</p>"})},
        {u"artlist.txt"_s, lines({"1;Река;1;0", "2;Путь;1;1"})},
    };
}

// A corpus that uses every field and text of the format.
inline FileSet fullCorpus() {
    // Book 30 is in the catalogue but has no book file here, and group 3 holds only that book.
    FileSet f;
    f[u"catalogue.txt"_s] = lines({
        "# the catalogue of the test corpus",
        "[group]", "id: 1", "name: Учение", "short: ЗВ", "",
        "[group]", "id: 2", "name: Письма", "short: ПТ", "",
        "[group]", "id: 3", "name: Другие книги", "short: ИРС", "",
        "[group]", "id: 4", "name: Письма семьи", "short: ЛСТ", "",
        "[book]", "id: 2", "name: Книга Пути", "short: КП", "publisher: Издательство «Свет», 2001", "order: 2",
        "group: 1", "",
        "[book]", "id: 7", "name: Письма Тарвен", "short: ПТ", "publisher:", "order: 1", "group: 2", "",
        "[book]", "id: 12", "name: Семейные письма Ω", "short: СП", "publisher: Домашнее", "order: 3", "group: 4", "",
        "[book]", "id: 30", "name: Пустая книга", "short: ПК", "publisher: —", "order: 4", "group: 3",
    });
    // CR LF line ends and a byte-order mark.
    f[u"books/kp.txt"_s] = "\xEF\xBB\xBF" + lines({
        "[book]", "id: 2", "",
        "[article]", "id: 17", "id_par: 1.2", "newpname: Ч.1.2", "parname: О реке", "wikititle: Книга Пути, 1-2",
        "linktoscan: p12", "linktoscan1: p12a", "linktoscan2: p12b", "linktoscan3: p12c",
        "versiondate: 01.03.2009 14:35:07", "# a comment between fields", "scan: kp-012.jpg", "scan: kp-013.jpg",
        "correctionsdate: 01.06.2011", "correction: быстрей => быстрее", "correction: река => Река",
        "username: Редактор", "idwikiedit: 4711", "lastcheck: 02.02.2012 08:00:00",
        "updateversiondate: 03.03.2013", "slovex: 3", "needupdate: article comments something",
        "--- text",
        "<p>Не торопись: река не станет течь быстрее от крика.</p>",
        "\\--- это строка текста, а не разделитель",
        "\\[это тоже текст]",
        "\\\\обратная черта в начале",
        "",
        "<p>Вторая строка после пустой.</p>",
        "# не комментарий, а текст",
        "", "",
        "--- comments 05.01.2010 12:00:00", "<p>См. также стих 1.1.</p>",
        "--- fromsymphony 06.01.2010", "<p>Из симфонии.</p>",
        "--- fromletters 07.01.2010 07:07:07", "<p>Из писем.</p>", "<p>Вторая строка.</p>",
        "--- redactions 08.01.2010", "<p>Редакции.</p>",
        "--- othersources 09.01.2010 23:59:59", "<p>Другие источники.</p>",
        "--- english", "<p>Do not hurry: the river will not flow faster for shouting.</p>", "\\[in brackets]",
        "",
        "[article]", "id: 18", "id_par: 1.3", "newpname: Ч.1.3",
        "needupdate: fromsymphony fromletters redactions othersources",
        "--- text", "<p>Вода точит камень.</p>",
        "",
        "[article]", "id: 19", "linktoscan: p19",
    }, "\r\n");
    // Articles 40 and 41 each list the other as a duplicate, with different third fields, so both
    // directions of the pairing are stored.
    f[u"books/letters.txt"_s] = lines({
        "[book]", "id: 7", "",
        "[article]", "id: 40", "id_par: 12.03.1925", "letterfrom: Анна Тарвен", "letterto: Мария Тарвен",
        "letterfromaddr: Рига", "lettertoaddr: Москва", "letterdate: 12 марта 1925", "letterizd: Издательство 2",
        "wikititle: Письмо от 12.03.1925", "versiondate: 10.10.2010",
        "duplicate: 41 | 87 | 0 | Письмо от 12.03.1925 (копия)",
        "--- text", "<p>Дорогая Мария! Пишу тебе из Риги.</p>", "",
        "[article]", "id: 41", "id_par: 12.03.25", "letterfrom: Анна Тарвен", "letterto: Мария Тарвен",
        "wikititle: Письмо от 12.03.1925 (копия)",
        "duplicate: 40 | 87 | 1 | Письмо от 12.03.1925",
        "--- text", "<p>Дорогая Мария! Пишу тебе из Риги, копия.</p>",
    });
    // The English section follows the text directly, and both carry non-ASCII characters.
    f[u"books/family.txt"_s] = lines({
        "[book]", "id: 12", "",
        "[article]", "id: 100", "id_par: 01.01.1931", "letterfrom: Пётр Тарвен", "letterto: Анна Тарвен",
        "wikititle: Письмо Петра",
        "--- text", "<p>С Новым годом!</p>",
        "--- english", "<p>Happy New Year, naïve one!</p>",
    });
    // A leading "#" line is included, presumably as a comment the import must skip.
    f[u"artlist.txt"_s] = lines({"# index titles", "1;Река;1;0", "2;Путь;1;1", "5;Тарвен, Анна;0;0"});
    // soder.tv is copied as it is: Windows-1251 bytes are fine there.
    f[u"soder.tv"_s] = QByteArray("\xCA\xED\xE8\xE3\xE0 \xCF\xF3\xF2\xE8\r\n  \xD7.1\r\n");
    // This file and soder.tv are raw bytes that are not UTF-8, so the test can check they are
    // copied unchanged.
    f[u"files/aboutsrch.htm"_s] = QByteArray("<html><body>\xCF\xEE\xE8\xF1\xEA</body></html>\r\n");
    f[u"files/shablon1.txt"_s] = QByteArray("{{template}}\n");
    // The explicit length of 16 keeps the embedded zero bytes. The constructor that takes only a C
    // string would stop at the first of them.
    f[u"files/pictures/p.png"_s] = QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);
    return f;
}

}  // namespace velmar::test
