/*
 * Reads and writes an article record, builds its upper-case search text and its wiki page names,
 * and keeps its side files, one per article id: links, the article's own comments and its English
 * text. The search text parcontU is parcont1 with tags removed, upper-cased and with stress marks
 * folded; the file stores it before folding, and ReadByte folds it again. AddLink and RemoveLink
 * keep links in pairs and also change the mirror link in the other article when that article is
 * loaded. A link list is written back through UpdateLinksToFile only after EnsureIntraLinks has
 * read the file, so a list that was never read does not overwrite it.
 */
#include "corpus/article.h"

#include "common/ole_date.h"
#include "common/errors.h"
#include "common/text_file.h"
#include "common/text_helpers.h"
#include "corpus/corpus.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace velmar {

QString TZvSearchArticle::StoredParcontU(const QString& parcont1) { return upperCaseWithoutTags(parcont1); }

QString TZvSearchArticle::MakeParcontU(const QString& parcont1) { return FoldStressMarks(StoredParcontU(parcont1)); }

QString TZvSearchArticle::FoldStressMarks(const QString& s) {
    const char16_t* p = reinterpret_cast<const char16_t*>(s.constData());
    const qsizetype n = s.size();
    // Upper-cased, the references keep their digits: "&#243;" and so on.
    auto referenceAt = [&](qsizetype i, char16_t& vowel) -> qsizetype {
        if (i + 6 > n || p[i] != u'&' || p[i + 1] != u'#') return 0;
        static constexpr struct {
            char16_t digits[4];
            char16_t vowel;
        } refs[] = {{u"225", u'А'}, {u"233", u'Е'}, {u"243", u'О'}, {u"769", 0}};
        for (const auto& r : refs)
            if (p[i + 2] == r.digits[0] && p[i + 3] == r.digits[1] && p[i + 4] == r.digits[2] &&
                p[i + 5] == u';') {
                vowel = r.vowel;
                return 6;
            }
        return 0;
    };
    // Most texts hold neither; a search for one character finds that fastest.
    qsizetype reference = s.indexOf(u'&');
    while (reference >= 0 && (reference + 1 == n || p[reference + 1] != u'#')) reference = s.indexOf(u'&', reference + 1);
    const qsizetype acute = s.indexOf(QChar(0x0301));
    if (reference < 0 && acute < 0) return s;
    // The scan starts from whichever candidate comes first; the loop then tests each position,
    // because an "&#" found may not be one of the four references.
    qsizetype first = reference < 0 ? acute : acute < 0 ? reference : std::min(reference, acute);
    char16_t vowel = 0;
    for (; first < n; ++first)
        if (p[first] == 0x0301 || referenceAt(first, vowel)) break;
    // With neither a mark nor a known reference, s itself is returned and nothing is copied.
    if (first == n) return s;
    QString out;
    out.reserve(n);
    // Everything before the first hit is copied in one piece.
    out.append(QStringView(p, first));
    for (qsizetype i = first; i < n;) {
        if (p[i] == 0x0301) {
            ++i;
        } else if (const qsizetype len = referenceAt(i, vowel)) {
            if (vowel) out.append(QChar(vowel));
            i += len;
        } else {
            out.append(QChar(p[i++]));
        }
    }
    return out;
}

void TZvSearchArticle::WriteByte(TStream& f) {
    // The file keeps the text as written; the record in memory keeps its
    // search text, replaced only when it changed, so that whoever holds it
    // (the term index) sees the same text.
    const QString stored = StoredParcontU(parcont1);
    const QString search = FoldStressMarks(stored);
    if (search != parcontU) parcontU = search;
    // Every record is written with HasJO false.
    HasJO = false;

    // The order of the fields must match ReadByte exactly: the file holds no field names, and a
    // field moved or left out would shift every later read.
    TBaseItemClass::WriteByte(f);
    WriteInteger(f, Fid);
    WriteEnum(f, LoadParts);
    WriteString(f, parcont1);
    // The second string is the upper-case text before folding; from version 2 on, ReadByte reads
    // it and folds it again.
    WriteString(f, stored);
    WriteString(f, pareng);
    WriteString(f, id_par);
    WriteInteger(f, id_book);
    WriteInteger(f, id_order);
    for (const QString* s : {&linktoscan, &linktoscan1, &linktoscan2, &linktoscan3, &parname, &wikititle})
        WriteString(f, *s);
    WriteDateTime(f, versiondate);
    WriteDateTime(f, updateversiondate);
    WriteString(f, newpname);
    WriteInteger(f, slovex);
    WriteDateTime(f, lastcheck);
    WriteDateTime(f, dtletter);
    WriteString(f, username);
    WriteInteger(f, idwikiedit);
    WriteByteIntArray(f, wrds2);
    WriteString(f, izdat);
    WriteString(f, comments);
    WriteDateTime(f, commentsdate);
    WriteBoolean(f, commentsneedUpdate);
    WriteString(f, fromsymphony);
    WriteDateTime(f, symdate);
    WriteBoolean(f, symneedUpdate);
    WriteString(f, fromletters);
    WriteDateTime(f, fromlettersdate);
    WriteBoolean(f, fromlettersNeedUpdate);
    WriteString(f, redactions);
    WriteDateTime(f, redactionssdate);
    WriteBoolean(f, redactionsNeedUpdate);
    WriteString(f, othersources);
    WriteDateTime(f, othersourcesdate);
    WriteBoolean(f, othersourcesNeedUpdate);
    WriteBoolean(f, articleNeedUpdate);
    WriteBoolean(f, SomethingNeedsUpdate);
    for (const QString* s : {&otherdataxml, &bookname, &letterfrom, &letterto, &letterfromaddr,
                             &lettertoaddr, &letterdate, &letterizd, &realWikiArticleName})
        WriteString(f, *s);
    WriteInteger(f, id_group);
    WriteInteger(f, book_order);
    WriteDateTime(f, correctionsdate);
    for (const QStringList* l : {&scans, &corr_bylo, &corr_stalo, &duplicatenames, &duplicateIDs,
                                 &duplicatePercs, &duplicateMarks})
        WriteByteStringList(f, *l);
    WriteEnum(f, ArtType);
    WriteByteList(f, subarticles);
    WriteBoolean(f, HasJO);
}

void TZvSearchArticle::ReadByte(TStream& f) {
    const TStream::NestingGuard nesting(f);
    const qint64 start = f.position();
    SavedVersion = ReadVersion(f);
    // Only versions 1..kVersion are accepted. For any other, the stream goes back to the record's
    // start before the throw, and that offset goes into the error.
    if (SavedVersion < 1 || SavedVersion > kVersion) {
        f.setPosition(start);
        throw EReadError(QStringLiteral("Unknown article record version %1 at byte offset %2")
                             .arg(SavedVersion)
                             .arg(start),
                         start);
    }
    Fid = ReadInteger(f);
    LoadParts = TLoadParts(ReadEnum(f));
    ReadString(f, parcont1);
    // Version 1 records have no stored upper-case text, so it is built from parcont1.
    if (SavedVersion >= 2) {
        ReadString(f, parcontU);
        parcontU = FoldStressMarks(parcontU);
    } else {
        parcontU = MakeParcontU(parcont1);
    }
    ReadString(f, pareng);
    ReadString(f, id_par);
    id_book = ReadInteger(f);
    id_order = ReadInteger(f);
    for (QString* s : {&linktoscan, &linktoscan1, &linktoscan2, &linktoscan3, &parname, &wikititle})
        ReadString(f, *s);
    versiondate = ReadDateTime(f);
    updateversiondate = ReadDateTime(f);
    ReadString(f, newpname);
    slovex = ReadInteger(f);
    lastcheck = ReadDateTime(f);
    dtletter = ReadDateTime(f);
    ReadString(f, username);
    idwikiedit = ReadInteger(f);
    ReadByteIntArray(f, wrds2);
    ReadString(f, izdat);
    ReadString(f, comments);
    commentsdate = ReadDateTime(f);
    commentsneedUpdate = ReadBoolean(f);
    ReadString(f, fromsymphony);
    symdate = ReadDateTime(f);
    symneedUpdate = ReadBoolean(f);
    ReadString(f, fromletters);
    fromlettersdate = ReadDateTime(f);
    fromlettersNeedUpdate = ReadBoolean(f);
    ReadString(f, redactions);
    redactionssdate = ReadDateTime(f);
    redactionsNeedUpdate = ReadBoolean(f);
    ReadString(f, othersources);
    othersourcesdate = ReadDateTime(f);
    othersourcesNeedUpdate = ReadBoolean(f);
    articleNeedUpdate = ReadBoolean(f);
    SomethingNeedsUpdate = ReadBoolean(f);
    for (QString* s : {&otherdataxml, &bookname, &letterfrom, &letterto, &letterfromaddr,
                       &lettertoaddr, &letterdate, &letterizd, &realWikiArticleName})
        ReadString(f, *s);
    id_group = ReadInteger(f);
    book_order = ReadInteger(f);
    correctionsdate = ReadDateTime(f);
    for (QStringList* l : {&scans, &corr_bylo, &corr_stalo, &duplicatenames, &duplicateIDs,
                           &duplicatePercs, &duplicateMarks})
        ReadByteStringList(f, *l);
    // Version 1 and 2 records end here, and their type is AT_ARTICLE.
    if (SavedVersion < 3) {
        ArtType = AT_ARTICLE;
        return;
    }
    ArtType = TArtType(ReadEnum(f));
    ReadByteList(f, subarticles);
    // Only records of version 4 and later store HasJO.
    if (SavedVersion >= 4) HasJO = ReadBoolean(f);
}

TDateTime TZvSearchArticle::maxdate() const {
    // The date depends on id_book alone; DateToDateTime gives midnight of it.
    if (id_book == 46) return DateToDateTime(QDate(2009, 2, 15));
    if (id_book == 49) return DateToDateTime(QDate(2010, 2, 21));
    return DateToDateTime(QDate(2008, 8, 20));
}

namespace {

// The wiki page name before the escaping steps.
QString baseWikiName(const TZvSearchArticle& a, bool templatename) {
    // Template names and every group other than 1 use the trimmed wikititle; group 1 builds
    // "bookname, newpname".
    if (templatename || a.id_group != 1) return a.wikititle.trimmed();
    // For book 2, each "Ч." is deleted and the dots become dashes: newpname "Ч.1.5" gives
    // "bookname, 1-5".
    if (a.id_book == 2) {
        QString verse = a.newpname;
        verse.remove(QStringLiteral("Ч."));
        verse.replace(u'.', u'-');
        return a.bookname + QStringLiteral(", ") + verse;
    }
    return a.bookname + QStringLiteral(", ") + a.newpname;
}

QString escapeWikiName(QString s, bool escapeQuotes) {
    s.replace(u' ', u'_');
    if (escapeQuotes) s.replace(u'"', QStringLiteral("%22"));
    // "&amp;" is replaced before a single "&": in the other order the entity would become
    // "%26amp;". Example: "A&amp;B C" gives "A%26B_C".
    s.replace(QStringLiteral("&amp;"), QStringLiteral("%26"));
    s.replace(u'&', QStringLiteral("%26"));
    return s;
}

}  // namespace

QString TZvSearchArticle::GetWikiArticleName(bool templatename) const {
    // Quotes stay unescaped in group 6 names.
    return escapeWikiName(baseWikiName(*this, templatename), id_group != 6);
}

QString TZvSearchArticle::GetWikiArticleNameKav(bool templatename) const {
    // This form never escapes quotes.
    return escapeWikiName(baseWikiName(*this, templatename), false);
}

// Undoes escapeWikiName to give the readable name, so an "&amp;" in the title comes back as a
// plain "&".
QString TZvSearchArticle::LGetWikiArticleName() const {
    QString s = GetWikiArticleName(false);
    s.replace(u'_', u' ');
    s.replace(QStringLiteral("%22"), QStringLiteral("\""));
    s.replace(QStringLiteral("%26"), QStringLiteral("&"));
    return s;
}

TArticleLink* TZvSearchArticle::GetLinkTo(qint32 art_id) const {
    // Forward links have link_id >= 0 and backward ones <= 0, so a link_id of 0 matches both
    // searches. The pointer stays owned by intralinks and lives only until that entry is erased or
    // the list is read again.
    for (const auto& l : intralinks)
        if (l->link_id >= 0 && l->art_id == art_id) return l.get();
    return nullptr;
}

TArticleLink* TZvSearchArticle::GetBackLinkTo(qint32 art_id) const {
    for (const auto& l : intralinks)
        if (l->link_id <= 0 && l->art_id == art_id) return l.get();
    return nullptr;
}

bool TZvSearchArticle::AddLink(TCorpus& corpus, std::unique_ptr<TArticleLink> lnk) {
    if (lnk->art_id == Fid) {
        corpus.showMessage(QStringLiteral("Действие отменено. Статья связывается с собой."));
        return false;
    }
    // An existing link is only seen in a list read from the file.
    if (!EnsureIntraLinks(corpus)) return false;
    if (const TArticleLink* existing = GetLinkTo(lnk->art_id)) {
        // Any forward link to the same article blocks the new one. The message appears only when
        // the two link_ids have the same sign, and the product is taken in 64 bits so that it
        // cannot overflow.
        if (qint64(existing->link_id) * lnk->link_id > 0)
            corpus.showMessage(QStringLiteral("Действие отменено. Связь с данной статьей уже существует."));
        return false;
    }
    TZvSearchArticle* other = corpus.GetArticleByID(lnk->art_id);
    if (!other) {
        // A link to an article that is not loaded cannot get its mirror, so it
        // is refused.
        corpus.showMessage(QStringLiteral("Действие отменено. Статья %1 не найдена.").arg(lnk->art_id));
        return false;
    }
    // Both lists are read before either one changes, so a refusal up to here leaves both articles
    // as they were.
    if (!other->EnsureIntraLinks(corpus)) return false;

    // Each side records the other's readable name. The mirror carries the negated link_id, so a
    // link of type 3 pairs with one of type −3.
    lnk->linkname = other->LGetWikiArticleName();
    auto mirror = std::make_unique<TArticleLink>();
    mirror->linkname = LGetWikiArticleName();
    mirror->art_id = Fid;
    mirror->comment = lnk->comment;
    mirror->link_id = -lnk->link_id;

    // Each side's file is written right after its own list gets the new entry.
    intralinks.push_back(std::move(lnk));
    UpdateLinksToFile(corpus);
    other->intralinks.push_back(std::move(mirror));
    other->UpdateLinksToFile(corpus);
    return true;
}

bool TZvSearchArticle::RemoveLink(TCorpus& corpus, const TArticleLink* lnk) {
    auto inList = [this](const TArticleLink* l) {
        return std::find_if(intralinks.begin(), intralinks.end(), [l](const auto& p) { return p.get() == l; });
    };
    // Only a pointer to an element of this article's own list is accepted.
    if (!lnk || inList(lnk) == intralinks.end()) return false;
    // Id and type are copied now because the reload below destroys the object lnk points at.
    const qint32 otherId = lnk->art_id;
    const qint32 linkType = lnk->link_id;
    // A list that was not read from the file is replaced by the file's; the
    // link is then the file's link of the same kind to the same article.
    if (!m_intralinksLoaded) {
        if (!EnsureIntraLinks(corpus)) return false;
        lnk = linkType < 0 ? GetBackLinkTo(otherId) : GetLinkTo(otherId);
        if (!lnk) return false;
    }
    TZvSearchArticle* other = corpus.GetArticleByID(otherId);
    // When the other article is not loaded, it is left alone and only this side is removed.
    if (other && !other->EnsureIntraLinks(corpus)) return false;

    intralinks.erase(inList(lnk));
    UpdateLinksToFile(corpus);
    if (other) {
        // Removing a mirror link removes the link it mirrors, and the other way round.
        const TArticleLink* back = linkType < 0 ? other->GetLinkTo(Fid) : other->GetBackLinkTo(Fid);
        auto bit = std::find_if(other->intralinks.begin(), other->intralinks.end(),
                                [back](const auto& l) { return l.get() == back; });
        // When the other side has no mirror, nothing is erased there, but its file is still
        // rewritten from its list.
        if (back && bit != other->intralinks.end()) other->intralinks.erase(bit);
        other->UpdateLinksToFile(corpus);
    }
    return true;
}

namespace {

QString linkFile(const TCorpus& corpus, qint32 id) {
    // The folder path is joined to the name with nothing in between, so selfdata() must end in a
    // separator; the same holds for eng() below.
    return corpus.folders.selfdata() + QStringLiteral("lnk%1.txt").arg(id);
}

QString commentFile(const TCorpus& corpus, qint32 id) {
    return corpus.folders.selfdata() + QStringLiteral("sc%1.txt").arg(id);
}

QString engFile(const TCorpus& corpus, qint32 id) {
    return corpus.folders.eng() + QStringLiteral("%1.txt").arg(id);
}

void ensureFolderFor(const QString& file) {
    // mkpath's result is ignored; a folder that cannot be made shows up as the EFileError of the
    // write that follows.
    QDir().mkpath(QFileInfo(file).absolutePath());
}

qint32 toInt(const QString& text, const QString& file, const char* what) {
    bool ok = false;
    // Blanks around the number are allowed. An empty text, as from a missing tag, throws
    // EConvertError naming the file.
    const qint32 v = text.trimmed().toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("%1: '%2' is not a valid %3")
                                .arg(file, text, QLatin1String(what)));
    return v;
}

}  // namespace

void TZvSearchArticle::LoadIntraLinks(const TCorpus& corpus) {
    intralinks.clear();
    // The list counts as unread until the whole file has been parsed: a throw leaves it empty and
    // unread, so UpdateLinksToFile refuses to write it.
    m_intralinksLoaded = false;
    const QString file = linkFile(corpus, Fid);
    // No file means no links, and that is a complete list.
    if (!QFileInfo::exists(file)) {
        m_intralinksLoaded = true;
        return;
    }
    const QString text = MyReadFile(file);
    // A file cut short would read as fewer links, and writing that list back
    // would lose the rest: it counts as unreadable.
    auto incomplete = [&file](const char* what) {
        return EConvertError(QStringLiteral("%1: %2").arg(file, QLatin1String(what)));
    };
    // A blank file is an empty list; any other text must hold both <ilinks> and </ilinks>.
    if (!text.trimmed().isEmpty() &&
        !(text.contains(QStringLiteral("<ilinks>")) && text.contains(QStringLiteral("</ilinks>"))))
        throw incomplete("not a complete <ilinks> list");
    QString list = GetTagContent(QStringLiteral("ilinks"), text);
    std::vector<std::unique_ptr<TArticleLink>> read;
    while (list.contains(QStringLiteral("<ilink"))) {
        const qsizetype before = list.size();
        const QString item = GetTagContent(QStringLiteral("ilink"), list, /*remove=*/true);
        // An <ilink> with no end, or a self-closing <ilink/>, leaves list unchanged; without this
        // check the loop would never stop.
        if (list.size() == before) throw incomplete("an <ilink> element has no end");
        auto lnk = std::make_unique<TArticleLink>();
        lnk->art_id = toInt(GetTagContent(QStringLiteral("id"), item), file, "link id");
        lnk->linkname = GetTagContent(QStringLiteral("name"), item);
        lnk->link_id = toInt(GetTagContent(QStringLiteral("idl"), item), file, "link type");
        lnk->comment = GetTagContent(QStringLiteral("cmnt"), item);
        read.push_back(std::move(lnk));
    }
    // The links read are moved in only once the loop has finished.
    intralinks = std::move(read);
    m_intralinksLoaded = true;
}

bool TZvSearchArticle::EnsureIntraLinks(const TCorpus& corpus) {
    if (m_intralinksLoaded) return true;
    try {
        LoadIntraLinks(corpus);
        return true;
    } catch (const EVelmarError& e) {
        corpus.showMessage(QStringLiteral("Файл связей %1 не прочитан и оставлен как есть, связи статьи не изменены: %2")
                               .arg(QDir::toNativeSeparators(linkFile(corpus, Fid)), e.message()));
        return false;
    }
}

bool TZvSearchArticle::UpdateLinksToFile(const TCorpus& corpus) const {
    // An unread list may be incomplete, and writing it would drop links from the file, so nothing
    // is written and false is returned.
    if (!m_intralinksLoaded) return false;
    const QString file = linkFile(corpus, Fid);
    // With no links, the file is deleted rather than written empty.
    if (intralinks.empty()) {
        removeFileIfExists(file);
        return true;
    }
    QString text = QStringLiteral("<ilinks>\r\n");
    for (const auto& l : intralinks) text += l->CreateXML();
    text += QStringLiteral("</ilinks>\r\n");
    ensureFolderFor(file);
    MySaveFile(text, file);
    return true;
}

void TZvSearchArticle::LoadSelfComments(const TCorpus& corpus) {
    const QString file = commentFile(corpus, Fid);
    // A missing file gives an empty text; a file that exists but cannot be read throws EFileError.
    selfcomments = QFileInfo::exists(file) ? MyReadFile(file) : QString();
}

void TZvSearchArticle::UpdateSelfComments(const TCorpus& corpus) const {
    const QString file = commentFile(corpus, Fid);
    // Blank comments delete the file; any other text is written as it is, untrimmed.
    if (selfcomments.trimmed().isEmpty()) {
        removeFileIfExists(file);
        return;
    }
    ensureFolderFor(file);
    MySaveFile(selfcomments, file);
}

void TZvSearchArticle::LoadEng(const TCorpus& corpus) {
    const QString file = engFile(corpus, Fid);
    pareng = QFileInfo::exists(file) ? MyReadFile(file) : QString();
}

void TZvSearchArticle::UpdateEng(const TCorpus& corpus) {
    // pareng is trimmed in the record too, not only in the file.
    pareng = pareng.trimmed();
    const QString file = engFile(corpus, Fid);
    if (pareng.isEmpty()) {
        removeFileIfExists(file);
        return;
    }
    ensureFolderFor(file);
    MySaveFile(pareng, file);
}

bool TZvSearchArticle::HasWordById(qint32 id_word) const {
    // binary_search relies on wrds2 being sorted in ascending order.
    return std::binary_search(wrds2.cbegin(), wrds2.cend(), id_word);
}

void TZvSearchArticle::ClearDuplicates() {
    duplicatenames.clear();
    duplicateIDs.clear();
    duplicatePercs.clear();
    duplicateMarks.clear();
}

bool TZvSearchArticle::SetDupeForID(TCorpus& corpus, const QString& dupid, const QString& dupval) {
    // If the links cannot be read, the change is refused before any mark is set.
    if (!EnsureIntraLinks(corpus)) return false;
    // The two lists are walked in step, and every entry with that id is marked; ids at positions
    // beyond duplicateMarks' length are skipped.
    for (qsizetype i = 0; i < duplicateIDs.size() && i < duplicateMarks.size(); ++i)
        if (duplicateIDs[i] == dupid) duplicateMarks[i] = dupval;
    corpus.UpdateXMLToDB(*this);
    return true;
}

QString ProceedParname(const QString& parname) {
    // With exactly one dot, the part after it is returned, so "Ч.5" gives "5". Otherwise a leading
    // "Ч." is cut, so "Ч.1.5" gives "1.5". Any other name stays as it is.
    const qsizetype dot = parname.indexOf(u'.');
    if (dot >= 0 && parname.count(u'.') == 1) return parname.mid(dot + 1);
    if (parname.startsWith(QStringLiteral("Ч."))) return parname.mid(2);
    return parname;
}

QString ArticleDisplayName(const TZvSearchArticle& a) {
    // id_par when it is set, else linktoscan.
    return a.id_par.isEmpty() ? a.linktoscan : a.id_par;
}

TDateTime ParseLetterDate(const QString& id_par, int currentYear) {
    TDateTime v = 0;
    // Text that is not a date gives 0.
    if (!TryStrToDateTime(id_par, v, currentYear)) return 0;
    const QDate date = DateTimeToQDateTime(v).date();
    // Dates up to the start of 2000 keep their day with the time dropped. Later ones are moved a
    // hundred years back at midnight, so a two-digit year that TryStrToDateTime placed after 2000
    // lands a century earlier.
    if (date <= QDate(2000, 1, 1)) return std::trunc(v);
    const QDate moved(date.year() - 100, date.month(), date.day());
    return moved.isValid() ? DateToDateTime(moved) : 0;  // 29 February may not exist a century back
}

}  // namespace velmar
