/*
 * Implements the command-line "article" command. It loads the home's corpus, finds one article by
 * its id, loads that article's intra links and self comments, and prints it as a single JSON
 * object. articleJson maps each field to a key spelled like the field. Dates go through date() as
 * both the raw day number and ISO text. Parallel lists are zipped into arrays of objects, and
 * sub-articles are printed recursively.
 */
#include "common/ole_date.h"
#include "tools/cli_common.h"

#include <QJsonArray>
#include <QJsonObject>

namespace velmar::cli {

namespace {

QJsonValue date(TDateTime v) {
    // days keeps the raw TDateTime value, so a script can compare dates exactly while iso stays
    // readable.
    return QJsonObject{{QStringLiteral("days"), v}, {QStringLiteral("iso"), DateTimeToIsoText(v)}};
}

QJsonArray strings(const QStringList& l) { return QJsonArray::fromStringList(l); }

QJsonObject articleJson(const TZvSearchArticle& a) {
    QJsonArray words;
    // Word ids are written as numbers in their stored order.
    for (qint32 w : a.wrds2) words.append(w);

    QJsonArray links;
    // intralinks holds pointers; each entry is read through one and becomes an object of its four
    // fields.
    for (const auto& l : a.intralinks)
        links.append(QJsonObject{{QStringLiteral("art_id"), l->art_id},
                                 {QStringLiteral("link_id"), l->link_id},
                                 {QStringLiteral("linkname"), l->linkname},
                                 {QStringLiteral("comment"), l->comment}});

    QJsonArray corrections;
    // The two lists are zipped to the longer one's length, and value(i) fills the missing side
    // with an empty default. Example: three bylo and two stalo give three objects, the last with
    // stalo "".
    for (qsizetype i = 0; i < std::max(a.corr_bylo.size(), a.corr_stalo.size()); ++i)
        corrections.append(QJsonObject{{QStringLiteral("bylo"), a.corr_bylo.value(i)},
                                       {QStringLiteral("stalo"), a.corr_stalo.value(i)}});

    QJsonArray duplicates;
    // The count follows duplicatenames alone. A shorter id, percent or mark list yields defaults
    // through value(i), and entries beyond the names' count are not printed.
    for (qsizetype i = 0; i < a.duplicatenames.size(); ++i)
        duplicates.append(QJsonObject{{QStringLiteral("name"), a.duplicatenames.value(i)},
                                      {QStringLiteral("id"), a.duplicateIDs.value(i)},
                                      {QStringLiteral("perc"), a.duplicatePercs.value(i)},
                                      {QStringLiteral("mark"), a.duplicateMarks.value(i)}});

    QJsonArray sub;
    // The recursion goes as deep as sub-articles nest.
    for (const auto& s : a.subarticles) sub.append(articleJson(*s));

    // Key names copy the field names exactly, spelling included (for example "redactionssdate"),
    // so output keys can be traced back to fields. LoadParts and ArtType are printed as their int
    // values.
    return QJsonObject{
        {QStringLiteral("SavedVersion"), a.SavedVersion},
        {QStringLiteral("Fid"), a.Fid},
        {QStringLiteral("LoadParts"), int(a.LoadParts)},
        {QStringLiteral("parcont1"), a.parcont1},
        {QStringLiteral("parcontU"), a.parcontU},
        {QStringLiteral("pareng"), a.pareng},
        {QStringLiteral("id_par"), a.id_par},
        {QStringLiteral("id_book"), a.id_book},
        {QStringLiteral("id_order"), a.id_order},
        {QStringLiteral("linktoscan"), a.linktoscan},
        {QStringLiteral("linktoscan1"), a.linktoscan1},
        {QStringLiteral("linktoscan2"), a.linktoscan2},
        {QStringLiteral("linktoscan3"), a.linktoscan3},
        {QStringLiteral("parname"), a.parname},
        {QStringLiteral("wikititle"), a.wikititle},
        {QStringLiteral("versiondate"), date(a.versiondate)},
        {QStringLiteral("updateversiondate"), date(a.updateversiondate)},
        {QStringLiteral("newpname"), a.newpname},
        {QStringLiteral("slovex"), a.slovex},
        {QStringLiteral("lastcheck"), date(a.lastcheck)},
        {QStringLiteral("dtletter"), date(a.dtletter)},
        {QStringLiteral("username"), a.username},
        {QStringLiteral("idwikiedit"), a.idwikiedit},
        {QStringLiteral("wrds2"), words},
        {QStringLiteral("izdat"), a.izdat},
        {QStringLiteral("comments"), a.comments},
        {QStringLiteral("commentsdate"), date(a.commentsdate)},
        {QStringLiteral("commentsneedUpdate"), a.commentsneedUpdate},
        {QStringLiteral("fromsymphony"), a.fromsymphony},
        {QStringLiteral("symdate"), date(a.symdate)},
        {QStringLiteral("symneedUpdate"), a.symneedUpdate},
        {QStringLiteral("fromletters"), a.fromletters},
        {QStringLiteral("fromlettersdate"), date(a.fromlettersdate)},
        {QStringLiteral("fromlettersNeedUpdate"), a.fromlettersNeedUpdate},
        {QStringLiteral("redactions"), a.redactions},
        {QStringLiteral("redactionssdate"), date(a.redactionssdate)},
        {QStringLiteral("redactionsNeedUpdate"), a.redactionsNeedUpdate},
        {QStringLiteral("othersources"), a.othersources},
        {QStringLiteral("othersourcesdate"), date(a.othersourcesdate)},
        {QStringLiteral("othersourcesNeedUpdate"), a.othersourcesNeedUpdate},
        {QStringLiteral("articleNeedUpdate"), a.articleNeedUpdate},
        {QStringLiteral("SomethingNeedsUpdate"), a.SomethingNeedsUpdate},
        {QStringLiteral("otherdataxml"), a.otherdataxml},
        {QStringLiteral("bookname"), a.bookname},
        {QStringLiteral("letterfrom"), a.letterfrom},
        {QStringLiteral("letterto"), a.letterto},
        {QStringLiteral("letterfromaddr"), a.letterfromaddr},
        {QStringLiteral("lettertoaddr"), a.lettertoaddr},
        {QStringLiteral("letterdate"), a.letterdate},
        {QStringLiteral("letterizd"), a.letterizd},
        {QStringLiteral("realWikiArticleName"), a.realWikiArticleName},
        {QStringLiteral("id_group"), a.id_group},
        {QStringLiteral("book_order"), a.book_order},
        {QStringLiteral("correctionsdate"), date(a.correctionsdate)},
        {QStringLiteral("scans"), strings(a.scans)},
        {QStringLiteral("corrections"), corrections},
        {QStringLiteral("duplicates"), duplicates},
        {QStringLiteral("ArtType"), int(a.ArtType)},
        {QStringLiteral("subarticles"), sub},
        {QStringLiteral("HasJO"), a.HasJO},
        {QStringLiteral("intralinks"), links},
        {QStringLiteral("selfcomments"), a.selfcomments},
    };
}

}  // namespace

int runArticle(const Invocation& inv) {
    bool ok = false;
    // Exactly one argument must follow the command name. Any other count leaves ok false and gives
    // the usage error, as does a non-number; "0" parses and is then looked up like any id.
    const qint32 id = inv.args.size() == 2 ? inv.args[1].toInt(&ok) : 0;
    if (!ok) throw CliError{kExitBadInput, QStringLiteral("usage: article ID (a whole number)")};

    auto corpus = loadHome(inv.home);
    TZvSearchArticle* a = corpus->GetArticleByID(id);
    // A null result from GetArticleByID is reported as bad input, not as a failure.
    if (!a) throw CliError{kExitBadInput, QStringLiteral("article %1 is not in the corpus").arg(id)};
    // Both loads come before printing, since articleJson reads intralinks and selfcomments.
    a->LoadIntraLinks(*corpus);
    a->LoadSelfComments(*corpus);
    printJson(QJsonDocument(articleJson(*a)));
    return kExitOk;
}

}  // namespace velmar::cli
