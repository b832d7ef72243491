// velmar-cli links, link and dupe: the reader's links between articles and
// its duplicate marks, through the same article functions the reader calls.
#include "tools/cli_common.h"

#include <QJsonArray>
#include <QJsonObject>

#include <optional>

namespace velmar::cli {

namespace {

const QString kLinksUsage = QStringLiteral("usage: links ID");
const QString kLinkUsage = QStringLiteral(
    "usage: link add FROM TO --type N [--comment TEXT]\n"
    "       link remove FROM TO");
const QString kDupeUsage = QStringLiteral("usage: dupe set|unset ID DUPID");

qint32 articleId(const QString& text, const QString& usage) {
    bool ok = false;
    const qint32 id = text.toInt(&ok);
    if (!ok) throw CliError{kExitBadInput, usage};
    return id;
}

// The home's corpus with its messages on stderr; refused is set when one is
// shown, so that a silent refusal still gets a reason.
struct Home {
    explicit Home(const Invocation& inv) : corpus(loadHome(inv.home)) {
        corpus->ShowMessage = [this](const QString& m) {
            err(m);
            said = true;
        };
    }

    TZvSearchArticle& article(qint32 id) const {
        TZvSearchArticle* a = corpus->GetArticleByID(id);
        if (!a) throw CliError{kExitBadInput, QStringLiteral("article %1 is not in the corpus").arg(id)};
        return *a;
    }

    // Exit code of a change: refused with the reason (the message already
    // shown, else fallback).
    int result(bool done, const QString& fallback) const {
        if (done) return kExitOk;
        if (!said) err(QStringLiteral("velmar-cli: ") + fallback);
        return kExitFailure;
    }

    std::unique_ptr<TCorpus> corpus;
    bool said = false;
};

int addLink(const Invocation& inv, QStringList args) {
    std::optional<qint32> type;
    QString comment;
    QStringList ids;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--type") || a == QLatin1String("--comment")) {
            if (args.isEmpty()) throw CliError{kExitBadInput, kLinkUsage};
            const QString v = args.takeFirst();
            if (a == QLatin1String("--comment")) {
                comment = v;
                continue;
            }
            bool ok = false;
            type = v.toInt(&ok);
            // Negative numbers are the mirrors of links; they are never given.
            if (!ok || *type < 0) throw CliError{kExitBadInput, kLinkUsage};
        } else {
            ids << a;
        }
    }
    if (ids.size() != 2 || !type) throw CliError{kExitBadInput, kLinkUsage};
    const qint32 from = articleId(ids[0], kLinkUsage);
    const qint32 to = articleId(ids[1], kLinkUsage);

    Home home(inv);
    TZvSearchArticle& a = home.article(from);
    home.article(to);
    auto lnk = std::make_unique<TArticleLink>();
    lnk->art_id = to;
    lnk->link_id = *type;
    lnk->comment = comment;
    return home.result(a.AddLink(*home.corpus, std::move(lnk)),
                       QStringLiteral("article %1 already has a link to %2").arg(from).arg(to));
}

int removeLink(const Invocation& inv, const QStringList& args) {
    if (args.size() != 2) throw CliError{kExitBadInput, kLinkUsage};
    const qint32 from = articleId(args[0], kLinkUsage);
    const qint32 to = articleId(args[1], kLinkUsage);

    Home home(inv);
    TZvSearchArticle& a = home.article(from);
    if (!a.EnsureIntraLinks(*home.corpus)) return home.result(false, QString());
    // The link made from this article, else the mirror of one made from the other.
    const TArticleLink* lnk = a.GetLinkTo(to);
    if (!lnk) lnk = a.GetBackLinkTo(to);
    if (!lnk) return home.result(false, QStringLiteral("article %1 has no link to %2").arg(from).arg(to));
    return home.result(a.RemoveLink(*home.corpus, lnk),
                       QStringLiteral("the link from %1 to %2 was not removed").arg(from).arg(to));
}

}  // namespace

int runLinks(const Invocation& inv) {
    if (inv.args.size() != 2) throw CliError{kExitBadInput, kLinksUsage};
    const qint32 id = articleId(inv.args[1], kLinksUsage);

    Home home(inv);
    TZvSearchArticle& a = home.article(id);
    a.LoadIntraLinks(*home.corpus);  // a file that cannot be read ends the run with its reason
    QJsonArray links;
    for (const auto& l : a.intralinks)
        links.append(QJsonObject{{QStringLiteral("target"), l->art_id},
                                 {QStringLiteral("type"), l->link_id},
                                 {QStringLiteral("name"), l->linkname},
                                 {QStringLiteral("comment"), l->comment}});
    printJson(QJsonDocument(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("links"), links}}));
    return kExitOk;
}

int runLink(const Invocation& inv) {
    const QString verb = inv.args.value(1);
    if (verb == QLatin1String("add")) return addLink(inv, inv.args.mid(2));
    if (verb == QLatin1String("remove")) return removeLink(inv, inv.args.mid(2));
    throw CliError{kExitBadInput, kLinkUsage};
}

int runDupe(const Invocation& inv) {
    const QString verb = inv.args.value(1);
    if (inv.args.size() != 4 || (verb != QLatin1String("set") && verb != QLatin1String("unset")))
        throw CliError{kExitBadInput, kDupeUsage};
    const qint32 id = articleId(inv.args[2], kDupeUsage);
    const qint32 dupid = articleId(inv.args[3], kDupeUsage);

    Home home(inv);
    const TZvSearchArticle& a = home.article(id);
    // Marks only exist for listed duplicates; anything else is a typing error.
    const TZvSearchArticle* dup = home.corpus->GetArticleByID(dupid);
    if (!a.duplicateIDs.contains(QString::number(dupid)) &&
        !(dup && dup->duplicateIDs.contains(QString::number(id))))
        return home.result(false, QStringLiteral("articles %1 and %2 are not listed as duplicates of each other")
                                      .arg(id)
                                      .arg(dupid));
    const QString mark = verb == QLatin1String("set") ? QStringLiteral("1") : QStringLiteral("0");
    return home.result(SetDupeMarks(*home.corpus, id, dupid, mark),
                       QStringLiteral("the duplicate marks were not changed"));
}

}  // namespace velmar::cli
