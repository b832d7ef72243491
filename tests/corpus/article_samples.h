/*
 * Builds the expected side of the article tests. expectedUpper recomputes the search text with a
 * regular expression and Qt's toUpper. fullSample fills every stored field with a distinct value
 * and adds one sub-record, while ArticleGenerator produces seeded random records down to a nesting
 * depth. expectSameStoredFields then checks a read or copied record against such a record, limited
 * to the fields the given layout version carries, and recurses into sub-records. The PrintTo
 * overloads make gtest print QString and QStringList values as quoted text in failure messages.
 */
#pragma once

// Articles with every stored field set, built by hand or from a seeded
// generator, and a field-by-field comparison of what the cache layout keeps.

#include "corpus/article.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

#include <memory>

namespace velmar::test {

// The upper-case search text computed without the program's helpers: tags
// ("<" up to the next ">") dropped, then Qt's upper case, which agrees with
// the program's one-to-one mapping for the Latin and Cyrillic letters the
// samples use.
inline QString expectedUpper(const QString& parcont1) {
    // The pattern removes everything from "<" through the next ">", so "<b>Слово</b> x" becomes
    // "Слово x" and then "СЛОВО X"; a "<" with no later ">" stays. Being static, it is compiled
    // once.
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QString s = parcont1;
    s.remove(tag);
    return s.toUpper();
}

// Every stored field distinct and non-default; one sub-record.
inline std::unique_ptr<TZvSearchArticle> fullSample(qint32 id = 4321) {
    // Each field gets a value no other field has, so a value read into the wrong slot shows as a
    // mismatch; negative numbers and fractional dates also exercise the sign and the fraction
    // part.
    auto a = std::make_unique<TZvSearchArticle>(id);
    a->LoadParts = LP_TOSHOW;
    a->parcont1 = QStringLiteral("<b>Слово</b> живое, ёлка и Word <i>x</i>");
    a->parcontU = expectedUpper(a->parcont1);
    a->pareng = QStringLiteral("English text");
    a->id_par = QStringLiteral("12.3");
    a->id_book = 7;
    a->id_order = -5;
    a->linktoscan = QStringLiteral("s0");
    a->linktoscan1 = QStringLiteral("s1");
    a->linktoscan2 = QStringLiteral("s2");
    a->linktoscan3 = QStringLiteral("s3");
    a->parname = QStringLiteral("Название");
    a->wikititle = QStringLiteral("Вики заголовок");
    a->versiondate = 40000.25;
    a->updateversiondate = -1.75;
    a->newpname = QStringLiteral("Ч.1.2");
    a->slovex = 0x7FFFFFFF;
    a->lastcheck = 45000.5;
    a->dtletter = 12345;
    a->username = QStringLiteral("Редактор");
    a->idwikiedit = -99;
    a->wrds2 = {1, 7, 300000, 0x7FFFFFFF};
    a->izdat = QStringLiteral("Издательство");
    a->comments = QStringLiteral("комментарий");
    a->commentsdate = 44000.125;
    a->commentsneedUpdate = true;
    a->fromsymphony = QStringLiteral("симфония");
    a->symdate = 44001.0;
    a->symneedUpdate = false;
    a->fromletters = QStringLiteral("из писем");
    a->fromlettersdate = 44002.5;
    a->fromlettersNeedUpdate = true;
    a->redactions = QStringLiteral("редакции");
    a->redactionssdate = 44003.75;
    a->redactionsNeedUpdate = false;
    a->othersources = QStringLiteral("другие");
    a->othersourcesdate = 44004.0;
    a->othersourcesNeedUpdate = true;
    a->articleNeedUpdate = true;
    a->SomethingNeedsUpdate = false;
    // Ends in CR LF, so line endings must come through the layout unchanged.
    a->otherdataxml = QStringLiteral("<comments>x</comments>\r\n");
    a->bookname = QStringLiteral("Книга");
    a->letterfrom = QStringLiteral("от");
    a->letterto = QStringLiteral("кому");
    a->letterfromaddr = QStringLiteral("откуда");
    a->lettertoaddr = QStringLiteral("куда");
    a->letterdate = QStringLiteral("01.02.1930");
    a->letterizd = QStringLiteral("изд");
    a->realWikiArticleName = QStringLiteral("Вики_заголовок");
    a->id_group = 3;
    a->book_order = 17;
    a->correctionsdate = 44005.5;
    a->scans = {QStringLiteral("a.jpg"), QStringLiteral("b.jpg")};
    a->corr_bylo = {QStringLiteral("было")};
    a->corr_stalo = {QStringLiteral("стало")};
    // A null entry inside a list checks that empty strings keep their place.
    a->duplicatenames = {QStringLiteral("дубль"), QString()};
    a->duplicateIDs = {QStringLiteral("55"), QStringLiteral("56")};
    a->duplicatePercs = {QStringLiteral("90"), QStringLiteral("80")};
    a->duplicateMarks = {QStringLiteral("0"), QStringLiteral("1")};
    a->ArtType = AT_TREENODE;
    a->HasJO = false;  // always stored as false

    // id + 1 keeps the sub-record's id apart from its parent's.
    auto sub = std::make_unique<TZvSearchArticle>(id + 1);
    sub->parcont1 = QStringLiteral("вложенная <u>статья</u>");
    sub->parcontU = expectedUpper(sub->parcont1);
    sub->id_book = 7;
    sub->scans = {QStringLiteral("sub.png")};
    a->subarticles.push_back(std::move(sub));
    return a;
}

// Random articles for the differential tests: strings mix empty values,
// Latin, Cyrillic and arbitrary UTF-16 units (lone surrogates included),
// since the cache layout stores code units, not characters.
class ArticleGenerator {
public:
    // The same seed gives the same sequence of records on every run.
    explicit ArticleGenerator(quint32 seed) : m_rng(seed) {}

    // depth bounds the nesting: each record gets one child with probability one in three, and that
    // child is made with depth - 1, so the default of 1 allows at most one level of sub-record.
    std::unique_ptr<TZvSearchArticle> make(int depth = 1) {
        auto a = std::make_unique<TZvSearchArticle>(anyInt());
        // Any value from 0 to 5 is cast into the enum.
        a->LoadParts = TLoadParts(m_rng.bounded(6));
        a->parcont1 = markup();
        // Computed here because parcont1 comes from markup(), whose upper case expectedUpper can
        // reproduce.
        a->parcontU = expectedUpper(a->parcont1);
        // Pointers to the fields let one loop give each string field its own random text.
        for (QString* s : {&a->pareng, &a->id_par, &a->linktoscan, &a->linktoscan1, &a->linktoscan2,
                           &a->linktoscan3, &a->parname, &a->wikititle, &a->newpname, &a->username,
                           &a->izdat, &a->comments, &a->fromsymphony, &a->fromletters, &a->redactions,
                           &a->othersources, &a->otherdataxml, &a->bookname, &a->letterfrom,
                           &a->letterto, &a->letterfromaddr, &a->lettertoaddr, &a->letterdate,
                           &a->letterizd, &a->realWikiArticleName})
            *s = text();
        for (qint32* v : {&a->id_book, &a->id_order, &a->slovex, &a->idwikiedit, &a->id_group, &a->book_order})
            *v = anyInt();
        for (double* d : {&a->versiondate, &a->updateversiondate, &a->lastcheck, &a->dtletter, &a->commentsdate,
                          &a->symdate, &a->fromlettersdate, &a->redactionssdate, &a->othersourcesdate,
                          &a->correctionsdate})
            *d = date();
        for (bool* b : {&a->commentsneedUpdate, &a->symneedUpdate, &a->fromlettersNeedUpdate,
                        &a->redactionsNeedUpdate, &a->othersourcesNeedUpdate, &a->articleNeedUpdate,
                        &a->SomethingNeedsUpdate})
            *b = m_rng.bounded(2) == 1;
        // Zero to five word ids with any values, in no particular order.
        const int words = int(m_rng.bounded(6));
        for (int i = 0; i < words; ++i) a->wrds2 << anyInt();
        for (QStringList* l : {&a->scans, &a->corr_bylo, &a->corr_stalo, &a->duplicatenames,
                               &a->duplicateIDs, &a->duplicatePercs, &a->duplicateMarks}) {
            const int n = int(m_rng.bounded(4));
            for (int i = 0; i < n; ++i) *l << text();
        }
        // 0 or 1 cast to the node kind.
        a->ArtType = TArtType(m_rng.bounded(2));
        // Kept false, as the writer stores it, so written and expected records agree.
        a->HasJO = false;
        if (depth > 0 && m_rng.bounded(3) == 0) a->subarticles.push_back(make(depth - 1));
        return a;
    }

    // Hands tests the same stream the records are drawn from, so their choices stay reproducible
    // under one seed.
    QRandomGenerator& rng() { return m_rng; }

private:
    // Equal odds of zero, 0 to 999, -999 to 0, or any 32-bit value from generate().
    qint32 anyInt() {
        switch (m_rng.bounded(4)) {
            case 0: return 0;
            case 1: return qint32(m_rng.bounded(1000));
            case 2: return -qint32(m_rng.bounded(1000));
            default: return qint32(m_rng.generate());
        }
    }
    // A quarter of the dates are zero; the rest have a whole part from -20000 to 99999 plus a
    // fraction k / 86400, with k from 0 to 86399.
    double date() {
        if (m_rng.bounded(4) == 0) return 0;
        return double(qint32(m_rng.bounded(120000)) - 20000) + double(m_rng.bounded(86400)) / 86400.0;
    }
    QString text() {
        // A third of the texts are empty; the rest are 0 to 39 units long.
        const int len = m_rng.bounded(3) == 0 ? 0 : int(m_rng.bounded(40));
        QString s;
        for (int i = 0; i < len; ++i) {
            switch (m_rng.bounded(4)) {
                case 0: s += QChar(char16_t(u'a' + m_rng.bounded(26))); break;
                case 1: s += QChar(char16_t(0x0410 + m_rng.bounded(0x40))); break;
                // Any unit from 1 to 0xFFFF, so lone surrogates can appear.
                case 2: s += QChar(char16_t(1 + m_rng.bounded(0xFFFF))); break;
                // Characters that matter to markup and line handling.
                default: s += QLatin1Char(" <>;\r\n&\"%"[m_rng.bounded(10)]); break;
            }
        }
        return s;
    }
    // Text of the kind whose upper case the tests can compute independently.
    QString markup() {
        static const QString pieces[] = {
            QStringLiteral("слово "), QStringLiteral("Word "), QStringLiteral("ёж"), QStringLiteral("<b>"),
            QStringLiteral("</b>"), QStringLiteral("<a href=x>"), QStringLiteral("12 "), QStringLiteral("<"),
            QStringLiteral(">"), QStringLiteral("Ёлка, "), QStringLiteral("{{шаблон}}"), QStringLiteral("zz"),
        };
        QString s;
        const int n = int(m_rng.bounded(12));
        for (int i = 0; i < n; ++i) s += pieces[m_rng.bounded(12)];
        return s;
    }

    // Shared by make() and by the tests that reach it through rng().
    QRandomGenerator m_rng;
};

// Compares every field the cache layout of the given version carries.
inline void expectSameStoredFields(const TZvSearchArticle& e, const TZvSearchArticle& a, int version = 4) {
// Stringizes the field name into the failure message, so the message names the field that differs.
#define VELMAR_EXPECT_FIELD(f) EXPECT_EQ(e.f, a.f) << "field " #f
    VELMAR_EXPECT_FIELD(Fid);
    VELMAR_EXPECT_FIELD(LoadParts);
    VELMAR_EXPECT_FIELD(parcont1);
    VELMAR_EXPECT_FIELD(parcontU);
    VELMAR_EXPECT_FIELD(pareng);
    VELMAR_EXPECT_FIELD(id_par);
    VELMAR_EXPECT_FIELD(id_book);
    VELMAR_EXPECT_FIELD(id_order);
    VELMAR_EXPECT_FIELD(linktoscan);
    VELMAR_EXPECT_FIELD(linktoscan1);
    VELMAR_EXPECT_FIELD(linktoscan2);
    VELMAR_EXPECT_FIELD(linktoscan3);
    VELMAR_EXPECT_FIELD(parname);
    VELMAR_EXPECT_FIELD(wikititle);
    VELMAR_EXPECT_FIELD(versiondate);
    VELMAR_EXPECT_FIELD(updateversiondate);
    VELMAR_EXPECT_FIELD(newpname);
    VELMAR_EXPECT_FIELD(slovex);
    VELMAR_EXPECT_FIELD(lastcheck);
    VELMAR_EXPECT_FIELD(dtletter);
    VELMAR_EXPECT_FIELD(username);
    VELMAR_EXPECT_FIELD(idwikiedit);
    VELMAR_EXPECT_FIELD(wrds2);
    VELMAR_EXPECT_FIELD(izdat);
    VELMAR_EXPECT_FIELD(comments);
    VELMAR_EXPECT_FIELD(commentsdate);
    VELMAR_EXPECT_FIELD(commentsneedUpdate);
    VELMAR_EXPECT_FIELD(fromsymphony);
    VELMAR_EXPECT_FIELD(symdate);
    VELMAR_EXPECT_FIELD(symneedUpdate);
    VELMAR_EXPECT_FIELD(fromletters);
    VELMAR_EXPECT_FIELD(fromlettersdate);
    VELMAR_EXPECT_FIELD(fromlettersNeedUpdate);
    VELMAR_EXPECT_FIELD(redactions);
    VELMAR_EXPECT_FIELD(redactionssdate);
    VELMAR_EXPECT_FIELD(redactionsNeedUpdate);
    VELMAR_EXPECT_FIELD(othersources);
    VELMAR_EXPECT_FIELD(othersourcesdate);
    VELMAR_EXPECT_FIELD(othersourcesNeedUpdate);
    VELMAR_EXPECT_FIELD(articleNeedUpdate);
    VELMAR_EXPECT_FIELD(SomethingNeedsUpdate);
    VELMAR_EXPECT_FIELD(otherdataxml);
    VELMAR_EXPECT_FIELD(bookname);
    VELMAR_EXPECT_FIELD(letterfrom);
    VELMAR_EXPECT_FIELD(letterto);
    VELMAR_EXPECT_FIELD(letterfromaddr);
    VELMAR_EXPECT_FIELD(lettertoaddr);
    VELMAR_EXPECT_FIELD(letterdate);
    VELMAR_EXPECT_FIELD(letterizd);
    VELMAR_EXPECT_FIELD(realWikiArticleName);
    VELMAR_EXPECT_FIELD(id_group);
    VELMAR_EXPECT_FIELD(book_order);
    VELMAR_EXPECT_FIELD(correctionsdate);
    VELMAR_EXPECT_FIELD(scans);
    VELMAR_EXPECT_FIELD(corr_bylo);
    VELMAR_EXPECT_FIELD(corr_stalo);
    VELMAR_EXPECT_FIELD(duplicatenames);
    VELMAR_EXPECT_FIELD(duplicateIDs);
    VELMAR_EXPECT_FIELD(duplicatePercs);
    VELMAR_EXPECT_FIELD(duplicateMarks);
    // ArtType and the sub-records are compared only from version 3 on; each sub-record is compared
    // recursively with the same version.
    if (version >= 3) {
        VELMAR_EXPECT_FIELD(ArtType);
        // On a size mismatch, ASSERT returns from this helper and skips the per-index loop, which
        // would otherwise read past the shorter list.
        ASSERT_EQ(e.subarticles.size(), a.subarticles.size()) << "field subarticles";
        for (size_t i = 0; i < e.subarticles.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "subarticle " << i);
            expectSameStoredFields(*e.subarticles[i], *a.subarticles[i], version);
        }
    }
    // The JO flag is compared only for version 4.
    if (version >= 4) {
        VELMAR_EXPECT_FIELD(HasJO);
    }
#undef VELMAR_EXPECT_FIELD
}

}  // namespace velmar::test

// Readable QString values in gtest messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
// Declared inside Qt's namespace so that gtest finds these overloads by argument-dependent lookup
// when it prints Qt values.
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '[';
    // Quotes each element and separates them with commas, printing for example ["a", "b"].
    for (qsizetype i = 0; i < l.size(); ++i) *os << (i ? ", \"" : "\"") << l[i].toStdString() << '"';
    *os << ']';
}
QT_END_NAMESPACE
